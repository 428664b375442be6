// Moving and resizing a frame by the pointer, in points of the page.
import type { FrameRect } from "./alignment.ts";
import { frameRect } from "./alignment.ts";

export type Corner = "top-left" | "top-right" | "bottom-left" | "bottom-right";
export const CORNERS: readonly Corner[] = ["top-left", "top-right", "bottom-left", "bottom-right"];
export const MIN_FRAME_WIDTH_PT = 30;
export const MIN_FRAME_HEIGHT_PT = 25;

/** Screen pixels at a zoom (percent) as points of the page. */
export const pixelsToPoints = (pixels: number, zoom: number): number => (pixels / (zoom / 100)) * (72 / 96);

/** The frame dragged by (dx, dy) points from where the gesture started; never off the page's top left. */
export function dragFrame(start: FrameRect, dx: number, dy: number): FrameRect {
  return frameRect(start.id, Math.max(0, start.x + dx), Math.max(0, start.y + dy), start.w, start.h);
}

/** The frame resized by one corner; an edge stops where the frame would get too small. */
export function resizeFrame(start: FrameRect, corner: Corner, dx: number, dy: number): FrameRect {
  let { x, y, w, h } = start;
  if (corner.endsWith("right")) {
    w = Math.max(MIN_FRAME_WIDTH_PT, start.w + dx);
  } else if (start.w - dx >= MIN_FRAME_WIDTH_PT) {
    w = start.w - dx;
    x = start.x + dx;
  }
  if (corner.startsWith("bottom")) {
    h = Math.max(MIN_FRAME_HEIGHT_PT, start.h + dy);
  } else if (start.h - dy >= MIN_FRAME_HEIGHT_PT) {
    h = start.h - dy;
    y = start.y + dy;
  }
  return frameRect(start.id, x, y, w, h);
}
