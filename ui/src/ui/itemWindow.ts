// Which items of a long list are rendered at all: an item away from the view
// and from those its owner pins is taken out of the rendering (its class
// makes it display: none), so the engine neither styles nor lays out its
// content, and a first showing, a change of width or of font costs what is
// near the view, not the list's length. (Skipped content, as
// content-visibility makes it, is still styled and given boxes, and a width
// change reaches every one of them.) The place of a run of such items is kept
// by a top margin on the rendered item after it: the heights the items had
// when last measured at this width and font, else an estimate from the items
// measured in view. The view is held on the child element at its top while
// items come and go around it. The story editor's paragraph groups and the
// structure bar's spread cards are such lists.

// Rendered around the view, at least, in pixels above and below it.
const MIN_MARGIN_PX = 600;
// A child's height before any was measured.
const FIRST_GUESS_PX = 60;
// What the items not rendered stand for together at most: the engines place
// boxes within about 33 million pixels (WebKit's layout units), and the
// rendered ones need room too.
const MAX_HIDDEN_PX = 16_000_000;

interface Measure {
  height: number;
  key: string;
}

export interface ItemWindowOptions {
  /** Whether a child of the list is one of its items. */
  isItem: (node: Element) => boolean;
  /** The class that takes an item out of the rendering (the style sheet makes it display: none). */
  hiddenClass: string;
  /** Items rendered from the start after `reset` (the view is at the list's top). */
  openingItems?: number;
}

function scrollerOf(surface: HTMLElement): HTMLElement | undefined {
  const view = surface.ownerDocument.defaultView;
  for (let node = surface.parentElement; node; node = node.parentElement) {
    const overflow = view?.getComputedStyle(node).overflowY ?? "";
    if (overflow === "auto" || overflow === "scroll") return node;
  }
  return undefined;
}

export class ItemWindow {
  private readonly measured = new WeakMap<Element, Measure>();
  private readonly margins = new WeakMap<Element, string>();
  private pinned: ReadonlySet<Element> = new Set();
  private perChild = 0;
  private frame = 0;
  private scroller: HTMLElement | undefined;
  private readonly resize: ResizeObserver | undefined;
  private anchor: { element: Element; offset: number } | undefined;
  private scrolled = false;
  // Where the window's own correction left the scroller: its scroll event is not a move of the view.
  private correctedTop: number | undefined;
  private readonly onScroll = (): void => {
    if (this.scroller && this.scroller.scrollTop === this.correctedTop) return;
    this.correctedTop = undefined;
    this.scrolled = true;
    this.schedule();
  };

  private readonly hiddenClass: string;

  constructor(
    private readonly surface: HTMLElement,
    private readonly options: ItemWindowOptions,
  ) {
    this.hiddenClass = options.hiddenClass;
    const View = surface.ownerDocument.defaultView as (Window & typeof globalThis) | null;
    const Observer = View?.ResizeObserver;
    // A change of width (a view switch, the divider, the window) or of height
    // (a first showing, a new story) moves what the view holds.
    this.resize = Observer ? new Observer(() => this.refresh()) : undefined;
    this.resize?.observe(surface);
    // A scroller taller than the window scrolls with the page.
    View?.addEventListener("scroll", this.onScroll, { passive: true });
  }

  disconnect(): void {
    this.resize?.disconnect();
    this.surface.ownerDocument.defaultView?.removeEventListener("scroll", this.onScroll);
    this.scroller?.removeEventListener("scroll", this.onScroll);
    if (this.frame) this.surface.ownerDocument.defaultView?.cancelAnimationFrame(this.frame);
    this.frame = 0;
  }

  /** A new set of items on the surface: the opening ones and the pinned ones rendered, the rest not until the view says. */
  reset(pinned: ReadonlySet<Element>): void {
    this.pinned = pinned;
    this.anchor = undefined;
    const items = this.items();
    items.forEach((item, i) => this.setHidden(item, i >= (this.options.openingItems ?? 2) && i < items.length - 1 && !pinned.has(item)));
    this.placeRuns(items);
    this.schedule();
  }

