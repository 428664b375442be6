// Aligning and distributing frame rectangles (points of the page).

export interface FrameRect {
  id: string;
  x: number;
  y: number;
  w: number;
  h: number;
  width: number;
  height: number;
}

export function frameRect(id: string, x: number, y: number, w: number, h: number): FrameRect {
  return { id, x, y, w, h, width: w, height: h };
}

export interface SelectionBounds {
  minX: number;
  maxX: number;
  minY: number;
  maxY: number;
  centerX: number;
  centerY: number;
  width: number;
  height: number;
}

export function computeSelectionBounds(rects: readonly FrameRect[]): SelectionBounds {
  if (rects.length === 0) return { minX: 0, maxX: 0, minY: 0, maxY: 0, centerX: 0, centerY: 0, width: 0, height: 0 };
  const minX = Math.min(...rects.map((r) => r.x));
  const maxX = Math.max(...rects.map((r) => r.x + r.w));
  const minY = Math.min(...rects.map((r) => r.y));
  const maxY = Math.max(...rects.map((r) => r.y + r.h));
  return { minX, maxX, minY, maxY, centerX: (minX + maxX) / 2, centerY: (minY + maxY) / 2, width: maxX - minX, height: maxY - minY };
}

type Align = (rects: readonly FrameRect[]) => FrameRect[];

const moved = (r: FrameRect, change: { x?: number; y?: number }): FrameRect => frameRect(r.id, change.x ?? r.x, change.y ?? r.y, r.w, r.h);

const eachWithBounds =
  (place: (r: FrameRect, b: SelectionBounds) => { x?: number; y?: number }): Align =>
  (rects) => {
    if (rects.length < 2) return rects.map((r) => moved(r, {}));
    const bounds = computeSelectionBounds(rects);
    return rects.map((r) => moved(r, place(r, bounds)));
  };

export const alignRight = eachWithBounds((r, b) => ({ x: b.maxX - r.w }));
export const alignCenter = eachWithBounds((r, b) => ({ x: b.centerX - r.w / 2 }));
export const alignLeft = eachWithBounds((_r, b) => ({ x: b.minX }));
export const alignTop = eachWithBounds((_r, b) => ({ y: b.minY }));
export const alignMiddle = eachWithBounds((r, b) => ({ y: b.centerY - r.h / 2 }));
export const alignBottom = eachWithBounds((r, b) => ({ y: b.maxY - r.h }));

// Equal gaps between neighbours along one axis; the outer two stay.
function distribute(axis: "x" | "y"): Align {
  const size = axis === "x" ? "w" : "h";
  return (rects) => {
    const out = rects.map((r) => moved(r, {}));
    if (rects.length < 3) return out;
    const order = out.map((r, i) => ({ r, i })).sort((a, b) => a.r[axis] - b.r[axis] || a.i - b.i).map((e) => e.r);
    const first = order[0]!;
    const last = order[order.length - 1]!;
    const total = order.reduce((sum, r) => sum + r[size], 0);
    const gap = (last[axis] + last[size] - first[axis] - total) / (order.length - 1);
    for (let k = 1; k < order.length - 1; k++) {
      const prev = order[k - 1]!;
      order[k]![axis] = prev[axis] + prev[size] + gap;
    }
    return out;
  };
}

export const distributeVertical = distribute("y");
export const distributeHorizontal = distribute("x");

const ACTIONS: ReadonlyMap<string, Align> = new Map([
  ["align-right", alignRight],
  ["right", alignRight],
  ["align-center", alignCenter],
  ["align-center-h", alignCenter],
  ["center", alignCenter],
  ["align-left", alignLeft],
  ["left", alignLeft],
  ["align-top", alignTop],
  ["top", alignTop],
  ["align-middle", alignMiddle],
  ["align-middle-v", alignMiddle],
  ["middle", alignMiddle],
  ["align-bottom", alignBottom],
  ["bottom", alignBottom],
  ["distribute-v", distributeVertical],
  ["distribute-vertical", distributeVertical],
  ["distribute-h", distributeHorizontal],
  ["distribute-horizontal", distributeHorizontal],
]);

/** New rectangles in the input order; an unknown action gives unchanged copies. */
export function alignFrames(rects: readonly FrameRect[], action: string): FrameRect[] {
  const align = ACTIONS.get(action);
  return align ? align(rects) : rects.map((r) => moved(r, {}));
}
