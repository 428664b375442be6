// The spread canvas in Chromium over generated pages: the window of pages
// that hold HTML, zoom and its stored setting, selection, layer locks, and
// dragging and resizing by the pointer.
import assert from "node:assert/strict";
import { test } from "node:test";
import type { Page } from "playwright-core";
import { useBrowserSession } from "../support/browserSession.ts";

const session = useBrowserSession();

async function openCanvas(pageCount: number, settings: Record<string, string> = {}): Promise<{ page: Page; errors: string[] }> {
  const opened = await session.openPage("canvas", { bootstrap: { settings } });
  await opened.page.setViewportSize({ width: 1200, height: 900 });
  await opened.page.evaluate((count) => {
    const w = window as any;
    w.__canvas = w.__VMR_PAGE__.mount(count);
    w.__zoomAtStart = w.__canvas.canvas.getZoom();
  }, pageCount);
  // Let the first frame fit the zoom and reveal the active page.
  await opened.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return opened;
}

// A smooth scroll on a loaded machine can outlast its frames: wait until the
// scroller has stood still for a while before reading the window.
const settled = (page: Page) =>
  page.evaluate(
    () =>
      new Promise<void>((resolve) => {
        const scroller = document.querySelector<HTMLElement>(".vmr-canvas-container")!;
        let last = -1;
        let still = 0;
        const step = () => {
          const now = scroller.scrollTop;
          still = now === last ? still + 1 : 0;
          last = now;
          if (still >= 3) resolve();
          else setTimeout(step, 120);
        };
        step();
      }),
  );

const hydrated = (page: Page) =>
  page.evaluate(() => [...document.querySelectorAll<HTMLElement>('.vmr-page-sheet[data-hydrated="true"]')].map((s) => Number(s.dataset.pageIndex)));

test("of 600 pages only the window around the active page holds HTML, and it follows the active page", async () => {
  const { page, errors } = await openCanvas(600);
  assert.equal(await page.locator(".vmr-page-sheet").count(), 600);
  assert.deepEqual(await hydrated(page), [0, 1, 2, 3]);
  await page.evaluate(() => (window as any).__canvas.canvas.scrollToPage(300));
  const around = await hydrated(page);
  assert.deepEqual(around, [297, 298, 299, 300, 301, 302, 303]);
  const state = await page.evaluate(() => ({
    mounted: [...document.querySelectorAll<HTMLElement>('.vmr-page-sheet[data-virtual-mounted="true"]')].map((s) => Number(s.dataset.pageIndex)),
    withLines: document.querySelectorAll(".vmr-page-sheet .vmr-line").length,
    changes: (window as any).__canvas.recorded.pageChanges,
  }));
  assert.deepEqual(state.mounted, [299, 300, 301]);
  assert.equal(state.withLines, 7 * 48);
  assert.deepEqual(state.changes.slice(-1), [300]);
  assert.deepEqual(errors, []);
  await page.close();
});

test("a window that moves leaves no sheet behind, and the page HTML is mounted once until the virtualizer is asked for", async () => {
  const { page, errors } = await openCanvas(600);
  const mountedSheets = () =>
    page.evaluate(() => [...document.querySelectorAll<HTMLElement>('.vmr-page-sheet[data-virtual-mounted="true"]')].map((s) => Number(s.dataset.pageIndex)));
  const linesAnywhere = () => page.evaluate(() => document.querySelectorAll(".vmr-line").length);
  const virtual = () =>
    page.evaluate(() => {
      const host = document.querySelector(".vmr-virtual-host")!;
      return {
        active: (window as any).__canvas.canvas.getVirtualizer().getActivePage(),
        placeholders: host.querySelectorAll(".vmr-page-placeholder").length,
        mounted: [...host.querySelectorAll<HTMLElement>(".vmr-page-mounted")].map((p) => Number(p.dataset.pageIndex)),
      };
    });
  await page.evaluate(() => (window as any).__canvas.canvas.scrollToPage(300));
  await page.evaluate(() => (window as any).__canvas.canvas.scrollToPage(4));
  await settled(page);
  assert.deepEqual(await hydrated(page), [1, 2, 3, 4, 5, 6, 7]);
  assert.deepEqual(await mountedSheets(), [3, 4, 5]);
  assert.equal(await page.locator('.vmr-page-sheet[data-virtual-mounted="false"]').count(), 597);
  // The hidden virtualizer holds no second copy of the window's pages.
  assert.equal(await linesAnywhere(), 7 * 48);
  assert.deepEqual(await virtual(), { active: 4, placeholders: 600, mounted: [3, 4, 5] });
  await page.evaluate(() => (window as any).__canvas.canvas.scrollToPage(300));
  await settled(page);
  assert.deepEqual(await virtual(), { active: 300, placeholders: 600, mounted: [299, 300, 301] });
  assert.deepEqual(errors, []);
  await page.close();
});