  /**
   * The items that must be rendered whatever the view shows (the story
   * editor's: those at the selection and their neighbours, the last); rendered at once, before the caller's
   * next read of the layout, when any of them was not. Answers whether
   * items were rendered or taken out now.
   */
  pin(items: ReadonlySet<Element>): boolean {
    const before = this.pinned;
    this.pinned = items;
    let shown = false;
    for (const item of items) if (item.classList.contains(this.hiddenClass)) shown = true;
    if (shown) return this.refresh();
    if ([...before].some((g) => !items.has(g))) this.schedule();
    return false;
  }

  /** Renders the items that hold these child elements at once, and keeps them rendered until the next pins. */
  reveal(children: ReadonlyArray<Element | undefined>): void {
    const items = new Set<Element>();
    for (const p of children) if (p?.parentElement && p.parentElement.parentNode === this.surface && this.options.isItem(p.parentElement)) items.add(p.parentElement);
    let shown = false;
    for (const item of items) if (this.setHidden(item, false)) shown = true;
    if (!shown) return;
    this.pinned = new Set([...this.pinned, ...items]);
    this.placeRuns(this.items());
    this.schedule();
  }

  /** How many child elements are rendered (in items not taken out). */
  renderedChildren(): number {
    let n = 0;
    for (const item of this.items()) if (!item.classList.contains(this.hiddenClass)) n += item.childElementCount;
    return n;
  }

  /** Measures the rendered items, renders those near the view, and takes out the rest, the view held where it was; answers whether anything changed. */
  refresh(): boolean {
    if (this.frame) this.surface.ownerDocument.defaultView?.cancelAnimationFrame(this.frame);
    this.frame = 0;
    const items = this.items();
    if (items.length === 0) return false;
    const surfaceBox = this.surface.getBoundingClientRect();
    // Not rendered (a panel out of the layout): nothing to measure yet.
    if (surfaceBox.width === 0 && surfaceBox.height === 0) return false;
    this.watchScroller();
    const view = this.surface.ownerDocument.defaultView!;
    // The view: the scroller's box, as much of it as the window shows.
    const scrollerTop = this.scroller ? this.scroller.getBoundingClientRect().top : 0;
    const viewTopInWindow = Math.max(scrollerTop, 0);
    const viewBottomInWindow = Math.min(this.scroller ? scrollerTop + this.scroller.clientHeight : view.innerHeight, view.innerHeight);
    const viewTop = viewTopInWindow - surfaceBox.top;
    // The anchor is taken again after a scroll (the user's or the platform's), else it is the one taken before.
    const current = this.anchor && this.surface.contains(this.anchor.element) && !this.anchor.element.parentElement?.classList.contains(this.hiddenClass);
    if (this.scrolled || !current) this.anchor = this.findAnchor(items, viewTopInWindow, viewBottomInWindow);
    this.scrolled = false;
    const anchor = this.anchor;
    const viewHeight = Math.max(0, viewBottomInWindow - viewTopInWindow);
    const margin = Math.max(MIN_MARGIN_PX, viewHeight);
    const key = this.measureKey();
    const gap = this.childGap(items);

    // Where each item stands: rendered ones as the engine placed them, the others by their kept or estimated height.
    const tops: number[] = [];
    const heights: number[] = [];
    let sampleHeight = 0;
    let sampleChildren = 0;
    let position = 0;
    const kept = this.hiddenHeights(items, key);
    items.forEach((item, i) => {
      let top = position;
      let height: number;
      if (!item.classList.contains(this.hiddenClass)) {
        const box = item.getBoundingClientRect();
        top = box.top - surfaceBox.top;
        height = box.height;
        this.measured.set(item, { height, key });
        // Items in view are laid out whole, so their heights are true ones.
        if (top < viewTop + viewHeight && top + height > viewTop && item.childElementCount > 0) {
          sampleHeight += height + gap * item.childElementCount;
          sampleChildren += item.childElementCount;
        }
      } else height = kept[i]!;
      tops.push(top);
      heights.push(height);
      position = top + height + gap;
    });
    if (sampleChildren > 0) this.perChild = sampleHeight / sampleChildren;

    const wanted = new Set<Element>(this.pinned);
    wanted.add(items[0]!);
    wanted.add(items[items.length - 1]!);
    items.forEach((item, i) => {
      if (tops[i]! < viewTop + viewHeight + margin && tops[i]! + heights[i]! > viewTop - margin) wanted.add(item);
    });

    let changed = false;
    for (const item of items) if (this.setHidden(item, !wanted.has(item))) changed = true;
    if (this.placeRuns(items)) changed = true;
    // The anchor back where it stood in the view: after a change of width or
    // font the engine has moved it, and items taken out or rendered above it
    // have changed what stands for them.
    if (anchor) {
      const moved = anchor.element.getBoundingClientRect().top - viewTopInWindow - anchor.offset;
      if (Math.abs(moved) >= 1) {
        if (this.scroller && this.scroller.scrollHeight > this.scroller.clientHeight) {
          this.scroller.scrollTop += moved;
          this.correctedTop = this.scroller.scrollTop;
        } else view.scrollBy(0, moved);
      }
    }
    // Items rendered now for the first time have their true heights only now.
    if (changed) this.schedule();
    return changed;
  }

