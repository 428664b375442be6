// The central work area: the document's pages as right-to-left book spreads
// at a zoom, with margin and baseline guides, and frames to select, lock,
// align, drag and resize. Only the pages around the active one hold their
// HTML; the spread container is scaled by one transform. Only the spread rows
// near the view and around the active page are rendered at all: the others
// are display: none, and the place of each run of them is kept by a top
// margin on the rendered row after it, so that a change of the panel's width
// or a first showing lays out what is near the view, not the whole book. A
// row's place follows from its pages' sizes alone, so every page position is
// computed, never read from the layout.
import { pageHead, pageTitle, PLAIN_NUMBERING, sameNumbering, type PageNumbering } from "../document/pageNumbering.ts";
import type { TextDirection } from "../document/types.ts";
import { flowRole, HOST_MAIN_FLOW, MAIN_FLOW } from "../document/flowIds.ts";
import { getSettingsStore } from "../host/settingsStore.ts";
import { getI18n, t, tf } from "../i18n/i18n.ts";
import { el, icon, type Attrs } from "../ui/kit.ts";
import { alignFrames, frameRect, type FrameRect } from "./alignment.ts";
import { CORNERS, dragFrame, pixelsToPoints, resizeFrame, type Corner } from "./frameDrag.ts";
import { readFlow } from "./frameHtml.ts";
import { frameRecord, geometryFromRecord, type FrameRecord } from "./frameRecord.ts";
import { patchPageLines } from "./linePatch.ts";
import { marginGuideInsets } from "../document/pageMargins.ts";
import type { PageDescriptor } from "../document/pageDescriptor.ts";
import { computeActiveWindow, groupIntoSpreads, inWindow, isRectoPage, isRightHandPage, widenWindow, type PageWindow } from "./spreads.ts";
import { PageDomVirtualizer } from "./virtualizer.ts";
import {
  DEFAULT_PAGE_HEIGHT_PT,
  DEFAULT_PAGE_WIDTH_PT,
  PX_PER_PT,
  ZOOM_DEFAULT,
  ZOOM_STORAGE_KEY,
  clampZoom,
  fitWidthZoom,
  fitZoom,
  readStoredZoom,
  wheelZoomStep,
} from "./zoom.ts";

export type SelectionMode = "zero" | "text-frame" | "text-edit" | "multi";

/** What the canvas knows of a text selection the floating toolbar is asked for. */
export interface CanvasHudRequest {
  size: number;
  bold: boolean;
  align: string;
  style: string;
  flowId: string;
  paragraphId?: string;
  /** The selected line's extent in viewport pixels, which the toolbar must not cover. */
  line?: { top: number; bottom: number };
}

export interface SpreadCanvasCallbacks {
  onSelectionModeChange(mode: SelectionMode, record?: FrameRecord): void;
  onRequestActionHud(x: number, y: number, hud: CanvasHudRequest): void;
  onDismissActionHud(): void;
  onPageChange(pageIndex: number): void;
  onZoomChange?(percent: number): void;
  onSelectFrameFlow?(flowId: string, paragraphId?: string): void;
  onFrameDoubleClick?(flowId: string, paragraphId?: string): void;
  /** What the book calls a flow, for a selected frame's tag; without it the standard titles. */
  flowName?(flowId: string): string;
}

export interface CanvasMargins {
  marginTopMm: number;
  marginBottomMm: number;
  marginInsideMm: number;
  marginOutsideMm: number;
}

export const GUIDES_STORAGE_KEY = "vmr_canvas_guides";
const PT_PER_MM = 72 / 25.4;
const HYDRATE_EXTRA = 2;
// The space between spread rows (the wrapper's gap in the style sheet).
const ROW_GAP_PX = 48;
// Rendered around the view, at least, in unscaled pixels above and below it.
const ROW_MARGIN_PX = 1200;
const HIDDEN_ROW = "vmr-spread-row-hidden";

export type LayerId = "text-main" | "text-commentary" | "decorations" | "guides";
const LAYER_DEFAULTS: Record<LayerId, { visible: boolean; locked: boolean }> = {
  "text-main": { visible: true, locked: false },
  "text-commentary": { visible: true, locked: false },
  decorations: { visible: true, locked: false },
  guides: { visible: true, locked: true },
};

const DEFAULT_RECTS: Record<string, [number, number, number, number]> = {
  rashi: [150, 45, 55, 240],
  tosafot: [10, 45, 55, 240],
  notes: [35, 290, 110, 45],
};

// An element with its class among the attributes, and its children.
function node<K extends keyof HTMLElementTagNameMap>(tag: K, attrs: Attrs & { class?: string }, children: Array<Node | string> = []): HTMLElementTagNameMap[K] {
  const { class: className, ...rest } = attrs;
  const element = el(tag, className, rest);
  element.append(...children);
  return element;
}

const layerOfFlow = (flow: string): LayerId => (flow === MAIN_FLOW || flow === HOST_MAIN_FLOW ? "text-main" : "text-commentary");

// The extent of the lines the selection covers, or of the line that was clicked.
function selectedLine(target: EventTarget | null): { top: number; bottom: number } | undefined {
  const selection = window.getSelection?.();
  const box = selection && selection.rangeCount > 0 ? selection.getRangeAt(0).getBoundingClientRect() : undefined;
  const clicked = target instanceof Element ? target.closest(".vmr-line, p, [data-para-id]")?.getBoundingClientRect() : undefined;
  const boxes = [box, clicked].filter((rect): rect is DOMRect => rect !== undefined && rect.height > 0);
  if (boxes.length === 0) return undefined;
  return { top: Math.min(...boxes.map((rect) => rect.top)), bottom: Math.max(...boxes.map((rect) => rect.bottom)) };
}

export function flowTitle(flow: string): string {
  switch (flowRole(readFlow(flow))) {
    case "main":
      return "טקסט ראשי";
    case "inner-commentary":
      return 'רש"י';
    case "outer-commentary":
      return "תוספות";
    case "notes":
      return "הערות ומסורת";
    default:
      return flow;
  }
}

interface SheetEntry {
  sheet: HTMLElement;
  page: PageDescriptor;
  position: number;
  hydrated: boolean;
}

interface Gesture {
  frame: HTMLElement;
  id: string;
  start: FrameRect;
  pointerX: number;
  pointerY: number;
  corner?: Corner;
}

const ptNumber = (text: string | null | undefined): number | undefined => {
  if (!text) return undefined;
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value : undefined;
};

