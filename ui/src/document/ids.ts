// ULIDs and order keys: the ids the host reads paragraphs and positions by.

export const CROCKFORD_ALPHABET = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

export function generateCrockfordUlid(timeMs: number = Date.now()): string {
  let t = Math.max(0, Math.floor(Number.isFinite(timeMs) ? timeMs : 0));
  let time = "";
  for (let i = 0; i < 10; i++) {
    time = CROCKFORD_ALPHABET[t % 32]! + time;
    t = Math.floor(t / 32);
  }
  let random = "";
  for (let i = 0; i < 16; i++) random += CROCKFORD_ALPHABET[Math.floor(Math.random() * 32)]!;
  return time + random;
}

// Crockford characters by code unit, either case (I, L, O and U are not among them).
const CROCKFORD_CODES = (() => {
  const table = new Uint8Array(128);
  for (const c of CROCKFORD_ALPHABET) {
    table[c.charCodeAt(0)] = 1;
    table[c.toLowerCase().charCodeAt(0)] = 1;
  }
  return table;
})();

// Runs for every paragraph of every conversion, so it avoids a regular expression.
export function isValidUlid(value: unknown): value is string {
  if (typeof value !== "string" || value.length !== 26) return false;
  const first = value.charCodeAt(0);
  if (first < 48 || first > 55) return false;
  for (let i = 1; i < 26; i++) {
    const code = value.charCodeAt(i);
    if (code >= 128 || CROCKFORD_CODES[code] === 0) return false;
  }
  return true;
}

/** "a" and the position in base 36, five digits: 36 gives a00010. */
// Every conversion asks for the keys 0, 1, 2, … again; keep the texts made.
const knownKeys: string[] = [];
const KNOWN_KEYS_LIMIT = 1 << 17;

export function fractionalIndexFor(position: number): string {
  const v = Math.max(0, Math.floor(Number.isFinite(position) ? position : 0));
  if (v < knownKeys.length) return knownKeys[v]!;
  const key = "a" + v.toString(36).padStart(5, "0");
  if (v === knownKeys.length && v < KNOWN_KEYS_LIMIT) knownKeys.push(key);
  return key;
}

/**
 * Page paragraph id → the ULID sent for it. Filled by the conversion so that a
 * paragraph with a non-ULID id ("g-1", "p-…") goes out under the same ULID on
 * every request, and the engine's lines can be traced back to it.
 */
export type IdMap = Map<string, string>;

/** The ULID to send for a page id: itself when it is one, else the map's (made once). */
export function sentIdFor(pageId: unknown, idMap: IdMap): string {
  if (isValidUlid(pageId)) return pageId;
  const key = typeof pageId === "string" ? pageId : "";
  const known = idMap.get(key);
  if (known !== undefined) return known;
  const made = generateCrockfordUlid();
  // An empty or missing id has nothing to keep stable.
  if (key !== "") idMap.set(key, made);
  return made;
}

/** Sent ULID → page id, for tracing the engine's answers back. */
export function reverseIdMap(idMap: IdMap): Map<string, string> {
  const reverse = new Map<string, string>();
  for (const [pageId, sent] of idMap) reverse.set(sent, pageId);
  return reverse;
}
