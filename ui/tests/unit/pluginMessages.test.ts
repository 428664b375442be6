// A worker's messages checked into requests, and a plugin's story list merged
// back into the editor's story.
import assert from "node:assert/strict";
import { test } from "node:test";
import { MAX_DOCUMENT_MESSAGE_LENGTH, MAX_MESSAGE_LENGTH, MAX_NAME_LENGTH, MessageBudget, cutText, readWorkerMessage } from "../../src/plugins/pluginMessages.ts";
import { mergePluginStory, replaceSelectionInStory } from "../../src/plugins/storyMerge.ts";
import type { StoryParagraph } from "../../src/document/types.ts";
import type { StorySelection } from "../../src/editor/selectionTypes.ts";

const p = (id: string, text: string, styleId = "body") => ({ id, text, styleId });

// A 600-page book of pointed, cantillated verses with a note on every verse,
// as a plugin that upper-cases or cleans a whole story sends it back.
const VERSE = "בְּרֵאשִׁ֖ית בָּרָ֣א אֱלֹהִ֑ים אֵ֥ת הַשָּׁמַ֖יִם וְאֵ֥ת הָאָֽרֶץ׃ ";
const NOTE = "רש״י: בראשית — אמר רבי יצחק, לא היה צריך להתחיל את התורה אלא מהחודש הזה לכם. ";
const book = Array.from({ length: 600 * 24 }, (_, i) => p(`p-${i}`, i % 2 ? NOTE.repeat(5) : VERSE.repeat(6), i % 2 ? "note" : "verse"));
// One paragraph whose story counts exactly `size` units.
const storyOf = (size: number) => [p("a", "x".repeat(size - 1 - 1 - 4))];
const refused = (request: string) => ({ type: "tooLarge", request });

