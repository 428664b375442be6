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

// One long paragraph of a commentary, written on the surface as several text
// nodes: the platform's editing at and across the nodes' edges must answer as
// in one node, offsets counted in the paragraph's code points.
describe("WebKitGTK story editor on one long paragraph", () => {
  const DELETE = "\uE017";
  const VERSE = "בְּרֵאשִׁ֖ית בָּרָ֣א אֱלֹהִ֑ים אֵ֥ת הַשָּׁמַ֖יִם וְאֵ֥ת הָאָֽרֶץ׃ ";
  const COMMENT = "רש״י: אין המקרא הזה אומר אלא דרשני, כמו שדרשוהו רבותינו (בראשית רבה א, ו). ";
  const text = Array.from({ length: 90 }, (_, i) => `${VERSE}${COMMENT}[${i + 1}] `).join("");
  const points = Array.from(text);
  const cut = (from: number, to: number, insert = ""): string => points.slice(0, from).join("") + insert + points.slice(to).join("");
  // Selections end between letters, never inside a pointed letter's cluster, where the platform moves them.
  const wordStartBefore = (at: number): number => points.lastIndexOf(" ", at - 2) + 1;
  const wordStartAfter = (at: number): number => points.indexOf(" ", at) + 1;
  // Delete takes a letter with its points and accents.
  const clusterEnd = (at: number): number => {
    let end = at + 1;
    while (end < points.length && /\p{M}/u.test(points[end]!)) end++;
    return end;
  };

  // Where a long text differs from the expected one, without printing pages of it.
  const assertSameText = (actual: string, expected: string, name: string): void => {
    if (actual === expected) return;
    const a = Array.from(actual);
    const e = Array.from(expected);
    let at = 0;
    while (at < a.length && a[at] === e[at]) at++;
    assert.fail(`${name}: ${a.length} code points for ${e.length}, first apart at ${at}: ${JSON.stringify(a.slice(at - 5, at + 5).join(""))} for ${JSON.stringify(e.slice(at - 5, at + 5).join(""))}`);
  };

  // The code-point offsets where the paragraph's text nodes end, the last one left out.
  async function mountLong(): Promise<number[]> {
    await mount([{ id: "long", styleId: "", text }, { id: "word", styleId: "", text: "מלה" }]);
    return session.execute(
      "const p = document.querySelector('[data-para-id=\"long\"]'); const w = document.createTreeWalker(p, 4); const ends = []; let at = 0;" +
        "for (let n = w.nextNode(); n; n = w.nextNode()) { at += Array.from(n.nodeValue).length; ends.push(at); } return ends.slice(0, -1);",
    );
  }

  type Edit = { name: string; at: (b: number[]) => [number, number]; keys: string[][]; modifiers?: string[][]; text: (b: number[]) => string; caret: (b: number[]) => number };
  const edits: Edit[] = [
    { name: "a letter at a node's edge", at: (b) => [b[1]!, b[1]!], keys: [["Z"]], text: (b) => cut(b[1]!, b[1]!, "Z"), caret: (b) => b[1]! + 1 },
    { name: "Backspace at a node's edge", at: (b) => [b[1]!, b[1]!], keys: [[BACKSPACE]], text: (b) => cut(b[1]! - 1, b[1]!), caret: (b) => b[1]! - 1 },
    { name: "Delete at a node's edge", at: (b) => [b[1]!, b[1]!], keys: [[DELETE]], text: (b) => cut(b[1]!, clusterEnd(b[1]!)), caret: (b) => b[1]! },
    {
      name: "a selection over two edges, then a letter",
      at: (b) => [wordStartBefore(b[1]!), wordStartAfter(b[3]!)],
      keys: [["Z"]],
      text: (b) => cut(wordStartBefore(b[1]!), wordStartAfter(b[3]!), "Z"),
      caret: (b) => wordStartBefore(b[1]!) + 1,
    },
    {
      name: "a selection over an edge, then Backspace",
      at: (b) => [wordStartBefore(b[2]!), wordStartAfter(b[2]! + 1)],
      keys: [[BACKSPACE]],
      text: (b) => cut(wordStartBefore(b[2]!), wordStartAfter(b[2]! + 1)),
      caret: (b) => wordStartBefore(b[2]!),
    },
    { name: "a letter at an edge, then undo", at: (b) => [b[1]!, b[1]!], keys: [["Z"], ["z"]], modifiers: [[], [CONTROL]], text: () => text, caret: (b) => b[1]! },
  ];
  for (const edit of edits) {
    test(`${edit.name}: the paragraph answers as one text`, async () => {
      const ends = await mountLong();
      assert.ok(ends.length >= 4, `${ends.length + 1} text nodes`);
      const [start, end] = edit.at(ends);
      await select("long", start, end);
      for (const [i, keys] of edit.keys.entries()) await session.pressKeys(keys, edit.modifiers?.[i] ?? []);
      const after = (await story()).map((p) => p.text);
      assert.equal(after.length, 2, edit.name);
      assertSameText(after[0]!, edit.text(ends), edit.name);
      assert.equal(after[1], "מלה");
      assert.deepEqual(await selection().then((s) => [s.paraId, s.start, s.end]), ["long", edit.caret(ends), edit.caret(ends)], edit.name);
    });
  }

  test("a word copied and pasted at a node's edge arrives there, once", async () => {
    const ends = await mountLong();
    await select("word", 0, 3);
    await session.pressKeys(["c"], [CONTROL]);
    await select("long", ends[2]!);
    await session.pressKeys(["v"], [CONTROL]);
    const after = (await story()).map((p) => p.text);
    assertSameText(after.join("|"), `${cut(ends[2]!, ends[2]!, "מלה")}|מלה`, "paste");
    assert.deepEqual(await selection().then((s) => [s.paraId, s.start]), ["long", ends[2]! + 3]);
  });
});
