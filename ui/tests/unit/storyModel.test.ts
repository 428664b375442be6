// The story's text model: span edits, split and merge, the undo history and
// find. Offsets count code points throughout.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import type { StoryParagraph, StorySpan, StorySpanFormat } from "../../src/document/types.ts";
import { findAllInParagraphs, findNextInParagraphs, findPrevInParagraphs, type FindOptions } from "../../src/editor/find.ts";
import { StoryHistory } from "../../src/editor/history.ts";
import { cloneParagraph, mergeParagraphs, splitParagraph } from "../../src/editor/paragraphs.ts";
import { nonOverlappingMatches, replaceRangeInParagraph } from "../../src/editor/replace.ts";
import {
  areFormatsEqual,
  clearRangeInSpans,
  formatRangeInSpans,
  insertSpanRange,
  isFormatEmpty,
  normalizeSpans,
  removeSpanRange,
} from "../../src/document/spans.ts";

const B: StorySpanFormat = { fontWeight: 700 };
const I: StorySpanFormat = { italic: true };
const s = (start: number, end: number, format: StorySpanFormat): StorySpan => ({ start, end, format });
const SHMA = "שְׁמַע"; // shin, sheva, shin dot, mem, patah, ayin

describe("span formats", () => {
  const empties: Array<[string, StorySpanFormat | undefined, boolean]> = [
    ["absent", undefined, true],
    ["no properties", {}, true],
    ["italic false", { italic: false }, true],
    ["underline false", { underline: false }, true],
    ["empty texts", { fontFamily: "", linkUrl: "", color: "", characterStyleId: "" }, true],
    ["weight 0 is a number", { fontWeight: 0 }, false],
    ["fontScale alone", { fontScale: 1 }, false],
    ["linkUrl alone", { linkUrl: "https://x" }, false],
    ["underline", { underline: true }, false],
  ];
  for (const [name, format, empty] of empties) test(`empty: ${name}`, () => assert.equal(isFormatEmpty(format), empty));

  test("equality treats absent booleans as false and absent formats only equal absent", () => {
    assert.ok(areFormatsEqual({ italic: false }, {}));
    assert.ok(areFormatsEqual(undefined, undefined));
    assert.ok(!areFormatsEqual(undefined, {}));
    assert.ok(!areFormatsEqual({ fontWeight: 700 }, { fontWeight: 700, color: "#000" }));
  });
});

describe("span edits", () => {
  const cases: Array<[string, () => StorySpan[], StorySpan[]]> = [
    ["normalise overlap: the later wins", () => normalizeSpans([s(0, 5, B), s(3, 8, I)]), [s(0, 3, B), s(3, 8, I)]],
    ["normalise touching equal formats", () => normalizeSpans([s(0, 3, B), s(3, 6, B)]), [s(0, 6, B)]],
    ["normalise spans in order, then one over them all: the later still wins", () => normalizeSpans([s(0, 2, B), s(4, 6, B), s(8, 10, B), s(1, 9, I)]), [s(0, 1, B), s(1, 9, I), s(9, 10, B)]],
    ["normalise spans out of order", () => normalizeSpans([s(6, 8, I), s(0, 2, B), s(1, 7, B)]), [s(0, 7, B), s(7, 8, I)]],
    ["normalise drops empty ranges and formats", () => normalizeSpans([s(4, 4, B), s(1, 2, {})]), []],
    ["normalise clamps to the length", () => normalizeSpans([s(2, 50, B)], 10), [s(2, 10, B)]],
    ["normalise: a later span inside an earlier one cuts it in two", () => normalizeSpans([s(0, 10, I), s(3, 5, B)]), [s(0, 3, I), s(3, 5, B), s(5, 10, I)]],
    ["insert at a span's end does not extend it", () => insertSpanRange([s(0, 5, B)], 5, 2), [s(0, 5, B)]],
    ["insert inside a span cuts it", () => insertSpanRange([s(0, 5, B)], 3, 2), [s(0, 3, B), s(5, 7, B)]],
    ["insert carries the inserted spans", () => insertSpanRange([s(0, 2, B)], 2, 3, [s(1, 9, I)], 4), [s(0, 2, B), s(3, 5, I)]],
    ["delete inside a span shortens it", () => removeSpanRange([s(0, 10, B)], 2, 6), [s(0, 6, B)]],
    ["delete over a span's start", () => removeSpanRange([s(4, 8, I)], 2, 6), [s(2, 4, I)]],
    ["delete a whole span", () => removeSpanRange([s(3, 5, I), s(7, 9, B)], 2, 6), [s(3, 5, B)]],
    ["format inside italic replaces it", () => formatRangeInSpans([s(0, 10, I)], 2, 4, B), [s(0, 2, I), s(2, 4, B), s(4, 10, I)]],
    ["format with an empty format changes nothing", () => formatRangeInSpans([s(0, 3, I)], 0, 3, { italic: false }), [s(0, 3, I)]],
    ["clear a middle range", () => clearRangeInSpans([s(0, 10, B)], 3, 6), [s(0, 3, B), s(6, 10, B)]],
    ["clear an empty range copies", () => clearRangeInSpans([s(0, 10, B)], 6, 6), [s(0, 10, B)]],
  ];
  for (const [name, run, expected] of cases) test(name, () => assert.deepEqual(run(), expected));

  test("results are fresh objects; inputs stay as they were", () => {
    const input = [s(0, 5, { fontWeight: 700 })];
    const before = structuredClone(input);
    for (const out of [normalizeSpans(input), removeSpanRange(input, 1, 2), insertSpanRange(input, 1, 1), formatRangeInSpans(input, 0, 0, I), clearRangeInSpans(input, 0, 0)]) {
      assert.notEqual(out[0], input[0]);
      assert.notEqual(out[0]!.format, input[0]!.format);
    }
    assert.deepEqual(input, before);
  });
});

