// The story panel in Chromium on a real editor: toolbar, find bar, divider,
// flow switching, the formatting routes and the Hebrew actions, with a host
// that records what the controller is asked.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import type { Page } from "playwright-core";
import type { StoryParagraph } from "../../src/document/types.ts";
import { useBrowserSession } from "../support/browserSession.ts";

const session = useBrowserSession();
const J = "\u2060";

async function mount(flows: Record<string, StoryParagraph[]>, options: { width?: number; dir?: "rtl" | "ltr" } = {}): Promise<{ page: Page; errors: string[] }> {
  const opened = await session.openPage("story", {});
  await opened.page.evaluate(([f, o]) => (window as any).__VMR_PAGE__.mountStory(f, o), [flows, options] as const);
  return opened;
}

const log = (page: Page): Promise<unknown[][]> => page.evaluate(() => (window as any).story.log);
const toasts = async (page: Page): Promise<string[]> => (await log(page)).filter((e) => e[0] === "toast").map((e) => e[1] as string);
const story = (page: Page): Promise<StoryParagraph[]> => page.evaluate(() => (window as any).story.editor.getStory(true));
const select = (page: Page, paraId: string, start: number, end: number): Promise<void> =>
  page.evaluate(
    ([p, s, e]) => (window as any).story.editor.setStorySelection({ paraId: p, start: s, end: e, isCollapsed: s === e, anchorParaId: p, anchorOffset: s, focusParaId: p, focusOffset: e }),
    [paraId, start, end] as const,
  );
const para = (id: string, text: string, extra: Partial<StoryParagraph> = {}): StoryParagraph => ({ id, styleId: "", text, ...extra });

describe("story toolbar", () => {
  test("its controls in order, undo and redo disabled until there is history", async () => {
    const { page, errors } = await mount({ gemara: [para("g-1", "אמר רבא")] });
    const bar = await page.evaluate(() => {
      const toolbar = document.querySelector(".vmr-story-toolbar")!;
      return {
        role: toolbar.getAttribute("role"),
        label: toolbar.getAttribute("aria-label"),
        titles: [...toolbar.querySelectorAll("button")].map((b) => b.title || b.textContent),
        undoDisabled: (toolbar.querySelectorAll("button")[1] as HTMLButtonElement).disabled,
        chip: toolbar.querySelector(".vmr-chip-select")!.getAttribute("aria-label"),
        words: toolbar.querySelector(".vmr-story-words")!.textContent,
        panelLabel: document.querySelector(".vmr-story-panel")!.getAttribute("aria-labelledby"),
      };
    });
    assert.equal(bar.role, "toolbar");
    assert.equal(bar.label, "סרגל עריכה");
    assert.deepEqual(bar.titles.slice(1, 7), ["ביטול פעולה (Ctrl+Z)", "ביצוע חוזר (Ctrl+Y)", "הדגשה (Ctrl+B)", "נטוי (Ctrl+I)", "קו תחתי (Ctrl+U)", "ניקוי עיצוב תווים (Ctrl+\\)"]);
    assert.equal(bar.undoDisabled, true);
    assert.equal(bar.chip, "תזרים: גמרא");
    assert.equal(bar.words, "2 מילים");
    assert.equal(bar.panelLabel, "vmr-story-title");
    // Bold on a selection: the button is pressed, undo becomes possible, the layout follows.
    await select(page, "g-1", 0, 3);
    await page.click("button[title='הדגשה (Ctrl+B)']");
    const after = await page.evaluate(() => ({
      pressed: document.querySelector("button[title='הדגשה (Ctrl+B)']")!.getAttribute("aria-pressed"),
      undo: (document.querySelector("button[title='ביטול פעולה (Ctrl+Z)']") as HTMLButtonElement).disabled,
    }));
    assert.deepEqual(after, { pressed: "true", undo: false });
    assert.ok((await log(page)).some((e) => e[0] === "repaginate"));
    assert.deepEqual((await story(page))[0]!.spans, [{ start: 0, end: 3, format: { fontWeight: 700 } }]);
    assert.deepEqual(errors, []);
  });

  test("the editor's text size stays within 13 and 32 pixels", async () => {
    const { page } = await mount({ gemara: [para("g-1", "א")] });
    const sizes = await page.evaluate(() => {
      const s = (window as any).story;
      const out: string[] = [];
      for (const px of [12, 32, 40, 20.4]) {
        s.panel.setStoryFont(px);
        out.push(getComputedStyle(s.editor.getElement()).fontSize);
      }
      return out;
    });
    assert.deepEqual(sizes, ["13px", "32px", "32px", "20px"]);
  });
});

