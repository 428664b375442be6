// The top bar on its component test page, with fake callbacks and the
// stand-in host: the title and renaming, the views, the quick menu, the
// window buttons, double clicks, and which element takes a press where.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import type { Page } from "playwright-core";
import { useBrowserSession } from "../support/browserSession.ts";
import type { StandInCase } from "../support/standInHost.ts";

const session = useBrowserSession();

// Builds the bar with callbacks that record into `window.__calls`.
async function openBar(testCase: StandInCase = {}, setup = ""): Promise<{ page: Page; errors: string[]; warnings: string[] }> {
  const { page, errors } = await session.openPage("bars", { bootstrap: { settings: {} }, ...testCase });
  const warnings: string[] = [];
  page.on("console", (message) => {
    if (message.type() === "warning") warnings.push(message.text());
  });
  await page.evaluate((extra) => {
    const w = window as any;
    w.__calls = [];
    const record = (name: string) => (...args: unknown[]) => w.__calls.push([name, ...args]);
    const bar = new w.__VMR_PAGE__.TopSystemBar({
      onMenuAction: record("menu"),
      onOpenCommandPalette: record("palette"),
      onViewModeChange: record("view"),
      onOpenProjects: record("projects"),
      onUndo: record("undo"),
      onRedo: record("redo"),
      onRenameDocument: record("rename"),
    });
    document.getElementById("app")!.append(bar.element);
    w.__bar = bar;
    if (extra) (0, eval)(extra);
  }, setup);
  return { page, errors, warnings };
}

const calls = (page: Page) => page.evaluate(() => (window as any).__calls as unknown[][]);
const hostCalls = (page: Page) => page.evaluate(() => window.__VMR_TEST__!.calls.map((c) => c.command).filter((c) => c.endsWith("_window")));
const titleText = (page: Page) => page.locator(".vmr-doc-title-name").evaluate((e) => e.textContent);

describe("title and renaming", () => {
  test("the shown title: suffix dropped, dirty mark, untitled; setDirty rewrites without a rebuild", async () => {
    const { page } = await openBar();
    const seen = await page.evaluate(() => {
      const bar = (window as any).__bar;
      const name = () => document.querySelector(".vmr-doc-title-name")!;
      const out: unknown[] = [name().textContent];
      bar.setDocumentTitle("ספר.VMR");
      out.push(name().textContent);
      const element = name();
      bar.setDirty(true);
      out.push(name().textContent, name() === element);
      bar.setDocumentTitle("", true);
      out.push(name().textContent);
      return out;
    });
    assert.deepEqual(seen, ["ללא שם", "ספר", "• ספר", true, "• ללא שם"]);
    await page.close();
  });

  test("Enter commits once and the blur after it commits nothing", async () => {
    const { page } = await openBar();
    await page.evaluate(() => (window as any).__bar.setDocumentTitle("Book.vmr", true));
    await page.locator(".vmr-doc-title-name").dblclick();
    const input = page.locator(".vmr-doc-title-input");
    assert.equal(await input.inputValue(), "Book");
    assert.equal(await input.evaluate((e: HTMLInputElement) => [document.activeElement === e, e.selectionStart, e.selectionEnd].join()), "true,0,4");
    await input.fill("  New title ");
    await input.press("Enter");
    await page.locator("body").click({ position: { x: 5, y: 300 } });
    assert.deepEqual(await calls(page), [["rename", "New title"]]);
    assert.equal(await titleText(page), "• Book");
    assert.equal(await page.locator(".vmr-doc-title-input").count(), 0);
    await page.close();
  });

  test("the same text, an empty one, spaces, or Escape restore the title without a call", async () => {
    const { page } = await openBar();
    await page.evaluate(() => (window as any).__bar.setDocumentTitle("Book.vmr"));
    for (const [text, key] of [["Book", "Enter"], ["", "Enter"], ["   ", "Tab"], ["Other", "Escape"]] as const) {
      await page.locator(".vmr-doc-title-name").focus();
      await page.keyboard.press("F2");
      await page.locator(".vmr-doc-title-input").fill(text);
      await page.keyboard.press(key);
      assert.equal(await titleText(page), "Book", `${JSON.stringify(text)} ${key}`);
    }
    // Enter on the focused title starts renaming as F2 does.
    await page.locator(".vmr-doc-title-name").focus();
    await page.keyboard.press("Enter");
    assert.equal(await page.locator(".vmr-doc-title-input").count(), 1);
    assert.deepEqual(await calls(page), []);
    await page.close();
  });
});

