// The story editor's behaviour where the engines' own editing differs, in
// WebKitGTK: Enter, Shift+Enter, paste, select all and typing, and Backspace
// at a paragraph's start, with keys pressed through the driver.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import type { StoryParagraph } from "../../src/document/types.ts";
import { startTestServer, type TestServer } from "../support/testServer.ts";
import { WebDriverSession } from "../support/webdriver.ts";

const ENTER = "\uE007";
const SHIFT = "\uE008";
const CONTROL = "\uE009";
const BACKSPACE = "\uE003";

let server: TestServer;
let session: WebDriverSession;

before(async () => {
  server = await startTestServer();
  session = await WebDriverSession.start();
});
after(async () => {
  await session?.close();
  await server?.close();
});

async function mount(story: StoryParagraph[]): Promise<void> {
  await session.navigate(server.origin + server.addCase({ harness: true }, "bars"));
  await session.execute(
    "const w = window; const host = document.createElement('div'); document.body.replaceChildren(host);" +
      "w.ed = new w.__VMR_HARNESS__.StoryEditor(host); w.ed.loadStory(arguments[0]); w.ed.getElement().focus();",
    [story],
  );
  // WebKit's select all right after the story's paragraphs were laid out for
  // the first time can stop at the start of the last paragraph; keys are
  // pressed once the fonts are in and two frames have been drawn.
  await session.executeAsync(
    "const done = arguments[arguments.length - 1]; document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() => done(null))));",
  );
}

const select = (paraId: string, start: number, end = start): Promise<unknown> =>
  session.execute("window.ed.getElement().focus(); window.ed.setStorySelection({ paraId: arguments[0], start: arguments[1], end: arguments[2] });", [paraId, start, end]);
const story = (): Promise<StoryParagraph[]> => session.execute("return window.ed.getStory(true);");
const selection = (): Promise<{ paraId: string; start: number; end: number }> => session.execute("return window.ed.getStorySelection();");

describe("WebKitGTK story editor", () => {
  test("Enter with a selection splits at its start and puts the caret at the new paragraph's start", async () => {
    await mount([{ id: "a", styleId: "", text: "abcdefgh" }]);
    await select("a", 2, 5);
    await session.pressKeys([ENTER]);
    const after = await story();
    assert.deepEqual(after.map((p) => p.text), ["ab", "cdefgh"]);
    assert.match(after[1]!.id, /^a_[0-9a-z]{5}$/);
    const sel = await selection();
    assert.deepEqual([sel.paraId, sel.start, sel.end], [after[1]!.id, 0, 0]);
  });

  test("Shift+Enter is a line break: no text is lost, no paragraph is made, and the next letter follows it", async () => {
    await mount([{ id: "a", styleId: "", text: "abcd" }]);
    await select("a", 2);
    await session.pressKeys([ENTER], [SHIFT]);
    assert.deepEqual((await story()).map((p) => p.text), ["ab\ncd"]);
    await select("a", 5);
    await session.pressKeys([ENTER], [SHIFT]);
    await session.pressKeys(["x"]);
    assert.deepEqual((await story()).map((p) => p.text), ["ab\ncd\nx"]);
  });

  test("Enter at a paragraph's end puts the next letters on the new line", async () => {
    await mount([{ id: "a", styleId: "", text: "ab" }, { id: "b", styleId: "", text: "cd" }]);
    for (const [para, at] of [["a", 2], ["b", 2]] as const) {
      await select(para, at);
      await session.pressKeys([ENTER]);
      await session.pressKeys(["x", "y"]);
    }
    assert.deepEqual((await story()).map((p) => p.text), ["ab", "xy", "cd", "xy"]);
  });

  test("Backspace at the second paragraph's start joins the two with the caret at the join", async () => {
    await mount([{ id: "a", styleId: "", text: "😀ab" }, { id: "b", styleId: "", text: "cd" }]);
    await select("a", 0);
    await session.pressKeys([BACKSPACE]);
    assert.deepEqual((await story()).map((p) => p.text), ["😀ab", "cd"]);
    await select("b", 0);
    await session.pressKeys([BACKSPACE]);
    assert.deepEqual((await story()).map((p) => [p.id, p.text]), [["a", "😀abcd"]]);
    const sel = await selection();
    assert.deepEqual([sel.paraId, sel.start], ["a", 3]);
  });

  test("select all and typing a word leaves exactly that word in the story", async () => {
    await mount([{ id: "a", styleId: "", text: "one" }, { id: "b", styleId: "", text: "two" }]);
    await select("a", 1);
    await session.pressKeys(["a"], [CONTROL]);
    await session.pressKeys([..."word"]);
    assert.deepEqual((await story()).map((p) => p.text), ["word"]);
  });

  test("a pasted bold word arrives bold", async () => {
    await mount([{ id: "a", styleId: "", text: "ab" }]);
    await select("a", 1);
    await session.execute("document.execCommand('insertHTML', false, '<b>XY</b>');");
    const [p] = await story();
    assert.deepEqual([p!.text, p!.spans], ["aXYb", [{ start: 1, end: 3, format: { fontWeight: 700 } }]]);
  });
});
