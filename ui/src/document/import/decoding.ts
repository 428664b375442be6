// Bytes of a text file → its text: byte-order marks for UTF-8 and UTF-16,
// a refusal of what looks binary, else UTF-8 with invalid sequences replaced.
// A text whose characters are more than one in a hundred replacement or
// control characters is no text (a picture, an archive, an 8-bit code page)
// and is refused too; a stray invalid sequence in a real text stays replaced.
import { DocumentImportError } from "./errors.ts";

export type TextOrBytes = string | Uint8Array;

function decode(encoding: string, bytes: Uint8Array): string {
  return new TextDecoder(encoding, { fatal: false, ignoreBOM: true }).decode(bytes);
}

export function decodeTextBuffer(input: TextOrBytes): string {
  if (typeof input === "string") return input;
  const bytes = input;
  if (bytes.length === 0) return "";
  if (bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) return decode("utf-8", bytes.subarray(3));
  if (bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xfe) return decode("utf-16le", bytes.subarray(2));
  if (bytes.length >= 2 && bytes[0] === 0xfe && bytes[1] === 0xff) return decode("utf-16be", bytes.subarray(2));
  const probe = Math.min(bytes.length, 512);
  let zeros = 0;
  for (let i = 0; i < probe; i++) if (bytes[i] === 0) zeros++;
  if (zeros > probe / 10) throw notText();
  return decode("utf-8", bytes);
}

function notText(): DocumentImportError {
  return new DocumentImportError(
    "CORRUPTED_FILE",
    "The file appears to be a binary format or unsupported encoding",
    "הקובץ שנבחר הוא קובץ בינארי או בעל קידוד לא נתמך",
  );
}

/** The share of a text's characters that no text holds, beyond which it is refused. */
export const NOT_TEXT_SHARE = 0.01;

/** Replacement characters and the control characters other than tab, line feed and carriage return. */
export function countNotTextCharacters(text: string): number {
  let count = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x20 ? c !== 0x09 && c !== 0x0a && c !== 0x0d : (c >= 0x7f && c <= 0x9f) || c === 0xfffd) count++;
  }
  return count;
}

/** The decoded text of a text file, refused when it is no text. Code units are counted: every character counted is one. */
export function decodeTextFile(input: TextOrBytes): string {
  const text = decodeTextBuffer(input);
  if (countNotTextCharacters(text) > text.length * NOT_TEXT_SHARE) throw notText();
  return text;
}