describe("views, history and the pill", () => {
  test("the selected view does nothing; another switches and is reported once", async () => {
    const { page } = await openBar();
    const pressed = () => page.evaluate(() => Array.from(document.querySelectorAll("[data-view]"), (b) => b.getAttribute("aria-pressed")).join());
    await page.locator('[data-view="canvas"]').click();
    await page.locator('[data-view="story"]').click();
    assert.equal(await pressed(), "false,false,true");
    await page.evaluate(() => (window as any).__bar.setViewMode("split"));
    assert.equal(await pressed(), "false,true,false");
    await page.locator(".vmr-search-pill").click();
    assert.deepEqual(await calls(page), [["view", "story"], ["palette"]]);
    await page.close();
  });

  test("undo and redo start disabled and dimmed, follow the history, and swap drawings right to left", async () => {
    const { page } = await openBar();
    const state = () =>
      page.evaluate(() =>
        Array.from(document.querySelectorAll<HTMLButtonElement>(".vmr-history-btn"), (b) => [b.getAttribute("aria-label"), b.disabled, b.style.opacity]),
      );
    assert.deepEqual(await state(), [["ביטול פעולה", true, "0.4"], ["ביצוע מחדש", true, "0.4"]]);
    await page.evaluate(() => (window as any).__bar.setHistoryState(true, false));
    assert.deepEqual(await state(), [["ביטול פעולה", false, "1"], ["ביצוע מחדש", true, "0.4"]]);
    await page.locator(".vmr-history-btn").first().click();
    const drawings = await page.evaluate(() => {
      const { __VMR_PAGE__: p } = window as any;
      const svg = (b: Element) => b.querySelector("svg")!.innerHTML;
      const [undo, redo] = Array.from(document.querySelectorAll(".vmr-history-btn"));
      const rtl = [svg(undo!), svg(redo!)];
      p.getI18n().setLanguage("en");
      const [undoLtr, redoLtr] = Array.from(document.querySelectorAll(".vmr-history-btn"));
      return { swapped: rtl[0] === svg(redoLtr!) && rtl[1] === svg(undoLtr!), differ: rtl[0] !== rtl[1], dir: document.querySelector(".vmr-top-bar")!.getAttribute("dir") };
    });
    assert.deepEqual(drawings, { swapped: true, differ: true, dir: "ltr" });
    assert.deepEqual(await calls(page), [["undo"]]);
    await page.close();
  });
});