describe("find and replace bar", () => {
  test("Ctrl+F in the editor opens it once with the selected text; Escape closes it and returns to the editor", async () => {
    const { page } = await mount({ gemara: [para("g-1", "שלום עולם שלום")] });
    await page.evaluate(() => (window as any).story.editor.getElement().focus());
    await select(page, "g-1", 0, 4);
    await page.keyboard.press("Control+f");
    await page.keyboard.press("Control+f");
    const opened = await page.evaluate(() => ({
      hidden: (document.querySelector(".vmr-story-find-bar") as HTMLElement).hidden,
      query: (document.querySelector(".vmr-story-find-bar input") as HTMLInputElement).value,
      focused: document.activeElement === document.querySelector(".vmr-story-find-bar input"),
      badge: document.querySelector(".vmr-find-badge")!.textContent,
    }));
    assert.deepEqual(opened, { hidden: false, query: "שלום", focused: true, badge: "2 נמצאו" });
    await page.keyboard.press("Escape");
    const closed = await page.evaluate(() => ({
      hidden: (document.querySelector(".vmr-story-find-bar") as HTMLElement).hidden,
      editorFocused: document.activeElement === (window as any).story.editor.getElement(),
    }));
    assert.deepEqual(closed, { hidden: true, editorFocused: true });
  });

  test("no match shows 0 in the error colour; marks are ignored while the toggle is on", async () => {
    const { page } = await mount({ gemara: [para("g-1", "שָׁלוֹם")] });
    await page.evaluate(() => (window as any).story.panel.toggleFindReplaceBar(true));
    const badge = async (query: string) => {
      await page.fill(".vmr-story-find-bar input[type=search]", query);
      return page.evaluate(() => {
        const b = document.querySelector(".vmr-find-badge") as HTMLElement;
        return [b.textContent, b.style.color];
      });
    };
    assert.deepEqual(await badge("תורה"), ["0 נמצאו", "var(--vmr-status-error, #ef4444)"]);
    assert.deepEqual(await badge("שלום"), ["1 נמצאו", ""]);
    assert.deepEqual(await badge(""), ["", ""]);
    await page.click("button[title='התעלם מניקוד ומטעמים בחיפוש']");
    assert.deepEqual((await badge("שלום"))[0], "0 נמצאו");
  });

  test("replace one and replace all change the story and say so", async () => {
    const { page } = await mount({ gemara: [para("g-1", "אב אב אב")] });
    await page.evaluate(() => (window as any).story.panel.toggleFindReplaceBar(true));
    await page.fill(".vmr-story-find-bar input[type=search]", "אב");
    await page.fill(".vmr-story-find-bar input[type=text]", "גד");
    await page.click("button[title='החלף מופע נוכחי']");
    assert.equal((await story(page))[0]!.text, "גד אב אב");
    await page.click("button[title='החלף את כל המופעים']");
    assert.equal((await story(page))[0]!.text, "גד גד גד");
    assert.deepEqual(await toasts(page), ["מופע הוחלף בהצלחה", "הוחלפו 2 מופעים"]);
    assert.equal(await page.textContent(".vmr-find-badge"), "0 נמצאו");
  });
});

