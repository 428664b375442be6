// Component test page for the spread canvas: the page's services start as the
// application's entry starts them; the test builds a canvas with recording
// callbacks over generated pages through `window.__VMR_PAGE__`.
import { exposePage } from "../support/pageStart.ts";
import { buildLineRunLookup } from "../../src/canvas/lineRunLookup.ts";
import { layoutToPageDescriptors } from "../../src/canvas/pageHtml.ts";
import type { PageDescriptor } from "../../src/document/pageDescriptor.ts";
import { SpreadCanvas, type SpreadCanvasCallbacks } from "../../src/canvas/spreadCanvas.ts";
import { getSettingsStore } from "../../src/host/settingsStore.ts";
import { generateBook } from "../support/generatedBook.ts";

interface Recorded {
  modes: Array<[string, unknown]>;
  pageChanges: number[];
  zooms: number[];
}

function mount(pageCount: number): { canvas: SpreadCanvas; pages: PageDescriptor[]; recorded: Recorded; layoutMs: number; setPagesAt: number } {
  const recorded: Recorded = { modes: [], pageChanges: [], zooms: [] };
  const callbacks: SpreadCanvasCallbacks = {
    onSelectionModeChange: (mode, record) => recorded.modes.push([mode, record ?? null]),
    onRequestActionHud: () => {},
    onDismissActionHud: () => {},
    onPageChange: (index) => recorded.pageChanges.push(index),
    onZoomChange: (percent) => recorded.zooms.push(percent),
  };
  const book = generateBook(pageCount);
  const started = performance.now();
  const pages = layoutToPageDescriptors(book.pages, buildLineRunLookup({ flows: { gemara: book.paragraphs } }));
  const layoutMs = performance.now() - started;
  const canvas = new SpreadCanvas(callbacks);
  const app = document.getElementById("app")!;
  app.replaceChildren(canvas.element);
  canvas.element.style.cssText = "position: fixed; inset: 0;";
  const setPagesAt = performance.now();
  canvas.setPages(pages, 0);
  return { canvas, pages, recorded, layoutMs, setPagesAt };
}

/** The generated book's page descriptors, for a test to vary. */
function bookPages(pageCount: number): PageDescriptor[] {
  const book = generateBook(pageCount);
  return layoutToPageDescriptors(book.pages, buildLineRunLookup({ flows: { gemara: book.paragraphs } }));
}

/** A second canvas beside the first, given pages once, with callbacks that do nothing. */
function freshCanvas(pages: PageDescriptor[], activeIndex: number): SpreadCanvas {
  const none = () => {};
  const canvas = new SpreadCanvas({ onSelectionModeChange: none, onRequestActionHud: none, onDismissActionHud: none, onPageChange: none });
  document.body.append(canvas.element);
  canvas.setPages(pages, activeIndex);
  return canvas;
}

exposePage({ mount, bookPages, freshCanvas, getSettingsStore });