describe("split and merge", () => {
  test("a four-letter text with 1..3 bold split at 2 and merged back", () => {
    const p: StoryParagraph = { id: "a", styleId: "st", text: "abcd", spans: [s(1, 3, B)], patch: { alignment: "Center" } };
    const [first, second] = splitParagraph(p, 2, "a_xyz12");
    assert.deepEqual(first, { id: "a", styleId: "st", text: "ab", spans: [s(1, 2, B)], patch: { alignment: "Center" } });
    assert.deepEqual(second, { id: "a_xyz12", styleId: "st", text: "cd", spans: [s(0, 1, B)], patch: { alignment: "Center" } });
    assert.notEqual(first.patch, second.patch);
    assert.deepEqual(mergeParagraphs(first, { ...second, styleId: "other", patch: { alignment: "Left" } }), p);
  });

  test("offsets count an astral character and points once each", () => {
    const p: StoryParagraph = { id: "e", text: `😀${SHMA}x`, spans: [s(7, 8, B)] };
    const [first, second] = splitParagraph(p, 1, "e_2");
    assert.equal(first.text, "😀");
    assert.equal(second.text, `${SHMA}x`);
    assert.deepEqual(second.spans, [s(6, 7, B)]);
    assert.deepEqual(mergeParagraphs(first, second).spans, [s(7, 8, B)]);
  });

  test("the first half and the merge keep the paragraph's other fields", () => {
    const image = { assetPath: "a.png", widthPt: 10, heightPt: 10 };
    const p: StoryParagraph = { id: "a", text: "abcd", image, tableRowMeta: { row: 1 } };
    const [first, second] = splitParagraph(p, 2, "b");
    assert.equal(first.image, image);
    assert.deepEqual(first.tableRowMeta, { row: 1 });
    assert.equal(second.image, undefined);
    assert.equal(mergeParagraphs(first, second).image, image);
  });

  test("a clone has its own spans and formats", () => {
    const p: StoryParagraph = { id: "a", text: "ab", spans: [s(0, 1, { italic: true })] };
    const c = cloneParagraph(p);
    c.spans![0]!.format.italic = false;
    assert.equal(p.spans![0]!.format.italic, true);
  });
});

