// The page's importers of Word, Markdown and plain text.
export { DocumentImportError, isDocumentImportError, type DocumentImportOptions } from "./errors.ts";
export { importDocument, importHostAnswer, base64ToBytes, type ImportFileAnswer } from "./dispatch.ts";
export { importPlainText } from "./plainText.ts";
export { importMarkdown } from "./markdown.ts";
export { parseMarkdownInlineSpans } from "./markdownInline.ts";
export { decodeTextBuffer } from "./decoding.ts";
export { detectTextDirection, detectTextLanguage, cleanDocumentTitle } from "./detection.ts";
export { createStoryParagraph } from "./storyParagraph.ts";
export { importDocx, parseDocxXml } from "./docx.ts";
export { extractDocxArchive, MAX_PARTS_BYTES } from "./docxArchive.ts";
export { decodeXmlEntities } from "./xmlEntities.ts";
export { parseDocxStylesXml } from "./docxStyles.ts";
export { mapDocxStyleId } from "./docxStyleMap.ts";
export { parseDocxNumberingXml, toHebrewListMarker, formatSingleLevelCounter, ListCounters } from "./docxNumbering.ts";
export { parseDocxFootnotesXml } from "./docxNotes.ts";
export { parseDocxFieldInstruction } from "./docxFields.ts";
