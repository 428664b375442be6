// Page descriptors kept from one layout to the next. A page of a new answer
// that is the same record as before (a null page filled from the held one)
// keeps its descriptor when its lines stand at the same places of paragraph
// records equal to those it was built from: that is everything the
// descriptor reads besides the page record. A line's place can move without
// its page changing (an earlier page's lines of its paragraph changed), and
// formatting comes from the document, not the page, so both are compared.
//
// Lines are located page by page. A page's lines move only the searches of
// their own paragraphs, so a kept page whose paragraphs' searches stand
// where they stood when it was built (the same paragraph records, the same
// cursors) would find every line where it found it then: the page is passed
// over, its descriptor kept and the searches set to where they were after
// it. An edit thus locates the lines of the pages it changed, and of those
// after them that its paragraphs' lines run into.
import type { PageDescriptor } from "../document/pageDescriptor.ts";
import { enginePageList, pageDescriptorOnDemand } from "./pageHtml.ts";
import { LineLocator, searchedParagraph, type CursorState, type LineLookup, type LineSource, type LocatedLine } from "./locateLines.ts";
import type { StorySpan } from "../document/types.ts";
import { listOf, type EngineFrame, type EngineLine, type EnginePage } from "./typesetAnswer.ts";

// Where each of a page's lines stands, in line order; undefined for a line
// not found in a paragraph record.
type Places = (LocatedLine | undefined)[];

interface Kept {
  places: Places;
  descriptor: PageDescriptor;
  /**
   * The paragraphs the page's lines were looked for in, and the search of
   * each before and after them (index by index); a paragraph without a
   * record stays where it was, and is only asked whether it still has none.
   */
  searched: string[];
  before: CursorState[];
  after: CursorState[];
}

interface Located {
  places: Places;
  searched: string[];
  before: CursorState[];
  after: CursorState[];
}

// The page's lines located from where the searches stand.
function locatePage(page: EnginePage, locator: LineLocator): Located {
  const places: Places = [];
  const seen = new Set<string>();
  const searched: string[] = [];
  const before: CursorState[] = [];
  for (const frame of listOf<EngineFrame>(page.frames)) {
    for (const line of listOf<EngineLine>(frame?.lines)) {
      if (!line) {
        places.push(undefined);
        continue;
      }
      const id = searchedParagraph(line);
      if (id !== undefined && !seen.has(id)) {
        seen.add(id);
        searched.push(id);
        before.push(locator.state(id));
      }
      const place = locator.locate(line);
      places.push(place);
    }
  }
  const after = searched.map((id) => locator.state(id));
  return { places, searched, before, after };
}

// The places of a page's lines by line, as `locatePage` found them.
function placesByLine(page: EnginePage, places: Places): Map<EngineLine, LocatedLine> {
  const located = new Map<EngineLine, LocatedLine>();
  let at = 0;
  for (const frame of listOf<EngineFrame>(page.frames)) {
    for (const line of listOf<EngineLine>(frame?.lines)) {
      const place = places[at++];
      if (line && place) located.set(line, place);
    }
  }
  return located;
}

const NO_LOOKUP: LineLookup = () => undefined;

// Formats are flat records of plain values; anything else counts as changed.
function sameFormat(a: object, b: object): boolean {
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((key) => (a as Record<string, unknown>)[key] === (b as Record<string, unknown>)[key]);
}

function sameSpans(a: readonly StorySpan[], b: readonly StorySpan[]): boolean {
  return a.length === b.length && a.every((span, i) => span.start === b[i]!.start && span.end === b[i]!.end && sameFormat(span.format, b[i]!.format));
}

function everySearchStandsAt(locator: LineLocator, kept: Kept): boolean {
  for (let i = 0; i < kept.searched.length; i++) if (!locator.standsAt(kept.searched[i]!, kept.before[i]!)) return false;
  return true;
}

export class PageDescriptorCache {
  private readonly kept = new WeakMap<EnginePage, Kept>();

  /** The descriptors `layoutToPageDescriptors` gives, those of unchanged pages kept from before. */
  build(pages: unknown, lookup?: LineLookup): PageDescriptor[] {
    const list = enginePageList(pages);
    const locator = new LineLocator(lookup ?? NO_LOOKUP);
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
      const kept = this.kept.get(page);
      if (kept && everySearchStandsAt(locator, kept)) {
        for (let i = 0; i < kept.searched.length; i++) if (kept.after[i] !== kept.before[i]) locator.setState(kept.searched[i]!, kept.after[i]!);
        return kept.descriptor;
      }
      const { places, searched, before, after } = locatePage(page, locator);
      if (kept && kept.places.length === places.length && kept.places.every((place, i) => samePlace(place, places[i]))) {
        // Equal; the older records can go.
        Object.assign(kept, { places, searched, before, after });
        return kept.descriptor;
      }
      const entry: Kept = { places, descriptor: undefined as unknown as PageDescriptor, searched, before, after };
      // The HTML is made when it is read, from the places the page keeps then (equal to these).
      entry.descriptor = pageDescriptorOnDemand(page, lookup ? () => placesByLine(page, entry.places) : undefined);
      this.kept.set(page, entry);
      return entry.descriptor;
    });
  }
}
