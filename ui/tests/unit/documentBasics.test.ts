// Ids, order keys, code points, colours and tag stripping: the small pieces
// the document conversion and the editor stand on.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import {
  codePointLength,
  codePointToUtf16,
  codePointToUtf16Map,
  sliceByCodePoints,
  utf16ToCodePoint,
  utf16ToCodePointMap,
} from "../../src/document/codePoints.ts";
import { colorJsonToCss, cssColorToColorJson } from "../../src/document/colors.ts";
import { fractionalIndexFor, generateCrockfordUlid, isValidUlid, reverseIdMap, sentIdFor } from "../../src/document/ids.ts";
import { stripHtmlTags, stripInlineTags } from "../../src/document/tags.ts";

describe("ULIDs", () => {
  test("the first ten characters are the time, most significant first; the rest vary", () => {
    const a = generateCrockfordUlid(1469918176385);
    assert.equal(a.slice(0, 10), "01ARYZ6S41");
    assert.equal(a.length, 26);
    assert.ok(isValidUlid(a));
    assert.notEqual(generateCrockfordUlid(0).slice(10), generateCrockfordUlid(0).slice(10));
    assert.equal(generateCrockfordUlid(-5).slice(0, 10), "0000000000");
  });

  const cases: Array<[unknown, boolean]> = [
    ["01ARZ3NDEKTSV4RRFFQ69G5FAV", true],
    ["01arz3ndektsv4rrffq69g5fav", true],
    ["7ZZZZZZZZZZZZZZZZZZZZZZZZZ", true],
    ["8ZZZZZZZZZZZZZZZZZZZZZZZZZ", false],
    ["01ARZ3NDEKTSV4RRFFQ69G5FA", false],
    ["01ARZ3NDEKTSV4RRFFQ69G5FAVX", false],
    ["01ARZ3NDEKTSV4RRFFQ69G5FAI", false],
    ["01ARZ3NDEKTSV4RRFFQ69G5FAU", false],
    ["01arz3ndektsv4rrffq69g5fal", false],
    ["01ARZ3NDEKTSV4RRFFQ69G5FA\u05d0", false],
    ["g-1", false],
    [42, false],
    [undefined, false],
  ];
  for (const [value, valid] of cases)
    test(`isValidUlid(${JSON.stringify(value)}) is ${valid}`, () => assert.equal(isValidUlid(value), valid));
});

describe("order keys", () => {
  const cases: Array<[number, string]> = [
    [0, "a00000"],
    [35, "a0000z"],
    [36, "a00010"],
    [60466175, "azzzzz"],
  ];
  for (const [position, key] of cases) test(`position ${position} is ${key}`, () => assert.equal(fractionalIndexFor(position), key));

  test("keys of a flow of 37 paragraphs sort in position order and end at a00010", () => {
    const keys = Array.from({ length: 37 }, (_, i) => fractionalIndexFor(i));
    assert.deepEqual([...keys].sort(), keys);
    assert.equal(keys.at(-1), "a00010");
  });
});

describe("the id map", () => {
  test("a ULID passes through; any other id gets one ULID, kept for the map's life", () => {
    const map = new Map<string, string>();
    const ulid = "01ARZ3NDEKTSV4RRFFQ69G5FAV";
    assert.equal(sentIdFor(ulid, map), ulid);
    const first = sentIdFor("g-1", map);
    assert.ok(isValidUlid(first));
    assert.equal(sentIdFor("g-1", map), first);
    assert.notEqual(sentIdFor("g-2", map), first);
    assert.deepEqual([...map.keys()], ["g-1", "g-2"]);
    assert.equal(reverseIdMap(map).get(first), "g-1");
  });
});

describe("code points", () => {
  // "😀" is two UTF-16 units; the pointed word "בְּ" is three code points of one unit each.
  const text = "😀 בְּרֵאשִׁית x";
  test("lengths and slices count code points", () => {
    assert.equal(codePointLength(text), text.length - 1);
    assert.equal(sliceByCodePoints(text, 0, 1), "😀");
    assert.equal(sliceByCodePoints(text, 2, 5), "בְּ");
    assert.equal(sliceByCodePoints(text, 5), text.slice(6));
    assert.equal(sliceByCodePoints(text, 4, 2), "");
  });

  const indexCases: Array<[string, number, number]> = [
    ["😀 (א)", 0, 0],
    ["😀 (א)", 2, 1],
    ["😀 (א)", 3, 2],
    ["😀 (א)", 6, 5],
    ["😀 (א)", 99, 5],
    ["אָמַר <b>", 6, 6],
    ["\ud800x", 1, 1],
  ];
  for (const [sample, unit, point] of indexCases)
    test(`UTF-16 index ${unit} of ${JSON.stringify(sample)} is code point ${point}`, () => {
      assert.equal(utf16ToCodePoint(sample, unit), point);
      assert.equal(utf16ToCodePointMap(sample)[Math.min(unit, sample.length)], point);
      const back = codePointToUtf16(sample, point);
      assert.equal(codePointToUtf16Map(sample)[point], back);
      assert.equal(utf16ToCodePoint(sample, back), point);
    });

  test("the middle of a surrogate pair maps to the pair's own code point", () => {
    assert.equal(utf16ToCodePoint("😀a", 1), 0);
    assert.equal(utf16ToCodePointMap("😀a")[1], 0);
  });
});

