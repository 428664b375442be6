// The structure bar on its component test page: tabs, spread cards with lazy
// miniatures, flow, style and layer rows, and the callbacks they raise.
import assert from "node:assert/strict";
import { test } from "node:test";
import type { Page } from "playwright-core";
import { useBrowserSession } from "../support/browserSession.ts";

const session = useBrowserSession();

// Builds the bar with recording callbacks and `pages` estimated prose pages.
async function openBar(pages: number, lang = "en"): Promise<Page> {
  const { page, errors } = await session.openPage("structure", { bootstrap: { settings: { vmr_lang: lang } } });
  await page.evaluate((count) => {
    const w = window as any;
    const v = w.__VMR_PAGE__;
    w.__calls = [];
    const record = (name: string) => (...args: unknown[]) => w.__calls.push([name, ...args]);
    w.__bar = new v.StructureBar({
      onSelectPage: record("page"),
      onAddPage: record("add-page"),
      onSelectFlow: record("flow"),
      onSelectStyle: record("style"),
      onToggleLayer: record("layer"),
      onLockLayer: record("lock"),
      onAddFlow: record("add-flow"),
      onPanelToggle: record("panel"),
      onActiveTabChange: record("tab"),
    });
    document.getElementById("app")!.append(w.__bar.element);
    const flows = { gemara: Array.from({ length: count }, (_, i) => ({ id: `p${i}`, text: "מלה ".repeat(200) })) };
    const descriptors = v.FlowPaginator.paginateDocument({ title: "t", templateType: "prose", flows }, count);
    w.__items = descriptors.map((d: any) => ({ pageIndex: d.pageIndex, gematria: d.gematriaNumber, htmlContent: d.htmlContent, widthPt: d.widthPt, heightPt: d.heightPt }));
  }, pages);
  (page as any).__errors = errors;
  return page;
}

const calls = (page: Page) => page.evaluate(() => (window as any).__calls.splice(0));

test("five pages make three spread cards: a lone first page beside an empty slot, then pairs", async () => {
  const page = await openBar(5);
  await page.evaluate(() => (window as any).__bar.setPages((window as any).__items, 2));
  const cards = await page.evaluate(() =>
    Array.from(document.querySelectorAll(".vmr-spread-card"), (card) => ({
      slots: Array.from(card.querySelector(".vmr-spread-pages")!.children, (c) => c.getAttribute("data-page-index") ?? "empty"),
      label: card.querySelector(".vmr-spread-label")!.textContent,
      active: card.classList.contains("vmr-active"),
    })),
  );
  assert.deepEqual(cards, [
    { slots: ["empty", "0"], label: "א׳", active: false },
    { slots: ["1", "2"], label: "ב׳ – ג׳", active: true },
    { slots: ["3", "4"], label: "ד׳ – ה׳", active: false },
  ]);
  const first = await page.evaluate(() => {
    const card = document.querySelector('.vmr-page-card[data-page-index="1"]') as HTMLElement;
    return { name: card.getAttribute("aria-label"), height: card.style.height, current: document.querySelector("[aria-current=page]")!.getAttribute("data-page-index") };
  });
  assert.deepEqual(first, { name: "Page ב׳ · p. 2 · Right-hand page", height: "71px", current: "2" });
  await page.click('.vmr-page-card[data-page-index="3"]');
  assert.deepEqual(await calls(page), [["page", 3]]);
  assert.equal(await page.evaluate(() => document.querySelector("[aria-current=page]")!.getAttribute("data-page-index")), "3");
  await page.click(".vmr-panel-action");
  assert.deepEqual(await calls(page), [["add-page"]]);
  assert.deepEqual((page as any).__errors, []);
  await page.close();
});

