// The page's one typeset request. It asks for the small form of the answer:
// the page reads only each line's first glyph, so the host sends no more;
// and it names the revision of the answer whose pages it holds, so that the
// host sends null for each page it would send again unchanged. With a
// change, the payload holds no document: the host applies the change to the
// document it typeset last (see `documentChangeSince`).
import type { DocumentChange } from "../document/toRoot.ts";
import type { HostBridge } from "../host/bridge.ts";

export const PAGE_GLYPHS = "first";

export interface TypesetPayload {
  document?: unknown;
  inputPath?: string;
  assetsFrom?: string;
  withPreflight?: boolean;
}

export function requestTypeset(bridge: Pick<HostBridge, "typesetDocument">, payload: TypesetPayload, since: number | null = null, change?: DocumentChange): Promise<unknown> {
  return change === undefined ? bridge.typesetDocument(payload, PAGE_GLYPHS, since) : bridge.typesetDocument(payload, PAGE_GLYPHS, since, change);
}