export class SpreadCanvas {
  readonly element: HTMLElement;
  private readonly callbacks: SpreadCanvasCallbacks;
  private readonly scroller: HTMLElement;
  private readonly zoomBox: HTMLElement;
  private readonly container: HTMLElement;
  private readonly zoomLabel: HTMLButtonElement;
  private readonly virtualHost: HTMLElement;
  private readonly virtualizer: PageDomVirtualizer;
  // The hidden virtualizer would parse the window's page HTML a second time
  // on every page turn; it is kept in step from the first time it is handed out.
  private virtualizerInUse = false;
  private pages: PageDescriptor[] = [];
  private numbering: PageNumbering = PLAIN_NUMBERING;
  // The zoom the last fit to the width gave, while the page is to follow the panel's width.
  private widthFitted: number | undefined;
  private activeIndex = 0;
  private zoom = ZOOM_DEFAULT;
  private fitted = false;
  private progression: TextDirection | undefined;
  private showMargins = true;
  private showBaseline = false;
  private margins: CanvasMargins = { marginTopMm: 18, marginBottomMm: 22, marginInsideMm: 20, marginOutsideMm: 15 };
  private baselineGridPt = 13;
  private baselineOffsetPt = 48;
  private selectedId: string | null = null;
  private readonly selectedIds = new Set<string>();
  private readonly rects = new Map<string, FrameRect>();
  private readonly lockedIds = new Set<string>();
  private readonly layers = new Map<LayerId, { visible: boolean; locked: boolean }>();
  private readonly sheets = new Map<number, SheetEntry>();
  private rows: Array<{ row: HTMLElement; pages: number[] }> = [];
  // Each row's top and height in the unscaled container, from its pages' sizes.
  private rowTops: number[] = [];
  private rowHeights: number[] = [];
  // The top margin each rendered row was given, which keeps the place of the rows before it that are not.
  private rowMargins: string[] = [];
  // The rows rendered now, in order.
  private shownRows: number[] = [];
  // The window of the sheets that hold HTML now: a move visits only the sheets that enter or leave it.
  private hydratedWindow: PageWindow = { start: 0, end: -1 };
  private lastReported = -1;
  private programmatic = false;
  private scrollTarget: number | null = null;  // where a programmatic smooth scroll goes
  private settleTimer: ReturnType<typeof setTimeout> | undefined;
  private scrollFrame = 0;
  private afterPagesFrame = 0;
  // No swipe yet: the first one turns the page however soon after start it comes.
  private lastSwipe = Number.NEGATIVE_INFINITY;
  private gesture: Gesture | null = null;
  private readonly resizeObserver: ResizeObserver | undefined;

  constructor(callbacks: SpreadCanvasCallbacks) {
    this.callbacks = callbacks;
    for (const [id, state] of Object.entries(LAYER_DEFAULTS)) this.layers.set(id as LayerId, { ...state });
    this.restoreSettings();
    this.element = node("div", { class: "vmr-canvas-shell" });
    this.scroller = node("div", { class: "vmr-canvas-container", dir: "rtl" });
    // Focusable by script (F6) and by a press, outside the Tab order: the focus there is what lets the scroll keys move the pages.
    this.scroller.tabIndex = -1;
    this.zoomBox = node("div", { class: "vmr-zoom-box" });
    this.container = node("div", { class: "vmr-spreads-wrapper" });
    this.zoomBox.append(this.container);
    this.scroller.append(this.zoomBox);
    this.zoomLabel = node("button", { class: "vmr-zoom-value", type: "button", title: t("zoomResetTitle") }) as HTMLButtonElement;
    this.virtualHost = node("div", { class: "vmr-virtual-host", hidden: "" });
    this.virtualizer = new PageDomVirtualizer(this.virtualHost);
    this.element.append(this.scroller, this.zoomHud(), this.virtualHost);
    this.scroller.addEventListener("scroll", this.onScroll, { passive: true });
    this.scroller.addEventListener("wheel", this.onWheel, { passive: false });
    for (const type of ["pointerdown", "touchstart", "keydown"] as const) {
      this.scroller.addEventListener(type, this.onReaderInput, { capture: true, passive: true });
    }
    this.scroller.addEventListener("click", (event) => {
      if (event.target === this.scroller || event.target === this.zoomBox || event.target === this.container || (event.target as Element).classList?.contains("vmr-spread-row")) {
        this.clearToZero();
      }
    });
    window.addEventListener("pointermove", this.onPointerMove);
    window.addEventListener("pointerup", this.onPointerUp);
    if (typeof ResizeObserver !== "undefined") {
      this.resizeObserver = new ResizeObserver(() => {
        // A first showing or a taller panel has more rows in view.
        this.updateRows();
        // A page fitted to the width follows the panel's width while the user has not zoomed since.
        if (this.widthFitted !== undefined && this.zoom === this.widthFitted) this.fitToWidth();
        if (!this.programmatic && this.pages.length > 0) this.revealActive("center", false);
      });
      this.resizeObserver.observe(this.scroller);
    }
    this.applyZoom();
  }

  // ---- settings

  private restoreSettings(): void {
    const store = getSettingsStore();
    try {
      const zoom = readStoredZoom(store.get(ZOOM_STORAGE_KEY));
      if (zoom !== undefined) this.zoom = zoom;
    } catch (error) {
      console.warn("[CANVAS] Failed to restore canvas preferences:", error);
    }
    try {
      const text = store.get(GUIDES_STORAGE_KEY);
      if (text) {
        const guides = JSON.parse(text) as unknown;
        if (typeof guides === "object" && guides !== null) {
          const record = guides as Record<string, unknown>;
          if (typeof record.margins === "boolean") this.showMargins = record.margins;
          if (typeof record.baseline === "boolean") this.showBaseline = record.baseline;
        }
      }
    } catch (error) {
      console.warn("[CANVAS] Failed to restore canvas preferences:", error);
    }
  }

  private storeGuides(): void {
    try {
      getSettingsStore().set(GUIDES_STORAGE_KEY, JSON.stringify({ margins: this.showMargins, baseline: this.showBaseline }));
    } catch (error) {
      console.error("[CANVAS] Failed to persist guide preferences:", error);
    }
  }

  // ---- pages and sheets

  /** How the sheets' heads and names read; the sheets are made again when it changes. */
  setPageNumbering(numbering: PageNumbering): void {
    if (sameNumbering(numbering, this.numbering)) return;
    this.numbering = numbering;
    this.rows = [];
  }

  setPages(pages: readonly PageDescriptor[], activeIndex = 0): void {
    const before = this.pages;
    this.pages = [...pages];
    this.activeIndex = pages.length === 0 ? 0 : Math.min(Math.max(Math.floor(activeIndex) || 0, 0), pages.length - 1);
    if (this.virtualizerInUse) this.syncVirtualizer();
    // The spreads follow from the page count alone: with the same count only
    // the sheets of pages whose descriptor is a new object are made again.
    if (before.length === this.pages.length && this.rows.length > 0) this.replaceChangedSheets(before);
    else this.renderSpreads();
    cancelAnimationFrame(this.afterPagesFrame);
    this.afterPagesFrame = requestAnimationFrame(() => {
      this.afterPagesFrame = 0;
      if (!this.fitted && this.scroller.clientWidth > 0) {
        this.fitted = true;
        this.fitToWindow();
        return;
      }
      if (!this.programmatic) this.revealActive("nearest", false);
    });
  }

  private renderSpreads(): void {
    this.container.replaceChildren();
    this.sheets.clear();
    this.rows = [];
    this.shownRows = [];
    this.rowMargins = [];
    this.hydratedWindow = { start: 0, end: -1 };
    if (this.pages.length === 0) {
      this.container.append(node("div", { class: "vmr-canvas-empty" }, [icon("pages", 32), node("span", {}, [t("canvasNoPages")])]));
    }
    for (const spread of groupIntoSpreads(this.pages.length)) {
      const row = node("div", { class: `${spread.length === 1 ? "vmr-spread-row vmr-single" : "vmr-spread-row"} ${HIDDEN_ROW}` });
      this.sizeRow(row, spread);
      for (const index of spread) {
        const sheet = this.makeSheet(index);
        row.append(sheet);
      }
      this.rows.push({ row, pages: spread });
      this.rowMargins.push("");
      this.container.append(row);
    }
    this.placeRows();
    this.applyZoom();
    this.updateWindow();
    this.applyLayerStates();
  }