test("a jump to a page stays the program's own while a busy page stalls its scroll, and the wheel hands the scroller back to the reader", async () => {
  const { page, errors } = await openCanvas(600);
  await page.evaluate(() => (window as any).__canvas.canvas.scrollToPage(300));
  await settled(page);
  // Each of the jump's first scroll events holds the page for longer than a
  // short settling timer, before and between the scroll's frames.
  const reported = await page.evaluate(async () => {
    const { canvas, recorded } = (window as any).__canvas;
    const scroller = document.querySelector<HTMLElement>(".vmr-canvas-container")!;
    let stalls = 3;
    const stall = () => {
      if (stalls-- <= 0) return;
      const until = performance.now() + 1300;
      while (performance.now() < until) {}
    };
    scroller.addEventListener("scroll", stall);
    const before = recorded.pageChanges.length;
    canvas.scrollToPage(4);
    stall();
    await new Promise((resolve) => setTimeout(resolve, 50));
    return { changes: recorded.pageChanges.slice(before), stalledAll: stalls <= 0 };
  });
  await settled(page);
  const after = await page.evaluate(() => {
    const { canvas, recorded } = (window as any).__canvas;
    return { active: canvas.getActivePage(), changes: recorded.pageChanges.slice(-1) };
  });
  assert.deepEqual(reported.changes, [4]);
  assert.deepEqual(after, { active: 4, changes: [4] });
  assert.deepEqual(await hydrated(page), [1, 2, 3, 4, 5, 6, 7]);

  // The reader's wheel during a long jump: the page that ends in view is the active one.
  const centre = await page.evaluate(() => {
    const box = document.querySelector(".vmr-canvas-container")!.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  });
  await page.mouse.move(centre.x, centre.y);
  await page.evaluate(() => (window as any).__canvas.canvas.scrollToPage(500));
  await page.mouse.wheel(0, -300);
  await settled(page);
  const atRest = await page.evaluate(() => {
    const { canvas, recorded } = (window as any).__canvas;
    const view = document.querySelector(".vmr-canvas-container")!.getBoundingClientRect();
    const middle = (view.top + view.bottom) / 2;
    const sheet = document.querySelector<HTMLElement>(`.vmr-page-sheet[data-page-index="${canvas.getActivePage()}"]`)!;
    const row = sheet.closest<HTMLElement>(".vmr-spread-row")!.getBoundingClientRect();
    return { atMiddle: row.top <= middle && row.bottom >= middle, reported: recorded.pageChanges.at(-1) === canvas.getActivePage() };
  });
  assert.deepEqual(atRest, { atMiddle: true, reported: true });
  assert.deepEqual(errors, []);
  await page.close();
});