const messageCases: Array<[string, unknown, unknown]> = [
  ["not an object", "loadStory", undefined],
  ["an unknown type", { type: "evalInPage", payload: {} }, undefined],
  ["a command", { type: "registerCommand", payload: { id: "n", title: "Number", category: "Text", shortcut: "Ctrl+N" } }, { type: "registerCommand", id: "n", title: "Number", category: "Text", shortcut: "Ctrl+N" }],
  ["a command whose title is not a text", { type: "registerCommand", payload: { id: "n", title: { html: "<b>x</b>" }, shortcut: 5 } }, { type: "registerCommand", id: "n", title: "n" }],
  ["a command without an id", { type: "registerCommand", payload: { title: "x" } }, undefined],
  ["a toast", { type: "showToast", payload: { msg: "שלום", isError: 1 } }, { type: "showToast", msg: "שלום", isError: false }],
  ["a toast that is not a text", { type: "showToast", payload: { msg: ["x"] } }, undefined],
  [
    "a story with bad elements",
    { type: "loadStory", payload: { paragraphs: [p("a", "x"), 7, null, { id: "b", text: 3, styleId: "" }, { id: "c", text: "y" }, p("a", "again"), p("d", "z", "")] } },
    { type: "loadStory", paragraphs: [p("a", "x"), p("d", "z", "")] },
  ],
  ["a story that is not a list", { type: "loadStory", payload: { paragraphs: "x" } }, undefined],
  ["a view mode", { type: "setViewMode", payload: { mode: "split" } }, { type: "setViewMode", mode: "split" }],
  ["an unknown view mode", { type: "setViewMode", payload: { mode: "x" } }, undefined],
  ["a page within the pages", { type: "scrollToPage", payload: { index: 2 } }, { type: "scrollToPage", index: 2 }],
  ["a page past the last", { type: "scrollToPage", payload: { index: 3 } }, undefined],
  ["a page before the first", { type: "scrollToPage", payload: { index: -1 } }, undefined],
  ["a fractional page", { type: "scrollToPage", payload: { index: 1.5 } }, undefined],
  ["a zoom too small", { type: "setZoom", payload: { percent: 1 } }, { type: "setZoom", percent: 25 }],
  ["a zoom too large", { type: "setZoom", payload: { percent: 1e9 } }, { type: "setZoom", percent: 400 }],
  ["a zoom that is no number", { type: "setZoom", payload: { percent: Number.NaN } }, undefined],
  ["a guide toggle", { type: "toggleBaselineGuide" }, { type: "toggleBaselineGuide" }],
  ["an error", { type: "error", payload: { message: "boom" } }, { type: "error", message: "boom" }],
  // Texts a worker gives the page's own lists and notes are cut; the document's are not.
  ["a 64 MiB title", { type: "registerCommand", payload: { id: "t", title: "x".repeat(64 << 20) } }, { type: "registerCommand", id: "t", title: "x".repeat(MAX_NAME_LENGTH) + "…" }],
  ["a 256 MiB error", { type: "error", payload: { message: "e".repeat(256 << 20) } }, { type: "error", message: "e".repeat(MAX_MESSAGE_LENGTH) + "…" }],
  ["a long toast", { type: "showToast", payload: { msg: "ש".repeat(MAX_MESSAGE_LENGTH + 1) } }, { type: "showToast", msg: "ש".repeat(MAX_MESSAGE_LENGTH) + "…", isError: false }],
  ["an error that is an object with a toString of its own", { type: "error", payload: { message: { toString: "2n" } } }, { type: "error", message: "[object Object]" }],
  ["an error that is a number", { type: "error", payload: { message: 42 } }, { type: "error", message: "42" }],
  ["a long replacement stays whole", { type: "replaceSelection", payload: { text: "y".repeat(MAX_MESSAGE_LENGTH * 4) } }, { type: "replaceSelection", text: "y".repeat(MAX_MESSAGE_LENGTH * 4) }],
  // The document's texts are bounded in size and refused whole beyond it, never cut.
  ["a 600-page book's story passes whole", { type: "loadStory", payload: { paragraphs: book } }, { type: "loadStory", paragraphs: book }],
  ["a story at the bound", { type: "loadStory", payload: { paragraphs: storyOf(MAX_DOCUMENT_MESSAGE_LENGTH) } }, { type: "loadStory", paragraphs: storyOf(MAX_DOCUMENT_MESSAGE_LENGTH) }],
  ["a story one unit over the bound", { type: "loadStory", payload: { paragraphs: storyOf(MAX_DOCUMENT_MESSAGE_LENGTH + 1) } }, refused("loadStory")],
  ["a story of more elements than the bound, all empty", { type: "loadStory", payload: { paragraphs: new Array(MAX_DOCUMENT_MESSAGE_LENGTH + 1) } }, refused("loadStory")],
  ["a story over the bound in paragraphs it would drop", { type: "loadStory", payload: { paragraphs: [p("a", "x"), p("a", "y".repeat(MAX_DOCUMENT_MESSAGE_LENGTH))] } }, refused("loadStory")],
  ["a replacement at the bound", { type: "replaceSelection", payload: { text: "y".repeat(MAX_DOCUMENT_MESSAGE_LENGTH) } }, { type: "replaceSelection", text: "y".repeat(MAX_DOCUMENT_MESSAGE_LENGTH) }],
  ["a replacement over the bound", { type: "replaceSelection", payload: { text: "ש".repeat(MAX_DOCUMENT_MESSAGE_LENGTH + 1) } }, refused("replaceSelection")],
];
for (const [name, data, expected] of messageCases) {
  test(`worker message: ${name}`, () => assert.deepEqual(readWorkerMessage(data, 3), expected));
}

