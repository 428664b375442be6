// A table: one paragraph per row (its cells joined by a rule), a record of
// its rows, cells and column widths, and the same for the tables inside it.
import type { StoryParagraph } from "../types.ts";
import { generateCrockfordUlid } from "../ids.ts";
import { DocumentImportError } from "./errors.ts";
import { attribute, children, closedBlock, firstDescendant, hasDescendant, tagName, topLevelBlocks, type XmlElement } from "./xmlScan.ts";
import { firstChild, number, twipsToPt } from "./docxProperties.ts";
import { parseDocxParagraphElement } from "./docxParagraph.ts";
import { addAnchor, type DocxContext, type TableCellRecord, type TableRecord } from "./docxContext.ts";
import { SpannedText } from "./spanText.ts";
import { createStoryParagraph } from "./storyParagraph.ts";

const SEPARATOR = "  │  ";
const EMPTY_CELL = "—";
const MIN_WIDTH_PT = 18;
/** Tables inside tables are read this deep and no deeper: a document beyond it is refused, not read until the stack runs out. */
export const MAX_TABLE_NESTING = 64;

function widthOf(el: XmlElement | undefined): number | undefined {
  const pt = el ? twipsToPt(attribute(el, "w:w")) : undefined;
  return pt === undefined ? undefined : Math.max(MIN_WIDTH_PT, pt);
}

function isFalse(value: string | undefined): boolean {
  return value !== undefined && ["0", "false"].includes(value.toLowerCase());
}

/** The row paragraphs of the table and of the tables inside it, in order. */
export function parseDocxTableElement(tbl: XmlElement, nestingLevel: number, ctx: DocxContext): StoryParagraph[] {
  if (nestingLevel >= MAX_TABLE_NESTING) {
    throw new DocumentImportError(
      "INVALID_STRUCTURE",
      `Tables are nested more than ${MAX_TABLE_NESTING} levels deep`,
      `הטבלאות במסמך מקוננות יותר מ-${MAX_TABLE_NESTING} רמות זו בתוך זו, ולא ניתן לייבא אותו`,
    );
  }
  const tblPr = firstChild(tbl, "w:tblPr");
  const bidiVisual = tblPr ? firstDescendant(tblPr, "w:bidiVisual") : undefined;
  const isRtl = !(bidiVisual && isFalse(attribute(bidiVisual, "w:val")));
  const topNone = tblPr ? firstDescendant(tblPr, "w:top") : undefined;
  const hasBorders =
    (hasDescendant(tbl, "w:tblBorders") || hasDescendant(tbl, "w:tcBorders")) && !(topNone && attribute(topNone, "w:val") === "none");
  const grid = firstChild(tbl, "w:tblGrid");
  const gridWidths = grid ? children(grid, "w:gridCol").map((col) => widthOf(col) ?? MIN_WIDTH_PT) : [];

  const rows = children(tbl, "w:tr");
  const paragraphs: StoryParagraph[] = [];
  const records: TableRecord["rows"] = [];
  rows.forEach((tr, rowIndex) => {
    const trPr = firstChild(tr, "w:trPr");
    const isHeader = rowIndex === 0 || (trPr !== undefined && hasDescendant(trPr, "w:tblHeader"));
    const cells: TableCellRecord[] = [];
    const cellFootnotes: Parameters<typeof addAnchor>[2][] = [];
    const nestedParagraphs: StoryParagraph[] = [];
    let column = 0;
    for (const tc of children(tr, "w:tc")) {
      const tcPr = firstChild(tc, "w:tcPr");
      const gridSpan = tcPr ? firstDescendant(tcPr, "w:gridSpan") : undefined;
      const span = Math.max(1, Math.floor(number(gridSpan ? attribute(gridSpan, "w:val") : undefined) ?? 1));
      const widthPt = widthOf(tcPr ? firstDescendant(tcPr, "w:tcW") : undefined) ?? gridWidths[column];
      column += span;
      const content = new SpannedText();
      const nestedTables: TableRecord[] = [];
      for (const block of topLevelBlocks(tc, ["w:p", "w:tbl"])) {
        const el = closedBlock(block);
        if (tagName(el) === "w:tbl") {
          const before = ctx.tables.length;
          nestedParagraphs.push(...parseDocxTableElement(el, nestingLevel + 1, ctx));
          nestedTables.push(...ctx.tables.slice(before).filter((t) => t.nestingLevel === nestingLevel + 1));
          continue;
        }
        const parsed = parseDocxParagraphElement(el, ctx);
        cellFootnotes.push(...parsed.footnotes);
        if (!parsed.paragraph) continue;
        for (const link of parsed.links) ctx.links.push({ paragraphId: parsed.paragraph.id, ...link });
        if (content.offset > 0) content.append(" ");
        content.appendSpanned(parsed.paragraph.text, parsed.paragraph.spans);
      }
      const cell: TableCellRecord = {
        text: content.text(),
        ...(content.spans.length > 0 ? { spans: content.spans } : {}),
        ...(widthPt !== undefined ? { widthPt } : {}),
        colSpan: span,
        isHeader,
        ...(nestedTables.length > 0 ? { nestedTables } : {}),
      };
      cells.push(cell);
    }
    records.push({ cells, isHeader });

    const row = new SpannedText();
    cells.forEach((cell, k) => {
      if (k > 0) row.append(SEPARATOR);
      const shown = cell.text === "" ? EMPTY_CELL : cell.text;
      if (isHeader) row.append(shown, { fontWeight: 700 });
      else row.appendSpanned(shown, cell.text === "" ? undefined : cell.spans);
    });
    const text = row.text();
    if (text.trim() !== "") {
      const paragraph = createStoryParagraph(text, isHeader ? "table-header" : "table-row", row.spans, {
        direction: isRtl ? "Rtl" : "Ltr",
        alignment: "Right",
        indentStartPt: 16 * nestingLevel,
        spaceBeforePt: rowIndex === 0 ? 4 : 1,
        spaceAfterPt: rowIndex === rows.length - 1 ? 4 : 1,
      });
      paragraph.tableRowMeta = {
        rowIndex,
        isHeader,
        nestingLevel,
        hasBorders,
        cellCount: cells.length,
        columnWidthsPt: cells.map((c) => c.widthPt ?? 100),
      };
      // A note referenced in a cell belongs to the row that stands for the cell.
      for (const footnote of cellFootnotes) addAnchor(ctx, paragraph.id, footnote);
      paragraphs.push(paragraph);
    }
    paragraphs.push(...nestedParagraphs);
  });

  let columnCount = Math.max(1, gridWidths.length);
  for (const r of records) columnCount = Math.max(columnCount, r.cells.length);
  const firstRow = records[0]?.cells ?? [];
  const widths =
    gridWidths.length >= columnCount
      ? gridWidths.slice(0, columnCount)
      : Array.from({ length: columnCount }, (_, k) => firstRow[k]?.widthPt ?? Math.round(450 / columnCount));
  const sum = widths.reduce((a, b) => a + b, 0);
  ctx.tables.push({
    id: generateCrockfordUlid(),
    rows: records,
    columnWidthsPt: widths,
    columnRatios: widths.map((w) => (sum > 0 ? Math.round((w / sum) * 1000) / 1000 : 0)),
    hasBorders,
    isRtl,
    nestingLevel,
  });
  return paragraphs;
}

