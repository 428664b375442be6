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

const NAME_LETTERS = HOLY_NAMES.map((name) => Array.from(name, (c) => c.codePointAt(0)!));

/** Every divine name in the text, also inside longer words, sorted by offset and longer first. */
export function findHolyNames(text: unknown): HolyNameMatch[] {
  if (typeof text !== "string" || text === "") return [];
  const points = Array.from(text, (c) => c.codePointAt(0)!);
  // The letters (every code point that is not a mark) and where they stand.
  const letters: number[] = [];
  const positions: number[] = [];
  for (let i = 0; i < points.length; i++) {
    if (isNameMark(points[i]!)) continue;
    letters.push(points[i]!);
    positions.push(i);
  }
  const found: HolyNameMatch[] = [];
  NAME_LETTERS.forEach((name, n) => {
    const last = letters.length - name.length;
    for (let i = 0; i <= last; i++) {
      let k = 0;
      while (k < name.length && letters[i + k] === name[k]) k++;
      if (k < name.length) continue;
      const offset = positions[i]!;
      let end = positions[i + name.length - 1]! + 1;
      while (end < points.length && isNameMark(points[end]!)) end++;
      found.push({ name: HOLY_NAMES[n]!, offset, len: end - offset });
    }
  });
  return found.sort((a, b) => a.offset - b.offset || b.len - a.len);
}