describe("split divider", () => {
  const cases: Array<{ name: string; width: number; dir: "rtl" | "ltr"; keys: string[]; expected: number }> = [
    { name: "right to left: Arrow Left grows the panel by 24", width: 1400, dir: "rtl", keys: ["ArrowLeft"], expected: 524 },
    { name: "left to right: Arrow Right grows it", width: 1400, dir: "ltr", keys: ["ArrowRight"], expected: 524 },
    { name: "it never goes below 320", width: 1400, dir: "rtl", keys: Array(20).fill("ArrowRight"), expected: 320 },
    { name: "the canvas keeps 520 of the workbench", width: 1000, dir: "rtl", keys: Array(20).fill("ArrowLeft"), expected: 480 },
    { name: "in a narrow window 320 wins over the canvas's share", width: 600, dir: "rtl", keys: ["ArrowLeft"], expected: 320 },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const { page } = await mount({ gemara: [para("g-1", "א")] }, { width: c.width, dir: c.dir });
      await page.evaluate(() => (window as any).story.panel.setPanelWidth(500));
      await page.focus(".vmr-split-divider");
      for (const key of c.keys) await page.keyboard.press(key);
      const width = await page.evaluate(() => document.querySelector(".vmr-story-panel")!.getBoundingClientRect().width);
      assert.equal(Math.round(width), c.expected);
      assert.ok((await log(page)).some((e) => e[0] === "recentre"));
    });
  }

  test("dragging follows the pointer, mirrored in right to left", async () => {
    const { page } = await mount({ gemara: [para("g-1", "א")] }, { width: 1400 });
    await page.evaluate(() => (window as any).story.panel.setPanelWidth(500));
    const box = (await page.locator(".vmr-split-divider").boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + 20);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 - 100, box.y + 20);
    await page.mouse.up();
    const width = await page.evaluate(() => document.querySelector(".vmr-story-panel")!.getBoundingClientRect().width);
    assert.equal(Math.round(width), 600);
  });
});

describe("flows", () => {
  test("switching to the main text of a document that has only a main flow shows its paragraphs", async () => {
    const { page } = await mount({ gemara: [], main: [para("m-1", "בראשית ברא")], rashi: [para("r-1", "פירוש")] });
    await page.evaluate(() => (window as any).story.panel.switchActiveFlow("rashi"));
    assert.deepEqual((await story(page)).map((p) => p.id), ["r-1"]);
    await page.evaluate(() => (window as any).story.panel.switchActiveFlow("primary"));
    assert.deepEqual((await story(page)).map((p) => p.text), ["בראשית ברא"]);
    const chip = await page.getAttribute(".vmr-chip-select", "aria-label");
    assert.equal(chip, "תזרים: גמרא");
  });

  test("a frame of another flow switches to it and marks its paragraph; a missing flow starts empty", async () => {
    const { page } = await mount({ gemara: [para("g-1", "א")], rashi: [para("r-1", "ב"), para("r-2", "ג")] });
    await page.evaluate(() => (window as any).story.panel.handleCanvasFrameSelect("rashi", "r-2"));
    await page.waitForFunction(() => document.querySelector(".vmr-current")?.getAttribute("data-para-id") === "r-2");
    assert.match((await toasts(page))[0]!, /^תזרים נבחר: /);
    await page.evaluate(() => (window as any).story.panel.switchActiveFlow("tosafot"));
    assert.deepEqual(await page.evaluate(() => (window as any).story.doc.flows.tosafot), []);
  });

  test("a custom flow: its opening paragraph, metadata, style, active, laid out at once", async () => {
    const { page } = await mount({ gemara: [para("g-1", "א")] });
    const id = await page.evaluate(() => (window as any).story.panel.handleAddCustomFlow({ name: "הגהות", color: "#123456", role: "r", placement: "bottom" }));
    assert.equal(id, "flow_custom_1700000000000");
    const doc = await page.evaluate(() => (window as any).story.doc);
    assert.deepEqual(doc.flows[id], [{ id: "p-1700000000000", styleId: `style-${id}`, text: "פסקת פתיחה עבור תזרים הגהות..." }]);
    assert.deepEqual(doc.customFlowMetadata[id], { name: "הגהות", color: "#123456", role: "r", placement: "bottom" });
    const entries = await log(page);
    assert.deepEqual(entries.find((e) => e[0] === "style")![1], { id: `style-${id}`, name: "הגהות", fontFamily: "Frank Ruhl Libre", fontSizePt: 10, fontWeight: 400, lineHeightPt: 13, flowId: id });
    assert.ok(entries.some((e) => e[0] === "layoutNow"));
    assert.deepEqual(await toasts(page), ['התזרים "הגהות" נוסף בהצלחה']);
    assert.equal((await story(page))[0]!.id, "p-1700000000000");
  });
});