describe("colours", () => {
  const toJson: Array<[string | undefined, unknown]> = [
    ["#000", { DeviceCmyk: { c: 0, m: 0, y: 0, k: 1 } }],
    ["rgb(0, 0, 0)", { DeviceCmyk: { c: 0, m: 0, y: 0, k: 1 } }],
    ["#FF8000", { Rgb: { r: 1, g: 128 / 255, b: 0 } }],
    ["  #f80 ", { Rgb: { r: 1, g: 136 / 255, b: 0 } }],
    ["rgba(10, 20, 300, 0.5)", { Rgb: { r: 10 / 255, g: 20 / 255, b: 1 } }],
    ["RGB( 255 ,255,255 )", { Rgb: { r: 1, g: 1, b: 1 } }],
    ["red", undefined],
    ["hsl(0, 0%, 0%)", undefined],
    ["#ff800080", undefined],
    ["rgb(1, 2)", undefined],
    ["rgb(1000, 2, 3)", undefined],
    ["", undefined],
    [undefined, undefined],
  ];
  for (const [css, json] of toJson)
    test(`cssColorToColorJson(${JSON.stringify(css)})`, () => assert.deepEqual(cssColorToColorJson(css), json));

  const toCss: Array<[unknown, string | undefined]> = [
    [{ DeviceCmyk: { c: 0, m: 0, y: 0, k: 0.65 } }, "rgb(89, 89, 89)"],
    [{ DeviceCmyk: { c: 0, m: 0, y: 0, k: 1 } }, "rgb(0, 0, 0)"],
    [{ Rgb: { r: 1, g: 0.5019607843137255, b: 0 } }, "rgb(255, 128, 0)"],
    [{ Rgb: { r: 2, g: -1, b: 0.5 } }, "rgb(255, 0, 128)"],
    [{ Spot: { name: "Gold", tint: 0.5, fallback_cmyk: [0, 0, 0, 1] } }, "rgb(128, 128, 128)"],
    [{ Spot: { name: "Gold", tint: 3, fallback_cmyk: [0, 0, 0, 1] } }, "rgb(0, 0, 0)"],
    [{ Lab: { l: 1 } }, undefined],
    [null, undefined],
    ["#000", undefined],
  ];
  for (const [json, css] of toCss) test(`colorJsonToCss(${JSON.stringify(json)})`, () => assert.equal(colorJsonToCss(json), css));
});

describe("inline tags", () => {
  const bold = { fontWeight: 700 };
  const cases: Array<[string, string, Array<[number, number]>, Array<[number, number]>]> = [
    ["3 < 5 > 2", "3 < 5 > 2", [[4, 5]], [[4, 5]]],
    ["<b>אמר</b> רבא", "אמר רבא", [[11, 14]], [[4, 7]]],
    ["x <b", "x <b", [], []],
    ['<span class="a">😀</span> <em>y</em>', "😀 y", [[0, 18], [25, 30]], [[0, 1], [2, 3]]],
    ["<B>a</B><bold>", "a<bold>", [[3, 4]], [[0, 1]]],
    ["<div>a</div>", "<div>a</div>", [], []],
    ["a <i >b</i >", "a b", [[2, 12]], [[2, 3]]],
  ];
  for (const [input, text, spans, moved] of cases)
    test(`${JSON.stringify(input)} is sent as ${JSON.stringify(text)}`, () => {
      const result = stripInlineTags(
        input,
        spans.map(([start, end]) => ({ start, end, format: bold })),
      );
      assert.equal(result.text, text);
      assert.equal(stripHtmlTags(input), text);
      assert.deepEqual(
        result.spans.map((s) => [s.start, s.end]),
        moved,
      );
    });

  test("an offset inside a tag lands where the tag was; absent text is empty", () => {
    assert.equal(stripInlineTags("a<b>c</b>").mapOffset(2), 1);
    assert.equal(stripHtmlTags(undefined), "");
  });
});
