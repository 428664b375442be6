// Which paragraph groups of the surface are rendered at all. A group away from
// the view, the selection and the story's two ends is taken out of the
// rendering (display: none): the engine then neither styles nor lays out its
// paragraphs, so a first showing of a long story, a change of the surface's
// width or of its font costs what is near the view, not the story's length.
// (Skipped content, as content-visibility makes it, is still styled and given
// boxes, and a width change reaches every one of them.) The place of a run of
// such groups is kept by a top margin on the rendered group after it: the
// heights the groups had when last measured at this width and font, else an
// estimate from the paragraphs measured in view. The view is held on the
// paragraph at its top while groups come and go around it.
import { isGroupNode } from "./paragraphList.ts";

export const HIDDEN_GROUP_CLASS = "vmr-story-group-hidden";
// Rendered around the view, at least, in pixels above and below it.
const MIN_MARGIN_PX = 600;
// A paragraph's height before any was measured.
const FIRST_GUESS_PX = 60;
// Groups rendered from the start after a new story is shown (the view is at its top).
const OPENING_GROUPS = 2;
// What the groups not rendered stand for together at most: the engines place
// boxes within about 33 million pixels (WebKit's layout units), and the
// rendered ones need room too.
const MAX_HIDDEN_PX = 16_000_000;

interface Measure {
  height: number;
  key: string;
}

/** The surface's groups, in order. */
function topGroups(surface: HTMLElement): HTMLElement[] {
  const out: HTMLElement[] = [];
  for (let child = surface.firstElementChild; child; child = child.nextElementSibling) if (isGroupNode(child)) out.push(child);
  return out;
}

function scrollerOf(surface: HTMLElement): HTMLElement | undefined {
  const view = surface.ownerDocument.defaultView;
  for (let node = surface.parentElement; node; node = node.parentElement) {
    const overflow = view?.getComputedStyle(node).overflowY ?? "";
    if (overflow === "auto" || overflow === "scroll") return node;
  }
  return undefined;
}

export class GroupWindow {
  private readonly measured = new WeakMap<Element, Measure>();
  private readonly margins = new WeakMap<Element, string>();
  private pinned: ReadonlySet<Element> = new Set();
  private perParagraph = 0;
  private frame = 0;
  private scroller: HTMLElement | undefined;
  private readonly resize: ResizeObserver | undefined;
  private anchor: { element: Element; offset: number } | undefined;
  private scrolled = false;
  private readonly onScroll = (): void => {
    this.scrolled = true;
    this.schedule();
  };

  constructor(private readonly surface: HTMLElement) {
    const View = surface.ownerDocument.defaultView as (Window & typeof globalThis) | null;
    const Observer = View?.ResizeObserver;
    // A change of width (a view switch, the divider, the window) or of height
    // (a first showing, a new story) moves what the view holds.
    this.resize = Observer ? new Observer(() => this.refresh()) : undefined;
    this.resize?.observe(surface);
  }

  disconnect(): void {
    this.resize?.disconnect();
    this.scroller?.removeEventListener("scroll", this.onScroll);
    if (this.frame) this.surface.ownerDocument.defaultView?.cancelAnimationFrame(this.frame);
    this.frame = 0;
  }

  /** A new set of groups on the surface: the opening ones and the pinned ones rendered, the rest not until the view says. */
  reset(pinned: ReadonlySet<Element>): void {
    this.pinned = pinned;
    this.anchor = undefined;
    const groups = topGroups(this.surface);
    groups.forEach((group, i) => this.setHidden(group, i >= OPENING_GROUPS && i < groups.length - 1 && !pinned.has(group)));
    this.placeRuns(groups);
    this.schedule();
  }

  /**
   * The groups that must be rendered whatever the view shows (the selection's
   * and their neighbours, the last); rendered at once, before the caller's
   * next read of the layout, when any of them was not. Answers whether
   * groups were rendered or taken out now.
   */
  pin(groups: ReadonlySet<Element>): boolean {
    const before = this.pinned;
    this.pinned = groups;
    let shown = false;
    for (const group of groups) if (group.classList.contains(HIDDEN_GROUP_CLASS)) shown = true;
    if (shown) return this.refresh();
    if ([...before].some((g) => !groups.has(g))) this.schedule();
    return false;
  }

