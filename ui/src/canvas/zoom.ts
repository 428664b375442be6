// The canvas's zoom: its limits, what a stored value may be, and fitting.

export const ZOOM_MIN = 25;
export const ZOOM_MAX = 400;
export const ZOOM_DEFAULT = 100;
/** Stepping in by keyboard stops here. */
export const ZOOM_STEP_MAX = 300;
export const ZOOM_STEP_FACTOR = 1.2;
export const ZOOM_STORAGE_KEY = "vmr_canvas_zoom";

/** One point in CSS pixels. */
export const PX_PER_PT = 96 / 72;
export const DEFAULT_PAGE_WIDTH_PT = 480;
export const DEFAULT_PAGE_HEIGHT_PT = 678;

/** A typed or plugin-given zoom, rounded and held within the limits. */
export function clampZoom(percent: number): number {
  if (!Number.isFinite(percent)) return ZOOM_DEFAULT;
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, Math.round(percent)));
}

/** A stored zoom is taken only when it is a whole number within the limits. */
export function readStoredZoom(stored: unknown): number | undefined {
  if (stored === null || stored === undefined) return undefined;
  const text = String(stored).trim();
  if (!/^[+-]?\d+$/.test(text)) return undefined;
  const value = Number.parseInt(text, 10);
  return value >= ZOOM_MIN && value <= ZOOM_MAX ? value : undefined;
}

export function zoomStepIn(percent: number): number {
  return Math.min(ZOOM_STEP_MAX, Math.max(ZOOM_MIN, Math.round(percent * ZOOM_STEP_FACTOR)));
}

export function zoomStepOut(percent: number): number {
  return Math.min(ZOOM_STEP_MAX, Math.max(ZOOM_MIN, Math.round(percent / ZOOM_STEP_FACTOR)));
}

/** The zoom that shows one page (single) or a spread inside a scroller of width × height pixels. */
export function fitZoom(
  width: number,
  height: number,
  pageWidthPt = DEFAULT_PAGE_WIDTH_PT,
  pageHeightPt = DEFAULT_PAGE_HEIGHT_PT,
  single = false,
): number {
  const pageWidth = pageWidthPt * PX_PER_PT;
  const pageHeight = pageHeightPt * PX_PER_PT;
  const targetWidth = single ? pageWidth : pageWidth * 2;
  const availableWidth = Math.max(100, width - 36);
  const availableHeight = Math.max(100, height - 50);
  const zoom = Math.floor(Math.min(availableWidth / targetWidth, availableHeight / pageHeight) * 100);
  if (!Number.isFinite(zoom)) return ZOOM_DEFAULT;
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, zoom));
}

// The desk's padding on each side of the pages (the style sheet's), and a little air.
const DESK_SIDE_PX = 40;
const FIT_AIR_PX = 8;

/** The zoom at which one page fills a scroller `width` pixels wide, between the desk's paddings. */
export function fitWidthZoom(width: number, pageWidthPt = DEFAULT_PAGE_WIDTH_PT): number {
  const pageWidth = (pageWidthPt > 0 ? pageWidthPt : DEFAULT_PAGE_WIDTH_PT) * PX_PER_PT;
  const available = width - 2 * DESK_SIDE_PX - FIT_AIR_PX;
  if (!Number.isFinite(available)) return ZOOM_DEFAULT;
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, Math.floor((Math.max(0, available) / pageWidth) * 100)));
}

/** Ctrl with the wheel: small deltas step by 3, larger ones by 10; up zooms in. */
export function wheelZoomStep(deltaY: number): number {
  const step = Math.abs(deltaY) < 25 ? 3 : 10;
  return deltaY < 0 ? step : -step;
}
