// The controller's line lookup: each paragraph that carries formatting, found
// by the id the engine's lines name (the id sent to the host).
import { isValidUlid, type IdMap } from "../document/ids.ts";
import { stripInlineTags } from "../document/tags.ts";
import type { DocumentState, StoryParagraph, StorySpan } from "../document/types.ts";
import type { LineLookup, LineSource } from "./locateLines.ts";

interface Made {
  paragraph: StoryParagraph;
  /** What the record was made from, for a paragraph that is not a frozen value. */
  made?: string;
  source: LineSource;
}

// What of an unfrozen paragraph its record is made from.
const madeFrom = (paragraph: StoryParagraph): string => JSON.stringify([paragraph.text, paragraph.spans, paragraph.patch?.color]);

/**
 * Line lookups, one a layout, in which a paragraph that did not change since
 * the last keeps the record it had: the same paragraph, when it is a frozen
 * value, or one of the same text, spans and colour. A page's lines located
 * in a record thus stand as they stood while their paragraphs stay.
 */
export class LineRunLookups {
  private made = new Map<string, Made>();

  /** Paragraphs with spans or a patch colour, by sent id and by page id. */
  build(state: Pick<DocumentState, "flows">, idMap?: IdMap): LineLookup {
    const byId = new Map<string, LineSource>();
    const made = new Map<string, Made>();
    for (const paragraphs of Object.values(state.flows ?? {})) {
      if (!Array.isArray(paragraphs)) continue;
      for (const paragraph of paragraphs) {
        if (!paragraph || typeof paragraph.id !== "string" || paragraph.id === "") continue;
        const spans = Array.isArray(paragraph.spans) ? paragraph.spans : [];
        const color = typeof paragraph.patch?.color === "string" ? paragraph.patch.color : undefined;
        if (spans.length === 0 && color === undefined) continue;
        const source = this.sourceOf(paragraph, spans, color, made);
        byId.set(paragraph.id, source);
        const sent = isValidUlid(paragraph.id) ? undefined : idMap?.get(paragraph.id);
        if (sent !== undefined) byId.set(sent, source);
      }
    }
    this.made = made;
    return (paragraphId) => byId.get(paragraphId);
  }

  private sourceOf(paragraph: StoryParagraph, spans: StorySpan[], color: string | undefined, made: Map<string, Made>): LineSource {
    const frozen = Object.isFrozen(paragraph);
    const text = frozen ? undefined : madeFrom(paragraph);
    const before = this.made.get(paragraph.id);
    if (before && (before.paragraph === paragraph ? frozen || before.made === text : text !== undefined && before.made === text)) {
      made.set(paragraph.id, { ...before, paragraph });
      return before.source;
    }
    // The spans follow the text when inline tags are taken out of it; an
    // unfrozen paragraph's are copied, so that a change made in place is a new record.
    const own = frozen ? spans : spans.map((span) => ({ ...span, format: { ...span.format } }));
    const stripped = stripInlineTags(paragraph.text, own);
    const source: LineSource = { text: stripped.text, spans: stripped.spans };
    if (color !== undefined) source.color = color;
    made.set(paragraph.id, text === undefined ? { paragraph, source } : { paragraph, made: text, source });
    return source;
  }
}

/** Paragraphs with spans or a patch colour, by sent id and by page id. */
export function buildLineRunLookup(state: Pick<DocumentState, "flows">, idMap?: IdMap): LineLookup {
  return new LineRunLookups().build(state, idMap);
}