const ULID = "01HZX3K0000000000000000000";
const story: StoryParagraph[] = [
  { id: "a", styleId: "body", text: "hello world", spans: [{ start: 0, end: 5, format: { fontWeight: 700 } }, { start: 6, end: 11, format: { italic: true } }], patch: { alignment: "Center" } },
  { id: "b", text: "second", patch: { spaceBeforePt: 6 } },
];
// The ids the merge is given for new paragraphs, in order.
const NEW_IDS = ["01HZX3K0000000000000000001", "01HZX3K0000000000000000002"];
const mergeCases: Array<[string, Array<{ id: string; text: string; styleId: string }>, StoryParagraph[], boolean]> = [
  ["the same list", [p("a", "hello world"), p("b", "second", "")], story, false],
  [
    "an upper-cased text keeps its spans",
    [p("a", "HELLO WORLD"), p("b", "SECOND", "")],
    [{ ...story[0]!, text: "HELLO WORLD" }, { ...story[1]!, text: "SECOND" }],
    true,
  ],
  [
    "a shorter text clamps the spans",
    [p("a", "hello wo"), p("b", "second", "")],
    [{ ...story[0]!, text: "hello wo", spans: [{ start: 0, end: 5, format: { fontWeight: 700 } }, { start: 6, end: 8, format: { italic: true } }] }, story[1]!],
    true,
  ],
  ["a new style", [p("a", "hello world", "title"), p("b", "second", "")], [{ ...story[0]!, styleId: "title" }, story[1]!], true],
  ["a removed paragraph", [p("b", "second", "")], [story[1]!], true],
  ["two swapped", [p("b", "second", ""), p("a", "hello world")], [story[1]!, story[0]!], true],
  [
    "new paragraphs: an id of another kind or one held already is replaced",
    [p("para-1-2", "new", ""), p(ULID, "kept id"), p("a", "hello world"), p("a", "copy"), p("b", "second", "")],
    [{ id: NEW_IDS[0]!, text: "new" }, { id: ULID, styleId: "body", text: "kept id" }, story[0]!, { id: NEW_IDS[1]!, text: "copy", styleId: "body" }, story[1]!],
    true,
  ],
];
for (const [name, posted, expected, changed] of mergeCases) {
  test(`story merge: ${name}`, () => {
    const ids = [...NEW_IDS];
    const result = mergePluginStory(story, posted, () => ids.shift() ?? assert.fail("more new ids asked for than paragraphs"));
    assert.deepEqual(result.paragraphs, expected);
    assert.equal(result.changed, changed);
  });
}

test("the merge leaves the editor's paragraphs alone", () => {
  const before = JSON.stringify(story);
  const { paragraphs } = mergePluginStory(story, [p("a", "x"), p("b", "y", "")]);
  paragraphs[0]!.patch!.alignment = "Left";
  assert.equal(JSON.stringify(story), before);
});

const sel = (anchorParaId: string, anchorOffset: number, focusParaId: string, focusOffset: number): StorySelection => ({
  paraId: focusParaId,
  start: 0,
  end: 0,
  isCollapsed: false,
  anchorParaId,
  anchorOffset,
  focusParaId,
  focusOffset,
});
const selectionCases: Array<[string, StorySelection, string, string[] | undefined]> = [
  ["inside one paragraph", sel("a", 6, "a", 11), "there", ["hello there", "second"]],
  ["backwards inside one", sel("a", 11, "a", 6), "there", ["hello there", "second"]],
  ["across two", sel("a", 6, "b", 3), "X", ["hello Xond"]],
  ["across two, backwards", sel("b", 3, "a", 6), "X", ["hello Xond"]],
  ["a paragraph that is gone", sel("z", 0, "a", 1), "X", undefined],
];
for (const [name, selection, text, expected] of selectionCases) {
  test(`replace selection: ${name}`, () => {
    const result = replaceSelectionInStory(story, selection, text);
    assert.deepEqual(result?.map((r) => r.text), expected);
    if (result) assert.equal(result[0]!.patch?.alignment, "Center");
  });
}

test("a text is cut at a whole character", () => {
  assert.equal(cutText("abc", 3), "abc");
  assert.equal(cutText("abcd", 3), "abc…");
  // "a" then U+1D400 (two units): the pair is not split.
  assert.equal(cutText("a\u{1D400}b", 2), "a…");
});

test("a message budget gives a burst, refills with time and notes its first drop once", () => {
  const budget = new MessageBudget(10, 3, 0);
  const at = (t: number) => budget.take(t);
  assert.deepEqual([at(0), at(0), at(0), at(0), at(0)], ["take", "take", "take", "first-drop", "drop"]);
  assert.equal(at(100), "take", "a tenth of a second brings one more");
  assert.equal(at(100), "drop");
  assert.equal(at(50), "drop", "a clock that goes back gives nothing");
  assert.deepEqual([at(10_000), at(10_000), at(10_000), at(10_000)], ["take", "take", "take", "drop"]);
});
