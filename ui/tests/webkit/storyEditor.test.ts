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

// A long commentary in a scroller, most of its groups not rendered: the
// platform's editing from the middle still reaches the whole story, and a
// change of width renders a few groups and keeps the paragraph in view.
describe("WebKitGTK story editor on a long story", () => {
  const NOTE = "הערה: ראה בראשית רבה א, ו; ועיין עוד בדברי הרמב״ן על אתר.";
  const book: StoryParagraph[] = Array.from({ length: 2400 }, (_, i) => ({
    id: `b${i}`,
    styleId: "",
    text: i % 3 === 0 ? `פרק ${i / 3 + 1}\nבְּרֵאשִׁ֖ית בָּרָ֣א אֱלֹהִ֑ים אֵ֥ת הַשָּׁמַ֖יִם׃` : i % 3 === 1 ? `רש״י: בראשית — אין המקרא הזה אומר אלא דרשני (${i})` : NOTE,
  }));
  const END = "\uE010";
  const frames = (): Promise<unknown> =>
    session.executeAsync("const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(() => done(null))));");
  // Paragraphs rendered, and the one at the view's centre.
  const view = (): Promise<{ rendered: number; centre: number }> =>
    session.execute(
      "const host = document.getElementById('long'); const box = host.getBoundingClientRect();" +
        "const rendered = Array.from(host.querySelectorAll('p[data-para-id]')).filter((p) => p.checkVisibility()).length;" +
        "const at = [0, 8, 16, 24].map((dy) => document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2 + dy)?.closest('p[data-para-id]')).find((p) => p);" +
        "return { rendered, centre: at ? Number(at.getAttribute('data-para-id').slice(1)) : -1 };",
    );
  // Groups of 8 by default; 0 gives the editor's own size.
  async function mountLong(groupSize = 8): Promise<void> {
    await session.navigate(server.origin + server.addCase({ harness: true }, "bars"));
    await session.execute(
      "const w = window; const host = document.createElement('div'); host.id = 'long'; host.style.cssText = 'height: 400px; overflow: auto; width: 520px;';" +
        "document.body.replaceChildren(host); w.ed = new w.__VMR_HARNESS__.StoryEditor(host, arguments[1] ? { groupSize: arguments[1] } : {}); w.ed.loadStory(arguments[0]); w.ed.getElement().focus();" +
        "w.ed.setStorySelection({ paraId: 'b1200', start: 0, end: 0 }); host.querySelector('[data-para-id=\"b1200\"]').scrollIntoView();",
      [book, groupSize],
    );
    await frames();
  }

  const edits: Array<{ name: string; at?: [string, number]; keys: string[]; modifiers?: string[]; expected: (texts: string[]) => boolean }> = [
    { name: "a caret put in a paragraph far away, then a letter", at: ["b2000", 0], keys: ["Z"], expected: (t) => t.length === book.length && t[2000] === `Z${NOTE}` },
    { name: "select all, then a letter", keys: ["a"], modifiers: [CONTROL], expected: (t) => t.length === 1 && t[0] === "" },
    { name: "to the end with Shift, then Backspace", keys: [END], modifiers: [CONTROL, SHIFT], expected: (t) => t.length === 1201 && t[1200] === "" },
  ];
  for (const edit of edits) {
    test(`${edit.name}: the whole story answers`, async () => {
      await mountLong();
      if (edit.at) await select(edit.at[0], edit.at[1]);
      await session.pressKeys(edit.keys, edit.modifiers ?? []);
      if (edit.modifiers) await session.pressKeys([BACKSPACE]);
      const after = (await story()).map((p) => p.text);
      assert.ok(edit.expected(after), `${edit.name}: ${after.length} paragraphs, ${JSON.stringify(after.slice(0, 2))}…`);
      if (edit.at) assert.deepEqual(await selection().then((s) => [s.paraId, s.start]), [edit.at[0], edit.at[1] + 1]);
    });
  }

  // Width and font, alone and together (the split view's and the story view's), on small groups and the editor's own.
  const changes: Array<[string, number]> = [
    ["host.style.width = '320px'", 8],
    ["host.style.width = '760px'", 8],
    ["host.style.width = '320px'; window.ed.setFontSize(24)", 0],
    ["host.style.width = '760px'; window.ed.setFontSize(17)", 0],
  ];
  test("a change of width or font renders a few groups and keeps the paragraph at the centre", async () => {
    let mounted = -1;
    let before = { rendered: 0, centre: -1 };
    for (const [change, groupSize] of changes) {
      if (groupSize !== mounted) {
        await mountLong(groupSize);
        mounted = groupSize;
        before = await view();
      }
      await session.execute("const host = document.getElementById('long');" + change);
      await frames();
      const now = await view();
      assert.ok(now.rendered > 0 && now.rendered < book.length / 4, `${change}: ${now.rendered} paragraphs rendered`);
      assert.ok(Math.abs(now.centre - before.centre) <= 2, `${change}: paragraph ${before.centre} at the centre became ${now.centre}`);
      before = now;
    }
    assert.deepEqual((await story()).map((p) => p.text), book.map((p) => p.text));
  });
});
