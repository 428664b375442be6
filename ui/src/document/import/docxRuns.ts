// The runs of a paragraph as chunks, each with the field it belongs to, and
// what one run gives: its format and its text.
import type { StorySpanFormat } from "../types.ts";
import {
  attribute,
  closedBlock,
  descendants,
  hasClosingTag,
  hasDescendant,
  innerXml,
  topLevelBlocks,
  type XmlElement,
} from "./xmlScan.ts";
import { decodeXmlEntities } from "./xmlEntities.ts";
import { firstChild, fontFamilyOf, runToggles } from "./docxProperties.ts";
import type { DocxStyleMap } from "./docxStyles.ts";
import { parseDocxFieldInstruction, type FieldInfo } from "./docxFields.ts";

export interface RunChunk {
  element: XmlElement;
  field?: FieldInfo;
}

const HYPERLINK_BLUE = "#0563C1";

/**
 * The elements of the given names inside `el` that have a closing tag, in
 * document order; an element inside one already taken is not taken again.
 */
function outermost(el: XmlElement, names: readonly string[], skipFirst?: string): XmlElement[] {
  const { index } = el;
  const ids = new Set<number>();
  for (const n of names) {
    const id = index.names.get(n);
    if (id !== undefined) ids.add(id);
  }
  const skipId = skipFirst === undefined ? undefined : index.names.get(skipFirst);
  let skipped = skipId === undefined;
  const found: XmlElement[] = [];
  let t = el.tag + 1;
  const last = el.tag < 0 ? index.count : index.partner[el.tag]! < 0 ? index.count : index.partner[el.tag]!;
  while (t < last) {
    const candidate = { index, tag: t };
    if (!skipped && index.name[t] === skipId && index.kind[t] !== 1) {
      skipped = true;
      const close = index.partner[t]!;
      t = hasClosingTag(candidate) && close < last ? close + 1 : t + 1;
      continue;
    }
    if (ids.has(index.name[t]!) && hasClosingTag(candidate) && index.partner[t]! < last) {
      found.push(candidate);
      t = index.partner[t]! + 1;
      continue;
    }
    t++;
  }
  return found;
}

/** The runs of a paragraph (a run nested in a taken run belongs to it). */
export function runsOf(paragraph: XmlElement): XmlElement[] {
  return outermost(paragraph, ["w:r"]);
}

/** The field of a simple field element or of a hyperlink element. */
function hyperlinkField(el: XmlElement): FieldInfo {
  const anchor = attribute(el, "w:anchor");
  const rid = attribute(el, "r:id");
  const target = anchor !== undefined ? `#${decodeXmlEntities(anchor)}` : rid !== undefined ? `#${decodeXmlEntities(rid)}` : "#";
  return { type: "HYPERLINK", targetUrl: target, isExternal: false, rawInstruction: `HYPERLINK "${target}"` };
}

function stripTags(xml: string): string {
  return decodeXmlEntities(xml.replace(/<[^>]*>/g, ""));
}

/**
 * The paragraph's chunks in document order: runs, the runs of simple fields
 * and of hyperlinks with their field, with the paragraph's own properties left
 * out. A paragraph where none is found gives every run.
 */
export function extractParagraphRunChunks(paragraph: XmlElement): RunChunk[] {
  const chunks: RunChunk[] = [];
  for (const el of outermost(paragraph, ["w:r", "w:fldSimple", "w:hyperlink"], "w:pPr")) {
    const name = el.index.names;
    const id = el.index.name[el.tag]!;
    if (id === name.get("w:r")) {
      chunks.push({ element: el });
    } else if (id === name.get("w:fldSimple")) {
      const field = parseDocxFieldInstruction(attribute(el, "w:instr") ?? "");
      const runs = runsOf(el);
      if (runs.length > 0) for (const run of runs) chunks.push({ element: run, field });
      else if (stripTags(innerXml(el)).trim() !== "") chunks.push({ element: el, field });
    } else {
      const field = hyperlinkField(el);
      for (const run of runsOf(el)) chunks.push({ element: run, field });
    }
  }
  if (chunks.length === 0) for (const block of topLevelBlocks(paragraph, ["w:r"])) chunks.push({ element: closedBlock(block) });
  return chunks;
}

/**
 * A run's text: its `w:t` texts, then a tab when it holds `w:tab` and a line
 * feed when it holds `w:br`. A simple field without runs gives its text.
 */
export function runText(run: XmlElement, withBreaks: boolean): string {
  const texts = descendants(run, "w:t");
  let text = "";
  if (texts.length > 0 || run.index.name[run.tag] === run.index.names.get("w:r")) {
    for (const t of texts) text += decodeXmlEntities(innerXml(t));
  } else {
    text = stripTags(innerXml(run));
  }
  if (withBreaks) {
    if (hasDescendant(run, "w:tab")) text += "\t";
    if (hasDescendant(run, "w:br")) text += "\n";
  }
  return text;
}

export interface RunFormatOptions {
  /** The font family of `w:rFonts` (the body's runs; not the notes'). */
  fontFamily: boolean;
  /** A character style named as a hyperlink styles the run as one. */
  hyperlinkStyle: boolean;
}

/** The run's format: its character style's, then its direct properties. */
export function runFormat(run: XmlElement, styles: DocxStyleMap, options: RunFormatOptions): StorySpanFormat {
  let format: StorySpanFormat = {};
  const rPr = firstChild(run, "w:rPr");
  const rStyle = rPr ? firstChild(rPr, "w:rStyle") : undefined;
  const styleIdRaw = rStyle ? attribute(rStyle, "w:val") : undefined;
  if (styleIdRaw !== undefined) {
    const styleId = decodeXmlEntities(styleIdRaw);
    format = { ...(styles.get(styleId)?.characterFormat ?? {}), characterStyleId: styleId };
    if (options.hyperlinkStyle && (styleId.toLowerCase().includes("hyperlink") || styleId.includes("קישור"))) {
      format.underline = true;
      if (format.color === undefined) format.color = HYPERLINK_BLUE;
      format.characterStyleId = "hyperlink";
    }
  }
  if (rPr) {
    runToggles(rPr, format);
    if (options.fontFamily) {
      const family = fontFamilyOf(rPr);
      if (family !== undefined) format.fontFamily = family;
    }
  }
  return format;
}

/** What a field adds to the format of its runs. */
export function applyField(format: StorySpanFormat, field: FieldInfo | undefined): void {
  if (!field) return;
  if ((field.type === "HYPERLINK" || field.type === "REF" || field.type === "PAGEREF") && field.targetUrl !== undefined) {
    format.linkUrl = field.targetUrl;
    if (format.characterStyleId === undefined) format.characterStyleId = field.type === "HYPERLINK" ? "hyperlink" : "cross-reference";
    if (format.underline === undefined) format.underline = true;
    if (format.color === undefined) format.color = HYPERLINK_BLUE;
  } else if ((field.type === "PAGE" || field.type === "NUMPAGES" || field.type === "DATE") && format.characterStyleId === undefined) {
    format.characterStyleId = `field-${field.type.toLowerCase()}`;
  }
}