  /** Renders the groups that hold these paragraph elements at once, and keeps them rendered until the next pins. */
  reveal(paragraphs: ReadonlyArray<Element | undefined>): void {
    const groups = new Set<Element>();
    for (const p of paragraphs) if (p && isGroupNode(p.parentElement) && p.parentElement.parentNode === this.surface) groups.add(p.parentElement);
    let shown = false;
    for (const group of groups) if (this.setHidden(group, false)) shown = true;
    if (!shown) return;
    this.pinned = new Set([...this.pinned, ...groups]);
    this.placeRuns(topGroups(this.surface));
    this.schedule();
  }

  /** How many paragraph elements are rendered (in groups not taken out). */
  renderedParagraphs(): number {
    let n = 0;
    for (const group of topGroups(this.surface)) if (!group.classList.contains(HIDDEN_GROUP_CLASS)) n += group.childElementCount;
    return n;
  }

  /** Measures the rendered groups, renders those near the view, and takes out the rest, the view held where it was; answers whether anything changed. */
  refresh(): boolean {
    if (this.frame) this.surface.ownerDocument.defaultView?.cancelAnimationFrame(this.frame);
    this.frame = 0;
    const groups = topGroups(this.surface);
    if (groups.length === 0) return false;
    const surfaceBox = this.surface.getBoundingClientRect();
    // Not rendered (a panel out of the layout): nothing to measure yet.
    if (surfaceBox.width === 0 && surfaceBox.height === 0) return false;
    this.watchScroller();
    const view = this.surface.ownerDocument.defaultView!;
    const viewTopInWindow = this.scroller ? this.scroller.getBoundingClientRect().top : 0;
    const viewTop = viewTopInWindow - surfaceBox.top;
    // The anchor is taken again after a scroll (the user's or the platform's), else it is the one taken before.
    const current = this.anchor && this.surface.contains(this.anchor.element) && !this.anchor.element.parentElement?.classList.contains(HIDDEN_GROUP_CLASS);
    if (this.scrolled || !current) this.anchor = this.findAnchor(groups, viewTopInWindow);
    this.scrolled = false;
    const anchor = this.anchor;
    const viewHeight = this.scroller ? this.scroller.clientHeight : view.innerHeight;
    const margin = Math.max(MIN_MARGIN_PX, viewHeight);
    const key = this.measureKey();
    const gap = this.paragraphGap(groups);

    // Where each group stands: rendered ones as the engine placed them, the others by their kept or estimated height.
    const tops: number[] = [];
    const heights: number[] = [];
    let sampleHeight = 0;
    let sampleParagraphs = 0;
    let position = 0;
    const kept = this.hiddenHeights(groups, key);
    groups.forEach((group, i) => {
      let top = position;
      let height: number;
      if (!group.classList.contains(HIDDEN_GROUP_CLASS)) {
        const box = group.getBoundingClientRect();
        top = box.top - surfaceBox.top;
        height = box.height;
        this.measured.set(group, { height, key });
        // Groups in view are laid out whole, so their heights are true ones.
        if (top < viewTop + viewHeight && top + height > viewTop && group.childElementCount > 0) {
          sampleHeight += height + gap * group.childElementCount;
          sampleParagraphs += group.childElementCount;
        }
      } else height = kept[i]!;
      tops.push(top);
      heights.push(height);
      position = top + height + gap;
    });
    if (sampleParagraphs > 0) this.perParagraph = sampleHeight / sampleParagraphs;

    const wanted = new Set<Element>(this.pinned);
    wanted.add(groups[0]!);
    wanted.add(groups[groups.length - 1]!);
    groups.forEach((group, i) => {
      if (tops[i]! < viewTop + viewHeight + margin && tops[i]! + heights[i]! > viewTop - margin) wanted.add(group);
    });

    let changed = false;
    for (const group of groups) if (this.setHidden(group, !wanted.has(group))) changed = true;
    if (this.placeRuns(groups)) changed = true;
    // The anchor back where it stood in the view: after a change of width or
    // font the engine has moved it, and groups taken out or rendered above it
    // have changed what stands for them.
    if (anchor && this.scroller) {
      const moved = anchor.element.getBoundingClientRect().top - viewTopInWindow - anchor.offset;
      if (Math.abs(moved) >= 1) this.scroller.scrollTop += moved;
    }
    // Groups rendered now for the first time have their true heights only now.
    if (changed) this.schedule();
    return changed;
  }