test("miniatures are built only near the view, and never answer the canvas's selectors", async () => {
  const page = await openBar(60);
  await page.setViewportSize({ width: 1200, height: 700 });
  await page.evaluate(() => (window as any).__bar.setPages((window as any).__items, 0));
  await page.waitForFunction(() => document.querySelectorAll(".vmr-thumb-mini").length > 0);
  const seen = await page.evaluate(() => ({
    built: document.querySelectorAll(".vmr-thumb-mini").length,
    cards: document.querySelectorAll(".vmr-page-card").length,
    leaks: document.querySelectorAll(".vmr-page-card [data-frame-id], .vmr-page-card [data-para-id], .vmr-page-card .vmr-interactive-frame, .vmr-page-card [id]").length,
  }));
  assert.equal(seen.cards, 60);
  assert.ok(seen.built < 60, `built ${seen.built}`);
  assert.equal(seen.leaks, 0);
  await page.evaluate(() => document.querySelector('.vmr-page-card[data-page-index="59"]')!.scrollIntoView());
  await page.waitForFunction(() => document.querySelector('.vmr-page-card[data-page-index="59"] .vmr-thumb-mini') !== null);
  await page.close();
});

// The frames after which the observer has reported every card it was given.
const settled = (page: Page) =>
  page.evaluate(() => new Promise<void>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => requestAnimationFrame(() => setTimeout(resolve, 30)), 0)))));

test("new pages of the same count rewrite the changed cards only, their miniatures after the frame, as a full rebuild shows them", async () => {
  const page = await openBar(60);
  await page.setViewportSize({ width: 1200, height: 700 });
  await page.evaluate(() => (window as any).__bar.setPages((window as any).__items, 0));
  await settled(page);
  // Pages 2 (near the view) and 50 (far from it) get other text, page 3 another number and size.
  const kept = await page.evaluate(() => {
    const w = window as any;
    const changed = w.__items.map((item: any) => ({ ...item }));
    changed[2].htmlContent = changed[2].htmlContent.replace(/מלה/g, "תיבה");
    changed[50].htmlContent = changed[50].htmlContent.replace(/מלה/g, "תיבה");
    changed[3] = { ...changed[3], gematria: "ג׳א", heightPt: changed[3].heightPt * 1.2 };
    w.__changed = changed;
    const cards = () => Array.from(document.querySelectorAll(".vmr-page-card"));
    const before = cards();
    const mini = (i: number) => before[i]!.querySelector(".vmr-page-content")?.innerHTML ?? null;
    const was = [mini(1), mini(2)];
    w.__bar.setPages(changed, 0);
    const now = cards();
    return {
      sameCards: now.length === before.length && now.every((card, i) => card === before[i]),
      // The change's own task leaves the miniatures as they were.
      untouched: [mini(1), mini(2)].every((html, i) => html !== null && html === was[i]),
      label: now[3]!.closest(".vmr-spread-card")!.querySelector(".vmr-spread-label")!.textContent,
    };
  });
  assert.deepEqual(kept, { sameCards: true, untouched: true, label: "ג׳א – ה׳" });
  await settled(page);
  const list = () => page.evaluate(() => document.querySelector(".vmr-spread-list")!.innerHTML);
  const incremental = await list();
  assert.match(incremental, /תיבה/);
  // The same pages built from nothing.
  await page.evaluate(() => {
    const bar = (window as any).__bar;
    bar.setPages([], 0);
    bar.setPages((window as any).__changed, 0);
  });
  await settled(page);
  assert.ok(incremental === (await list()), "the incremental list differs from the full rebuild");
  // A closed panel takes the change too, and shows it when opened.
  await page.evaluate(() => {
    const w = window as any;
    w.__bar.setPanelOpen(false);
    w.__bar.setPages(w.__items, 0);
    w.__bar.setPanelOpen(true);
  });
  await settled(page);
  const reopened = await list();
  await page.evaluate(() => {
    const bar = (window as any).__bar;
    bar.setPages([], 0);
    bar.setPages((window as any).__items, 0);
  });
  await settled(page);
  assert.ok(reopened === (await list()), "the reopened list differs from the full rebuild");
  assert.doesNotMatch(reopened, /תיבה/);
  assert.deepEqual((page as any).__errors, []);
  await page.close();
});

