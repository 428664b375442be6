// Paragraph offsets in the page count Unicode code points; JavaScript strings
// index UTF-16 units. Every conversion between the two goes through here.

function isHighSurrogate(unit: number): boolean {
  return unit >= 0xd800 && unit <= 0xdbff;
}

function isLowSurrogate(unit: number): boolean {
  return unit >= 0xdc00 && unit <= 0xdfff;
}

/** The number of code points of a text (a lone surrogate counts as one). */
/** The UTF-16 units of the code point at `index`: 2 for a surrogate pair, else 1. */
export function codePointUnitsAt(text: string, index: number): 1 | 2 {
  return isHighSurrogate(text.charCodeAt(index)) && index + 1 < text.length && isLowSurrogate(text.charCodeAt(index + 1)) ? 2 : 1;
}

export function codePointLength(text: string): number {
  let count = 0;
  for (let i = 0; i < text.length; i++) {
    if (isHighSurrogate(text.charCodeAt(i)) && i + 1 < text.length && isLowSurrogate(text.charCodeAt(i + 1))) i++;
    count++;
  }
  return count;
}

/** Code points wholly before the UTF-16 index (clamped; inside a pair counts as the pair's start). */
export function utf16ToCodePoint(text: string, index: number): number {
  const end = Math.max(0, Math.min(text.length, Math.floor(index)));
  let count = 0;
  for (let i = 0; i < end; i++) {
    if (isHighSurrogate(text.charCodeAt(i)) && i + 1 < text.length && isLowSurrogate(text.charCodeAt(i + 1))) {
      if (i + 1 >= end) break;
      i++;
    }
    count++;
  }
  return count;
}

/** The UTF-16 index of a code-point offset (clamped to the text). */
export function codePointToUtf16(text: string, offset: number): number {
  let remaining = Math.max(0, Math.floor(offset));
  let i = 0;
  while (remaining > 0 && i < text.length) {
    if (isHighSurrogate(text.charCodeAt(i)) && i + 1 < text.length && isLowSurrogate(text.charCodeAt(i + 1))) i += 2;
    else i++;
    remaining--;
  }
  return i;
}

/** The slice between two code-point offsets; `end` defaults to the text's end. */
export function sliceByCodePoints(text: string, start: number, end?: number): string {
  const from = codePointToUtf16(text, start);
  const to = end === undefined ? text.length : codePointToUtf16(text, end);
  return to > from ? text.slice(from, to) : "";
}

/**
 * A table from UTF-16 index to code-point offset for every index 0..length, so
 * repeated lookups in one text (regex matches) cost one walk.
 */
export function utf16ToCodePointMap(text: string): Uint32Array {
  const map = new Uint32Array(text.length + 1);
  let count = 0;
  for (let i = 0; i < text.length; i++) {
    map[i] = count;
    if (isHighSurrogate(text.charCodeAt(i)) && i + 1 < text.length && isLowSurrogate(text.charCodeAt(i + 1))) {
      // The low half maps to the same code point as its pair.
      map[++i] = count;
    }
    count++;
  }
  map[text.length] = count;
  return map;
}

/** A table from code-point offset to UTF-16 index for every offset 0..codePointLength. */
export function codePointToUtf16Map(text: string): Uint32Array {
  const indices: number[] = [];
  for (let i = 0; i < text.length; i++) {
    indices.push(i);
    if (isHighSurrogate(text.charCodeAt(i)) && i + 1 < text.length && isLowSurrogate(text.charCodeAt(i + 1))) i++;
  }
  indices.push(text.length);
  return Uint32Array.from(indices);
}
