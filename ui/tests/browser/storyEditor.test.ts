// The story editor in Chromium, mounted in an element of a component test page
// through the harness, driven by real key presses where the platform's editing matters.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import type { Page } from "playwright-core";
import type { StoryParagraph } from "../../src/document/types.ts";
import { useBrowserSession } from "../support/browserSession.ts";

const session = useBrowserSession();
const SHMA = "שְׁמַע";

// A page with a fresh editor on `story`, reachable in the page as `window.ed`;
// `hostStyle` makes its host a scroller of a size, `groupSize` its groups small.
async function editorPage(story: StoryParagraph[], options: { hostStyle?: string; groupSize?: number } = {}): Promise<{ page: Page; errors: string[] }> {
  const opened = await session.openPage("bars", { harness: true });
  await opened.page.evaluate(([paragraphs, { hostStyle, groupSize }]) => {
    const w = window as any;
    const host = document.createElement("div");
    host.id = "editor-host";
    if (hostStyle) host.style.cssText = hostStyle;
    document.body.replaceChildren(host);
    w.ed = new w.__VMR_HARNESS__.StoryEditor(host, groupSize ? { groupSize } : {});
    w.ed.loadStory(paragraphs);
    w.ed.getElement().focus();
  }, [story, options] as const);
  return opened;
}

// Puts the caret or selection at code-point offsets.
const select = (page: Page, paraId: string, start: number, end = start, focusParaId = paraId): Promise<void> =>
  page.evaluate(
    ([p, s, e, f]) => (window as any).ed.setStorySelection({ paraId: p, start: s, end: e, anchorParaId: p, anchorOffset: s, focusParaId: f, focusOffset: e }),
    [paraId, start, end, focusParaId] as const,
  );
const story = (page: Page, force = true): Promise<StoryParagraph[]> => page.evaluate((f) => (window as any).ed.getStory(f), force);
const selection = (page: Page) => page.evaluate(() => (window as any).ed.getStorySelection());
const texts = (paragraphs: StoryParagraph[]) => paragraphs.map((p) => p.text);

