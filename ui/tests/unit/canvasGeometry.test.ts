// The canvas's arithmetic: spreads and windows, zoom, alignment, the frame
// record's units and the margin guide's sides.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { alignFrames, computeSelectionBounds, frameRect, type FrameRect } from "../../src/canvas/alignment.ts";
import { frameRecord, geometryFromRecord } from "../../src/canvas/frameRecord.ts";
import { marginGuideInsets, readPageMargins } from "../../src/document/pageMargins.ts";
import { computeActiveWindow, groupIntoSpreads } from "../../src/canvas/spreads.ts";
import { clampZoom, fitWidthZoom, fitZoom, readStoredZoom, wheelZoomStep, zoomStepIn, zoomStepOut } from "../../src/canvas/zoom.ts";

describe("spreads and windows", () => {
  const spreads: Array<[number, number[][]]> = [
    [0, []],
    [-2, []],
    [1, [[0]]],
    [2, [[0], [1]]],
    [4, [[0], [1, 2], [3]]],
    [5, [[0], [1, 2], [3, 4]]],
  ];
  for (const [count, expected] of spreads) test(`groupIntoSpreads(${count})`, () => assert.deepEqual(groupIntoSpreads(count), expected));

  const windows: Array<[number, number, [number, number]]> = [
    [0, 10, [0, 1]],
    [9, 10, [8, 9]],
    [4.7, 10, [3, 5]],
    [42, 10, [8, 9]],
    [-1, 10, [0, 1]],
    [0, 1, [0, 0]],
    [3, 0, [0, -1]],
  ];
  for (const [active, count, [start, end]] of windows) {
    test(`computeActiveWindow(${active}, ${count})`, () => assert.deepEqual(computeActiveWindow(active, count), { start, end }));
  }
});

describe("zoom", () => {
  const fits: Array<[Parameters<typeof fitZoom>, number]> = [
    [[1000, 800], 75],
    [[1000, 800, 480, 678, true], 82],
    [[10, 10], 25],
    [[100000, 100000, 10, 10, true], 400],
    [[1000, 800, 0, 0], 100],
  ];
  for (const [args, expected] of fits) test(`fitZoom(${args.join(", ")})`, () => assert.equal(fitZoom(...args), expected));

  // The split view's fit: one page of the panel's width between the desk's 40 px paddings.
  const widths: Array<[Parameters<typeof fitWidthZoom>, number]> = [
    [[728, 480], 100],
    [[1368, 480], 200],
    [[600, 481.89], 79],
    [[300, 480], 33],
    [[50, 480], 25],
    [[100000, 100], 400],
    [[728, 0], 100],
    [[Number.NaN, 480], 100],
  ];
  for (const [args, expected] of widths) test(`fitWidthZoom(${args.join(", ")})`, () => assert.equal(fitWidthZoom(...args), expected));

  const stored: Array<[unknown, number | undefined]> = [
    ["400", 400],
    ["25", 25],
    ["500", undefined],
    ["24", undefined],
    ["12.5", undefined],
    ["abc", undefined],
    [null, undefined],
  ];
  for (const [value, expected] of stored) test(`a stored zoom of ${String(value)}`, () => assert.equal(readStoredZoom(value), expected));

  test("typed zoom is held within 25..400; keyboard steps stop at 300 and 25", () => {
    assert.deepEqual([3, 1000, 99.6, Number.NaN].map(clampZoom), [25, 400, 100, 100]);
    let zoom = 280;
    for (let i = 0; i < 3; i++) zoom = zoomStepIn(zoom);
    assert.equal(zoom, 300);
    assert.equal(zoomStepOut(26), 25);
    assert.deepEqual([wheelZoomStep(-4), wheelZoomStep(4), wheelZoomStep(-100), wheelZoomStep(25)], [3, -3, 10, -10]);
  });
});

