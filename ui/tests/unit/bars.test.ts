// The bars' pure rules: the HUD's size field and placement, the status bar's
// zoom choices and the top bar's title.
import "../support/dom.ts";
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { placeHud, readSizeField, type HudPlacement } from "../../src/ui/actionHud.ts";
import { zoomOptionValues } from "../../src/ui/statusBar.ts";
import { displayTitle } from "../../src/ui/topSystemBar.ts";

describe("the HUD's size field", () => {
  const cases: Array<[string, number | null]> = [
    ["12pt", 12],
    ["  9", 9],
    ["+14 pt", 14],
    ["6", 6],
    ["150pt", 150],
    ["5", null],
    ["151", null],
    ["200", null],
    ["-8", null],
    ["pt12", null],
    ["", null],
    ["12.7", 12],
    ["0012", 12],
  ];
  for (const [text, want] of cases) test(JSON.stringify(text), () => assert.equal(readSizeField(text), want));
});

describe("the HUD's placement", () => {
  type Line = HudPlacement["line"];
  const at = (x: number, y: number, custom: HudPlacement["custom"] = null, win = { width: 1200, height: 800 }, line?: Line) =>
    placeHud({ pointer: { x, y }, hud: { width: 380, height: 42 }, window: win, custom, ...(line ? { line } : {}) });
  const wide = { width: 1200, height: 800 };
  const cases: Array<[string, ReturnType<typeof at>, { left: number; top: number }]> = [
    ["centred above the pointer's row", at(600, 400), { left: 410, top: 334 }],
    ["y of 116 still above", at(600, 116), { left: 410, top: 50 }],
    ["y below 116 goes under the row", at(600, 115), { left: 410, top: 139 }],
    ["held off the left edge", at(20, 400), { left: 10, top: 334 }],
    ["held off the right edge", at(1190, 400), { left: 810, top: 334 }],
    ["a window narrower than the HUD", at(100, 400, null, { width: 300, height: 800 }), { left: 10, top: 334 }],
    ["the dragged place wins over the pointer", at(600, 400, { left: 700, top: 300 }), { left: 700, top: 300 }],
    ["the dragged place pulled inside a smaller window", at(0, 0, { left: 1000, top: 700 }, { width: 800, height: 500 }), { left: 410, top: 448 }],
    ["the dragged place held under the bar", at(0, 0, { left: 0, top: 0 }), { left: 10, top: 45 }],
    // A tall line (a heading at a large zoom) is left whole: the HUD goes above its top, not 56 px over the pointer.
    ["above a tall line's top", at(600, 430, null, wide, { top: 380, bottom: 440 }), { left: 410, top: 330 }],
    ["below a line too near the top", at(600, 75, null, wide, { top: 60, bottom: 90 }), { left: 410, top: 98 }],
    ["a dragged place over the line moves off it, keeping its side", at(600, 400, { left: 700, top: 390 }, wide, { top: 380, bottom: 420 }), { left: 700, top: 330 }],
    ["a dragged place clear of the line stays", at(600, 400, { left: 700, top: 200 }, wide, { top: 380, bottom: 420 }), { left: 700, top: 200 }],
  ];
  for (const [name, got, want] of cases) test(name, () => assert.deepEqual(got, want));

  test("no place it picks covers the line", () => {
    for (let top = 0; top < 800; top += 7) {
      const line = { top, bottom: top + 30 };
      for (const custom of [null, { left: 100, top: top + 5 }]) {
        const placed = at(600, top + 15, custom, wide, line);
        assert.ok(placed.top + 42 <= line.top || placed.top >= line.bottom || line.bottom > 800 - 52, `line at ${top}: HUD at ${placed.top}`);
      }
    }
  });
});

describe("the status bar's zoom choices", () => {
  const cases: Array<[number, number[]]> = [
    [100, [50, 75, 100, 125, 150, 200]],
    [110, [50, 75, 100, 110, 125, 150, 200]],
    [90, [50, 75, 90, 100, 125, 150, 200]],
    [25, [25, 50, 75, 100, 125, 150, 200]],
    [300, [50, 75, 100, 125, 150, 200, 300]],
    [Number.NaN, [50, 75, 100, 125, 150, 200]],
  ];
  for (const [zoom, want] of cases) test(String(zoom), () => assert.deepEqual(zoomOptionValues(zoom), want));
});

describe("the top bar's title", () => {
  const cases: Array<[string, boolean, string]> = [
    ["Book.VMR", false, "Book"],
    ["Book.VMR", true, "• Book"],
    ["Book.vmr.vmr", false, "Book.vmr"],
    ["Book.vmrx", false, "Book.vmrx"],
    ["", false, "ללא שם"],
    ["", true, "• ללא שם"],
  ];
  for (const [title, dirty, want] of cases) test(`${JSON.stringify(title)} dirty ${dirty}`, () => assert.equal(displayTitle(title, dirty), want));
});