describe("the quick menu", () => {
  const entries = (page: Page) => page.locator(".vmr-quick-menu-item");
  const focusedText = (page: Page) => page.evaluate(() => document.activeElement?.querySelector("span")?.textContent ?? document.activeElement?.className);

  test("opened by the keyboard it focuses the first entry; arrows wrap; Home, End; Escape returns to the button", async () => {
    const { page } = await openBar();
    await page.locator(".vmr-menu-btn").focus();
    await page.keyboard.press("Enter");
    assert.equal(await page.locator(".vmr-menu-btn").getAttribute("aria-expanded"), "true");
    assert.equal(await entries(page).count(), 16);
    assert.equal(await page.locator(".vmr-quick-menu-sep").count(), 4);
    assert.equal(await focusedText(page), "פרויקטים");
    await page.keyboard.press("ArrowUp");
    assert.equal(await focusedText(page), "יציאה מהתוכנה");
    await page.keyboard.press("ArrowDown");
    assert.equal(await focusedText(page), "פרויקטים");
    await page.keyboard.press("End");
    assert.equal(await focusedText(page), "יציאה מהתוכנה");
    await page.keyboard.press("Home");
    await page.keyboard.press("ArrowDown");
    assert.equal(await focusedText(page), "הקמת מסמך חדש...");
    await page.keyboard.press("Escape");
    assert.equal(await page.locator(".vmr-quick-menu").count(), 0);
    assert.equal(await page.evaluate(() => document.activeElement?.classList.contains("vmr-menu-btn")), true);
    assert.equal(await page.locator(".vmr-menu-btn").getAttribute("aria-expanded"), "false");
    assert.deepEqual(await calls(page), []);
    await page.close();
  });

  test("a click runs the entry and closes; a press outside the bar, Escape elsewhere and Tab close it", async () => {
    const { page } = await openBar();
    const open = async () => {
      await page.locator(".vmr-menu-btn").click();
      assert.equal(await page.locator(".vmr-quick-menu").count(), 1);
    };
    const closed = async (how: string) => assert.equal(await page.locator(".vmr-quick-menu").count(), 0, how);
    await open();
    await entries(page).nth(4).hover();
    assert.equal(await focusedText(page), "שמירת מסמך");
    await entries(page).nth(4).click();
    await closed("click on an entry");
    await open();
    await page.locator(".vmr-menu-btn").click();
    await closed("the button again");
    await open();
    // A handler that stops the press does not keep the menu open.
    await page.evaluate(() => document.body.addEventListener("pointerdown", (e) => e.stopPropagation(), { once: true }));
    await page.mouse.click(400, 500);
    await closed("a press outside the bar");
    await open();
    await page.locator("body").press("Escape");
    await closed("Escape in the page");
    await open();
    await entries(page).first().focus();
    await page.keyboard.press("Tab");
    await closed("Tab");
    const shortcuts = await page.evaluate(() => {
      (document.querySelector(".vmr-menu-btn") as HTMLElement).click();
      return Array.from(document.querySelectorAll(".vmr-quick-menu-item"), (i) => i.querySelector("kbd")?.textContent ?? "").join("|");
    });
    assert.equal(shortcuts, "Ctrl+Shift+P|Ctrl+N|Ctrl+O|Ctrl+I|Ctrl+S|Ctrl+Shift+S|F2|Ctrl+Shift+C||||Ctrl+E|Ctrl+,|||Ctrl+Q");
    assert.deepEqual(await calls(page), [["menu", "save-document"]]);
    await page.close();
  });

  test("the menu opens under the button at its outer edge in either direction", async () => {
    const { page } = await openBar();
    const edges = async () =>
      page.evaluate(() => {
        (document.querySelector(".vmr-menu-btn") as HTMLElement).click();
        const b = document.querySelector(".vmr-menu-btn")!.getBoundingClientRect();
        const menu = document.querySelector<HTMLElement>(".vmr-quick-menu")!;
        const m = menu.getBoundingClientRect();
        const bar = document.querySelector(".vmr-top-bar")!;
        const dir = bar.getAttribute("dir");
        // The laid-out top, without the opening animation's shift.
        const top = bar.getBoundingClientRect().top + parseFloat(getComputedStyle(menu).top);
        const out = { top: Math.round(top - b.bottom), edge: Math.round(dir === "rtl" ? m.right - b.right : m.left - b.left) };
        (document.querySelector(".vmr-menu-btn") as HTMLElement).click();
        return out;
      });
    assert.deepEqual(await edges(), { top: 0, edge: 0 });
    await page.evaluate(() => (window as any).__VMR_PAGE__.getI18n().setLanguage("en"));
    assert.deepEqual(await edges(), { top: 0, edge: 0 });
    await page.close();
  });
});