test("the open tab's button closes the panel and opens it again on the same tab", async () => {
  const page = await openBar(1);
  const state = () => page.evaluate(() => ({ tab: (window as any).__bar.getActiveTab(), open: (window as any).__bar.isPanelOpen(), hidden: document.getElementById("vmr-side-panel")!.hidden }));
  await page.click('.vmr-rail-btn[data-tab="pages"]');
  assert.deepEqual(await state(), { tab: "pages", open: false, hidden: true });
  assert.deepEqual(await calls(page), [["panel", false], ["tab", "pages", false]]);
  await page.click('.vmr-rail-btn[data-tab="pages"]');
  assert.deepEqual(await state(), { tab: "pages", open: true, hidden: false });
  assert.deepEqual(await calls(page), [["panel", true], ["tab", "pages", true]]);
  await page.click('.vmr-rail-btn[data-tab="layers"]');
  assert.deepEqual(await calls(page), [["tab", "layers", true]]);
  assert.equal(await page.getAttribute('.vmr-rail-btn[data-tab="layers"]', "aria-pressed"), "true");
  assert.equal(await page.textContent(".vmr-count-badge"), "4");
  // A change of language turns the bar and renders it in the new language.
  await page.evaluate(() => (window as any).__VMR_PAGE__.getI18n().setLanguage("he"));
  const turned = await page.evaluate(() => ({
    dir: (window as any).__bar.element.dir,
    rail: document.querySelector(".vmr-rail")!.getAttribute("aria-label"),
    title: document.querySelector(".vmr-panel-title")!.textContent,
  }));
  assert.deepEqual(turned, { dir: "rtl", rail: "סרגל כלים", title: "שכבות" });
  await page.close();
});

test("a closed panel keeps its cards: opened again it shows them as they were, with what changed meanwhile", async () => {
  const page = await openBar(12);
  const look = () =>
    page.evaluate(() => ({
      hidden: document.getElementById("vmr-side-panel")!.hidden,
      kept: document.querySelector('.vmr-page-card[data-page-index="0"]') === (window as any).__first,
      cards: document.querySelectorAll(".vmr-page-card").length,
      current: document.querySelector("[aria-current=page]")?.getAttribute("data-page-index") ?? null,
      badge: document.querySelector(".vmr-count-badge")?.textContent ?? null,
      title: document.querySelector(".vmr-panel-title")?.textContent ?? null,
    }));
  await page.evaluate(() => {
    const w = window as any;
    w.__bar.setPages(w.__items, 0);
    w.__first = document.querySelector('.vmr-page-card[data-page-index="0"]');
  });
  // Closed and opened again, as a switch to the split view and back does;
  // the page chosen meanwhile is the one marked.
  await page.evaluate(() => {
    const bar = (window as any).__bar;
    bar.setPanelOpen(false);
    bar.setActivePage(7);
  });
  assert.equal((await look()).hidden, true);
  await page.evaluate(() => (window as any).__bar.setPanelOpen(true));
  assert.deepEqual(await look(), { hidden: false, kept: true, cards: 12, current: "7", badge: "12", title: "Pages" });
  // New pages, a new language or another tab while closed: built again.
  const cases: Array<[string, { cards: number; badge: string; title: string }]> = [
    ["new pages", { cards: 3, badge: "3", title: "Pages" }],
    ["another language", { cards: 3, badge: "3", title: "עמודים" }],
    ["another tab and back", { cards: 3, badge: "3", title: "עמודים" }],
  ];
  for (const [name, expected] of cases) {
    await page.evaluate((change) => {
      const w = window as any;
      const bar = w.__bar;
      w.__first = document.querySelector('.vmr-page-card[data-page-index="0"]');
      bar.setPanelOpen(false);
      if (change === "new pages") bar.setPages(w.__items.slice(0, 3), 1);
      else if (change === "another language") w.__VMR_PAGE__.getI18n().setLanguage("he");
      else {
        bar.showTab("layers");
        bar.setPanelOpen(false);
      }
      bar.setPanelOpen(true);
      if (change === "another tab and back") bar.showTab("pages");
    }, name);
    const seen = await look();
    assert.deepEqual({ cards: seen.cards, badge: seen.badge, title: seen.title, kept: seen.kept }, { ...expected, kept: false }, name);
  }
  assert.deepEqual((page as any).__errors, []);
  await page.close();
});

