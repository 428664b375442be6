// One body paragraph: its style and patch, its list marker, its runs with
// fields, links and note references, trimmed with everything moving along.
import type { ParagraphPatch, StoryParagraph, StorySpanFormat } from "../types.ts";
import { sliceByCodePoints } from "../codePoints.ts";
import { attribute, descendants, firstDescendant, innerXml, type XmlElement } from "./xmlScan.ts";
import { decodeXmlEntities } from "./xmlEntities.ts";
import { number, paragraphProperties } from "./docxProperties.ts";
import { mapDocxStyleId } from "./docxStyleMap.ts";
import { parseDocxFieldInstruction, type FieldInfo } from "./docxFields.ts";
import { applyField, extractParagraphRunChunks, runFormat, runText } from "./docxRuns.ts";
import { nextNoteLabel, type DocxContext, type LinkRecord } from "./docxContext.ts";
import { SpannedText, normalizeSpanned } from "./spanText.ts";
import { createStoryParagraph } from "./storyParagraph.ts";

export interface ParsedParagraph {
  /** Absent when the paragraph's text is empty. */
  paragraph?: StoryParagraph;
  /** Footnote paragraphs its references made, in order. */
  footnotes: { paragraph: StoryParagraph; label: string }[];
  /** Its links, with offsets into its text (the paragraph id is the caller's to set). */
  links: Omit<LinkRecord, "paragraphId">[];
}

const NOTE_REF_FORMAT: StorySpanFormat = { characterStyleId: "footnote-ref", fontSizePt: 8.5, fontWeight: 700 };

function styleAndPatch(p: XmlElement, ctx: DocxContext): { styleId: string; patch: ParagraphPatch } {
  const pStyle = firstDescendant(p, "w:pStyle");
  const raw = pStyle ? attribute(pStyle, "w:val") : undefined;
  if (raw === undefined) return { styleId: ctx.defaultStyleId, patch: {} };
  const id = decodeXmlEntities(raw);
  const style = ctx.styles.get(id);
  return { styleId: mapDocxStyleId(id, style?.name ?? id), patch: { ...(style?.paragraphPatch ?? {}) } };
}

/** The note references of a chunk, footnotes and endnotes in document order. */
function noteReferences(chunk: XmlElement): { kind: "footnote" | "endnote"; id: string }[] {
  const refs = [
    ...descendants(chunk, "w:footnoteReference").map((el) => ({ tag: el.tag, kind: "footnote" as const, id: attribute(el, "w:id") ?? "" })),
    ...descendants(chunk, "w:endnoteReference").map((el) => ({ tag: el.tag, kind: "endnote" as const, id: attribute(el, "w:id") ?? "" })),
  ];
  refs.sort((a, b) => a.tag - b.tag);
  return refs;
}

function joinTouchingLinks(links: Omit<LinkRecord, "paragraphId">[]): Omit<LinkRecord, "paragraphId">[] {
  const joined: Omit<LinkRecord, "paragraphId">[] = [];
  for (const link of links) {
    const previous = joined[joined.length - 1];
    if (previous && previous.url === link.url && previous.end === link.start) {
      previous.end = link.end;
      previous.text += link.text;
    } else {
      joined.push({ ...link });
    }
  }
  return joined;
}

export function parseDocxParagraphElement(p: XmlElement, ctx: DocxContext): ParsedParagraph {
  let { styleId, patch } = styleAndPatch(p, ctx);
  paragraphProperties(p, patch);
  const out = new SpannedText();

  const numPr = firstDescendant(p, "w:numPr");
  if (numPr) {
    styleId = "list-item";
    const ilvlEl = firstDescendant(numPr, "w:ilvl");
    const numIdEl = firstDescendant(numPr, "w:numId");
    const ilvl = number(ilvlEl ? attribute(ilvlEl, "w:val") : undefined) ?? 0;
    const numId = (numIdEl ? attribute(numIdEl, "w:val") : undefined) ?? "1";
    if (numId !== "0") {
      const { marker, indentPt } = ctx.counters.advanceAndFormatListMarker(numId, ilvl);
      out.append(marker, { fontWeight: 700 });
      out.append(" ");
      if (patch.indentStartPt === undefined) patch.indentStartPt = indentPt;
    }
  }

  const footnotes: ParsedParagraph["footnotes"] = [];
  const links: Omit<LinkRecord, "paragraphId">[] = [];
  let collecting = false;
  let instruction = "";
  let complexField: FieldInfo | undefined;
  for (const chunk of extractParagraphRunChunks(p)) {
    const fldChars = descendants(chunk.element, "w:fldChar").map((el) => attribute(el, "w:fldCharType"));
    if (fldChars.includes("begin")) {
      collecting = true;
      instruction = "";
      complexField = undefined;
    }
    if (collecting) {
      for (const el of descendants(chunk.element, "w:instrText")) instruction += decodeXmlEntities(innerXml(el));
      if (fldChars.includes("separate")) {
        complexField = parseDocxFieldInstruction(instruction);
        collecting = false;
      } else if (fldChars.includes("end")) {
        collecting = false;
        complexField = undefined;
        continue;
      } else {
        continue;
      }
    }
    if (fldChars.includes("end")) complexField = undefined;
    const field = chunk.field ?? complexField;
    const format = runFormat(chunk.element, ctx.styles, { fontFamily: true, hyperlinkStyle: true });
    applyField(format, field);
    const text = runText(chunk.element, true);
    const [start, end] = out.append(text, format);
    if (text !== "" && field?.targetUrl !== undefined && field.type !== "PAGE" && field.type !== "NUMPAGES" && field.type !== "DATE") {
      links.push({ text, url: field.targetUrl, fieldType: field.type, start, end, isExternal: field.isExternal });
    }
    for (const ref of noteReferences(chunk.element)) {
      const label = nextNoteLabel(ctx);
      out.append(`[${label}]`, NOTE_REF_FORMAT);
      const note = (ref.kind === "footnote" ? ctx.footnotes : ctx.endnotes).get(ref.id);
      if (!note) continue;
      const body = new SpannedText();
      body.append(`${label}.`, { fontWeight: 700 });
      body.append(" ");
      body.appendSpanned(note.text, note.spans);
      const paragraph = createStoryParagraph(body.text(), "style-footnotes", body.spans);
      ctx.footnoteParagraphs.push(paragraph);
      footnotes.push({ paragraph, label });
    }
  }

  const trimmed = normalizeSpanned(out.text(), out.spans, false);
  if (trimmed.text === "") return { footnotes, links: [] };
  const moved: Omit<LinkRecord, "paragraphId">[] = [];
  for (const link of links) {
    const start = trimmed.map(link.start);
    const end = trimmed.map(link.end);
    if (end > start) moved.push({ ...link, start, end, text: sliceByCodePoints(trimmed.text, start, end) });
  }
  const paragraph = createStoryParagraph(trimmed.text, styleId, trimmed.spans, patch);
  return { paragraph, footnotes, links: joinTouchingLinks(moved) };
}