describe("history", () => {
  const clock = () => {
    let now = 1_000_000;
    return { now: () => now, advance: (ms: number) => (now += ms) };
  };
  const para = (text: string): StoryParagraph[] => [{ id: "a", text }];

  const merging: Array<[string, number, number]> = [
    ["500 ms apart make one step", 500, 1],
    ["700 ms apart make two", 700, 2],
  ];
  for (const [name, gap, steps] of merging) {
    test(`typing records ${name}`, () => {
      const c = clock();
      const h = new StoryHistory(150, c.now);
      h.record(para(""), para("a"), { isTyping: true });
      c.advance(gap);
      h.record(para("a"), para("ab"), { isTyping: true });
      assert.equal(h.getUndoCount(), steps);
      assert.deepEqual(h.undo()!.paragraphs, steps === 1 ? para("") : para("a"));
    });
  }

  test("a non-typing record in between starts a new step", () => {
    const c = clock();
    const h = new StoryHistory(150, c.now);
    h.record(para(""), para("a"), { isTyping: true });
    h.record(para("a"), para("A"));
    h.record(para("A"), para("Ab"), { isTyping: true });
    assert.equal(h.getUndoCount(), 3);
    assert.equal(h.undo() && h.undo() && h.undo()?.paragraphs[0]!.text, "");
  });

  test("the 151st record drops the oldest step", () => {
    const h = new StoryHistory();
    for (let i = 0; i <= 150; i++) h.record(para(String(i)), para(String(i + 1)), { description: `step ${i}` });
    assert.equal(h.getUndoCount(), 150);
    let last;
    while (h.canUndo()) last = h.undo();
    assert.deepEqual(last!.paragraphs, para("1"));
  });

  test("undo and redo move steps, call the callbacks and hand out independent copies", () => {
    const calls: string[] = [];
    const h = new StoryHistory();
    const selection = { paraId: "a", start: 1, end: 1, isCollapsed: true, anchorParaId: "a", anchorOffset: 1, focusParaId: "a", focusOffset: 1 };
    h.record(para("x"), para("y"), { onUndo: () => calls.push("undo"), onRedo: () => calls.push("redo"), selectionAfter: selection });
    const undone = h.undo()!;
    undone.paragraphs[0]!.text = "changed";
    assert.deepEqual([h.canUndo(), h.canRedo()], [false, true]);
    assert.equal(h.undo(), undefined);
    const redone = h.redo()!;
    assert.deepEqual(redone, { paragraphs: para("y"), selection });
    assert.deepEqual(h.undo()!.paragraphs, para("x"));
    assert.deepEqual(calls, ["undo", "redo", "undo"]);
    h.record(para("x"), para("z"));
    assert.equal(h.getRedoCount(), 0);
  });

  test("an unchanged paragraph is stored once per step", () => {
    const kept: StoryParagraph = { id: "k", text: "same" };
    const h = new StoryHistory();
    h.record([kept, { id: "a", text: "1" }], [kept, { id: "a", text: "2" }]);
    // Reach into the entry through undo/redo: the copies are equal but independent of the input.
    const entry = (h as unknown as { undoList: Array<{ paragraphsBefore: StoryParagraph[]; paragraphsAfter: StoryParagraph[] }> }).undoList[0]!;
    assert.equal(entry.paragraphsBefore[0], entry.paragraphsAfter[0]);
    assert.notEqual(entry.paragraphsBefore[1], entry.paragraphsAfter[1]);
    assert.notEqual(entry.paragraphsAfter[0], kept);
  });

  test("with shared copies a paragraph recorded twice is copied once, and undo still hands out independent copies", () => {
    const h = new StoryHistory(150, Date.now, { reuseCopies: true });
    const kept: StoryParagraph = { id: "k", text: "same", spans: [{ start: 0, end: 1, format: { italic: true } }] };
    const a1: StoryParagraph = { id: "a", text: "1" };
    const a2: StoryParagraph = { id: "a", text: "2" };
    h.record([kept, a1], [kept, a2]);
    h.record([kept, a2], [kept, { id: "a", text: "3" }]);
    const entries = (h as unknown as { undoList: Array<{ paragraphsBefore: StoryParagraph[]; paragraphsAfter: StoryParagraph[] }> }).undoList;
    assert.equal(entries[0]!.paragraphsAfter[0], entries[1]!.paragraphsBefore[0]);
    assert.equal(entries[0]!.paragraphsAfter[1], entries[1]!.paragraphsBefore[1]);
    assert.notEqual(entries[0]!.paragraphsAfter[0], kept);
    const undone = h.undo()!;
    undone.paragraphs[0]!.spans![0]!.format.italic = false;
    assert.equal(h.undo()!.paragraphs[0]!.spans![0]!.format.italic, true);
  });

  test("descriptions default by kind", () => {
    const h = new StoryHistory();
    h.record(para(""), para("a"), { isTyping: true });
    h.record(para("a"), para("b"));
    const list = (h as unknown as { undoList: Array<{ description: string }> }).undoList;
    assert.deepEqual(list.map((e) => e.description), ["הקלדה", "עריכה"]);
  });
});

