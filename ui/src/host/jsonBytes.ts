// A value's JSON text as UTF-8 bytes, the same bytes as encoding
// `JSON.stringify(value)`. Objects marked as kept (`keepJsonOf`) never change
// again, so their bytes are made once and reused: a document of megabytes
// sent after every keystroke then encodes only the paragraphs that changed.
const kept = new WeakSet<object>();
const keptBytes = new WeakMap<object, Uint8Array>();
const encoder = new TextEncoder();

/** Marks a plain JSON object or array that nobody changes any more. */
export function keepJsonOf(value: object): void {
  kept.add(value);
}

type Part = string | Uint8Array;

function keptPiece(value: object): Uint8Array {
  let bytes = keptBytes.get(value);
  if (bytes === undefined) {
    bytes = encoder.encode(JSON.stringify(value));
    keptBytes.set(value, bytes);
  }
  return bytes;
}

const skipped = (value: unknown) => value === undefined || typeof value === "function" || typeof value === "symbol";

// Walks the value as JSON.stringify does; only objects are walked here, every
// other value and every object with its own toJSON is written by it.
function write(value: unknown, parts: Part[]): void {
  if (typeof value !== "object" || value === null || typeof (value as { toJSON?: unknown }).toJSON === "function") {
    parts.push(JSON.stringify(value));
    return;
  }
  if (kept.has(value)) {
    parts.push(keptPiece(value));
    return;
  }
  if (Array.isArray(value)) {
    parts.push("[");
    for (let i = 0; i < value.length; i++) {
      if (i > 0) parts.push(",");
      const item: unknown = value[i];
      if (skipped(item)) parts.push("null");
      else write(item, parts);
    }
    parts.push("]");
    return;
  }
  parts.push("{");
  let first = true;
  for (const key of Object.keys(value)) {
    const item = (value as Record<string, unknown>)[key];
    if (skipped(item)) continue;
    parts.push(first ? JSON.stringify(key) + ":" : "," + JSON.stringify(key) + ":");
    first = false;
    write(item, parts);
  }
  parts.push("}");
}

// Short runs of ASCII (the commas and brackets between kept pieces) are
// copied unit by unit; anything else goes through the encoder.
function writeText(text: string, out: Uint8Array, at: number): number {
  if (text.length <= 16) {
    let ascii = true;
    for (let i = 0; i < text.length && ascii; i++) ascii = text.charCodeAt(i) < 0x80;
    if (ascii) {
      for (let i = 0; i < text.length; i++) out[at + i] = text.charCodeAt(i);
      return at + text.length;
    }
  }
  return at + encoder.encodeInto(text, out.subarray(at)).written;
}

/** The UTF-8 bytes of `JSON.stringify(value)` for a value that has a JSON text. */
export function jsonBytes(value: unknown): Uint8Array {
  const parts: Part[] = [];
  write(value, parts);
  // Written straight into one buffer: a run of text takes at most three
  // bytes per UTF-16 unit, and is encoded in place.
  let room = 0;
  for (const part of parts) room += typeof part === "string" ? part.length * 3 : part.length;
  const out = new Uint8Array(room);
  let at = 0;
  for (const part of parts) {
    if (typeof part === "string") at = writeText(part, out, at);
    else {
      out.set(part, at);
      at += part.length;
    }
  }
  return out.subarray(0, at);
}