  private sizeRow(row: HTMLElement, spread: readonly number[]): void {
    const first = spread[0]!;
    if (spread.length === 1 && isRectoPage(first)) {
      // A lone recto stands on the left half, as in a bound book.
      row.style.justifyContent = "flex-end";
      row.style.width = `${2 * (this.pages[first]!.widthPt || DEFAULT_PAGE_WIDTH_PT)}pt`;
    }
  }

  // The rows stay; a changed page's sheet is put in its old one's place, and
  // is filled by the window update when it lies in the window. A filled
  // sheet whose page changed only in some of its lines keeps its sheet and
  // frames, and takes the new lines in place of the old.
  private replaceChangedSheets(before: readonly PageDescriptor[]): void {
    let resized = false;
    let patched = false;
    for (let index = 0; index < this.pages.length; index++) {
      const page = this.pages[index]!;
      const old = before[index]!;
      if (page === old) continue;
      const entry = this.sheets.get(index)!;
      if (entry.hydrated && this.patchLines(entry, old, page)) {
        patched = true;
        continue;
      }
      const previous = entry.sheet;
      previous.replaceWith(this.makeSheet(index));
      if (page.widthPt !== old.widthPt || page.heightPt !== old.heightPt) resized = true;
    }
    if (this.pages[0] !== before[0]) this.sizeRow(this.rows[0]!.row, this.rows[0]!.pages);
    if (resized) {
      this.placeRows();
      this.applyMargins();
      this.applyZoom();
    }
    if (patched && this.showBaseline) this.applyGuides();
    this.updateWindow();
  }

  // The page's new lines in its filled sheet, when its size, number and
  // everything but lines stayed; false leaves the sheet as it was.
  private patchLines(entry: SheetEntry, old: PageDescriptor, page: PageDescriptor): boolean {
    if (page.widthPt !== old.widthPt || page.heightPt !== old.heightPt || page.gematriaNumber !== old.gematriaNumber || page.pageIndex !== old.pageIndex) return false;
    if (entry.page !== old || !old.htmlContent || !page.htmlContent) return false;
    const root = entry.sheet.querySelector(":scope > .vmr-page-content > .vmr-page-layout-engine");
    if (!root || !patchPageLines(root, old.htmlContent, page.htmlContent)) return false;
    entry.page = page;
    return true;
  }

  // Each row's place in the unscaled container: as tall as its tallest page,
  // the wrapper's gap between rows; and the wrapper as wide as its widest row,
  // rendered or not.
  private placeRows(): void {
    const size = (index: number, key: "widthPt" | "heightPt", fallback: number) => (this.pages[index]?.[key] || fallback) * PX_PER_PT;
    let top = 0;
    let width = 0;
    this.rowTops = [];
    this.rowHeights = [];
    this.rows.forEach(({ pages }, i) => {
      if (i > 0) top += ROW_GAP_PX;
      const height = Math.max(...pages.map((p) => size(p, "heightPt", DEFAULT_PAGE_HEIGHT_PT)));
      const lone = pages.length === 1 && isRectoPage(pages[0]!);
      const rowWidth = lone ? 2 * size(pages[0]!, "widthPt", DEFAULT_PAGE_WIDTH_PT) : pages.reduce((sum, p) => sum + size(p, "widthPt", DEFAULT_PAGE_WIDTH_PT), 0);
      this.rowTops.push(top);
      this.rowHeights.push(height);
      top += height;
      width = Math.max(width, rowWidth);
    });
    this.container.style.minWidth = this.rows.length > 0 ? `${width}px` : "";
  }

  // The first row whose bottom is not above a height of the unscaled container (the last when none).
  private rowIndexAt(y: number): number {
    let low = 0;
    let high = this.rows.length - 1;
    let found = this.rows.length - 1;
    while (low <= high) {
      const mid = (low + high) >> 1;
      if (this.rowTops[mid]! + this.rowHeights[mid]! >= y) {
        found = mid;
        high = mid - 1;
      } else {
        low = mid + 1;
      }
    }
    return found;
  }

  // The view's top and bottom in the unscaled container.
  private viewSpan(): { top: number; bottom: number } {
    const scale = this.zoom / 100;
    const origin = this.zoomBox.getBoundingClientRect().top;
    const top = (this.scroller.getBoundingClientRect().top + this.scroller.clientTop - origin) / scale;
    return { top, bottom: top + this.scroller.clientHeight / scale };
  }

  // Renders the rows near the view, those of the hydrated sheets and the
  // first and last, and takes the others out of the rendering.
  private updateRows(): void {
    const count = this.rows.length;
    if (count === 0) return;
    const wanted = new Set<number>([0, count - 1]);
    if (this.hydratedWindow.end >= this.hydratedWindow.start) {
      for (let r = this.rowOfPage(this.hydratedWindow.start), last = this.rowOfPage(this.hydratedWindow.end); r <= last; r++) wanted.add(r);
    }
    // A canvas out of the layout (another view) has no view: its rows wait for it.
    if (this.scroller.clientHeight > 0) {
      const view = this.viewSpan();
      const margin = Math.max(ROW_MARGIN_PX, view.bottom - view.top);
      for (let r = this.rowIndexAt(view.top - margin); r < count && this.rowTops[r]! <= view.bottom + margin; r++) wanted.add(r);
    }
    const shown = [...wanted].sort((a, b) => a - b);
    if (shown.length === this.shownRows.length && shown.every((r, k) => r === this.shownRows[k])) return;
    for (const r of this.shownRows) if (!wanted.has(r)) this.rows[r]!.row.classList.add(HIDDEN_ROW);
    for (const r of shown) this.rows[r]!.row.classList.remove(HIDDEN_ROW);
    this.shownRows = shown;
    this.applyMargins();
  }

  // Each rendered row's top margin: the rows not rendered before it, with their gaps.
  private applyMargins(): void {
    let bottom: number | undefined;
    for (const r of this.shownRows) {
      const natural = bottom === undefined ? 0 : bottom + ROW_GAP_PX;
      const space = this.rowTops[r]! - natural;
      const margin = space > 0.01 ? `${space}px` : "";
      if (this.rowMargins[r] !== margin) {
        this.rows[r]!.row.style.marginTop = margin;
        this.rowMargins[r] = margin;
      }
      bottom = this.rowTops[r]! + this.rowHeights[r]!;
    }
  }