describe("find", () => {
  const story: StoryParagraph[] = [
    { id: "a", text: `${SHMA} ישראל` },
    { id: "b", text: "" },
    { id: "c", text: "שמעון ושמע" },
  ];
  const cases: Array<[string, FindOptions, Array<[string, number, number, string]>]> = [
    ["marks ignored: the whole pointed word", { query: "שמע", ignoreNiqqud: true }, [["a", 0, 6, SHMA], ["c", 0, 3, "שמע"], ["c", 7, 10, "שמע"]]],
    ["marks ignored and whole word", { query: "שמע", ignoreNiqqud: true, wholeWord: true }, [["a", 0, 6, SHMA]]],
    ["with marks the unpointed query misses the pointed word", { query: "שמע" }, [["c", 0, 3, "שמע"], ["c", 7, 10, "שמע"]]],
    ["a pointed query with marks ignored", { query: SHMA, ignoreNiqqud: true, wholeWord: true }, [["a", 0, 6, SHMA]]],
    ["a query of marks alone finds nothing", { query: "\u05B0\u05C1", ignoreNiqqud: true }, []],
    ["empty query", { query: "" }, []],
  ];
  for (const [name, options, expected] of cases) {
    test(name, () => {
      assert.deepEqual(findAllInParagraphs(story, options).map((m) => [m.paraId, m.start, m.end, m.matchedText]), expected);
    });
  }

  test("case, overlaps and astral characters", () => {
    const text = [{ id: "x", text: "😀Aaa aA" }];
    assert.deepEqual(findAllInParagraphs(text, { query: "aa" }).map((m) => m.start), [1, 2, 5]);
    assert.deepEqual(findAllInParagraphs(text, { query: "aa", matchCase: true }).map((m) => m.start), [2]);
    assert.deepEqual(findAllInParagraphs(text, { query: "aA", matchCase: true, wholeWord: true }).map((m) => [m.start, m.end, m.paraIndex]), [[5, 7, 0]]);
  });

  test("a letter whose lower case is longer keeps offsets in line", () => {
    const found = findAllInParagraphs([{ id: "x", text: "İx" }], { query: "x" });
    assert.deepEqual(found.map((m) => [m.start, m.matchedText]), [[1, "x"]]);
  });

  test("next and previous wrap; an unknown id starts at the first or last paragraph", () => {
    const o = { query: "שמע", ignoreNiqqud: true };
    const at = (m: { paraId: string; start: number } | undefined) => (m ? `${m.paraId}${m.start}` : "none");
    assert.equal(at(findNextInParagraphs(story, "c", 8, o)), "a0");
    assert.equal(at(findNextInParagraphs(story, "a", 1, o)), "c0");
    assert.equal(at(findNextInParagraphs(story, "zz", 0, o)), "a0");
    assert.equal(at(findPrevInParagraphs(story, "a", 0, o)), "c7");
    assert.equal(at(findPrevInParagraphs(story, "c", 7, o)), "c0");
    assert.equal(at(findPrevInParagraphs(story, "zz", 10, o)), "c7");
    assert.equal(at(findNextInParagraphs(story, "a", 0, { query: "none" })), "none");
  });
});

describe("replacing", () => {
  test("the replacement is unformatted inside a bold span; the text around stays bold", () => {
    const p: StoryParagraph = { id: "a", text: "😀one two three", spans: [s(0, 14, B)] };
    assert.deepEqual(replaceRangeInParagraph(p, 5, 8, "2"), { id: "a", text: "😀one 2 three", spans: [s(0, 5, B), s(6, 12, B)] });
  });

  test("overlapping matches: the non-overlapping ones from the left", () => {
    const matches = findAllInParagraphs([{ id: "a", text: "aaaaa" }, { id: "b", text: "aa" }], { query: "aa" });
    assert.deepEqual(nonOverlappingMatches(matches).map((m) => `${m.paraId}${m.start}`), ["a0", "a2", "b0"]);
  });
});
