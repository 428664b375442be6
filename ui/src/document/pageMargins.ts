// The printable area of a page as the engine lays it out: the document's
// margins, the inside one on the binding side. A book read left to right is
// bound on the left, so its even page numbers are mirrored (inside margin at
// the right); a right-to-left book is bound on the right and its odd page
// numbers are mirrored.
import type { TextDirection } from "./types.ts";

export interface PageMargins {
  topPt: number;
  bottomPt: number;
  insidePt: number;
  outsidePt: number;
}

export interface MarginInsets {
  leftPt: number;
  rightPt: number;
  topPt: number;
  bottomPt: number;
}

const PT_PER_MM = 72 / 25.4;

export const ENGINE_DEFAULT_MARGINS: PageMargins = { topPt: 70.87, bottomPt: 56.69, insidePt: 85.04, outsidePt: 56.69 };

// The engine's keys for each margin, first number wins; millimetre or point keys.
const KEYS: Record<keyof PageMargins, Array<[string, "mm" | "pt"]>> = {
  topPt: [["marginTopMm", "mm"], ["margin_top_mm", "mm"], ["marginTopPt", "pt"], ["margin_top_pt", "pt"]],
  bottomPt: [["marginBottomMm", "mm"], ["margin_bottom_mm", "mm"], ["marginBottomPt", "pt"], ["margin_bottom_pt", "pt"]],
  insidePt: [
    ["marginInsideMm", "mm"], ["margin_inside_mm", "mm"], ["marginInnerMm", "mm"], ["margin_inner_mm", "mm"],
    ["marginInsidePt", "pt"], ["margin_inside_pt", "pt"], ["marginInnerPt", "pt"], ["margin_inner_pt", "pt"],
  ],
  outsidePt: [
    ["marginOutsideMm", "mm"], ["margin_outside_mm", "mm"], ["marginOuterMm", "mm"], ["margin_outer_mm", "mm"],
    ["marginOutsidePt", "pt"], ["margin_outside_pt", "pt"], ["marginOuterPt", "pt"], ["margin_outer_pt", "pt"],
  ],
};

/** The margins in points that the engine reads from the document settings. */
export function readPageMargins(settings: unknown): PageMargins {
  const margins = { ...ENGINE_DEFAULT_MARGINS };
  if (typeof settings !== "object" || settings === null || Array.isArray(settings)) return margins;
  const record = settings as Record<string, unknown>;
  for (const field of Object.keys(KEYS) as Array<keyof PageMargins>) {
    for (const [key, unit] of KEYS[field]) {
      const value = Object.hasOwn(record, key) ? record[key] : undefined;
      if (typeof value !== "number" || !Number.isFinite(value)) continue;
      margins[field] = unit === "mm" ? value * PT_PER_MM : value;
      break;
    }
  }
  return margins;
}

/** Whether the page's inside margin is its right one (the page index is 0-based). */
export function isPageMirrored(pageIndex: number, progression: TextDirection | undefined): boolean {
  const pageNumber = pageIndex + 1;
  return (pageNumber % 2 === 0) !== (progression !== "Ltr");
}

export function marginGuideInsets(pageIndex: number, margins: PageMargins, progression: TextDirection | undefined): MarginInsets {
  const mirrored = isPageMirrored(pageIndex, progression);
  return {
    leftPt: mirrored ? margins.outsidePt : margins.insidePt,
    rightPt: mirrored ? margins.insidePt : margins.outsidePt,
    topPt: margins.topPt,
    bottomPt: margins.bottomPt,
  };
}