  // The view's anchor: the first rendered paragraph reaching into the view, and how far below the view's top it starts.
  private findAnchor(groups: readonly HTMLElement[], viewTopInWindow: number): { element: Element; offset: number } | undefined {
    for (const group of groups) {
      if (group.classList.contains(HIDDEN_GROUP_CLASS) || group.getBoundingClientRect().bottom <= viewTopInWindow) continue;
      for (let p = group.firstElementChild; p; p = p.nextElementSibling) {
        const box = p.getBoundingClientRect();
        if (box.bottom > viewTopInWindow) return { element: p, offset: box.top - viewTopInWindow };
      }
    }
    return undefined;
  }

  private schedule(): void {
    const view = this.surface.ownerDocument.defaultView;
    if (!view || this.frame) return;
    this.frame = view.requestAnimationFrame(() => {
      this.frame = 0;
      this.refresh();
    });
  }

  private watchScroller(): void {
    const scroller = scrollerOf(this.surface);
    if (scroller === this.scroller) return;
    this.scroller?.removeEventListener("scroll", this.onScroll);
    this.scroller = scroller;
    scroller?.addEventListener("scroll", this.onScroll, { passive: true });
  }

  // The space between paragraphs: their bottom margin, which collapses through a group's edges.
  private paragraphGap(groups: readonly HTMLElement[]): number {
    const first = groups.find((g) => !g.classList.contains(HIDDEN_GROUP_CLASS))?.firstElementChild;
    if (!first) return 0;
    return parseFloat(this.surface.ownerDocument.defaultView!.getComputedStyle(first).marginBottom) || 0;
  }

  // A height measured holds at the width and font it was measured at.
  private measureKey(): string {
    return `${this.surface.clientWidth}|${this.surface.ownerDocument.defaultView?.getComputedStyle(this.surface).fontSize ?? ""}`;
  }

  private estimate(group: Element, key: string): number {
    const kept = this.measured.get(group);
    if (kept && kept.key === key) return kept.height;
    const per = this.perParagraph || FIRST_GUESS_PX;
    return Math.max(0, group.childElementCount * per);
  }

  // The heights that the groups not rendered stand for (0 for a rendered one),
  // scaled down together when they would pass what the engines can place.
  private hiddenHeights(groups: readonly HTMLElement[], key: string): number[] {
    let total = 0;
    const heights = groups.map((group) => {
      if (!group.classList.contains(HIDDEN_GROUP_CLASS)) return 0;
      const height = this.estimate(group, key);
      total += height;
      return height;
    });
    if (total <= MAX_HIDDEN_PX) return heights;
    const scale = MAX_HIDDEN_PX / total;
    return heights.map((h) => h * scale);
  }

  // Answers whether the group's state changed.
  private setHidden(group: Element, hidden: boolean): boolean {
    if (group.classList.contains(HIDDEN_GROUP_CLASS) === hidden) return false;
    group.classList.toggle(HIDDEN_GROUP_CLASS, hidden);
    return true;
  }

  // Each rendered group after groups taken out gets their height as its top
  // margin (with the gaps that their paragraphs' margins made), so the
  // scroll range and the rendered groups' places stay as they were.
  private placeRuns(groups: readonly HTMLElement[]): boolean {
    const key = this.measureKey();
    const gap = this.paragraphGap(groups);
    const heights = this.hiddenHeights(groups, key);
    let run = 0;
    let changed = false;
    groups.forEach((group, i) => {
      if (group.classList.contains(HIDDEN_GROUP_CLASS)) {
        run += heights[i]! + gap;
        return;
      }
      const margin = run > 0 ? `${Math.round(run + gap)}px` : "";
      run = 0;
      if ((this.margins.get(group) ?? "") === margin) return;
      group.style.marginTop = margin;
      this.margins.set(group, margin);
      changed = true;
    });
    return changed;
  }
}
