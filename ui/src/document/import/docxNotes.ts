// The footnotes and endnotes parts: each note's paragraphs, run by run, as one
// text with its spans.
import type { StorySpan, StorySpanFormat } from "../types.ts";
import { SpannedText, normalizeSpanned } from "./spanText.ts";
import { attribute, closedBlock, hasDescendant, rootOf, scanXml, topLevelBlocks, type XmlElement } from "./xmlScan.ts";
import type { DocxStyleMap } from "./docxStyles.ts";
import { runFormat, runText, runsOf } from "./docxRuns.ts";

export interface DocxNote {
  id: string;
  text: string;
  spans: StorySpan[];
}

function paragraphOfNote(p: XmlElement, styles: DocxStyleMap): { text: string; spans: StorySpan[] } {
  const out = new SpannedText();
  for (const run of runsOf(p)) {
    if (hasDescendant(run, "w:footnoteRef") || hasDescendant(run, "w:endnoteRef")) continue;
    const format: StorySpanFormat = runFormat(run, styles, { fontFamily: false, hyperlinkStyle: false });
    out.append(runText(run, false), format);
  }
  const normalized = normalizeSpanned(out.text(), out.spans, true);
  return { text: normalized.text, spans: normalized.spans };
}

export function parseDocxFootnotesXml(xml: string | undefined, styles: DocxStyleMap): Map<string, DocxNote> {
  const notes = new Map<string, DocxNote>();
  if (!xml) return notes;
  const root = rootOf(scanXml(xml));
  for (const block of topLevelBlocks(root, ["w:footnote", "w:endnote"])) {
    const note = closedBlock(block);
    const type = (attribute(note, "w:type") ?? "").toLowerCase();
    if (type.includes("separator") || type.includes("notice")) continue;
    const id = attribute(note, "w:id");
    if (id === undefined) continue;
    const numeric = Number(id);
    if (id.trim() !== "" && Number.isFinite(numeric) && numeric <= 0) continue;
    const out = new SpannedText();
    for (const p of topLevelBlocks(note, ["w:p"])) {
      const paragraph = paragraphOfNote(closedBlock(p), styles);
      if (paragraph.text === "") continue;
      if (out.offset > 0) out.append(" ");
      out.appendSpanned(paragraph.text, paragraph.spans);
    }
    const text = out.text();
    if (text !== "") notes.set(id, { id, text, spans: out.spans });
  }
  return notes;
}

