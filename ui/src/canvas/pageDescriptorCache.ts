// Page descriptors kept from one layout to the next. A page of a new answer
// that is the same record as before (a null page filled from the held one)
// keeps its descriptor when its lines stand at the same places of paragraph
// records equal to those it was built from: that is everything the
// descriptor reads besides the page record. A line's place can move without
// its page changing (an earlier page's lines of its paragraph changed), and
// formatting comes from the document, not the page, so both are in the key.
import { allLines, enginePageList, pageDescriptor, type PageDescriptor } from "./pageHtml.ts";
import { locateLines, type LineLookup, type LineSource, type LocatedLine } from "./locateLines.ts";
import { listOf, type EngineFrame, type EngineLine, type EnginePage } from "./typesetAnswer.ts";

interface Kept {
  key: readonly string[];
  descriptor: PageDescriptor;
}

// What a line's HTML reads of its paragraph: its text, spans and colour,
// and where the line stands in it (the mapping of a collapsed match follows
// from these and the line's own text).
function placeKey(at: LocatedLine, sources: Map<LineSource, string>): string {
  let source = sources.get(at.source);
  if (source === undefined) {
    source = JSON.stringify([at.source.text, at.source.spans, at.source.color ?? null]);
    sources.set(at.source, source);
  }
  return `${at.start}:${at.end}:${at.toLine ? 1 : 0}:${source}`;
}

function pageKey(page: EnginePage, located: ReadonlyMap<EngineLine, LocatedLine> | undefined, sources: Map<LineSource, string>): string[] {
  const key: string[] = [];
  for (const frame of listOf<EngineFrame>(page.frames)) {
    for (const line of listOf<EngineLine>(frame?.lines)) {
      const at = line ? located?.get(line) : undefined;
      key.push(at ? placeKey(at, sources) : "");
    }
  }
  return key;
}

const sameKey = (a: readonly string[], b: readonly string[]): boolean => a.length === b.length && a.every((part, i) => part === b[i]);

export class PageDescriptorCache {
  private readonly kept = new WeakMap<EnginePage, Kept>();

  /** The descriptors `layoutToPageDescriptors` gives, those of unchanged pages kept from before. */
  build(pages: unknown, lookup?: LineLookup): PageDescriptor[] {
    const list = enginePageList(pages);
    const located = lookup ? locateLines(allLines(list), lookup) : undefined;
    const sources = new Map<LineSource, string>();
    return list.map((page) => {
      const key = pageKey(page, located, sources);
      const kept = this.kept.get(page);
      if (kept && sameKey(kept.key, key)) return kept.descriptor;
      const descriptor = pageDescriptor(page, located);
      this.kept.set(page, { key, descriptor });
      return descriptor;
    });
  }
}