// Every rendered spread row and where it stands, against the same view with
// all the book's rows rendered: the rows that reach into the view, their tops
// in the scaled content, the wrapper's width and the scroll range. The
// rendering is put back as it was.
const viewAgainstWholeBook = (page: Page) =>
  page.evaluate(() => {
    const scroller = document.querySelector<HTMLElement>(".vmr-canvas-container")!;
    const wrapper = document.querySelector<HTMLElement>(".vmr-spreads-wrapper")!;
    const rows = [...wrapper.querySelectorAll<HTMLElement>(".vmr-spread-row")];
    const read = () => {
      const view = scroller.getBoundingClientRect();
      const top = wrapper.getBoundingClientRect().top;
      const inView = rows.flatMap((row, i) => {
        const box = row.getBoundingClientRect();
        return row.getClientRects().length > 0 && box.bottom > view.top && box.top < view.bottom ? [[i, Math.round(box.top - top)]] : [];
      });
      return { inView, width: wrapper.offsetWidth, scrollHeight: scroller.scrollHeight };
    };
    const windowed = { ...read(), rendered: rows.filter((row) => row.getClientRects().length > 0).length };
    const kept = rows.map((row) => [row.className, row.style.marginTop] as const);
    const scrollTop = scroller.scrollTop;
    for (const row of rows) {
      row.classList.remove("vmr-spread-row-hidden");
      row.style.marginTop = "";
    }
    scroller.scrollTop = scrollTop;
    const whole = read();
    rows.forEach((row, i) => {
      row.className = kept[i]![0];
      row.style.marginTop = kept[i]![1];
    });
    scroller.scrollTop = scrollTop;
    return { windowed, whole, rows: rows.length };
  });

