// The divine names of a text, found through points and cantillation, so they
// can be shielded from edits that would break or erase them.
import { isNameMark } from "./marks.ts";

export const HOLY_NAMES: readonly string[] = ["יהוה", "אלהים", "אלוהים", "אהיה", "שדי", "צבאות", "אדני"];

export interface HolyNameMatch {
  name: string;
  /** Code points before the name's first letter. */
  offset: number;
  /** Code points from the first letter to after the marks of the last. */
  len: number;
}

/** Every divine name in the text, also inside longer words, sorted by offset and longer first. */
export function findHolyNames(text: unknown): HolyNameMatch[] {
  if (typeof text !== "string" || text === "") return [];
  // The text without its marks, and for each of its UTF-16 units the code
  // point it came from (both halves of a pair give the pair's), so the names,
  // all of the BMP, are found with indexOf.
  let letters = "";
  const positions: number[] = [];
  const marks: boolean[] = [];
  let codePoint = 0;
  for (let i = 0; i < text.length; i++, codePoint++) {
    const unit = text.charCodeAt(i);
    const mark = isNameMark(unit);
    marks.push(mark);
    if (mark) continue;
    letters += text[i];
    positions.push(codePoint);
    if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.length) {
      const low = text.charCodeAt(i + 1);
      if (low >= 0xdc00 && low <= 0xdfff) {
        letters += text[++i];
        positions.push(codePoint);
      }
    }
  }
  const found: HolyNameMatch[] = [];
  for (const name of HOLY_NAMES) {
    for (let at = letters.indexOf(name); at >= 0; at = letters.indexOf(name, at + 1)) {
      const offset = positions[at]!;
      let end = positions[at + name.length - 1]! + 1;
      while (end < marks.length && marks[end]) end++;
      found.push({ name, offset, len: end - offset });
    }
  }
  return found.sort((a, b) => a.offset - b.offset || b.len - a.len);
}