describe("window buttons", () => {
  const clickAll = async (page: Page) => {
    for (const kind of ["min", "max", "close"]) await page.locator(`.vmr-win-${kind}`).click();
    await page.waitForTimeout(50);
  };

  test("each button sends its command when the host lists it", async () => {
    const { page, errors } = await openBar();
    await clickAll(page);
    assert.deepEqual(await hostCalls(page), ["vmr_minimize_window", "vmr_maximize_window", "vmr_close_window"]);
    assert.deepEqual(await calls(page), []);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("refused commands are warnings; a refused close quits once; no unhandled rejection", async () => {
    const refused = (name: string) => ({ reject: `Command ${name} is not available yet` });
    const { page, errors, warnings } = await openBar({
      answers: { vmr_minimize_window: refused("vmr_minimize_window"), vmr_maximize_window: refused("vmr_maximize_window"), vmr_close_window: refused("vmr_close_window") },
    });
    await page.evaluate(() => window.addEventListener("unhandledrejection", (e) => ((window as any).__unhandled = String(e.reason))));
    await clickAll(page);
    assert.deepEqual(await calls(page), [["menu", "quit-app"]]);
    assert.equal(warnings.length, 3);
    assert.ok(warnings[2]!.includes("Command vmr_close_window is not available yet"), warnings[2]);
    assert.equal(await page.evaluate(() => (window as any).__unhandled ?? null), null);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("without closeWindow the close button runs quit-app; without the others nothing happens", async () => {
    const { page } = await openBar({ bootstrap: { settings: {}, capabilities: ["quitApp"] } });
    await clickAll(page);
    assert.deepEqual(await hostCalls(page), []);
    assert.deepEqual(await calls(page), [["menu", "quit-app"]]);
    await page.close();
  });
});

describe("double clicks", () => {
  const centreGap = (page: Page) =>
    page.evaluate(() => {
      const c = document.querySelector(".vmr-top-center")!.getBoundingClientRect();
      return { x: c.left + 4, y: c.top + c.height / 2 };
    });

  test("with the shell's bridge the page leaves the double click to the shell", async () => {
    const { page } = await openBar();
    const gap = await centreGap(page);
    await page.mouse.dblclick(gap.x, gap.y);
    await page.waitForTimeout(50);
    assert.deepEqual(await hostCalls(page), []);
    await page.close();
  });

  test("with another bridge offering maximizeWindow: once on the centre, never on the title or a control", async () => {
    // A preload object makes the page's bridge the other desktop host's.
    const { page } = await openBar({ shell: false }, "window.vmrIpc = { maximizeWindow() { window.__maximized = (window.__maximized || 0) + 1; } };");
    const gap = await centreGap(page);
    await page.evaluate(() => (window as any).__bar.setDocumentTitle("Book"));
    await page.mouse.dblclick(gap.x, gap.y);
    await page.locator(".vmr-search-pill").dblclick();
    await page.locator(".vmr-doc-title-name").dblclick();
    assert.equal(await page.locator(".vmr-doc-title-input").count(), 1);
    assert.equal(await page.evaluate(() => (window as any).__maximized ?? 0), 1);
    await page.close();
  });
});

// The shell's rule for a press, taken from the shell's own page script, so
// the bar is checked against what the window does.
function shellDragRule(): string {
  const source = fs.readFileSync(path.join(process.env["VMR_SOURCE_DIR"] ?? "", "app/platform/web_bridge.cpp"), "utf8");
  const controls = /var CONTROLS = '[^\n]*';/.exec(source);
  const start = source.indexOf("function dragRegionOf(target) {");
  const end = source.indexOf("\n  }\n", start);
  assert.ok(controls && start >= 0 && end > start, "the shell's drag rule was not found in web_bridge.cpp");
  return `${controls[0]}\n${source.slice(start, end + 4)}`;
}

test("which element takes a press at each point of the bar, by the shell's rule", async () => {
  const { page } = await openBar();
  await page.evaluate(() => {
    const bar = (window as any).__bar;
    bar.setPageLabel("ב עמוד א");
    bar.setDocumentTitle("Book.vmr");
  });
  const rule = shellDragRule();
  const results = (await page.evaluate(`(() => {
    ${rule}
    const bar = document.querySelector(".vmr-top-bar");
    const centre = (e) => { const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; };
    const b = bar.getBoundingClientRect();
    const c = document.querySelector(".vmr-top-center").getBoundingClientRect();
    const points = {
      "empty area": [b.right - 5, b.top + b.height / 2],
      "centre gap": [c.left + 4, c.top + c.height / 2],
    };
    const named = {
      "title separator": document.querySelectorAll(".vmr-doc-title-sep")[0],
      "page separator": document.querySelectorAll(".vmr-doc-title-sep")[1],
      "page label": document.querySelector(".vmr-doc-title-page"),
      "title": document.querySelector(".vmr-doc-title-name"),
      "product button": document.querySelector(".vmr-brand-btn"),
      "menu button": document.querySelector(".vmr-menu-btn"),
      "view button": document.querySelector('[data-view="split"]'),
      "search pill": document.querySelector(".vmr-search-pill"),
      "undo": document.querySelector(".vmr-history-btn"),
      "minimise": document.querySelector(".vmr-win-min"),
      "maximise": document.querySelector(".vmr-win-max"),
      "close": document.querySelector(".vmr-win-close"),
    };
    const out = {};
    for (const [name, [x, y]] of Object.entries(points)) {
      const hit = document.elementFromPoint(x, y);
      out[name] = { drag: dragRegionOf(hit) !== null, onTarget: bar.contains(hit) && !hit.closest("button, [role=button]") };
    }
    for (const [name, element] of Object.entries(named)) {
      const [x, y] = centre(element);
      const hit = document.elementFromPoint(x, y);
      out[name] = { drag: dragRegionOf(hit) !== null, onTarget: element.contains(hit) };
    }
    return out;
  })()`)) as Record<string, { drag: boolean; onTarget: boolean }>;
  const dragging = new Set(["empty area", "centre gap", "title separator", "page separator", "page label"]);
  for (const [name, { drag, onTarget }] of Object.entries(results)) {
    assert.ok(onTarget, `${name}: the point does not fall on it`);
    assert.equal(drag, dragging.has(name), `${name}: ${drag ? "drags" : "does not drag"} the window`);
  }
  assert.equal(Object.keys(results).length, 14);
  // The marker is on exactly the listed elements, and on no control.
  const marked = await page.evaluate(() => Array.from(document.querySelectorAll("[data-vmr-drag-region]"), (e) => e.className).join("|"));
  assert.equal(marked, "vmr-top-bar|vmr-top-center|vmr-doc-title-sep|vmr-doc-title-sep|vmr-doc-title-page");
  await page.close();
});