const frames = (page: Page, count = 3) =>
  page.evaluate((n) => new Promise<void>((resolve) => {
    const step = (left: number) => (left === 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
    step(n);
  }), count);

test("on a long book only the spread rows near the view are laid out, through a width change, a scroll and a zoom, each where the whole book puts it", async () => {
  const { page, errors } = await openCanvas(3);
  // Pages of whole pixels, some taller and one wider, so that each row's place follows from sizes of its own.
  await page.evaluate(() => {
    const w = window as any;
    const pages = w.__VMR_PAGE__.bookPages(3001).map((p: any, i: number) => ({ ...p, widthPt: i === 1234 ? 720 : 600, heightPt: i % 7 === 3 ? 960 : 840 }));
    w.__canvas.canvas.setPages(pages, 0);
  });
  await frames(page);
  await page.evaluate(() => (window as any).__canvas.canvas.scrollToPage(2000));
  await settled(page);
  const check = async (what: string) => {
    const { windowed, whole, rows } = await viewAgainstWholeBook(page);
    assert.equal(rows, 1501, what);
    assert.ok(windowed.rendered <= 40, `${what}: ${windowed.rendered} rows rendered`);
    assert.ok(windowed.inView.length > 0, what);
    assert.deepEqual(windowed.inView, whole.inView, what);
    assert.equal(windowed.width, whole.width, what);
    assert.ok(Math.abs(windowed.scrollHeight - whole.scrollHeight) <= 1, `${what}: ${windowed.scrollHeight} against ${whole.scrollHeight}`);
  };
  const activeInView = () =>
    page.evaluate(() => {
      const { canvas } = (window as any).__canvas;
      const sheet = document.querySelector<HTMLElement>(`.vmr-page-sheet[data-page-index="${canvas.getActivePage()}"]`)!;
      const box = sheet.getBoundingClientRect();
      const view = document.querySelector(".vmr-canvas-container")!.getBoundingClientRect();
      return { active: canvas.getActivePage(), inView: box.bottom > view.top && box.top < view.bottom };
    });
  await check("at page 2000");
  assert.deepEqual(await activeInView(), { active: 2000, inView: true });

  // A narrower panel (the split view's): the page follows the width, and the rows near the view are all that is laid out.
  await page.evaluate(() => (window as any).__canvas.canvas.fitToWidth());
  await page.setViewportSize({ width: 700, height: 900 });
  await frames(page);
  await settled(page);
  await check("after the width change");
  assert.deepEqual(await activeInView(), { active: 2000, inView: true });

  // The user's scroll far up: the rows of the new view are rendered, and the page indicator follows.
  await page.evaluate(() => {
    const scroller = document.querySelector<HTMLElement>(".vmr-canvas-container")!;
    scroller.scrollTop = scroller.scrollTop / 3;
  });
  await frames(page);
  await check("after a scroll");
  const reported = await page.evaluate(() => {
    const { canvas, recorded } = (window as any).__canvas;
    return { active: canvas.getActivePage(), last: recorded.pageChanges.at(-1) };
  });
  assert.ok(reported.active > 500 && reported.active < 800, `active ${reported.active}`);
  assert.equal(reported.last, reported.active);
  assert.deepEqual(await activeInView(), { active: reported.active, inView: true });

  // A small zoom shows many rows at once, all of them rendered.
  await page.evaluate(() => (window as any).__canvas.canvas.setZoom(25));
  await frames(page);
  await settled(page);
  await check("at 25%");
  assert.deepEqual(errors, []);
  await page.close();
});

const storedZooms: Array<[string, number]> = [
  ["500", 100],
  ["400", 400],
  ["24", 100],
  ["abc", 100],
];
for (const [stored, expected] of storedZooms) {
  test(`a stored zoom of ${stored} gives ${expected} at start`, async () => {
    const { page } = await openCanvas(3, { vmr_canvas_zoom: stored });
    assert.equal(await page.evaluate(() => (window as any).__zoomAtStart), expected);
    await page.close();
  });
}

test("zoom goes through the transform and is stored; Ctrl with the wheel steps it", async () => {
  const { page } = await openCanvas(5);
  const after = await page.evaluate(() => {
    const { canvas } = (window as any).__canvas;
    canvas.setZoom(3);
    const wrapper = document.querySelector<HTMLElement>(".vmr-spreads-wrapper")!;
    return { zoom: canvas.getZoom(), stored: (window as any).__VMR_PAGE__.getSettingsStore().get("vmr_canvas_zoom"), transform: wrapper.style.transform };
  });
  assert.deepEqual(after, { zoom: 25, stored: "25", transform: "scale(0.25)" });
  await page.evaluate(() => (window as any).__canvas.canvas.setZoom(100));
  await page.mouse.move(600, 450);
  await page.keyboard.down("Control");
  await page.mouse.wheel(0, -10);
  await page.keyboard.up("Control");
  await page.waitForFunction(() => (window as any).__canvas.canvas.getZoom() === 103);
  await page.close();
});

test("a horizontal swipe turns to the next page of a right-to-left book", async () => {
  const { page } = await openCanvas(5);
  await page.mouse.move(600, 450);
  await page.mouse.wheel(120, 0);
  await page.waitForFunction(() => (window as any).__canvas.canvas.getActivePage() === 1);
  await page.close();
});

async function boxOf(page: Page, selector: string) {
  const element = page.locator(selector);
  await element.scrollIntoViewIfNeeded();
  return (await element.boundingBox())!;
}

const frameBox = (page: Page, id: string) => boxOf(page, `.vmr-page-sheet .vmr-interactive-frame[data-frame-id="${id}"]`);

test("selection: a click selects one frame, Shift adds a second and reports multi; a locked layer selects nothing", async () => {
  const { page } = await openCanvas(3);
  await page.evaluate(() => (window as any).__canvas.canvas.setZoom(100));
  const main = await frameBox(page, "frame_1_gemara");
  await page.mouse.click(main.x + 20, main.y + 20);
  const notes = await frameBox(page, "frame_1_footnote_1");
  await page.keyboard.down("Shift");
  await page.mouse.click(notes.x + 20, notes.y + notes.height - 10);
  await page.keyboard.up("Shift");
  const state = await page.evaluate(() => {
    const { canvas, recorded } = (window as any).__canvas;
    return { ids: canvas.getSelectedFrameIds(), modes: recorded.modes.map(([m]: [string]) => m), selected: document.querySelectorAll(".vmr-selected").length };
  });
  assert.deepEqual(state, { ids: ["frame_1_gemara", "frame_1_footnote_1"], modes: ["text-frame", "multi"], selected: 2 });

  await page.evaluate(() => {
    const { canvas, recorded } = (window as any).__canvas;
    canvas.clearFrameSelection();
    canvas.setLayerLocked("text-main", true);
    recorded.modes.length = 0;
  });
  await page.mouse.click(main.x + 20, main.y + 20);
  const locked = await page.evaluate(() => {
    const { canvas, recorded } = (window as any).__canvas;
    const frame = document.querySelector<HTMLElement>('.vmr-page-sheet [data-frame-id="frame_1_gemara"]')!;
    return { ids: canvas.getSelectedFrameIds(), modes: recorded.modes.map(([m]: [string]) => m), classes: frame.classList.contains("vmr-layer-locked"), aria: frame.getAttribute("aria-disabled") };
  });
  assert.deepEqual(locked.ids, []);
  assert.ok(!locked.modes.includes("text-frame"));
  assert.deepEqual([locked.classes, locked.aria], [true, "true"]);
  await page.evaluate(() => (window as any).__canvas.canvas.setLayerVisibility("text-commentary", false));
  assert.equal(await page.locator('.vmr-page-sheet [data-frame-id="frame_1_footnote_1"]').isVisible(), false);
  await page.close();
});

test("dragging by the tag and resizing by a corner move the frame in points; a locked frame stays", async () => {
  const { page } = await openCanvas(3);
  await page.evaluate(() => (window as any).__canvas.canvas.setZoom(100));
  const box = await frameBox(page, "frame_1_footnote_1");
  await page.mouse.click(box.x + 20, box.y + box.height - 10);
  const rect = () => page.evaluate(() => (window as any).__canvas.canvas.getFrameRect("frame_1_footnote_1"));
  const start = await rect();
  const tag = await boxOf(page, '.vmr-page-sheet [data-frame-id="frame_1_footnote_1"] .vmr-frame-tag');
  await page.mouse.move(tag.x + 5, tag.y + 5);
  await page.mouse.down();
  await page.mouse.move(tag.x + 45, tag.y + 25, { steps: 4 });
  await page.mouse.up();
  const dragged = await rect();
  // 40 by 20 pixels at 100 % are 30 by 15 points.
  // The rectangle keeps whole points.
  assert.deepEqual([dragged.x, dragged.y, dragged.w, dragged.h], [start.x + 30, start.y + 15, start.w, start.h].map(Math.round));

  const handle = await boxOf(page, '.vmr-page-sheet [data-frame-id="frame_1_footnote_1"] .vmr-resize-handle[data-corner="bottom-right"]');
  await page.mouse.move(handle.x + 4, handle.y + 4);
  await page.mouse.down();
  await page.mouse.move(handle.x + 4 - 40, handle.y + 4 + 40, { steps: 4 });
  await page.mouse.up();
  const resized = await rect();
  assert.deepEqual([resized.x, resized.y, resized.w, resized.h], [dragged.x, dragged.y, dragged.w - 30, dragged.h + 30]);
  const record = await page.evaluate(() => (window as any).__canvas.recorded.modes.at(-1)[1]);
  assert.equal(record.widthMm, Math.round(((resized.w * 25.4) / 72) * 10) / 10);

  await page.evaluate(() => (window as any).__canvas.canvas.setFrameLocked("frame_1_footnote_1", true));
  assert.equal(await page.locator('.vmr-page-sheet [data-frame-id="frame_1_footnote_1"] .vmr-resize-handle').count(), 0);
  const lockedTag = await boxOf(page, '.vmr-page-sheet [data-frame-id="frame_1_footnote_1"] .vmr-frame-tag');
  await page.mouse.move(lockedTag.x + 5, lockedTag.y + 5);
  await page.mouse.down();
  await page.mouse.move(lockedTag.x + 60, lockedTag.y + 60, { steps: 3 });
  await page.mouse.up();
  assert.deepEqual(await rect(), resized);
  await page.close();
});

// New pages for a canvas that shows the generated 40-page book at page 10:
// the pages whose descriptors are new objects (the others stay the same
// objects), a new size for some, a new count, and the active page.
// `lines`: pages whose first line took a letter, as an edit leaves a page;
// a filled sheet of such a page stays, with the new line in it.
const repeatCases: Array<{ name: string; changed?: number[]; resized?: number[]; lines?: number[]; count?: number; active: number }> = [
  { name: "nothing changed", active: 10 },
  { name: "the active page changed", changed: [10], active: 10 },
  { name: "a page at the window's edge changed", changed: [12], active: 10 },
  { name: "a page far from the window changed", changed: [30], active: 10 },
  { name: "the first page changed its size", resized: [0], active: 10 },
  { name: "the active page moved", active: 30 },
  { name: "the active page moved onto changed pages", changed: [20, 21], active: 20 },
  { name: "a line of the active page and of a page beside it changed", lines: [10, 11], active: 10 },
  { name: "a line of a page far from the window changed", lines: [30], active: 10 },
  { name: "a page was added at the end", count: 41, active: 10 },
  { name: "a page was removed at the end", count: 39, active: 10 },
];

test("new pages on a canvas show what a canvas given them once shows, and only changed pages are made again", async () => {
  const { page, errors } = await openCanvas(40);
  for (const entry of repeatCases) {
    const result = await page.evaluate((c) => {
      const w = window as any;
      const { canvas, pages } = w.__canvas;
      canvas.setPages(pages, 10);
      canvas.getVirtualizer();
      const sheets = () => [...canvas.element.querySelectorAll(".vmr-page-sheet")];
      const placeholders = () => [...canvas.element.querySelectorAll(".vmr-page-placeholder")];
      const sheetsBefore = sheets();
      const placeholdersBefore = placeholders();
      const count = c.count ?? pages.length;
      const longer = count > pages.length ? w.__VMR_PAGE__.bookPages(count) : [];
      const next = Array.from({ length: count }, (_, i) => {
        const before = pages[i] ?? longer[i];
        if (c.changed?.includes(i)) return { ...before, gematriaNumber: `${before.gematriaNumber}׳`, htmlContent: `${before.htmlContent}<span class="edited"></span>` };
        if (c.resized?.includes(i)) return { ...before, widthPt: before.widthPt + 40, heightPt: before.heightPt + 20 };
        if (c.lines?.includes(i)) {
          const htmlContent = before.htmlContent.replace(/(<div class="vmr-line-box vmr-line"[^>]*>)/, "$1א");
          if (htmlContent === before.htmlContent) throw new Error(`page ${i} has no line`);
          return { ...before, htmlContent };
        }
        return before;
      });
      canvas.setPages(next, c.active);
      const fresh = w.__VMR_PAGE__.freshCanvas(next, c.active);
      fresh.getVirtualizer();
      // Which rows are rendered follows each canvas's own view, not its pages.
      const spreadsOf = (root: HTMLElement) => {
        const wrapper = root.querySelector(".vmr-spreads-wrapper")!.cloneNode(true) as HTMLElement;
        for (const row of wrapper.querySelectorAll<HTMLElement>(".vmr-spread-row")) {
          row.classList.remove("vmr-spread-row-hidden");
          row.style.marginTop = "";
          if (row.getAttribute("style") === "") row.removeAttribute("style");
        }
        return wrapper.innerHTML;
      };
      const shown = (root: HTMLElement) => ({
        spreads: spreadsOf(root),
        placeholders: root.querySelector(".vmr-virtual-host")!.innerHTML,
      });
      // Where the two first differ, with some text either side to find it by.
      const differenceOf = (a: string, b: string) => {
        if (a === b) return undefined;
        let k = 0;
        while (a[k] === b[k]) k++;
        return [a, b].map((text) => text.slice(Math.max(0, k - 120), k + 120)).join("\n  versus\n");
      };
      const remade = (now: Element[], before: Element[]) => now.flatMap((element, i) => (element === before[i] ? [] : [i]));
      const outcome = {
        difference: differenceOf(JSON.stringify(shown(canvas.element)), JSON.stringify(shown(fresh.element))),
        hydrated: [...(canvas.element as HTMLElement).querySelectorAll<HTMLElement>('.vmr-page-sheet[data-hydrated="true"]')].map((s) => Number(s.dataset.pageIndex)),
        sheetsRemade: remade(sheets(), sheetsBefore),
        placeholdersRemade: remade(placeholders(), placeholdersBefore),
      };
      fresh.destroy();
      return outcome;
    }, entry);
    assert.equal(result.difference, undefined, entry.name);
    assert.deepEqual(result.hydrated, [-3, -2, -1, 0, 1, 2, 3].map((k) => entry.active + k), entry.name);
    if (entry.count === undefined) {
      const remade = [...(entry.changed ?? []), ...(entry.resized ?? [])];
      const lines = entry.lines ?? [];
      const filled = (i: number) => Math.abs(i - entry.active) <= 3;
      assert.deepEqual(result.sheetsRemade, [...remade, ...lines.filter((i) => !filled(i))].sort((a, b) => a - b), entry.name);
      assert.deepEqual(result.placeholdersRemade, [...remade, ...lines].sort((a, b) => a - b), entry.name);
    }
  }
  assert.deepEqual(errors, []);
  await page.close();
});