describe("story editor keys", () => {
  const shortcuts: Array<[string, { key: string; code: string; ctrlKey?: boolean; metaKey?: boolean; altKey?: boolean }, boolean]> = [
    ["Ctrl with the Hebrew letter on KeyB", { key: "נ", code: "KeyB", ctrlKey: true }, true],
    ["Ctrl with the character b on another key", { key: "b", code: "KeyX", ctrlKey: true }, true],
    ["Cmd+B", { key: "b", code: "KeyB", metaKey: true }, true],
    ["Ctrl+Alt+B", { key: "b", code: "KeyB", ctrlKey: true, altKey: true }, false],
    ["B without a modifier", { key: "נ", code: "KeyB" }, false],
  ];
  test("bold by physical key, character or Hebrew-layout letter; never with Alt", async () => {
    const { page, errors } = await editorPage([{ id: "a", styleId: "", text: "שלום עולם" }]);
    for (const [name, init, bold] of shortcuts) {
      await page.evaluate(() => (window as any).ed.loadStory([{ id: "a", styleId: "", text: "שלום עולם" }]));
      await select(page, "a", 0, 4);
      const handled = await page.evaluate((i) => !(window as any).ed.getElement().dispatchEvent(new KeyboardEvent("keydown", { ...i, bubbles: true, cancelable: true })), init);
      const spans = (await story(page))[0]!.spans;
      assert.deepEqual(spans, bold ? [{ start: 0, end: 4, format: { fontWeight: 700 } }] : undefined, name);
      assert.equal(handled, bold, name);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  const toggles: Array<[string, StoryParagraph["spans"], string[], StoryParagraph["spans"]]> = [
    ["Ctrl+I twice on plain text leaves no span", undefined, ["Control+KeyI", "Control+KeyI"], undefined],
    ["Ctrl+U on underlined text removes the underline", [{ start: 0, end: 4, format: { underline: true } }], ["Control+KeyU"], undefined],
    ["Ctrl+B over bold italic text gives weight 400 and no italic", [{ start: 0, end: 4, format: { fontWeight: 700, italic: true } }], ["Control+KeyB"], [{ start: 0, end: 4, format: { fontWeight: 400 } }]],
    ["Ctrl+\\ clears", [{ start: 0, end: 4, format: { fontWeight: 700 } }], ["Control+Backslash"], undefined],
  ];
  test("format toggles replace the selection's formatting", async () => {
    const { page } = await editorPage([]);
    for (const [name, spans, keys, expected] of toggles) {
      await page.evaluate((s) => (window as any).ed.loadStory([{ id: "a", styleId: "", text: "abcdef", ...(s ? { spans: s } : {}) }]), spans);
      await select(page, "a", 0, 4);
      for (const key of keys) await page.keyboard.press(key);
      assert.deepEqual((await story(page))[0]!.spans, expected, name);
      assert.equal(await page.evaluate(() => (window as any).ed.getUndoCount()), keys.length, name);
    }
    await page.close();
  });

  test("undo after bold restores the plain text and redo makes it bold; the platform's undo input goes to the history", async () => {
    const { page } = await editorPage([{ id: "a", styleId: "", text: "abcdef" }]);
    await select(page, "a", 1, 3);
    await page.keyboard.press("Control+KeyB");
    await page.keyboard.press("Control+KeyZ");
    assert.equal((await story(page))[0]!.spans, undefined);
    await page.keyboard.press("Control+Shift+KeyZ");
    assert.deepEqual((await story(page))[0]!.spans, [{ start: 1, end: 3, format: { fontWeight: 700 } }]);
    const cancelled = await page.evaluate(() => !(window as any).ed.getElement().dispatchEvent(new InputEvent("beforeinput", { inputType: "historyUndo", bubbles: true, cancelable: true })));
    assert.ok(cancelled);
    assert.equal((await story(page))[0]!.spans, undefined);
    await page.close();
  });
});

describe("story editor typing and paragraphs", () => {
  test("Enter with three letters selected splits at the selection's start; the caret lands at the new paragraph's start", async () => {
    const { page } = await editorPage([{ id: "a", styleId: "st", text: "abcdefgh" }]);
    await select(page, "a", 2, 5);
    await page.keyboard.press("Enter");
    const after = await story(page);
    assert.deepEqual(texts(after), ["ab", "cdefgh"]);
    assert.match(after[1]!.id, /^a_[0-9a-z]{5}$/);
    assert.equal(after[1]!.styleId, "st");
    assert.deepEqual(await selection(page), { paraId: after[1]!.id, start: 0, end: 0, isCollapsed: true, anchorParaId: after[1]!.id, anchorOffset: 0, focusParaId: after[1]!.id, focusOffset: 0 });
    await page.close();
  });

  test("Backspace at the first paragraph's start does nothing special; at the second's it joins them with the caret at the join", async () => {
    const { page } = await editorPage([
      { id: "a", styleId: "", text: "😀ab", spans: [{ start: 1, end: 3, format: { italic: true } }] },
      { id: "b", styleId: "", text: "cd", spans: [{ start: 0, end: 1, format: { italic: true } }] },
    ]);
    await select(page, "a", 0);
    await page.keyboard.press("Backspace");
    assert.deepEqual(texts(await story(page)), ["😀ab", "cd"]);
    await select(page, "b", 0);
    await page.keyboard.press("Backspace");
    const after = await story(page);
    assert.deepEqual(after, [{ id: "a", styleId: "", text: "😀abcd", spans: [{ start: 1, end: 4, format: { italic: true } }] }]);
    const sel = await selection(page);
    assert.deepEqual([sel.paraId, sel.start, sel.end], ["a", 3, 3]);
    await page.close();
  });

  test("typing abc quickly is one undo step; each key sends one notice naming its paragraph", async () => {
    const { page } = await editorPage([{ id: "a", styleId: "", text: `😀${SHMA}` }, { id: "b", styleId: "", text: "x" }]);
    await page.evaluate(() => {
      const w = window as any;
      w.seen = { changes: [] as unknown[], history: [] as boolean[][] };
      w.ed.onChange((c: any) => w.seen.changes.push({ texts: c.paragraphs.map((p: StoryParagraph) => p.text), changed: [...c.changed], added: [...c.added], removed: [...c.removed], moved: [...c.moved] }));
      w.ed.onHistoryChange((u: boolean, r: boolean) => w.seen.history.push([u, r]));
    });
    await select(page, "a", 7);
    await page.keyboard.type("abc");
    assert.deepEqual(texts(await story(page, false)), [`😀${SHMA}abc`, "x"]);
    assert.equal(await page.evaluate(() => (window as any).ed.getUndoCount()), 1);
    const seen = await page.evaluate(() => (window as any).seen);
    const notice = (text: string) => ({ texts: [text, "x"], changed: ["a"], added: [], removed: [], moved: [] });
    assert.deepEqual(seen.changes, [notice(`😀${SHMA}a`), notice(`😀${SHMA}ab`), notice(`😀${SHMA}abc`)]);
    assert.deepEqual(seen.history, [[false, false], [true, false], [true, false], [true, false]]);
    assert.equal(await page.evaluate(() => (window as any).ed.undo()), true);
    assert.deepEqual(texts(await story(page)), [`😀${SHMA}`, "x"]);
    await page.close();
  });

  test("the selection counts code points: an emoji and pointed letters before a span", async () => {
    const { page } = await editorPage([{ id: "a", styleId: "", text: `😀${SHMA} שלום`, spans: [{ start: 8, end: 12, format: { fontWeight: 700 } }] }]);
    await select(page, "a", 9, 11);
    const sel = await selection(page);
    assert.deepEqual([sel.start, sel.end], [9, 11]);
    assert.equal(await page.evaluate(() => getSelection()!.toString()), "לו");
    await select(page, "a", 0, 7);
    assert.equal(await page.evaluate(() => getSelection()!.toString()), `😀${SHMA}`);
    await page.close();
  });

  test("typing keeps a picture, a link span, a footnote reference and a patch key the surface cannot show", async () => {
    const para: StoryParagraph = {
      id: "a",
      styleId: "",
      text: "ab cd ef",
      spans: [
        { start: 0, end: 2, format: { linkUrl: "https://example.org/" } },
        { start: 3, end: 5, format: { characterStyleId: "footnote-ref", fontScale: 0.6 } },
      ],
      patch: { columnSpan: "SpanAllColumns" },
      image: { assetPath: "assets/p.png", widthPt: 20, heightPt: 10 },
      tableRowMeta: { row: 2 },
    };
    const { page } = await editorPage([para, { id: "b", styleId: "", text: "x" }]);
    await select(page, "a", 8);
    await page.keyboard.type("gh");
    const after = await story(page);
    assert.deepEqual(after[0], { ...para, text: "ab cd efgh" });
    await page.close();
  });

  test("select all and typing a word leaves exactly that word in the story", async () => {
    const { page } = await editorPage([{ id: "a", styleId: "", text: "one" }, { id: "b", styleId: "", text: "two" }]);
    await select(page, "a", 1);
    await page.keyboard.press("Control+KeyA");
    await page.keyboard.type("word");
    const after = await story(page);
    assert.deepEqual(texts(after), ["word"]);
    assert.deepEqual(texts(await page.evaluate(() => (window as any).ed.getStory(false))), ["word"]);
    await page.close();
  });

  test("a surface without text keeps the last story on a forced read", async () => {
    const { page } = await editorPage([{ id: "a", styleId: "", text: "one" }]);
    await page.evaluate(() => (window as any).ed.getElement().replaceChildren());
    assert.deepEqual(texts(await story(page)), ["one"]);
    await page.close();
  });

  test("a paste that replaces a paragraph by a copy of another keeps both with distinct ids", async () => {
    const { page } = await editorPage([{ id: "a", styleId: "", text: "first" }, { id: "b", styleId: "", text: "second" }]);
    await page.evaluate(() => {
      const surface = (window as any).ed.getElement() as HTMLElement;
      const elements = surface.querySelectorAll("[data-para-id]");
      const copy = elements[0]!.cloneNode(true) as HTMLElement;
      copy.textContent = "first again";
      elements[1]!.replaceWith(copy);
      getSelection()!.collapse(copy.firstChild, 5);
      surface.dispatchEvent(new InputEvent("input", { inputType: "insertFromPaste", bubbles: true }));
      copy.firstChild!.textContent = "first again!";
      surface.dispatchEvent(new InputEvent("input", { inputType: "insertText", bubbles: true }));
    });
    const after = await story(page);
    assert.deepEqual(after.map((p) => [p.id, p.text]), [["a", "first"], ["a.1", "first again!"]]);
    await page.close();
  });

  test("a bold word pasted from another program arrives bold", async () => {
    const { page } = await editorPage([{ id: "a", styleId: "", text: "ab" }]);
    await select(page, "a", 1);
    await page.evaluate(() => document.execCommand("insertHTML", false, "<b>XY</b>"));
    assert.deepEqual((await story(page))[0], { id: "a", styleId: "", text: "aXYb", spans: [{ start: 1, end: 3, format: { fontWeight: 700 } }] });
    await page.close();
  });

  test("Shift+Enter is a line break in the paragraph: no text is lost and no paragraph is made", async () => {
    const { page } = await editorPage([{ id: "a", styleId: "", text: "abcd" }]);
    await select(page, "a", 2);
    await page.keyboard.press("Shift+Enter");
    assert.deepEqual(texts(await story(page)), ["ab\ncd"]);
    await page.close();
  });
});

describe("story editor find and replace", () => {
  const paragraphs: StoryParagraph[] = [
    { id: "a", styleId: "", text: `${SHMA} ישראל`, spans: [{ start: 0, end: 12, format: { fontWeight: 700 } }] },
    { id: "b", styleId: "", text: "שמע קולי שמע" },
  ];
  const O = { query: "שמע", ignoreNiqqud: true };

  test("next wraps to the first match; previous without a selection selects the last", async () => {
    const { page } = await editorPage(paragraphs);
    const found = await page.evaluate((o) => {
      const ed = (window as any).ed;
      getSelection()!.removeAllRanges();
      const last = ed.findPrev(o);
      const sel = ed.getStorySelection();
      const next = ed.findNext(o);
      return { last: [last.paraId, last.start], sel: [sel.paraId, sel.start, sel.end], next: [next.paraId, next.start, next.end] };
    }, O);
    assert.deepEqual(found, { last: ["b", 9], sel: ["b", 9, 12], next: ["a", 0, 6] });
    await page.close();
  });

  test("replace all answers the count and is undone in one step; the new word carries no formatting", async () => {
    const { page } = await editorPage(paragraphs);
    const count = await page.evaluate((o) => (window as any).ed.replaceAll("X", o), O);
    assert.equal(count, 3);
    const after = await story(page);
    assert.deepEqual(after, [
      { id: "a", styleId: "", text: "X ישראל", spans: [{ start: 1, end: 7, format: { fontWeight: 700 } }] },
      { id: "b", styleId: "", text: "X קולי X" },
    ]);
    assert.equal(await page.evaluate(() => (window as any).ed.getUndoCount()), 1);
    await page.evaluate(() => (window as any).ed.undo());
    assert.deepEqual(await story(page), paragraphs);
    assert.equal(await page.evaluate(() => (window as any).ed.replaceAll("X", { query: "nothing" })), 0);
    assert.equal(await page.evaluate(() => (window as any).ed.getUndoCount()), 0);
    await page.close();
  });

  test("replace next replaces a selected occurrence, else the next one", async () => {
    const { page } = await editorPage(paragraphs);
    await select(page, "b", 9, 12);
    assert.equal(await page.evaluate((o) => (window as any).ed.replaceNext("Y", o), O), true);
    assert.deepEqual(texts(await story(page)), [`${SHMA} ישראל`, "שמע קולי Y"]);
    const sel = await selection(page);
    assert.deepEqual([sel.paraId, sel.start, sel.end], ["b", 9, 10]);
    assert.equal(await page.evaluate((o) => (window as any).ed.replaceNext("Z", o), O), true);
    assert.deepEqual(texts(await story(page)), [`Z ישראל`, "שמע קולי Y"]);
    await page.close();
  });

  test("replace all over overlapping matches replaces those chosen from the left", async () => {
    const { page } = await editorPage([{ id: "a", styleId: "", text: "aaaaa" }]);
    assert.equal(await page.evaluate(() => (window as any).ed.replaceAll("b", { query: "aa" })), 2);
    assert.deepEqual(texts(await story(page)), ["bba"]);
    await page.close();
  });
});

describe("story editor paragraph groups", () => {
  // Ten paragraphs in groups of three ([p0 p1 p2] [p3 p4 p5] [p6 p7 p8] [p9]),
  // edited beside a reference whose one group holds them all: both must end
  // with the same paragraphs, caret and undo.
  const initial: StoryParagraph[] = Array.from({ length: 10 }, (_, i) => ({ id: `p${i}`, styleId: i === 4 ? "s" : "", text: `para ${i} text` }));
  initial[2]!.spans = [{ start: 0, end: 4, format: { fontWeight: 700 } }];
  initial[3]!.spans = [{ start: 2, end: 6, format: { italic: true } }];
  initial[7]!.spans = [{ start: 5, end: 6, format: { underline: true } }];
  const pasted = Array.from({ length: 200 }, (_, i) => `<p>pasted ${i}</p>`).join("");

  type Edit = { name: string; at: [string, number, string?, number?]; keys?: string[]; html?: string; compose?: string; count: number; text?: [number, string] };
  const edits: Edit[] = [
    { name: "Enter in the last paragraph of a group", at: ["p2", 3], keys: ["Enter"], count: 11 },
    { name: "Backspace at the start of a group's first paragraph", at: ["p3", 0], keys: ["Backspace"], count: 9 },
    { name: "Delete at the end of a group's last paragraph", at: ["p5", 11], keys: ["Delete"], count: 9 },
    { name: "deleting a selection over three groups", at: ["p1", 2, "p7", 6], keys: ["Backspace"], count: 4 },
    // The selection stays, so the typed letter replaces it.
    { name: "bold over three groups, then typing", at: ["p1", 2, "p7", 6], keys: ["Control+KeyB"], count: 4 },
    { name: "typing in the last group", at: ["p9", 4], keys: ["x", "y"], count: 10 },
    { name: "200 pasted paragraphs in the middle of a group", at: ["p4", 4], html: pasted, count: 209 },
    { name: "select all and typing", at: ["p0", 1], keys: ["Control+KeyA", "w", "o"], count: 1 },
    { name: "a composition in a group's first paragraph", at: ["p6", 0], compose: "שלום", count: 10, text: [6, "שלוםZpara 6 text"] },
  ];

  // Ids that the edit made (split ids, fresh ones) are compared by their place;
  // whether the platform keeps a space at a join as a no-break space varies from run to run.
  const known = new Set(initial.map((p) => p.id));
  const plain = (paragraphs: StoryParagraph[]) =>
    paragraphs.map((p) => ({ ...p, id: known.has(p.id) ? p.id : p.id.replace(/_[0-9a-z]{5}$/, "_split").replace(/^[0-9A-Z]{26}$/, "fresh"), text: p.text.replace(/\u00a0/g, " ") }));

  test("edits at group edges give what the same edits give on one group, and undo restores the story", async () => {
    const { page, errors } = await editorPage([]);
    await page.evaluate(() => {
      const w = window as any;
      w.ed.destroy();
      const host = document.getElementById("editor-host")!;
      w.editors = { grouped: new w.__VMR_HARNESS__.StoryEditor(host, { groupSize: 3 }), reference: new w.__VMR_HARNESS__.StoryEditor(host, { groupSize: Infinity }) };
    });
    for (const edit of edits) {
      const results: Record<string, unknown> = {};
      for (const which of ["reference", "grouped"]) {
        await page.evaluate(([w, story]) => {
          const win = window as any;
          win.ed = win.editors[w];
          win.ed.loadStory(story);
          win.ed.getElement().focus();
        }, [which, initial] as const);
        // A frame first, as for a user: paragraphs off the screen are laid out lazily.
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        const [p, s, f, e] = edit.at;
        await select(page, p, s, e ?? s, f ?? p);
        for (const key of edit.keys ?? []) await page.keyboard.press(key);
        if (edit.html) await page.evaluate((html) => document.execCommand("insertHTML", false, html), edit.html);
        if (edit.compose) {
          const cdp = await page.context().newCDPSession(page);
          for (let n = 1; n <= edit.compose.length; n++) await cdp.send("Input.imeSetComposition", { text: edit.compose.slice(0, n), selectionStart: n, selectionEnd: n });
          await cdp.send("Input.insertText", { text: edit.compose });
          await cdp.detach();
        }
        // The caret is where the edit left it, groups balanced or not.
        await page.keyboard.type("Z");
        const after = plain(await story(page));
        const sel = await selection(page);
        // Each child of the surface a group of one to three paragraph elements and nothing else.
        const groups = await page.evaluate(() =>
          Array.from((window as any).ed.getElement().childNodes as NodeListOf<HTMLElement>, (g) =>
            g.nodeType === 1 && g.classList.contains("vmr-story-group") && Array.from(g.childNodes).every((p) => (p as HTMLElement).matches?.("p[data-para-id]")) ? g.childNodes.length : -1,
          ),
        );
        while (await page.evaluate(() => (window as any).ed.undo()));
        const undone = await story(page);
        results[which] = { after, caret: sel && [known.has(sel.paraId) ? sel.paraId : "new", sel.start, sel.isCollapsed], undone };
        assert.equal(after.length, edit.count, `${edit.name}, ${which}`);
        if (edit.text) assert.equal(after[edit.text[0]]!.text, edit.text[1], `${edit.name}, ${which}`);
        assert.deepEqual(undone, initial, `${edit.name}, ${which}: undo`);
        if (which === "grouped") assert.ok(groups.length > 0 && groups.every((n) => n >= 1 && n <= 3), `${edit.name}: group sizes ${groups.join(",")}`);
      }
      assert.deepEqual(results.grouped, results.reference, edit.name);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  // From the middle of a long story, whose groups far from the caret are not laid out.
  const long: StoryParagraph[] = Array.from({ length: 600 }, (_, i) => ({ id: `q${i}`, styleId: "", text: `para ${i} text` }));
  const toEnds: Array<[string, number, Array<[number, string]>]> = [
    ["Control+End", 600, [[599, "para 599 textZ"]]],
    ["Control+Shift+End", 301, [[300, "paZ"]]],
    ["Control+Home", 600, [[0, "Zpara 0 text"]]],
    ["Control+Shift+Home", 300, [[0, "Zra 300 text"]]],
  ];
  test("the keys to the story's ends reach them across groups that are not laid out", async () => {
    const { page, errors } = await editorPage(long);
    for (const [key, count, changed] of toEnds) {
      await page.evaluate((story) => (window as any).ed.loadStory(story), long);
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      await select(page, "q300", 2);
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      await page.keyboard.press(key);
      await page.keyboard.type("Z");
      const after = await story(page);
      assert.equal(after.length, count, key);
      // The paragraphs that differ from the text they had at their place.
      assert.deepEqual(after.flatMap((p, i) => (p.text === long[i]?.text ? [] : [[i, p.text]])).slice(0, 1), changed, key);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });
});

// A long commentary in a scroller: only the groups near the view, the
// selection and the story's ends are rendered, whatever the view does, and
// what is not rendered is still the story.
describe("story editor: a long story renders what is near the view", () => {
  const VERSE = "בְּרֵאשִׁ֖ית בָּרָ֣א אֱלֹהִ֑ים אֵ֥ת הַשָּׁמַ֖יִם וְאֵ֥ת הָאָֽרֶץ׃";
  const COMMENT = "רש״י: בראשית — אין המקרא הזה אומר אלא דרשני, כמו שדרשוהו רבותינו: בשביל התורה שנקראת ראשית דרכו, ובשביל ישראל שנקראו ראשית תבואתו.";
  const NOTE = "הערה: ראה בראשית רבה א, ו; ועיין עוד בדברי הרמב״ן על אתר.";
  const book: StoryParagraph[] = Array.from({ length: 2400 }, (_, i) => ({
    id: `b${i}`,
    styleId: "",
    text: i % 3 === 0 ? `פרק ${i / 3 + 1}\n${VERSE}` : i % 3 === 1 ? `${COMMENT} (${i})` : NOTE,
    ...(i % 3 === 1 ? { spans: [{ start: 0, end: 4, format: { fontWeight: 700 } }] } : {}),
  }));
  const frames = (page: Page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(done)))));
  // Paragraphs the engine renders (none of their ancestors out of the rendering), and the one at the view's centre.
  const view = (page: Page) =>
    page.evaluate(() => {
      const host = document.getElementById("editor-host")!;
      const rendered = Array.from(host.querySelectorAll("p[data-para-id]")).filter((p) => (p as HTMLElement).checkVisibility()).length;
      const box = host.getBoundingClientRect();
      // The first paragraph found at or just below the centre (the point may fall between two).
      const at = [0, 8, 16, 24].map((dy) => document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2 + dy)?.closest("p[data-para-id]")).find((p) => p);
      return { rendered, centre: at ? Number(at.getAttribute("data-para-id")!.slice(1)) : -1, scrollTop: host.scrollTop };
    });
  async function longPage(): Promise<{ page: Page; errors: string[] }> {
    const opened = await editorPage(book, { hostStyle: "height: 400px; overflow: auto; width: 520px;", groupSize: 8 });
    await frames(opened.page);
    return opened;
  }

  // Each change of the view, in order, and the paragraph at the centre after it: "same" as before, or a place.
  const changes: Array<{ name: string; run: string; centre: "same" | [number, number] }> = [
    { name: "the story shown", run: "", centre: [0, 12] },
    { name: "scrolled to the middle", run: "host.scrollTop = host.scrollHeight / 2", centre: [400, 2000] },
    { name: "narrowed", run: "host.style.width = '320px'", centre: "same" },
    { name: "widened", run: "host.style.width = '760px'", centre: "same" },
    { name: "a larger font", run: "window.ed.setFontSize(24)", centre: "same" },
    { name: "out of the layout and back", run: "host.style.display = 'none'; host.offsetHeight; host.style.display = 'block'", centre: "same" },
    { name: "scrolled near the end", run: "host.scrollTop = host.scrollHeight - 2 * host.clientHeight", centre: [2100, 2399] },
  ];
  test("each change of the view renders a few groups, and the view keeps its paragraph", async () => {
    const { page, errors } = await longPage();
    let before = await view(page);
    for (const change of changes) {
      await page.evaluate((code) => new Function("host", code)(document.getElementById("editor-host")), change.run);
      await frames(page);
      const now = await view(page);
      assert.ok(now.rendered > 0 && now.rendered < book.length / 10, `${change.name}: ${now.rendered} paragraphs rendered`);
      assert.equal(await page.evaluate(() => (window as any).ed.renderedParagraphCount()), now.rendered, change.name);
      if (change.centre === "same") assert.ok(Math.abs(now.centre - before.centre) <= 2, `${change.name}: paragraph ${before.centre} at the centre became ${now.centre}`);
      else assert.ok(now.centre >= change.centre[0] && now.centre <= change.centre[1], `${change.name}: paragraph ${now.centre} at the centre`);
      before = now;
    }
    assert.deepEqual(await story(page), book);
    assert.deepEqual(errors, []);
    await page.close();
  });

  // Edits that reach paragraphs far from the view, from the middle of the story.
  const edits: Array<{ name: string; at?: [string, number]; keys: string[]; expected: (texts: string[]) => boolean }> = [
    { name: "a caret put in a paragraph far away, then a letter", at: ["b2000", 0], keys: ["Z"], expected: (t) => t.length === book.length && t[2000] === `Z${NOTE}` },
    { name: "select all, then a letter", keys: ["Control+A", "Z"], expected: (t) => t.length === 1 && t[0] === "Z" },
    { name: "to the end with Shift, then Backspace", keys: ["Control+Shift+End", "Backspace"], expected: (t) => t.length === 1201 && t[1200] === "" },
  ];
  for (const edit of edits) {
    test(`${edit.name}: the whole story answers`, async () => {
      const { page, errors } = await longPage();
      await page.evaluate(() => (window as any).ed.getElement().focus());
      await page.evaluate(() => (window as any).ed.setStorySelection({ paraId: "b1200", start: 0, end: 0 }));
      await page.evaluate(() => (document.getElementById("editor-host")!.querySelector('[data-para-id="b1200"]') as HTMLElement).scrollIntoView());
      await frames(page);
      if (edit.at) await select(page, edit.at[0], edit.at[1]);
      for (const key of edit.keys) await (key.length === 1 ? page.keyboard.type(key) : page.keyboard.press(key));
      const after = texts(await story(page));
      assert.ok(edit.expected(after), `${edit.name}: ${after.length} paragraphs, ${JSON.stringify(after.slice(0, 2))}…`);
      if (edit.at) assert.deepEqual(await selection(page).then((s) => [s.paraId, s.start]), [edit.at[0], edit.at[1] + 1]);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

// What a typesetter types after Enter, Shift+Enter, a paste or a click below
// the story lands where they see the caret: each sequence against the
// paragraphs a user expects, the same table as the real window's.
describe("story editor: where the next letters go", () => {
  const T = ["פסקה ראשונה", "פסקה שנייה", "פסקה שלישית", "פסקה רביעית", "פסקה חמישית"];
  const initial = (): StoryParagraph[] => T.map((text, i) => ({ id: `p${i}`, styleId: "body", text }));
  type Step = { keys: string[] } | { paste: { type: "text/plain" | "text/html"; data: string } } | { clickBelow: true };
  const cases: Array<{ name: string; caret?: [number, number]; steps: Step[]; expected: string[] }> = [
    { name: "Enter at the end of the first paragraph", caret: [0, -1], steps: [{ keys: ["Enter", "א", "ב"] }], expected: [T[0]!, "אב", ...T.slice(1)] },
    { name: "Enter at the end of a middle paragraph", caret: [2, -1], steps: [{ keys: ["Enter", "א", "ב"] }], expected: [...T.slice(0, 3), "אב", ...T.slice(3)] },
    { name: "Enter at the end of the last paragraph", caret: [4, -1], steps: [{ keys: ["Enter", "א", "ב"] }], expected: [...T, "אב"] },
    // Groups of two: the second paragraph is its group's last.
    { name: "Enter at the end of a group's last paragraph", caret: [1, -1], steps: [{ keys: ["Enter", "א", "Enter", "ב"] }], expected: [...T.slice(0, 2), "א", "ב", ...T.slice(2)] },
    { name: "Shift+Enter at a paragraph's end, then letters", caret: [1, -1], steps: [{ keys: ["Shift+Enter", "א"] }], expected: [T[0]!, `${T[1]}\nא`, ...T.slice(2)] },
    { name: "pasted lines after Enter", caret: [2, -1], steps: [{ keys: ["Enter"] }, { paste: { type: "text/plain", data: "אחת\r\nשתיים\n\nשלוש\n" } }], expected: [...T.slice(0, 3), "אחת", "שתיים", "שלוש", ...T.slice(3)] },
    { name: "pasted markup after Enter, then letters", caret: [0, -1], steps: [{ keys: ["Enter"] }, { paste: { type: "text/html", data: "<p>אחת <b>שתיים</b></p>\n<div>שלוש</div>" } }, { keys: ["!"] }], expected: [T[0]!, "אחת שתיים", "שלוש!", ...T.slice(1)] },
    { name: "a line pasted in the middle of a paragraph", caret: [3, 4], steps: [{ paste: { type: "text/plain", data: "XY" } }], expected: [...T.slice(0, 3), "פסקהXY רביעית", T[4]!] },
    { name: "a click below the story, then letters", steps: [{ clickBelow: true }, { keys: ["א", "ב"] }], expected: [...T.slice(0, 4), `${T[4]}אב`] },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const { page, errors } = await editorPage(initial(), { hostStyle: "height: 600px; overflow: auto; width: 500px;", groupSize: 2 });
      if (c.caret) await select(page, `p${c.caret[0]}`, c.caret[1] < 0 ? [...T[c.caret[0]]!].length : c.caret[1]);
      for (const step of c.steps) {
        // Letters are typed (Hebrew has no key on the driver's layout), named keys pressed.
        if ("keys" in step) for (const key of step.keys) await (key.length === 1 ? page.keyboard.type(key) : page.keyboard.press(key));
        else if ("paste" in step) {
          await page.evaluate(({ type, data }) => {
            const transfer = new DataTransfer();
            transfer.setData(type, data);
            if (type === "text/html") transfer.setData("text/plain", data.replace(/<[^>]+>/g, ""));
            const surface = (window as any).ed.getElement() as HTMLElement;
            surface.dispatchEvent(new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }));
          }, step.paste);
        } else {
          const box = await page.evaluate(() => {
            const r = (window as any).ed.getElement().getBoundingClientRect();
            return { x: r.left + r.width / 2, y: r.bottom + 40 };
          });
          await page.mouse.click(box.x, box.y);
        }
      }
      assert.deepEqual(texts(await story(page)), c.expected);
      // The story shown again from its model reads back the same (a line break included).
      const again = await page.evaluate(() => {
        const ed = (window as any).ed;
        ed.loadStory(ed.getStory(true));
        return ed.getStory(true).map((p: StoryParagraph) => p.text);
      });
      assert.deepEqual(again, c.expected);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

describe("the edit as a value", () => {
  // Each edit of the table, then the undo of each in turn: the one notice of
  // each names exactly the paragraphs it changed, added, removed and moved,
  // its story is the editor's own frozen paragraphs, and a paragraph the edit
  // did not touch is the very object it was before.
  test("one notice per edit names its paragraphs; the story shares frozen paragraphs", async () => {
    const start: StoryParagraph[] = Array.from({ length: 6 }, (_, i) => ({ id: `p${i}`, styleId: "", text: `${SHMA} ${i} וּבְקוּמֶךָ` }));
    const { page, errors } = await editorPage(start);
    const pasted = Array.from({ length: 200 }, (_, i) => ({ id: `q${i}`, styleId: "", text: `בְּרֵאשִׁ֖ית ${i}` }));
    const result = await page.evaluate(async (paste) => {
      const w = window as any;
      const ed = w.ed;
      const notices: any[] = [];
      ed.onChange((c: any) => notices.push(c));
      const ids = (set: Set<string>) => [...set].sort();
      const put = (id: string, at: number) => {
        const p = ed.getElement().querySelector(`[data-para-id="${id}"]`);
        const text = p.firstChild ?? p;
        const range = document.createRange();
        range.setStart(text, Math.min(at, text.textContent.length));
        range.collapse(true);
        getSelection()!.removeAllRanges();
        getSelection()!.addRange(range);
      };
      const steps: Array<[string, () => void]> = [
        ["a letter", () => { put("p1", 3); document.execCommand("insertText", false, "א"); }],
        ["Enter", () => { ed.setStorySelection({ paraId: "p2", start: 4, end: 4, anchorParaId: "p2", anchorOffset: 4, focusParaId: "p2", focusOffset: 4 }); ed.getElement().dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true })); }],
        ["a paste of 200 paragraphs", () => { ed.setStorySelection({ paraId: "p3", start: 2, end: 2, anchorParaId: "p3", anchorOffset: 2, focusParaId: "p3", focusOffset: 2 }); ed.pasteParagraphs(paste); }],
        ["a paragraph moved", () => { const s = ed.getStory(); const [first] = s.splice(0, 1); s.push(first); ed.replaceStory("move", s); }],
        ["a style change", () => ed.setParagraphStyle("p4", "heading")],
      ];
      const out: any[] = [];
      const record = (name: string, before: any[]) => {
        const c = notices.at(-1);
        const after = ed.getStory();
        const byId = new Map(before.map((p: any) => [p.id, p]));
        const untouched = after.filter((p: any) => !c.changed.has(p.id) && !c.added.has(p.id) && byId.has(p.id));
        out.push({
          name,
          notices: notices.length,
          changed: ids(c.changed), added: c.added.size, removed: ids(c.removed), moved: ids(c.moved),
          frozen: after.every((p: any) => Object.isFrozen(p) && (!p.spans || Object.isFrozen(p.spans))),
          shared: c.paragraphs.every((p: any, i: number) => p === after[i]),
          kept: untouched.every((p: any) => p === byId.get(p.id)),
        });
        notices.length = 0;
      };
      for (const [name, run] of steps) {
        const before = ed.getStory();
        run();
        record(name, before);
      }
      for (const [name] of [...steps].reverse()) {
        const before = ed.getStory();
        ed.undo();
        record(`undo of ${name}`, before);
      }
      return { out, texts: ed.getStory().map((p: any) => p.text) };
    }, pasted);
    const expected = [
      ["a letter", ["p1"], 0, [], []],
      ["Enter", ["p2"], 1, [], []],
      // The first pasted paragraph joins the caret's, the text after the caret the last.
      ["a paste of 200 paragraphs", ["p3"], 199, [], []],
      ["a paragraph moved", [], 0, [], ["p0"]],
      ["a style change", ["p4"], 0, [], []],
      ["undo of a style change", ["p4"], 0, [], []],
      ["undo of a paragraph moved", [], 0, [], ["p0"]],
      ["undo of a paste of 200 paragraphs", ["p3"], 0, "199 removed", []],
      ["undo of Enter", ["p2"], 0, "1 removed", []],
      ["undo of a letter", ["p1"], 0, [], []],
    ] as const;
    for (const [i, [name, changed, added, removed, moved]] of expected.entries()) {
      const got = result.out[i];
      assert.equal(got.name, name);
      assert.equal(got.notices, 1, `${name}: one notice`);
      assert.deepEqual(got.changed, changed, `${name}: changed`);
      assert.equal(got.added, added, `${name}: added`);
      if (typeof removed === "string") assert.equal(got.removed.length, Number.parseInt(removed), `${name}: removed`);
      else assert.deepEqual(got.removed, removed, `${name}: removed`);
      assert.deepEqual(got.moved, moved, `${name}: moved`);
      assert.ok(got.frozen && got.shared && got.kept, `${name}: frozen ${got.frozen}, shared ${got.shared}, kept ${got.kept}`);
    }
    assert.deepEqual(result.texts, start.map((p) => p.text));
    assert.deepEqual(errors, []);
    await page.close();
  });
});