  // The row that holds a page.
  private rowOfPage(page: number): number {
    let low = 0;
    let high = this.rows.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (this.rows[mid]!.pages[0]! <= page) low = mid;
      else high = mid - 1;
    }
    return low;
  }

  /** How many spread rows are rendered now; the others are kept out of the layout. */
  renderedRows(): number {
    return this.shownRows.length;
  }

  private makeSheet(index: number): HTMLElement {
    const page = this.pages[index]!;
    const sheet = node("article", {
      class: "vmr-page-sheet",
      "data-page-index": String(index),
      "aria-label": pageTitle(index, this.numbering, page.gematriaNumber),
      "data-virtual-mounted": "false",
      "data-hydrated": "false",
    });
    sheet.style.width = `${page.widthPt || DEFAULT_PAGE_WIDTH_PT}pt`;
    sheet.style.height = `${page.heightPt || DEFAULT_PAGE_HEIGHT_PT}pt`;
    sheet.addEventListener("click", (event) => {
      if (event.target === sheet) this.clearToZero();
    });
    this.sheets.set(index, { sheet, page, position: index, hydrated: false });
    return sheet;
  }

  private updateWindow(): void {
    const mounted = computeActiveWindow(this.activeIndex, this.pages.length);
    const hydrated = widenWindow(mounted, HYDRATE_EXTRA, this.pages.length);
    const was = this.hydratedWindow;
    this.hydratedWindow = hydrated;
    let filled = false;
    // The mounted window lies within the hydrated one, so the sheets of the
    // old and the new hydrated windows are all that can change.
    const visit = (index: number) => {
      const entry = this.sheets.get(index);
      if (!entry) return;
      const isMounted = inWindow(mounted, index);
      // A sheet made again since the last move starts unmounted whatever its place.
      if (isMounted !== (entry.sheet.dataset.virtualMounted === "true")) {
        entry.sheet.classList.toggle("vmr-page-mounted", isMounted);
        entry.sheet.dataset.virtualMounted = String(isMounted);
      }
      if (inWindow(hydrated, index)) {
        if (!entry.hydrated) {
          this.fillSheet(entry);
          filled = true;
        }
      } else if (entry.hydrated) {
        this.emptySheet(entry);
      }
    };
    for (let i = was.start; i <= was.end; i++) if (!inWindow(hydrated, i)) visit(i);
    for (let i = hydrated.start; i <= hydrated.end; i++) visit(i);
    // The hydrated sheets' rows are rendered before anything reads their place.
    this.updateRows();
    if (filled) {
      this.applyGuides();
      this.applyLayerStates();
    }
  }

  // Back to the sheet `makeSheet` gave: a sheet kept over new pages shows what a new one would.
  private emptySheet(entry: SheetEntry): void {
    const { sheet } = entry;
    sheet.replaceChildren();
    sheet.classList.remove("vmr-page-engine-layout");
    sheet.style.overflow = "";
    sheet.style.padding = "";
    entry.hydrated = false;
    sheet.dataset.hydrated = "false";
  }

  private fillSheet(entry: SheetEntry): void {
    const { sheet, page, position } = entry;
    const rightHand = isRightHandPage(position);
    const spine = node("div", { class: "vmr-page-spine", "data-layer": "decorations" });
    spine.style[rightHand ? "left" : "right"] = "0";
    spine.style.background = `linear-gradient(to ${rightHand ? "left" : "right"}, rgba(40,30,10,.10), transparent)`;
    const head = node("div", { class: "vmr-page-head", "data-layer": "decorations", dir: "rtl" });
    head.style.unicodeBidi = "isolate";
    head.textContent = pageHead(position, this.numbering, page.gematriaNumber);
    sheet.append(spine, head);
    if (page.htmlContent) {
      const engine = page.htmlContent.includes("vmr-page-layout-engine");
      const content = node("div", { class: "vmr-page-content" });
      content.style.overflow = "hidden";
      sheet.style.overflow = "hidden";
      if (engine) {
        sheet.style.padding = "0";
        sheet.classList.add("vmr-page-engine-layout");
        content.style.cssText += "position: absolute; inset: 0;";
        head.style.cssText += `position: absolute; top: 14pt; ${rightHand ? "right" : "left"}: 24pt; ${rightHand ? "left" : "right"}: auto; border-bottom: 0; z-index: 2;`;
      } else {
        content.style.cssText += "display: flex; flex: 1;";
      }
      // Page HTML is built by the page itself, from escaped data only.
      content.innerHTML = page.htmlContent;
      sheet.append(content);
      content.querySelectorAll<HTMLElement>(".vmr-interactive-frame").forEach((frame, k) => {
        const flow = readFlow(frame.dataset.flowId);
        const id = frame.dataset.frameId || `frame-${page.pageIndex}-${flow}-${k}`;
        this.wireFrame(frame, id, flow);
      });
    } else {
      const frame = node("div", { class: "vmr-interactive-frame vmr-frame-gemara", title: t("appMainText") });
      frame.style.cssText = "position: absolute; inset: 0;";
      sheet.append(frame);
      this.wireFrame(frame, `frame-main-${position}`, MAIN_FLOW, true);
    }
    const foot = node("div", { class: "vmr-page-foot", "data-layer": "decorations" });
    foot.textContent = `- ${page.gematriaNumber} -`;
    const guides = node("div", { class: "vmr-guides-layer", "data-layer": "guides" });
    guides.append(node("div", { class: "vmr-guide-margin-rect" }), node("div", { class: "vmr-guide-baseline" }));
    sheet.append(foot, guides);
    entry.hydrated = true;
    sheet.dataset.hydrated = "true";
  }

  private wireFrame(frame: HTMLElement, id: string, flow: string, plain = false): void {
    frame.dataset.frameId = id;
    frame.dataset.flowId = flow;
    frame.dataset.layer = layerOfFlow(flow);
    if (plain) frame.dataset.plainFrame = "true";
    // The frame's tag and handles stand outside it: its inner box clips the text instead.
    const inner = frame.querySelector<HTMLElement>(":scope > .vmr-frame-inner");
    if (inner) {
      inner.style.overflow = "hidden";
      frame.style.overflow = "visible";
    }
    this.ensureRect(frame, id, flow);
    if (this.lockedIds.has(id)) frame.classList.add("vmr-frame-locked");
    if (this.selectedIds.has(id)) this.markSelected(frame, id, flow);
    frame.addEventListener("dblclick", (event) => {
      event.stopPropagation();
      this.callbacks.onFrameDoubleClick?.(flow, this.paragraphAt(event.target));
    });
    frame.addEventListener("click", (event) => this.onFrameClick(event, frame, id, flow));
  }

  private ensureRect(frame: HTMLElement, id: string, flow: string): FrameRect {
    const known = this.rects.get(id);
    if (known) return known;
    const style = frame.style;
    const fromStyle = [style.left, style.top, style.width, style.height].map((v) => (v.endsWith("pt") ? ptNumber(v) : undefined));
    const fromData = [frame.dataset.rectX, frame.dataset.rectY, frame.dataset.rectW, frame.dataset.rectH].map(ptNumber);
    const fallback = DEFAULT_RECTS[flow] ?? [35, 45, 110, 240];
    const values = [0, 1, 2, 3].map((k) => fromStyle[k] ?? fromData[k] ?? fallback[k]!);
    const rect = frameRect(id, values[0]!, values[1]!, values[2]!, values[3]!);
    this.rects.set(id, rect);
    this.syncRectData(frame, rect);
    return rect;
  }

  private syncRectData(frame: HTMLElement, rect: FrameRect): void {
    frame.dataset.rectX = String(rect.x);
    frame.dataset.rectY = String(rect.y);
    frame.dataset.rectW = String(rect.w);
    frame.dataset.rectH = String(rect.h);
  }

  private paragraphAt(target: EventTarget | null): string | undefined {
    const element = target instanceof Element ? target.closest<HTMLElement>("[data-para-id]") : null;
    return element?.dataset.paraId;
  }

  // ---- selection

  private frameById(id: string): HTMLElement | null {
    for (const frame of this.container.querySelectorAll<HTMLElement>(".vmr-interactive-frame")) if (frame.dataset.frameId === id) return frame;
    return null;
  }

  private layerOf(frame: HTMLElement): { visible: boolean; locked: boolean } {
    return this.layers.get((frame.dataset.layer as LayerId) ?? "text-main") ?? { visible: true, locked: false };
  }

  private onFrameClick(event: MouseEvent, frame: HTMLElement, id: string, flow: string): void {
    event.stopPropagation();
    const layer = this.layerOf(frame);
    if (layer.locked || !layer.visible) return;
    if (event.shiftKey) this.toggleInSelection(frame, id, flow);
    else {
      this.clearFrameSelection();
      this.addToSelection(frame, id, flow);
    }
    if (this.selectedIds.size > 1) {
      this.callbacks.onSelectionModeChange("multi");
      return;
    }
    this.callbacks.onSelectFrameFlow?.(flow, this.paragraphAt(event.target));
    const selection = window.getSelection?.()?.toString().trim() ?? "";
    if (selection !== "") {
      this.callbacks.onSelectionModeChange("text-edit");
      const main = flow === MAIN_FLOW;
      const paragraphId = this.paragraphAt(event.target);
      const line = selectedLine(event.target);
      this.callbacks.onRequestActionHud(event.clientX, event.clientY, {
        size: main ? (frame.dataset.plainFrame ? 15 : 14) : 11,
        bold: main,
        align: "justify",
        style: flow,
        flowId: flow,
        ...(paragraphId !== undefined ? { paragraphId } : {}),
        ...(line ? { line } : {}),
      });
    } else {
      this.callbacks.onSelectionModeChange("text-frame", this.recordOf(id));
    }
  }

  private addToSelection(frame: HTMLElement | null, id: string, flow: string): void {
    this.selectedId = id;
    this.selectedIds.add(id);
    if (frame) this.markSelected(frame, id, flow);
  }

  private toggleInSelection(frame: HTMLElement, id: string, flow: string): void {
    if (!this.selectedIds.has(id)) {
      this.addToSelection(frame, id, flow);
      return;
    }
    this.selectedIds.delete(id);
    this.unmarkSelected(frame);
    this.selectedId = [...this.selectedIds].pop() ?? null;
  }

  private markSelected(frame: HTMLElement, id: string, flow: string): void {
    frame.classList.add("vmr-selected");
    this.buildTagAndHandles(frame, id, flow);
  }

  private unmarkSelected(frame: HTMLElement): void {
    frame.classList.remove("vmr-selected");
    frame.querySelectorAll(":scope > .vmr-frame-tag, :scope > .vmr-resize-handle").forEach((node) => node.remove());
  }

  private buildTagAndHandles(frame: HTMLElement, id: string, flow: string): void {
    frame.querySelectorAll(":scope > .vmr-frame-tag, :scope > .vmr-resize-handle").forEach((node) => node.remove());
    const locked = this.lockedIds.has(id);
    const tag = node("div", { class: "vmr-frame-tag" });
    tag.append(document.createTextNode(this.callbacks.flowName?.(readFlow(flow)) ?? flowTitle(flow)));
    const lockButton = node("button", {
      type: "button",
      class: "vmr-frame-lock",
      title: locked ? "שחרר נעילת תיבה (ניתן להזזה)" : "נעל מיקום תיבה",
      "aria-label": locked ? "שחרר נעילת תיבה" : "נעל תיבה",
    });
    lockButton.append(icon(locked ? "lock" : "unlock", 12));
    lockButton.addEventListener("click", (event) => {
      event.stopPropagation();
      this.toggleFrameLock(id);
    });
    lockButton.addEventListener("pointerdown", (event) => event.stopPropagation());
    tag.append(lockButton);
    tag.style.pointerEvents = "auto";
    frame.append(tag);
    if (locked) return;
    tag.style.cursor = "move";
    tag.addEventListener("pointerdown", (event) => this.startGesture(event, frame, id));
    for (const corner of CORNERS) {
      const handle = node("div", { class: "vmr-resize-handle", "data-corner": corner });
      const [v, h] = corner.split("-") as ["top" | "bottom", "left" | "right"];
      handle.style.cssText += `${v}: -7px; ${h}: -7px; cursor: ${corner === "top-left" || corner === "bottom-right" ? "nwse-resize" : "nesw-resize"};`;
      handle.addEventListener("pointerdown", (event) => this.startGesture(event, frame, id, corner));
      frame.append(handle);
    }
  }

  selectFramesByIds(ids: readonly string[]): void {
    this.clearFrameSelection();
    for (const id of ids) {
      const frame = this.frameById(id);
      this.addToSelection(frame, id, readFlow(frame?.dataset.flowId));
    }
    if (ids.length > 1) this.callbacks.onSelectionModeChange("multi");
  }

  getSelectedFrameIds(): string[] {
    return [...this.selectedIds];
  }

  clearFrameSelection(): void {
    for (const id of this.selectedIds) {
      const frame = this.frameById(id);
      if (frame) this.unmarkSelected(frame);
    }
    this.selectedIds.clear();
    this.selectedId = null;
  }

  private clearToZero(): void {
    this.clearFrameSelection();
    this.callbacks.onSelectionModeChange("zero");
    this.callbacks.onDismissActionHud();
  }

  private recordOf(id: string): FrameRecord {
    const frame = this.frameById(id);
    const rect = this.rects.get(id) ?? frameRect(id, 10, 45, 110, 240);
    return frameRecord({
      id,
      flowId: readFlow(frame?.dataset.flowId),
      x: rect.x,
      y: rect.y,
      w: rect.w,
      h: rect.h,
      verticalAlign: frame?.dataset.verticalAlign ?? "top",
      isLocked: this.lockedIds.has(id),
    });
  }

  // ---- locks and layers

  setFrameLocked(id: string, locked: boolean): void {
    if (locked) this.lockedIds.add(id);
    else this.lockedIds.delete(id);
    const frame = this.frameById(id);
    if (!frame) return;
    frame.classList.toggle("vmr-frame-locked", locked);
    if (locked) frame.dataset.frameLocked = "true";
    else delete frame.dataset.frameLocked;
    if (this.selectedIds.has(id)) this.buildTagAndHandles(frame, id, readFlow(frame.dataset.flowId));
  }

  toggleFrameLock(id: string): void {
    this.setFrameLocked(id, !this.lockedIds.has(id));
    this.callbacks.onSelectionModeChange("text-frame", this.recordOf(id));
  }

  isFrameLocked(id: string): boolean {
    return this.lockedIds.has(id);
  }

  setLayerVisibility(layerId: LayerId, visible: boolean): void {
    const layer = this.layers.get(layerId);
    if (!layer) return;
    layer.visible = visible;
    if (!visible) this.dropLayerFromSelection(layerId);
    this.applyLayerStates();
  }

  setLayerLocked(layerId: LayerId, locked: boolean): void {
    const layer = this.layers.get(layerId);
    if (!layer) return;
    layer.locked = locked;
    if (locked) this.dropLayerFromSelection(layerId);
    this.applyLayerStates();
  }

  isLayerVisible(layerId: LayerId): boolean {
    return this.layers.get(layerId)?.visible ?? false;
  }

  isLayerLocked(layerId: LayerId): boolean {
    return this.layers.get(layerId)?.locked ?? false;
  }

  private dropLayerFromSelection(layerId: LayerId): void {
    for (const id of [...this.selectedIds]) {
      const frame = this.frameById(id);
      if (frame && frame.dataset.layer === layerId) {
        this.selectedIds.delete(id);
        this.unmarkSelected(frame);
      }
    }
    if (this.selectedId !== null && !this.selectedIds.has(this.selectedId)) this.selectedId = [...this.selectedIds].pop() ?? null;
  }

  private applyLayerStates(): void {
    for (const node of this.container.querySelectorAll<HTMLElement>("[data-layer]")) {
      const layer = this.layers.get(node.dataset.layer as LayerId);
      if (!layer) continue;
      node.classList.toggle("vmr-layer-hidden", !layer.visible);
      node.style.display = layer.visible ? "" : "none";
      node.classList.toggle("vmr-layer-locked", layer.locked);
      if (node.classList.contains("vmr-interactive-frame")) {
        node.style.pointerEvents = layer.locked ? "none" : "";
        if (layer.locked) node.setAttribute("aria-disabled", "true");
        else node.removeAttribute("aria-disabled");
      }
    }
  }

  // ---- geometry

  private placeFrame(frame: HTMLElement, rect: FrameRect): void {
    frame.style.position = "absolute";
    frame.style.left = `${rect.x.toFixed(1)}pt`;
    frame.style.top = `${rect.y.toFixed(1)}pt`;
    frame.style.width = `${rect.w.toFixed(1)}pt`;
    frame.style.height = `${rect.h.toFixed(1)}pt`;
  }

  applyFrameRects(rects: readonly FrameRect[]): void {
    for (const r of rects) {
      const rect = frameRect(r.id, r.x, r.y, r.w ?? r.width ?? 110, r.h ?? r.height ?? 240);
      this.rects.set(rect.id, rect);
      const frame = this.frameById(rect.id);
      if (frame) {
        this.placeFrame(frame, rect);
        this.syncRectData(frame, rect);
      }
    }
  }

  alignSelectedFrames(action: string): { before: FrameRect[]; after: FrameRect[] } {
    const usable = (frame: HTMLElement) => {
      const layer = this.layerOf(frame);
      return layer.visible && !layer.locked;
    };
    let frames = [...this.selectedIds].map((id) => this.frameById(id)).filter((f): f is HTMLElement => f !== null);
    if (frames.length < 2) {
      const sheet = this.sheets.get(this.activeIndex)?.sheet;
      frames = sheet ? [...sheet.querySelectorAll<HTMLElement>(".vmr-interactive-frame")].filter(usable) : [];
    }
    if (frames.length < 2) frames = [...this.container.querySelectorAll<HTMLElement>(".vmr-interactive-frame")].filter(usable);
    const before = frames.map((frame, k) => {
      const flow = readFlow(frame.dataset.flowId);
      const id = frame.dataset.frameId || `frame-${this.activeIndex}-${flow}-${k}`;
      frame.dataset.frameId = id;
      return { ...this.ensureRect(frame, id, flow) };
    });
    const after = alignFrames(before, action);
    this.applyFrameRects(after);
    return { before, after };
  }

  applyFrameGeometry(record: Partial<FrameRecord>): void {
    const id =
      (record.id && this.frameById(record.id) ? record.id : undefined) ??
      this.selectedId ??
      this.sheets.get(this.activeIndex)?.sheet.querySelector<HTMLElement>(".vmr-interactive-frame")?.dataset.frameId;
    const frame = id ? this.frameById(id) : null;
    if (!id || !frame) return;
    if (typeof record.isLocked === "boolean") this.setFrameLocked(id, record.isLocked);
    const change = geometryFromRecord(record);
    if (Object.keys(change).length > 0) {
      const rect = this.ensureRect(frame, id, readFlow(frame.dataset.flowId));
      this.applyFrameRects([frameRect(id, change.x ?? rect.x, change.y ?? rect.y, change.w ?? rect.w, change.h ?? rect.h)]);
    }
    const inner = frame.querySelector<HTMLElement>(".vmr-frame-inner") ?? frame;
    const insets: Array<[keyof FrameRecord, string]> = [
      ["insetTopMm", "paddingTop"],
      ["insetBottomMm", "paddingBottom"],
      ["insetRightMm", "paddingRight"],
      ["insetLeftMm", "paddingLeft"],
    ];
    for (const [key, property] of insets) {
      const value = record[key];
      if (typeof value === "number" && Number.isFinite(value)) (inner.style as unknown as Record<string, string>)[property] = `${value}mm`;
    }
    if (typeof record.verticalAlign === "string") {
      frame.dataset.verticalAlign = record.verticalAlign;
      const justify = { top: "flex-start", center: "center", bottom: "flex-end", justify: "space-between" }[record.verticalAlign] ?? "flex-start";
      inner.style.display = "flex";
      inner.style.flexDirection = "column";
      inner.style.justifyContent = justify;
    }
  }

  getFrameRect(id: string): FrameRect | undefined {
    const rect = this.rects.get(id);
    return rect ? { ...rect } : undefined;
  }

  // ---- dragging and resizing

  private startGesture(event: PointerEvent, frame: HTMLElement, id: string, corner?: Corner): void {
    event.stopPropagation();
    if (event.button !== 0 || this.lockedIds.has(id)) return;
    event.preventDefault();
    const sheet = frame.closest<HTMLElement>(".vmr-page-sheet");
    if (!sheet) return;
    const frameBox = frame.getBoundingClientRect();
    const sheetBox = sheet.getBoundingClientRect();
    const toPt = (px: number) => Math.round(pixelsToPoints(px, this.zoom) * 10) / 10;
    const start = frameRect(id, toPt(frameBox.left - sheetBox.left), toPt(frameBox.top - sheetBox.top), toPt(frameBox.width), toPt(frameBox.height));
    this.placeFrame(frame, start);
    frame.style.margin = "0";
    frame.style.zIndex = "15";
    this.gesture = { frame, id, start, pointerX: event.clientX, pointerY: event.clientY, ...(corner ? { corner } : {}) };
  }

  private readonly onPointerMove = (event: PointerEvent): void => {
    const gesture = this.gesture;
    if (!gesture) return;
    const dx = pixelsToPoints(event.clientX - gesture.pointerX, this.zoom);
    const dy = pixelsToPoints(event.clientY - gesture.pointerY, this.zoom);
    const next = gesture.corner ? resizeFrame(gesture.start, gesture.corner, dx, dy) : dragFrame(gesture.start, dx, dy);
    this.placeFrame(gesture.frame, next);
    const stored = frameRect(gesture.id, Math.round(next.x), Math.round(next.y), Math.round(next.w), Math.round(next.h));
    this.rects.set(gesture.id, stored);
    this.syncRectData(gesture.frame, stored);
    this.callbacks.onSelectionModeChange("text-frame", { ...this.recordOf(gesture.id), isLocked: false });
  };

  private readonly onPointerUp = (): void => {
    if (!this.gesture) return;
    this.gesture.frame.style.zIndex = "";
    this.gesture = null;
    // The click that ends a gesture is not a click on what lies under the pointer.
    const swallow = (event: MouseEvent) => event.stopPropagation();
    window.addEventListener("click", swallow, { capture: true, once: true });
    setTimeout(() => window.removeEventListener("click", swallow, { capture: true }), 0);
  };

  // ---- guides

  setProgression(progression: TextDirection | undefined): void {
    this.progression = progression;
    this.applyGuides();
  }

  setMargins(margins: Partial<CanvasMargins>): void {
    for (const key of Object.keys(this.margins) as Array<keyof CanvasMargins>) {
      const value = margins[key];
      if (typeof value === "number" && Number.isFinite(value) && value >= 0) this.margins[key] = value;
    }
    this.applyGuides();
  }

  getMargins(): CanvasMargins {
    return { ...this.margins };
  }

  setBaselineGrid(gridPt: number, offsetPt: number): void {
    if (Number.isFinite(gridPt) && gridPt > 0) this.baselineGridPt = gridPt;
    if (Number.isFinite(offsetPt) && offsetPt >= 0) this.baselineOffsetPt = offsetPt;
    this.applyGuides();
  }

  toggleMarginsGuide(): void {
    this.showMargins = !this.showMargins;
    this.storeGuides();
    this.applyGuides();
  }

  toggleBaselineGuide(): void {
    this.showBaseline = !this.showBaseline;
    this.storeGuides();
    this.applyGuides();
  }

  getGuides(): { margins: boolean; baseline: boolean } {
    return { margins: this.showMargins, baseline: this.showBaseline };
  }

  private applyGuides(): void {
    const margins = {
      topPt: this.margins.marginTopMm * PT_PER_MM,
      bottomPt: this.margins.marginBottomMm * PT_PER_MM,
      insidePt: this.margins.marginInsideMm * PT_PER_MM,
      outsidePt: this.margins.marginOutsideMm * PT_PER_MM,
    };
    for (const entry of this.sheets.values()) {
      if (!entry.hydrated) continue;
      const insets = marginGuideInsets(entry.position, margins, this.progression);
      const rect = entry.sheet.querySelector<HTMLElement>(".vmr-guide-margin-rect");
      if (rect) {
        rect.style.cssText = `left: ${insets.leftPt}pt; right: ${insets.rightPt}pt; top: ${insets.topPt}pt; bottom: ${insets.bottomPt}pt; display: ${this.showMargins ? "block" : "none"};`;
      }
      const baseline = entry.sheet.querySelector<HTMLElement>(".vmr-guide-baseline");
      if (baseline) this.drawBaseline(baseline, entry.sheet, insets);
    }
  }

  private drawBaseline(guide: HTMLElement, sheet: HTMLElement, insets: { leftPt: number; rightPt: number; topPt: number; bottomPt: number }): void {
    guide.replaceChildren();
    guide.style.display = this.showBaseline ? "block" : "none";
    if (!this.showBaseline) return;
    if (sheet.querySelector(".vmr-frame-engine .vmr-line")) {
      drawLineGuides(guide, sheet, "var(--vmr-guide-baseline)");
      return;
    }
    const step = this.baselineGridPt * PX_PER_PT;
    const offset = this.baselineOffsetPt > 0 ? this.baselineOffsetPt * PX_PER_PT : 0;
    guide.style.cssText = `position: absolute; top: 0; bottom: 0; left: ${insets.leftPt}pt; right: ${insets.rightPt}pt; border: 0; height: auto; display: block;`;
    guide.style.backgroundImage = `repeating-linear-gradient(to bottom, transparent 0, transparent ${step - 1}px, var(--vmr-guide-baseline) ${step - 1}px, var(--vmr-guide-baseline) ${step}px)`;
    guide.style.backgroundPosition = `0 ${offset}px`;
  }

  // ---- zoom

  private zoomHud(): HTMLElement {
    const hud = node("div", { class: "vmr-zoom-pill", role: "toolbar", "aria-label": t("zoomToolbar") });
    const handle = node("div", { class: "vmr-zoom-drag", title: "גרור להזזת סרגל הזום" });
    handle.addEventListener("pointerdown", (down) => {
      const box = this.element.getBoundingClientRect();
      const start = hud.getBoundingClientRect();
      const move = (event: PointerEvent) => {
        const left = Math.min(Math.max(10, start.left - box.left + event.clientX - down.clientX), box.width - 150);
        const top = Math.min(Math.max(10, start.top - box.top + event.clientY - down.clientY), box.height - 45);
        hud.style.cssText += `left: ${left}px; top: ${top}px; bottom: auto; transform: none;`;
      };
      const up = () => {
        window.removeEventListener("pointermove", move);
        window.removeEventListener("pointerup", up);
      };
      window.addEventListener("pointermove", move);
      window.addEventListener("pointerup", up);
    });
    const minus = node("button", { type: "button", class: "vmr-zoom-out", title: t("zoomOutTitle") }, ["−"]);
    minus.addEventListener("click", () => this.applyUserZoom(this.zoom - 10));
    this.zoomLabel.addEventListener("click", () => (this.zoom === 100 ? this.fitToWindow() : this.applyUserZoom(100)));
    const plus = node("button", { type: "button", class: "vmr-zoom-in", title: t("zoomInTitle") }, ["+"]);
    plus.addEventListener("click", () => this.applyUserZoom(this.zoom + 10));
    const fit = node("button", { type: "button", class: "vmr-zoom-fit", title: t("zoomFitTitle") }, [t("zoomFit")]);
    fit.addEventListener("click", () => this.fitToWindow());
    hud.append(handle, minus, this.zoomLabel, plus, fit);
    getI18n().onChange(() => {
      hud.setAttribute("aria-label", t("zoomToolbar"));
      minus.setAttribute("title", t("zoomOutTitle"));
      this.zoomLabel.title = t("zoomResetTitle");
      plus.setAttribute("title", t("zoomInTitle"));
      fit.setAttribute("title", t("zoomFitTitle"));
      fit.textContent = t("zoomFit");
    });
    return hud;
  }

  setZoom(percent: number): void {
    this.zoom = clampZoom(percent);
    try {
      getSettingsStore().set(ZOOM_STORAGE_KEY, String(this.zoom));
    } catch (error) {
      console.error("[CANVAS] Failed to persist zoom level:", error);
    }
    this.applyZoom();
  }

  private applyZoom(): void {
    const scale = this.zoom / 100;
    this.container.style.transform = `scale(${scale})`;
    this.container.style.transformOrigin = "top right";
    this.container.style.width = "max-content";
    // A new scale shows another stretch of the rows.
    this.updateRows();
    const width = this.container.offsetWidth;
    const height = this.container.offsetHeight;
    this.zoomBox.style.width = `${width * scale}px`;
    this.zoomBox.style.height = `${height * scale}px`;
    this.zoomLabel.textContent = `${this.zoom}%`;
  }

  /** The focus on the pages, where the scroll keys move them; the view stays where it is. */
  focus(): void {
    this.scroller.focus({ preventScroll: true });
  }

  getZoom(): number {
    return this.zoom;
  }

  applyUserZoom(percent: number): void {
    this.setZoom(percent);
    this.callbacks.onZoomChange?.(this.zoom);
    requestAnimationFrame(() => this.revealActive("center", false));
  }

  /** One page as wide as the canvas's panel (the split view's fit); it follows the panel's width until `stopFittingWidth`. */
  fitToWidth(): void {
    const page = this.pages[this.activeIndex] ?? this.pages[0];
    if (!(this.scroller.clientWidth > 0)) return;
    const zoom = fitWidthZoom(this.scroller.clientWidth, page?.widthPt || DEFAULT_PAGE_WIDTH_PT);
    this.widthFitted = zoom;
    // A drag of the divider asks on every move; an unchanged zoom is not stored again.
    if (zoom !== this.zoom) this.applyUserZoom(zoom);
  }

  stopFittingWidth(): void {
    this.widthFitted = undefined;
  }

  fitToWindow(): void {
    const page = this.pages[this.activeIndex] ?? this.pages[0];
    const widthPt = page?.widthPt || DEFAULT_PAGE_WIDTH_PT;
    const heightPt = page?.heightPt || DEFAULT_PAGE_HEIGHT_PT;
    const width = this.scroller.clientWidth;
    const single = this.activeIndex === 0 || this.pages.length <= 1 || width < 1.6 * widthPt * PX_PER_PT;
    this.applyUserZoom(fitZoom(width, this.scroller.clientHeight, widthPt, heightPt, single));
  }

  private readonly onWheel = (event: WheelEvent): void => {
    if (event.ctrlKey) {
      event.preventDefault();
      this.applyUserZoom(this.zoom + wheelZoomStep(event.deltaY));
      return;
    }
    this.onReaderInput();
    const dx = event.deltaX;
    if (Math.abs(dx) > 35 && Math.abs(dx) > 1.4 * Math.abs(event.deltaY)) {
      const now = performance.now();
      if (now - this.lastSwipe < 350) return;
      this.lastSwipe = now;
      const rtl = document.documentElement.dir !== "ltr";
      const forward = rtl ? dx > 0 : dx < 0;
      const next = Math.min(Math.max(this.activeIndex + (forward ? 1 : -1), 0), this.pages.length - 1);
      if (next !== this.activeIndex) this.scrollToPage(next);
    }
  };

  // ---- navigation

  getVirtualizer(): PageDomVirtualizer {
    if (!this.virtualizerInUse) {
      this.virtualizerInUse = true;
      this.syncVirtualizer();
    }
    return this.virtualizer;
  }

  private syncVirtualizer(): void {
    this.virtualizer.setPages(this.pages, this.activeIndex);
  }

  getActiveWindow(): PageWindow {
    return computeActiveWindow(this.activeIndex, this.pages.length);
  }

  getActivePage(): number {
    return this.activeIndex;
  }

  private setActive(index: number): void {
    this.activeIndex = index;
    if (this.virtualizerInUse) this.virtualizer.updateActiveWindow(index);
    this.updateWindow();
    if (index !== this.lastReported) {
      this.lastReported = index;
      this.callbacks.onPageChange(index);
    }
  }

  // The program's own scroll stays its own until it arrives (and a little
  // after), or until the reader takes the scroller. A busy page can leave
  // seconds between a smooth scroll's frames, and even before its first one:
  // a scroll still on its way is not ended by a short timer.
  private markProgrammatic(): void {
    this.programmatic = true;
    clearTimeout(this.settleTimer);
    const target = this.scrollTarget;
    const underway = target !== null && Math.abs(this.scroller.scrollTop - target) > 1.5;
    this.settleTimer = setTimeout(this.endProgrammatic, underway ? 5000 : 200);
  }

  private readonly endProgrammatic = (): void => {
    clearTimeout(this.settleTimer);
    this.programmatic = false;
    this.scrollTarget = null;
  };

  // A wheel, a press (the scrollbar's too), a touch or a key on the scroller
  // is the reader's own scroll: what it shows from then on is the reader's.
  private readonly onReaderInput = (): void => {
    if (this.programmatic) this.endProgrammatic();
  };

  scrollToPage(index: number): void {
    if (!(index >= 0 && index < this.pages.length)) return;
    this.programmatic = true;
    this.setActive(Math.floor(index));
    this.scrollTarget = this.revealActive("center", true);
    this.markProgrammatic();
  }

  centerActivePage(smooth = false): void {
    this.revealActive("center", smooth);
  }

  // Scrolls the active page into view; answers the height it scrolls to.
  private revealActive(block: "center" | "nearest", smooth: boolean): number | null {
    const sheet = this.sheets.get(this.activeIndex)?.sheet;
    if (!sheet) return null;
    const view = this.scroller.getBoundingClientRect();
    const box = sheet.getBoundingClientRect();
    const left = this.scroller.scrollLeft + (box.left + box.width / 2) - (view.left + view.width / 2);
    let top = this.scroller.scrollTop;
    if (block === "center") {
      top += box.top + box.height / 2 - (view.top + view.height / 2);
    } else if (box.top < view.top) {
      top += box.top - view.top - 16;
    } else if (box.bottom > view.bottom) {
      top += Math.min(box.bottom - view.bottom + 16, box.top - view.top - 16);
    }
    this.scroller.scrollTo({ left, top, behavior: smooth ? "smooth" : "auto" });
    return Math.max(0, Math.min(top, this.scroller.scrollHeight - this.scroller.clientHeight));
  }

  private readonly onScroll = (): void => {
    this.updateRows();
    if (this.programmatic) {
      this.markProgrammatic();
      return;
    }
    if (this.scrollFrame !== 0) return;
    this.scrollFrame = requestAnimationFrame(() => {
      this.scrollFrame = 0;
      if (this.rows.length === 0) return;
      const view = this.viewSpan();
      const row = this.rows[this.rowIndexAt((view.top + view.bottom) / 2)]!;
      const index = row.pages.includes(this.activeIndex) ? this.activeIndex : row.pages[0]!;
      if (index !== this.lastReported) this.setActive(index);
    });
  };

  destroy(): void {
    clearTimeout(this.settleTimer);
    cancelAnimationFrame(this.scrollFrame);
    cancelAnimationFrame(this.afterPagesFrame);
    this.resizeObserver?.disconnect();
    window.removeEventListener("pointermove", this.onPointerMove);
    window.removeEventListener("pointerup", this.onPointerUp);
    this.sheets.clear();
    this.virtualizer.destroy();
    this.element.remove();
  }
}

/** One line at the bottom of every engine line box inside its frame, as wide as the frame. */
export function drawLineGuides(guide: HTMLElement, sheet: HTMLElement, color: string): void {
  guide.replaceChildren();
  guide.style.cssText = "position: absolute; inset: 0; border: 0; height: auto; display: block;";
  const sheetBox = sheet.getBoundingClientRect();
  const scale = sheet.offsetWidth > 0 ? sheetBox.width / sheet.offsetWidth : 1;
  for (const frame of sheet.querySelectorAll<HTMLElement>(".vmr-frame-engine")) {
    const frameBox = frame.getBoundingClientRect();
    for (const line of frame.querySelectorAll<HTMLElement>(".vmr-line")) {
      const box = line.getBoundingClientRect();
      if (box.bottom > frameBox.bottom + 0.5 || box.top < frameBox.top - 0.5) continue;
      const mark = document.createElement("div");
      mark.className = "vmr-guide-baseline-line";
      mark.style.cssText = `position: absolute; height: 1px; background: ${color}; left: ${(frameBox.left - sheetBox.left) / scale}px; top: ${(box.bottom - sheetBox.top) / scale}px; width: ${frameBox.width / scale}px;`;
      guide.append(mark);
    }
  }
}
