// Page descriptors kept from one layout to the next. A page of a new answer
// that is the same record as before (a null page filled from the held one)
// keeps its descriptor when its lines stand at the same places of paragraph
// records equal to those it was built from: that is everything the
// descriptor reads besides the page record. A line's place can move without
// its page changing (an earlier page's lines of its paragraph changed), and
// formatting comes from the document, not the page, so both are compared.
import type { PageDescriptor } from "../document/pageDescriptor.ts";
import { allLines, enginePageList, pageDescriptor } from "./pageHtml.ts";
import { locateLines, type LineLookup, type LineSource, type LocatedLine } from "./locateLines.ts";
import type { StorySpan } from "../document/types.ts";
import { listOf, type EngineFrame, type EngineLine, type EnginePage } from "./typesetAnswer.ts";

// Where each of a page's lines stands, in line order; undefined for a line
// not found in a paragraph record.
type Places = (LocatedLine | undefined)[];

interface Kept {
  places: Places;
  descriptor: PageDescriptor;
}

function placesOf(page: EnginePage, located: ReadonlyMap<EngineLine, LocatedLine> | undefined): Places {
  const places: Places = [];
  for (const frame of listOf<EngineFrame>(page.frames)) {
    for (const line of listOf<EngineLine>(frame?.lines)) places.push(line ? located?.get(line) : undefined);
  }
  return places;
}

// Formats are flat records of plain values; anything else counts as changed.
function sameFormat(a: object, b: object): boolean {
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((key) => (a as Record<string, unknown>)[key] === (b as Record<string, unknown>)[key]);
}

function sameSpans(a: readonly StorySpan[], b: readonly StorySpan[]): boolean {
  return a.length === b.length && a.every((span, i) => span.start === b[i]!.start && span.end === b[i]!.end && sameFormat(span.format, b[i]!.format));
}

export class PageDescriptorCache {
  private readonly kept = new WeakMap<EnginePage, Kept>();

  /** The descriptors `layoutToPageDescriptors` gives, those of unchanged pages kept from before. */
  build(pages: unknown, lookup?: LineLookup): PageDescriptor[] {
    const list = enginePageList(pages);
    const located = lookup ? locateLines(allLines(list), lookup) : undefined;
    // A paragraph's record is compared once a layout: the last verdict for each kept record.
    const verdicts = new Map<LineSource, { now: LineSource; same: boolean }>();
    const sameSource = (before: LineSource, now: LineSource): boolean => {
      if (before === now) return true;
      const verdict = verdicts.get(before);
      if (verdict?.now === now) return verdict.same;
      const same = before.text === now.text && before.color === now.color && sameSpans(before.spans, now.spans);
      verdicts.set(before, { now, same });
      return same;
    };
    const samePlace = (before: LocatedLine | undefined, now: LocatedLine | undefined): boolean =>
      before === now ||
      (before !== undefined &&
        now !== undefined &&
        before.start === now.start &&
        before.end === now.end &&
        !before.toLine === !now.toLine &&
        sameSource(before.source, now.source));
    return list.map((page) => {
      const places = placesOf(page, located);
      const kept = this.kept.get(page);
      if (kept && kept.places.length === places.length && kept.places.every((place, i) => samePlace(place, places[i]))) {
        kept.places = places;  // equal; the older records can go
        return kept.descriptor;
      }
      const descriptor = pageDescriptor(page, located);
      this.kept.set(page, { places, descriptor });
      return descriptor;
    });
  }
}
