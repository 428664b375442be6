// Which paragraph elements of the surface changed since the model last matched
// it, from a mutation observer read synchronously, so reading the surface back
// parses only what the platform's editing or a command touched.
import type { StoryParagraph } from "../document/types.ts";
import { isGroupNode, paragraphLevelNode } from "./paragraphList.ts";
import { readParagraphElement } from "./surface.ts";

const WATCHED_ATTRIBUTES = ["data-para-id", "data-style-id", "data-vmr-patch", "data-vmr-format", "style", "dir"];

export class SurfaceTracker {
  private readonly known = new WeakMap<Element, StoryParagraph>();
  private readonly observer: MutationObserver;
  private dirty = new Set<Element>();
  private structural = false;

  constructor(private readonly surface: HTMLElement) {
    const View = surface.ownerDocument.defaultView as (Window & typeof globalThis) | null;
    const Observer = View?.MutationObserver ?? MutationObserver;
    this.observer = new Observer((records) => this.note(records));
    this.observer.observe(surface, { childList: true, subtree: true, characterData: true, attributes: true, attributeFilter: WATCHED_ATTRIBUTES });
  }

  disconnect(): void {
    this.observer.disconnect();
  }

  /** Takes the pending changes: whether the paragraph elements' order or any id changed, and the touched paragraph elements. */
  changes(): { structural: boolean; dirty: Set<Element> } {
    this.note(this.observer.takeRecords());
    return { structural: this.structural, dirty: this.dirty };
  }

  /** The surface and the model agree again: element by element, these paragraphs. */
  settle(elements: readonly Element[], paragraphs: readonly StoryParagraph[]): void {
    this.observer.takeRecords();
    elements.forEach((element, i) => this.known.set(element, paragraphs[i]!));
    this.dirty = new Set();
    this.structural = false;
  }

  /** The element's paragraph: the one last seen when it is untouched, else read again. */
  read(element: HTMLElement, model: StoryParagraph | undefined): StoryParagraph {
    const known = this.known.get(element);
    if (known && !this.dirty.has(element)) return known;
    return readParagraphElement(element, model);
  }

  private note(records: readonly MutationRecord[]): void {
    for (const record of records) {
      // A group's own attributes are its rendering (see ItemWindow), never the story.
      if (record.type === "attributes" && record.attributeName !== "data-para-id" && isGroupNode(record.target) && record.target.parentNode === this.surface) continue;
      if (record.target === this.surface || (record.type === "attributes" && record.attributeName === "data-para-id")) {
        this.structural = true;
        continue;
      }
      // A group's own children are paragraph elements: a change of them is one of the order.
      if (isGroupNode(record.target) && record.target.parentNode === this.surface) {
        this.structural = true;
        continue;
      }
      const node = paragraphLevelNode(this.surface, record.target);
      if (node && node.nodeType === 1) {
        this.dirty.add(node as Element);
        this.known.delete(node as Element);
      } else if (node) this.structural = true;
    }
  }
}