describe("alignment", () => {
  const three = [frameRect("a", 10, 0, 20, 10), frameRect("b", 50, 30, 20, 20), frameRect("c", 100, 60, 40, 40)];
  const xs = (rects: FrameRect[]) => rects.map((r) => r.x);
  const ys = (rects: FrameRect[]) => rects.map((r) => r.y);
  const cases: Array<[string, (r: FrameRect[]) => number[], number[]]> = [
    ["align-right", xs, [120, 120, 100]],
    ["center", xs, [65, 65, 55]],
    ["left", xs, [10, 10, 10]],
    ["align-top", ys, [0, 0, 0]],
    ["align-middle-v", ys, [45, 40, 30]],
    ["bottom", ys, [90, 80, 60]],
    ["distribute-h", xs, [10, 55, 100]],
    ["distribute-vertical", ys, [0, 25, 60]],
    ["no-such-action", xs, [10, 50, 100]],
  ];
  for (const [action, read, expected] of cases) test(action, () => assert.deepEqual(read(alignFrames(three, action)), expected));

  test("distributing orders by position and returns the input order; short lists stay", () => {
    const shuffled = [three[2]!, three[0]!, frameRect("b", 80, 0, 20, 20)];
    assert.deepEqual(xs(alignFrames(shuffled, "distribute-h")), [100, 10, 55]);
    assert.deepEqual(xs(alignFrames([three[0]!], "right")), [10]);
    assert.deepEqual(xs(alignFrames(three.slice(0, 2), "distribute-h")), [10, 50]);
    assert.notEqual(alignFrames(three, "left")[0], three[0]);
  });

  test("bounds", () => {
    assert.deepEqual(computeSelectionBounds(three), { minX: 10, maxX: 140, minY: 0, maxY: 100, centerX: 75, centerY: 50, width: 130, height: 100 });
    assert.equal(computeSelectionBounds([]).width, 0);
  });
});

describe("the frame record", () => {
  test("carries millimetres and converts back to points", () => {
    const record = frameRecord({ id: "f", flowId: "gemara", x: 85.04, y: 70.87, w: 283.46, h: 500 });
    assert.deepEqual([record.xMm, record.yMm, record.widthMm, record.heightMm], [30, 25, 100, 176.4]);
    assert.deepEqual([record.verticalAlign, record.isLocked, record.insetLeftMm], ["top", false, 4]);
    assert.deepEqual(geometryFromRecord({ widthMm: 50 }), { w: 141.73 });
    assert.deepEqual(geometryFromRecord({ xMm: Number.NaN, heightMm: 10 }), { h: 28.35 });
  });
});

describe("the margin guide", () => {
  const margins = readPageMargins({ marginTopMm: 20, marginBottomMm: 10, marginInsideMm: 25, marginOutsideMm: 15 });
  const mm = (pt: number) => Math.round((pt * 25.4) / 72);
  const cases: Array<["Ltr" | "Rtl" | undefined, number, [number, number]]> = [
    ["Ltr", 0, [25, 15]],
    ["Ltr", 1, [15, 25]],
    ["Rtl", 0, [15, 25]],
    ["Rtl", 1, [25, 15]],
    [undefined, 0, [15, 25]],
  ];
  for (const [progression, index, [left, right]] of cases) {
    test(`${progression ?? "no"} progression, index ${index}: left and right`, () => {
      const insets = marginGuideInsets(index, margins, progression);
      assert.deepEqual([mm(insets.leftPt), mm(insets.rightPt), mm(insets.topPt), mm(insets.bottomPt)], [left, right, 20, 10]);
    });
  }
  test("the engine's keys, spellings and defaults", () => {
    assert.deepEqual(readPageMargins(null), { topPt: 70.87, bottomPt: 56.69, insidePt: 85.04, outsidePt: 56.69 });
    const read = readPageMargins({ marginInnerMm: 10, marginOutsidePt: 30, margin_top_mm: "x", marginTopPt: 12 });
    assert.deepEqual([mm(read.insidePt), read.outsidePt, read.topPt], [10, 30, 12]);
  });
});
