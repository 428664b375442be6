// Bytes of a text file → its text: byte-order marks for UTF-8 and UTF-16,
// a refusal of what looks binary, else UTF-8 with invalid sequences replaced.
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
  if (zeros > probe / 10) {
    throw new DocumentImportError(
      "CORRUPTED_FILE",
      "The file appears to be a binary format or unsupported encoding",
      "הקובץ שנבחר הוא קובץ בינארי או בעל קידוד לא נתמך",
    );
  }
  return decode("utf-8", bytes);
}