  // The view's anchor: the first rendered child reaching into the view, and
  // how far below the view's top it starts; none when nothing rendered is in
  // view (a scroll into what stands for items not rendered), and the view
  // then keeps its scroll position.
  private findAnchor(items: readonly HTMLElement[], viewTopInWindow: number, viewBottomInWindow: number): { element: Element; offset: number } | undefined {
    for (const item of items) {
      if (item.classList.contains(this.hiddenClass)) continue;
      const box = item.getBoundingClientRect();
      if (box.bottom <= viewTopInWindow) continue;
      if (box.top >= viewBottomInWindow) return undefined;
      for (let p = item.firstElementChild; p; p = p.nextElementSibling) {
        const child = p.getBoundingClientRect();
        if (child.bottom > viewTopInWindow) return child.top < viewBottomInWindow ? { element: p, offset: child.top - viewTopInWindow } : undefined;
      }
    }
    return undefined;
  }

  private items(): HTMLElement[] {
    const out: HTMLElement[] = [];
    for (let child = this.surface.firstElementChild; child; child = child.nextElementSibling) if (this.options.isItem(child)) out.push(child as HTMLElement);
    return out;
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

  // The space between children: their bottom margin, which collapses through an item's edges.
  private childGap(items: readonly HTMLElement[]): number {
    const first = items.find((g) => !g.classList.contains(this.hiddenClass))?.firstElementChild;
    if (!first) return 0;
    return parseFloat(this.surface.ownerDocument.defaultView!.getComputedStyle(first).marginBottom) || 0;
  }

  // A height measured holds at the width and font it was measured at.
  private measureKey(): string {
    return `${this.surface.clientWidth}|${this.surface.ownerDocument.defaultView?.getComputedStyle(this.surface).fontSize ?? ""}`;
  }

  private estimate(item: Element, key: string): number {
    const kept = this.measured.get(item);
    if (kept && kept.key === key) return kept.height;
    const per = this.perChild || FIRST_GUESS_PX;
    return Math.max(0, item.childElementCount * per);
  }

  // The heights that the items not rendered stand for (0 for a rendered one),
  // scaled down together when they would pass what the engines can place.
  private hiddenHeights(items: readonly HTMLElement[], key: string): number[] {
    let total = 0;
    const heights = items.map((item) => {
      if (!item.classList.contains(this.hiddenClass)) return 0;
      const height = this.estimate(item, key);
      total += height;
      return height;
    });
    if (total <= MAX_HIDDEN_PX) return heights;
    const scale = MAX_HIDDEN_PX / total;
    return heights.map((h) => h * scale);
  }

  // Answers whether the item's state changed.
  private setHidden(item: Element, hidden: boolean): boolean {
    if (item.classList.contains(this.hiddenClass) === hidden) return false;
    item.classList.toggle(this.hiddenClass, hidden);
    return true;
  }

  // Each rendered item after items taken out gets their height as its top
  // margin (with the gaps that their children's margins made), so the
  // scroll range and the rendered items' places stay as they were.
  private placeRuns(items: readonly HTMLElement[]): boolean {
    const key = this.measureKey();
    const gap = this.childGap(items);
    const heights = this.hiddenHeights(items, key);
    let run = 0;
    let changed = false;
    items.forEach((item, i) => {
      if (item.classList.contains(this.hiddenClass)) {
        run += heights[i]! + gap;
        return;
      }
      const margin = run > 0 ? `${Math.round(run + gap)}px` : "";
      run = 0;
      if ((this.margins.get(item) ?? "") === margin) return;
      item.style.marginTop = margin;
      this.margins.set(item, margin);
      changed = true;
    });
    return changed;
  }
}