test("flow rows: template flows, counts, selection and adding", async () => {
  const page = await openBar(1);
  await page.evaluate(() => {
    const bar = (window as any).__bar;
    bar.showTab("flows");
    bar.setFlows((window as any).__VMR_PAGE__.getFlowsForTemplate("notes"));
    bar.updateFlowWordCounts({ gemara: 1234, notes: "x" });
  });
  const rows = () => page.evaluate(() => Array.from(document.querySelectorAll(".vmr-flow-row"), (r) => [r.getAttribute("data-flow-id"), r.getAttribute("aria-pressed"), r.querySelector(".vmr-flow-words")!.textContent]));
  assert.deepEqual(await rows(), [["gemara", "true", "1,234 words"], ["notes", "false", "0 words"]]);
  await page.click('.vmr-flow-row[data-flow-id="notes"]');
  assert.deepEqual(await calls(page), [["flow", "notes"]]);
  assert.deepEqual((await rows()).map((r) => r[1]), ["false", "true"]);
  await page.click(".vmr-add-flow");
  assert.deepEqual(await calls(page), [["add-flow"]]);
  await page.evaluate(() => (window as any).__bar.addFlow({ id: "flow_custom_x", name: "x", color: "#000000", role: "r", wordCount: 0, isActive: false }));
  assert.deepEqual((await rows()).map((r) => r[0] + ":" + r[1]), ["gemara:false", "notes:false", "flow_custom_x:true"]);
  await page.close();
});

test("styles show only those of the current flows; a click reports the style", async () => {
  const page = await openBar(1);
  await page.evaluate(() => {
    const bar = (window as any).__bar;
    bar.setFlows((window as any).__VMR_PAGE__.getFlowsForTemplate("notes"));
    bar.showTab("styles");
  });
  const rows = await page.evaluate(() => Array.from(document.querySelectorAll(".vmr-style-row"), (r) => [r.getAttribute("data-style-id"), r.querySelector(".vmr-style-meta")!.textContent]));
  // The values the page sets each style in, leading included.
  assert.deepEqual(rows, [
    ["style-gemara-heading", "Frank Ruhl Libre · 700 · 20pt / 26pt"],
    ["style-gemara-main", "Frank Ruhl Libre · 700 · 13.5pt / 20.9pt"],
    ["style-footnotes", "Frank Ruhl Libre · 400 · 9pt / 12.6pt"],
  ]);
  await page.click('.vmr-style-row[data-style-id="style-footnotes"]');
  assert.deepEqual(await calls(page), [["style", "style-footnotes"]]);
  await page.close();
});

test("layers: the eye flips visibility, the lock flips locking, decorations have no lock", async () => {
  const page = await openBar(1);
  await page.evaluate(() => (window as any).__bar.showTab("layers"));
  const rows = () =>
    page.evaluate(() =>
      Array.from(document.querySelectorAll(".vmr-layer-row"), (r) => [r.getAttribute("data-layer-id"), r.querySelector(".vmr-layer-state")!.textContent, r.querySelector(".vmr-layer-lock") !== null]),
    );
  assert.deepEqual(await rows(), [
    ["text-main", "Visible · Unlocked", true],
    ["text-commentary", "Visible · Unlocked", true],
    ["decorations", "Visible", false],
    ["guides", "Visible · Locked", true],
  ]);
  await page.click('[data-layer-id="decorations"] .vmr-layer-eye');
  await page.click('[data-layer-id="guides"] .vmr-layer-lock');
  assert.deepEqual(await calls(page), [["layer", "decorations", false], ["lock", "guides", false]]);
  assert.deepEqual((await rows()).map((r) => r[1]), ["Visible · Unlocked", "Visible · Unlocked", "Hidden", "Visible · Unlocked"]);
  assert.equal(await page.getAttribute('[data-layer-id="decorations"] .vmr-layer-eye', "aria-pressed"), "false");
  await page.close();
});

