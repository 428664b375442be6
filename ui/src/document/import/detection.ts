// What the result says about its text: direction, language, word count, and
// the title made from a file name.

function countScripts(text: string): { hebrew: number; latin: number } {
  let hebrew = 0;
  let latin = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c >= 0x0590 && c <= 0x05ff) hebrew++;
    else if ((c >= 0x41 && c <= 0x5a) || (c >= 0x61 && c <= 0x7a)) latin++;
  }
  return { hebrew, latin };
}

function directionOf({ hebrew, latin }: { hebrew: number; latin: number }): "rtl" | "ltr" {
  return hebrew >= latin ? "rtl" : "ltr";
}

function languageOf({ hebrew, latin }: { hebrew: number; latin: number }): "he" | "en" | "mixed" {
  if (hebrew > 0 && latin > 0) return "mixed";
  if (hebrew > 0 || latin === 0) return "he";
  return "en";
}

export const detectTextDirection = (text: string): "rtl" | "ltr" => directionOf(countScripts(text));
export const detectTextLanguage = (text: string): "he" | "en" | "mixed" => languageOf(countScripts(text));

/** Language, direction and word count of a result's text, in one pass over its scripts. */
export function describeText(text: string): { detectedLanguage: "he" | "en" | "mixed"; detectedDirection: "rtl" | "ltr"; wordCount: number } {
  const counts = countScripts(text);
  return { detectedLanguage: languageOf(counts), detectedDirection: directionOf(counts), wordCount: countWords(text) };
}

/** The white space of JavaScript's `\s`. */
export function isWhiteSpace(c: number): boolean {
  if (c <= 0x20) return c === 0x20 || (c >= 0x09 && c <= 0x0d);
  if (c < 0xa0) return false;
  return c === 0xa0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a) || c === 0x2028 || c === 0x2029 || c === 0x202f || c === 0x205f || c === 0x3000 || c === 0xfeff;
}

/** Runs of non-blank characters. */
export function countWords(text: string): number {
  let words = 0;
  let inWord = false;
  for (let i = 0; i < text.length; i++) {
    const blank = isWhiteSpace(text.charCodeAt(i));
    if (!blank && !inWord) words++;
    inWord = !blank;
  }
  return words;
}

export const UNTITLED = "מסמך ללא שם";

export function cleanDocumentTitle(fileNameOrPath: string | undefined): string {
  const parts = (fileNameOrPath ?? "").split(/[/\\]/);
  const last = parts[parts.length - 1] ?? "";
  const title = last.replace(/\.(txt|md|markdown|docx|vmr|json)$/i, "").replace(/_+/g, " ").trim();
  return title === "" ? UNTITLED : title;
}