describe("formatting routes", () => {
  test("typography from the inspector without a selection re-formats every paragraph of the flow", async () => {
    const { page } = await mount({ gemara: [para("g-1", "א"), para("g-2", "ב")] });
    await page.evaluate(() => {
      window.getSelection()!.removeAllRanges();
      (window as any).__VMR_PAGE__.inspectorRoutes((window as any).story.host).onTypographyChange({ fontSizePt: 18, alignment: "center" });
    });
    const patches = (await story(page)).map((p) => p.patch);
    assert.deepEqual(patches, [
      { fontSizePt: 18, alignment: "Center" },
      { fontSizePt: 18, alignment: "Center" },
    ]);
  });

  test("a frame's font reaches its flow's paragraphs without one of their own, whatever the caret holds", async () => {
    const own = { fontFamily: "Frank Ruhl Libre" };
    const { page } = await mount({
      gemara: [para("g-1", "א"), para("g-2", "ב")],
      rashi: [para("r-1", "ג"), para("r-2", "ד", { patch: own }), para("r-3", "ה", { patch: { fontFamily: "Noto Rashi Hebrew" } })],
    });
    await select(page, "g-1", 0, 0);
    const frame = { flowId: "rashi", before: { fontFamily: "Noto Rashi Hebrew" } };
    await page.evaluate((f) => (window as any).__VMR_PAGE__.inspectorRoutes((window as any).story.host).onTypographyChange({ fontFamily: "David Libre" }, f), frame);
    // The caret's paragraph and its flow keep theirs; in the frame's flow the paragraph with a family of its own keeps it.
    assert.deepEqual((await story(page)).map((p) => p.patch), [undefined, undefined]);
    const rashi = await page.evaluate(() => (window as any).story.doc.flows.rashi.map((p: { patch?: unknown }) => p.patch));
    assert.deepEqual(rashi, [{ fontFamily: "David Libre" }, own, { fontFamily: "David Libre" }]);
  });

  test("aligning frames is one undo step; undo puts the frames back", async () => {
    const { page } = await mount({ gemara: [para("g-1", "א")] });
    const steps = await page.evaluate(() => {
      const s = (window as any).story;
      const before = s.editor.getUndoCount();
      s.__VMR_ROUTES__ = (window as any).__VMR_PAGE__.inspectorRoutes(s.host);
      s.__VMR_ROUTES__.onAlignFrames("left");
      const after = s.editor.getUndoCount();
      s.editor.undo();
      return [before, after];
    });
    assert.deepEqual(steps, [0, 1]);
    const rects = (await log(page)).filter((e) => e[0] === "rects");
    assert.deepEqual((rects.at(-1)![1] as Array<{ x: number }>)[0]!.x, 0);
    assert.deepEqual(await toasts(page), ["יישור אובייקטים הוחל: left"]);
  });

  test("a quick style from the HUD goes to the paragraph; its toast shows in every case", async () => {
    const { page } = await mount({ gemara: [para("g-1", "א")] });
    await select(page, "g-1", 0, 0);
    await page.evaluate(() => (window as any).__VMR_PAGE__.actionHudRoutes((window as any).story.host).onStyleChange("rashi"));
    assert.equal((await story(page))[0]!.styleId, "rashi");
    assert.deepEqual(await toasts(page), ["הוחל סגנון מהיר: rashi"]);
  });
});

