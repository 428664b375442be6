// A scrolling list of page placeholders in which only a window of pages
// around the centre one holds its HTML.
import type { PageDescriptor } from "../document/pageDescriptor.ts";
import { computeActiveWindow, inWindow, type PageWindow } from "./spreads.ts";
import { DEFAULT_PAGE_HEIGHT_PT, DEFAULT_PAGE_WIDTH_PT, PX_PER_PT } from "./zoom.ts";

function placeholderOf(page: PageDescriptor, index: number): HTMLElement {
  const placeholder = document.createElement("div");
  placeholder.className = "vmr-page-placeholder";
  placeholder.dataset.pageIndex = String(index);
  placeholder.style.cssText = `position: relative; margin: 20px auto; width: ${(page.widthPt || DEFAULT_PAGE_WIDTH_PT) * PX_PER_PT}px; height: ${(page.heightPt || DEFAULT_PAGE_HEIGHT_PT) * PX_PER_PT}px;`;
  return placeholder;
}

export class PageDomVirtualizer {
  private readonly container: HTMLElement;
  private pages: PageDescriptor[] = [];
  private placeholders: HTMLElement[] = [];
  private window: PageWindow = { start: 0, end: -1 };
  private centre = -1;
  private frame = 0;
  private readonly onScroll = (): void => {
    if (this.frame !== 0) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      const middle = this.container.scrollTop + this.container.clientHeight / 2;
      const index = this.placeholderAt(middle);
      if (index >= 0 && index !== this.centre) this.updateActiveWindow(index);
    });
  };

  constructor(container: HTMLElement) {
    this.container = container;
    container.classList.add("vmr-virtualizer-viewport");
    if (getComputedStyle(container).position === "static") container.style.position = "relative";
    container.addEventListener("scroll", this.onScroll, { passive: true });
  }

  setPages(pages: readonly PageDescriptor[], activeIndex = 0): void {
    const before = this.pages;
    this.pages = [...pages];
    if (before.length === this.pages.length) {
      // The same count: only the placeholders of pages whose descriptor is a
      // new object are made again; the window move below fills those in it.
      this.pages.forEach((page, index) => {
        if (page === before[index]) return;
        const placeholder = placeholderOf(page, index);
        this.placeholders[index]!.replaceWith(placeholder);
        this.placeholders[index] = placeholder;
      });
    } else {
      this.container.replaceChildren();
      this.placeholders = this.pages.map(placeholderOf);
      this.container.append(...this.placeholders);
      this.window = { start: 0, end: -1 };
      this.centre = -1;
    }
    this.updateActiveWindow(activeIndex);
  }

  // The first placeholder whose bottom is not above y.
  private placeholderAt(y: number): number {
    let low = 0;
    let high = this.placeholders.length - 1;
    let found = -1;
    while (low <= high) {
      const mid = (low + high) >> 1;
      const element = this.placeholders[mid]!;
      if (element.offsetTop + element.offsetHeight >= y) {
        found = mid;
        high = mid - 1;
      } else {
        low = mid + 1;
      }
    }
    return found;
  }

  updateActiveWindow(pageIndex: number): void {
    if (this.pages.length === 0) {
      this.centre = -1;
      return;
    }
    const next = computeActiveWindow(pageIndex, this.pages.length);
    for (let i = this.window.start; i <= this.window.end; i++) {
      if (inWindow(next, i)) continue;
      const placeholder = this.placeholders[i];
      if (!placeholder) continue;
      placeholder.replaceChildren();
      placeholder.classList.remove("vmr-page-mounted");
    }
    for (let i = next.start; i <= next.end; i++) {
      const placeholder = this.placeholders[i]!;
      if (placeholder.classList.contains("vmr-page-mounted")) continue;
      // The descriptors' HTML is built by the page from escaped data.
      placeholder.innerHTML = this.pages[i]!.htmlContent;
      placeholder.classList.add("vmr-page-mounted");
    }
    this.window = next;
    this.centre = Math.min(Math.max(Math.floor(pageIndex), 0), this.pages.length - 1);
  }

  scrollToPage(pageIndex: number): void {
    const placeholder = this.placeholders[pageIndex];
    if (!placeholder) return;
    placeholder.scrollIntoView?.({ behavior: "smooth", block: "center" });
    this.updateActiveWindow(pageIndex);
  }

  getActivePage(): number {
    return this.centre;
  }

  destroy(): void {
    this.container.removeEventListener("scroll", this.onScroll);
    if (this.frame !== 0) cancelAnimationFrame(this.frame);
    this.container.replaceChildren();
    this.placeholders = [];
    this.pages = [];
  }
}
