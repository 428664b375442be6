// What the Word stages share over one import: the parts read once, the list
// counters, the one note-number sequence, and the records collected.
import { NOTES_FLOW } from "../flowIds.ts";
import type { AnchorLink, StoryParagraph } from "../types.ts";
import type { DocxNote } from "./docxNotes.ts";
import type { ListCounters } from "./docxNumbering.ts";
import type { DocxStyleMap } from "./docxStyles.ts";
import type { FieldType } from "./docxFields.ts";
import { toHebrewListMarker } from "./docxNumbering.ts";

export interface LinkRecord {
  paragraphId: string;
  text: string;
  url: string;
  fieldType: Exclude<FieldType, "PAGE" | "NUMPAGES" | "DATE">;
  start: number;
  end: number;
  isExternal: boolean;
}

export interface TableCellRecord {
  text: string;
  spans?: StoryParagraph["spans"];
  /** Absent when neither the cell nor the grid gives one. */
  widthPt?: number;
  colSpan: number;
  isHeader: boolean;
  nestedTables?: TableRecord[];
}

export interface TableRecord {
  id: string;
  rows: { cells: TableCellRecord[]; isHeader: boolean }[];
  columnWidthsPt: number[];
  columnRatios: number[];
  hasBorders: boolean;
  isRtl: boolean;
  nestingLevel: number;
}

export interface DocxContext {
  styles: DocxStyleMap;
  footnotes: Map<string, DocxNote>;
  endnotes: Map<string, DocxNote>;
  counters: ListCounters;
  hebrewNumbering: boolean;
  defaultStyleId: string;
  targetFlowId: string;
  noteNumber: number;
  footnoteParagraphs: StoryParagraph[];
  anchors: AnchorLink[];
  links: LinkRecord[];
  tables: TableRecord[];
}

/** The next label of the import's one note sequence. */
export function nextNoteLabel(ctx: DocxContext): string {
  ctx.noteNumber++;
  return ctx.hebrewNumbering ? toHebrewListMarker(ctx.noteNumber) : String(ctx.noteNumber);
}

export function addAnchor(ctx: DocxContext, mainId: string, footnote: { paragraph: StoryParagraph; label: string }): void {
  ctx.anchors.push({
    anchorId: `anc_${mainId}_${footnote.paragraph.id}`,
    primaryFlowId: ctx.targetFlowId,
    primaryNodeId: mainId,
    commentaryFlowId: NOTES_FLOW,
    commentaryNodeId: footnote.paragraph.id,
    label: footnote.label,
  });
}
