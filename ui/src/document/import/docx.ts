// A Word document: the parts read once, the body's paragraphs and tables in
// order, the notes they reference, and the result with its records.
import { MAIN_FLOW } from "../flowIds.ts";
import type { ImportResult, StoryParagraph } from "../types.ts";
import { DEFAULT_STYLE_ID, DocumentImportError, type DocumentImportOptions } from "./errors.ts";
import { cleanDocumentTitle, describeText } from "./detection.ts";
import { closedBlock, closedElement, descendants, firstDescendant, rootOf, scanXml, tagName, topLevelBlocks, type XmlIndex } from "./xmlScan.ts";
import { parseDocxStylesXml, stylesToRecord, type DocxStyleMap } from "./docxStyles.ts";
import { parseDocxFootnotesXml } from "./docxNotes.ts";
import { ListCounters, parseDocxNumberingXml } from "./docxNumbering.ts";
import { parseDocxParagraphElement } from "./docxParagraph.ts";
import { parseDocxTableElement } from "./docxTables.ts";
import { addAnchor, nextNoteLabel, type DocxContext } from "./docxContext.ts";
import { extractDocxArchive } from "./docxArchive.ts";
import { SpannedText } from "./spanText.ts";
import { createStoryParagraph } from "./storyParagraph.ts";

function referencedFonts(styles: DocxStyleMap, paragraphs: readonly StoryParagraph[]): string[] {
  const fonts = new Set<string>();
  const add = (family: unknown) => {
    if (typeof family !== "string") return;
    const trimmed = family.trim();
    if (trimmed !== "") fonts.add(trimmed);
  };
  for (const style of styles.values()) {
    add(style.characterFormat.fontFamily);
    add(style.paragraphPatch.fontFamily);
  }
  for (const p of paragraphs) {
    add(p.patch?.fontFamily);
    for (const span of p.spans ?? []) add(span.format.fontFamily);
  }
  return [...fonts].sort((a, b) => a.localeCompare(b));
}

// What holds a picture: DrawingML, VML and embedded objects. A drawing's
// stand-in for older readers (inside mc:Fallback) is the same picture again.
const PICTURE_ELEMENTS = ["w:drawing", "w:pict", "w:object"];

/** The pictures of the document, which the importer does not bring. */
function countPictures(index: XmlIndex): number {
  const root = rootOf(index);
  const fallbacks = descendants(root, "mc:Fallback").map((el) => [el.tag, index.partner[el.tag]!] as const);
  const inFallback = (tag: number) => fallbacks.some(([open, close]) => tag > open && (close < 0 || tag < close));
  let count = 0;
  for (const name of PICTURE_ELEMENTS) for (const el of descendants(root, name)) if (!inFallback(el.tag)) count++;
  return count;
}

export function parseDocxXml(documentXml: string, options: DocumentImportOptions = {}): ImportResult {
  const styles = parseDocxStylesXml(options.stylesXml);
  const ctx: DocxContext = {
    styles,
    footnotes: parseDocxFootnotesXml(options.footnotesXml, styles),
    endnotes: parseDocxFootnotesXml(options.endnotesXml, styles),
    counters: new ListCounters(parseDocxNumberingXml(options.numberingXml)),
    hebrewNumbering: (options.footnoteNumbering ?? "hebrew") === "hebrew",
    defaultStyleId: options.defaultStyleId ?? DEFAULT_STYLE_ID,
    targetFlowId: options.targetFlowId ?? MAIN_FLOW,
    noteNumber: 0,
    footnoteParagraphs: [],
    anchors: [],
    links: [],
    tables: [],
  };

  const index = scanXml(documentXml);
  const bodyTag = firstDescendant(rootOf(index), "w:body");
  const body = bodyTag ? closedElement(bodyTag) : rootOf(index);
  const paragraphs: StoryParagraph[] = [];
  for (const block of topLevelBlocks(body, ["w:p", "w:tbl"])) {
    const el = closedBlock(block);
    if (tagName(el) === "w:tbl") {
      paragraphs.push(...parseDocxTableElement(el, 0, ctx));
      continue;
    }
    const parsed = parseDocxParagraphElement(el, ctx);
    if (!parsed.paragraph) continue;
    paragraphs.push(parsed.paragraph);
    for (const footnote of parsed.footnotes) addAnchor(ctx, parsed.paragraph.id, footnote);
    for (const link of parsed.links) ctx.links.push({ paragraphId: parsed.paragraph.id, ...link });
  }

  // Notes that no reference reached still belong to the book: all of them, in order.
  if (ctx.footnoteParagraphs.length === 0 && (ctx.footnotes.size > 0 || ctx.endnotes.size > 0)) {
    for (const note of [...ctx.footnotes.values(), ...ctx.endnotes.values()]) {
      const label = nextNoteLabel(ctx);
      const text = new SpannedText();
      text.append(`${label}.`, { fontWeight: 700 });
      text.append(" ");
      text.appendSpanned(note.text, note.spans);
      ctx.footnoteParagraphs.push(createStoryParagraph(text.text(), "style-footnotes", text.spans));
    }
  }

  if (paragraphs.length === 0) {
    throw new DocumentImportError("EMPTY_DOCUMENT", "The DOCX document contains no text paragraphs", "קובץ ה-DOCX אינו מכיל פסקאות טקסט", options.fileName);
  }

  const footnotes = ctx.footnoteParagraphs;
  const whole = [...paragraphs, ...footnotes].map((p) => p.text).join("\n");
  const styleRecord = stylesToRecord(styles);
  const fonts = referencedFonts(styles, [...paragraphs, ...footnotes]);
  const pictures = countPictures(index);
  const result: ImportResult = {
    title: cleanDocumentTitle(options.fileName),
    paragraphs,
    ...(footnotes.length > 0 ? { footnotes } : {}),
    ...(ctx.tables.length > 0 ? { tables: ctx.tables } : {}),
    ...(ctx.anchors.length > 0 ? { multiFlowAnchors: ctx.anchors } : {}),
    ...(styles.size > 0 ? { styles: styleRecord } : {}),
    ...(ctx.links.length > 0 ? { links: ctx.links } : {}),
    format: "docx",
    ...describeText(whole),
    paragraphCount: paragraphs.length,
    ...(fonts.length > 0 ? { referencedFonts: fonts } : {}),
    ...(pictures > 0 ? { notImported: { pictures } } : {}),
    metadata: {
      footnoteCount: footnotes.length,
      tableCount: ctx.tables.length,
      styleCount: styles.size,
      linkCount: ctx.links.length,
      styles: styleRecord,
      customStyles: styleRecord,
      links: ctx.links,
    },
  };
  return result;
}

export function importDocx(bytes: Uint8Array, options: DocumentImportOptions = {}): ImportResult {
  const parts = extractDocxArchive(bytes, options);
  const { docxXml, ...rest } = parts;
  return parseDocxXml(docxXml, { ...options, ...rest, docxXml });
}
