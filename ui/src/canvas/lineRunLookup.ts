// The controller's line lookup: each paragraph that carries formatting, found
// by the id the engine's lines name (the id sent to the host).
import { isValidUlid, type IdMap } from "../document/ids.ts";
import { stripInlineTags } from "../document/tags.ts";
import type { DocumentState } from "../document/types.ts";
import type { LineLookup, LineSource } from "./locateLines.ts";

/** Paragraphs with spans or a patch colour, by sent id and by page id. */
export function buildLineRunLookup(state: Pick<DocumentState, "flows">, idMap?: IdMap): LineLookup {
  const byId = new Map<string, LineSource>();
  for (const paragraphs of Object.values(state.flows ?? {})) {
    if (!Array.isArray(paragraphs)) continue;
    for (const paragraph of paragraphs) {
      if (!paragraph || typeof paragraph.id !== "string" || paragraph.id === "") continue;
      const spans = Array.isArray(paragraph.spans) ? paragraph.spans : [];
      const color = typeof paragraph.patch?.color === "string" ? paragraph.patch.color : undefined;
      if (spans.length === 0 && color === undefined) continue;
      // The spans follow the text when inline tags are taken out of it.
      const stripped = stripInlineTags(paragraph.text, spans);
      const source: LineSource = { text: stripped.text, spans: stripped.spans };
      if (color !== undefined) source.color = color;
      byId.set(paragraph.id, source);
      const sent = isValidUlid(paragraph.id) ? undefined : idMap?.get(paragraph.id);
      if (sent !== undefined) byId.set(sent, source);
    }
  }
  return (paragraphId) => byId.get(paragraphId);
}