// A book of thousands of pages: the panel renders the spread cards near its
// view and the active one, whatever opens, closes or resizes it.
test("a long book's cards read a page's HTML only where they draw it, through a layout that changes one page", async () => {
  const page = await openBar(3000);
  await page.setViewportSize({ width: 1200, height: 700 });
  const frames = () => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(done)))));
  // Items as the page gives them: each page's HTML read through its descriptor
  // (made when read), and the descriptor named as its source; reads counted by page.
  await page.evaluate(() => {
    const w = window as any;
    document.head.append(Object.assign(document.createElement("style"), { textContent: ".vmr-structure-body { height: 600px; flex: none; }" }));
    w.__reads = new Map<number, number>();
    w.__sources = w.__items.map((item: any) => ({ html: item.htmlContent }));
    w.__lazy = () =>
      w.__items.map((item: any, i: number) => {
        const source = w.__sources[i];
        const { htmlContent: _, ...rest } = item;
        return Object.defineProperty({ ...rest, source }, "htmlContent", {
          enumerable: true,
          get: () => (w.__reads.set(i, (w.__reads.get(i) ?? 0) + 1), source.html),
        });
      });
  });
  const read = () => page.evaluate(() => {
    const w = window as any;
    const pages = [...w.__reads.keys()].sort((a: number, b: number) => a - b);
    w.__reads.clear();
    return pages as number[];
  });
  await page.evaluate(() => (window as any).__bar.setPages((window as any).__lazy(), 1500));
  await frames();
  const opened = await read();
  assert.ok(opened.length > 0 && opened.length < 100, `${opened.length} pages read on opening`);
  assert.ok(opened.includes(1500), "the active page's miniature is drawn");
  // The next layout: new items, page 1500 of a new source, every other the same.
  await page.evaluate(() => {
    const w = window as any;
    w.__sources[1500] = { html: w.__sources[1500].html.replace("מלה", "תיבה") };
    w.__bar.setPages(w.__lazy(), 1500);
  });
  await frames();
  const relaid = await read();
  assert.ok(relaid.length < 100 && relaid.includes(1500), `${relaid.length} pages read on the layout`);
  const drawn = await page.evaluate(() => document.querySelector('.vmr-page-card[data-page-index="1500"]')!.textContent);
  assert.ok(drawn!.includes("תיבה"), "the changed page's miniature is drawn again");
  assert.deepEqual((page as any).__errors, []);
  await page.close();
});

test("a long book's panel renders the cards near its view and the active one", async () => {
  const page = await openBar(3000);
  await page.setViewportSize({ width: 1200, height: 700 });
  await page.evaluate(() => {
    // The list scrolls in a body of the window's height, as in the workbench.
    document.head.append(Object.assign(document.createElement("style"), { textContent: ".vmr-structure-body { height: 600px; flex: none; }" }));
    (window as any).__bar.setPages((window as any).__items, 1500);
  });
  const frames = () => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(done)))));
  // Cards rendered, whether the active one is among them and in the list's view, and the spread at the view's centre.
  const seen = () =>
    page.evaluate(() => {
      const body = document.querySelector(".vmr-structure-body")!.getBoundingClientRect();
      const cards = Array.from(document.querySelectorAll<HTMLElement>(".vmr-spread-card"));
      const active = document.querySelector<HTMLElement>(".vmr-spread-card.vmr-active")!;
      const box = active.getBoundingClientRect();
      const middle = body.top + body.height / 2;
      const centre = cards.find((c) => c.checkVisibility() && c.getBoundingClientRect().top <= middle && c.getBoundingClientRect().bottom > middle);
      return {
        cards: cards.length,
        rendered: cards.filter((c) => c.checkVisibility()).length,
        activeInView: active.checkVisibility() && box.top >= body.top - 1 && box.bottom <= body.bottom + 1,
        centre: centre ? cards.indexOf(centre) : -1,
      };
    });
  const steps: Array<[string, string, (s: Awaited<ReturnType<typeof seen>>) => boolean]> = [
    ["opened on page 1500", "", (s) => s.activeInView && Math.abs(s.centre - 750) < 10],
    ["closed and opened", "bar.setPanelOpen(false); document.body.offsetHeight; bar.setPanelOpen(true)", (s) => s.activeInView],
    ["scrolled to the top", "document.querySelector('.vmr-structure-body').scrollTop = 0", (s) => s.centre >= 0 && s.centre < 10],
    ["scrolled to the end", "const b = document.querySelector('.vmr-structure-body'); b.scrollTop = b.scrollHeight", (s) => s.centre > 1480],
  ];
  for (const [name, run, expected] of steps) {
    await page.evaluate((code) => new Function("bar", code)((window as any).__bar), run);
    await frames();
    const now = await seen();
    assert.equal(now.cards, 1501, name);
    assert.ok(now.rendered > 0 && now.rendered < now.cards / 10, `${name}: ${now.rendered} cards rendered`);
    assert.ok(expected(now), `${name}: ${JSON.stringify(now)}`);
  }
  assert.deepEqual((page as any).__errors, []);
  await page.close();
});