describe("Hebrew actions", () => {
  const run = (page: Page, action: string): Promise<boolean> => page.evaluate((a) => (window as any).__VMR_PAGE__.runHebrewAction((window as any).story.host, a), action);

  test("the shield keeps a bold word on its letters; one undo restores the text and its spans", async () => {
    const original = para("g-1", "ברוך יהוה אלהינו", { spans: [{ start: 10, end: 16, format: { fontWeight: 700 } }] });
    const { page } = await mount({ gemara: [original] });
    assert.equal(await run(page, "shield-divine-names"), true);
    const [shielded] = await story(page);
    assert.equal(shielded!.text, "ברוך ה׳ אלהינו");
    assert.equal(Array.from(shielded!.text).slice(shielded!.spans![0]!.start, shielded!.spans![0]!.end).join(""), "אלהינו");
    // The editor's change notice stored the flow and scheduled the layout.
    assert.equal(await page.evaluate(() => (window as any).story.doc.flows.gemara[0].text), "ברוך ה׳ אלהינו");
    assert.ok((await log(page)).some((e) => e[0] === "dirty"));
    await page.evaluate(() => (window as any).story.panel.runEditCommand("undo"));
    assert.deepEqual(await story(page), [original]);
  });

  test("two runs over a name leave exactly two joiners, and the toast shows both times", async () => {
    const { page } = await mount({ gemara: [para("g-1", "אל שדי")] });
    assert.equal(await run(page, "shield-divine-names"), true);
    assert.equal(await run(page, "shield-divine-names"), false);
    const text = (await story(page))[0]!.text;
    assert.equal(Array.from(text).filter((c) => c === J).length, 2);
    assert.deepEqual(await toasts(page), ["הגנת השמות הקדושים הופעלה", "הגנת השמות הקדושים הופעלה"]);
    assert.equal(await page.evaluate(() => (window as any).story.editor.getUndoCount()), 1);
  });

  test("normalisation composes presentation forms and keeps the following bold word", async () => {
    const { page } = await mount({ gemara: [para("g-1", "\uFB2Aלום עולם", { spans: [{ start: 5, end: 9, format: { italic: true } }] })] });
    await run(page, "normalize-hebrew");
    const [p] = await story(page);
    assert.equal(p!.text, "\u05E9\u05C1לום עולם");
    assert.deepEqual(p!.spans, [{ start: 6, end: 10, format: { italic: true } }]);
  });

  test("justification puts every paragraph's alignment in its patch, undoable", async () => {
    const { page } = await mount({ gemara: [para("g-1", "א"), para("g-2", "ב", { patch: { fontSizePt: 12 } })] });
    await run(page, "apply-justification");
    assert.deepEqual((await story(page)).map((p) => p.patch), [{ alignment: "Justified" }, { fontSizePt: 12, alignment: "Justified" }]);
    assert.deepEqual(await toasts(page), ["יישור עברי מלא הוחל"]);
    await page.evaluate(() => (window as any).story.panel.runEditCommand("undo"));
    assert.deepEqual((await story(page)).map((p) => p.patch), [undefined, { fontSizePt: 12 }]);
  });

  test("the clean-up wizard opens on the active flow and applies as one undo step", async () => {
    const { page } = await mount({ gemara: [para("g-1", "שלום  עולם")], rashi: [para("r-1", "א  ב")] });
    await page.click("button[title='אשף ניקוי טקסט ודיבור המתחיל (Ctrl+Shift+C)']");
    const request = await page.evaluate(() => {
      const r = (window as any).story.cleanup;
      return { flowId: r.flowId, active: r.paragraphs("activeFlow").length, all: r.paragraphs("allFlows").length };
    });
    assert.deepEqual(request, { flowId: "gemara", active: 1, all: 2 });
    const count = await page.evaluate(() => (window as any).story.cleanup.apply({ scope: "allFlows", boldDiburHaMatchil: false }));
    assert.equal(count, 2);
    assert.equal((await story(page))[0]!.text, "שלום עולם");
    assert.equal(await page.evaluate(() => (window as any).story.doc.flows.rashi[0].text), "א ב");
    assert.equal(await page.evaluate(() => (window as any).story.editor.getUndoCount()), 1);
    assert.deepEqual((await toasts(page)).at(-1), "ניקוי הטקסט הושלם: הוחלו 2 שינויים");
  });
});
