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

const ULID_PATTERN = /^[0-7][0-9A-HJKMNP-TV-Z]{25}$/i;

export function isValidUlid(value: unknown): value is string {
  return typeof value === "string" && ULID_PATTERN.test(value);
}

/** "a" and the position in base 36, five digits: 36 gives a00010. */
export function fractionalIndexFor(position: number): string {
  const v = Math.max(0, Math.floor(Number.isFinite(position) ? position : 0));
  return "a" + v.toString(36).padStart(5, "0");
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
