// Book spreads and the window of pages around the active one.

/** An even index is a recto, a left-hand page; an odd index a verso, a right-hand page. */
export const isRectoPage = (index: number): boolean => index % 2 === 0;
export const isRightHandPage = (index: number): boolean => !isRectoPage(index);

/** The first page alone, then pairs from index 1: [0], [1, 2], [3, 4], … */
export function groupIntoSpreads(count: number): number[][] {
  const spreads: number[][] = [];
  if (!(count > 0)) return spreads;
  const total = Math.floor(count);
  spreads.push([0]);
  for (let i = 1; i < total; i += 2) spreads.push(i + 1 < total ? [i, i + 1] : [i]);
  return spreads;
}

export interface PageWindow {
  start: number;
  end: number;
}

/** The active page and one neighbour on each side, clipped to the list; {0, −1} when empty. */
export function computeActiveWindow(active: number, count: number): PageWindow {
  if (!(count > 0)) return { start: 0, end: -1 };
  const last = Math.floor(count) - 1;
  const centre = Math.min(Math.max(Math.floor(Number.isFinite(active) ? active : 0), 0), last);
  return { start: Math.max(0, centre - 1), end: Math.min(last, centre + 1) };
}

/** A window widened by `by` pages on each side, clipped to the list. */
export function widenWindow(window: PageWindow, by: number, count: number): PageWindow {
  if (window.end < window.start) return window;
  return { start: Math.max(0, window.start - by), end: Math.min(count - 1, window.end + by) };
}

export const inWindow = (window: PageWindow, index: number): boolean => index >= window.start && index <= window.end;
