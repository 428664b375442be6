// The command palette on its component test page: the built-in commands,
// search and highlights, keys, plugin items, and another dialog being open.
import assert from "node:assert/strict";
import { test } from "node:test";
import type { Page } from "playwright-core";
import { useBrowserSession } from "../support/browserSession.ts";

const session = useBrowserSession();

// The palette with the built-in commands in the given language; every
// action records its id in `window.__ran`.
async function openPalette(language: "he" | "en" = "en"): Promise<{ page: Page; errors: string[] }> {
  const opened = await session.openPage("bars", { bootstrap: { settings: { vmr_lang: language } } });
  await opened.page.evaluate(() => {
    const w = window as any;
    const p = w.__VMR_PAGE__;
    w.__ran = [];
    const handlers = Object.fromEntries(p.PALETTE_COMMAND_IDS.map((id: string) => [id, () => w.__ran.push(id)]));
    w.__palette = new p.CommandPalette(p.buildCommands(handlers, p.t));
    const field = document.createElement("input");
    field.id = "field";
    document.getElementById("app")!.append(field);
  });
  return opened;
}

const listed = (page: Page) =>
  page.evaluate(() =>
    Array.from(document.querySelectorAll(".vmr-palette-list > *"), (e) =>
      e.classList.contains("vmr-palette-category") ? `# ${e.textContent}` : e.querySelector(".vmr-palette-title")!.textContent,
    ),
  );
const isOpen = (page: Page) => page.evaluate(() => (window as any).__palette.getIsOpen() as boolean);
const selected = (page: Page) => page.evaluate(() => document.querySelector(".vmr-palette-item.active .vmr-palette-title")?.textContent ?? null);

test("the built-in commands under their headings, in item order; zoom 100% has no badge", async () => {
  const { page } = await openPalette();
  await page.keyboard.press("Control+K");
  assert.equal(await isOpen(page), true);
  const headings = (await listed(page)).filter((t) => t.startsWith("# ")).map((t) => t.slice(2));
  assert.deepEqual(headings, ["About", "Typography", "Output & Print", "Projects & Documents", "Pages & Navigation", "Projects & Documents", "Pages & Navigation", "View & Grid"]);
  const zoom = await page.evaluate(() => {
    const row = Array.from(document.querySelectorAll(".vmr-palette-item")).find((r) => r.textContent!.includes("Zoom 100%"))!;
    return row.querySelectorAll("kbd").length;
  });
  assert.equal(zoom, 0);
  assert.equal(await page.locator(".vmr-palette-foot span").last().textContent(), "19 results");
  assert.equal(await selected(page), "What's New & Changelog");
  await page.close();
});

test("search: points, shortcuts and quotes; highlights as text in marks", async () => {
  const { page } = await openPalette("he");
  await page.evaluate(() => {
    const w = window as any;
    w.__palette.setItems([
      { id: "p", title: "שָׁלוֹם עולם", category: "א", action() {} },
      { id: "s", title: "שמירה", category: "א", shortcut: "Ctrl+S", action() {} },
      { id: "q", title: "צה״ל", subtitle: "<img src=x onerror=alert(1)>", category: "ב", action() {} },
      { id: "m", title: "<b>bold</b> text", category: "<i>cat</i>", action() {} },
    ]);
    w.__palette.show();
  });
  const input = page.locator(".vmr-palette-input");
  const rows = () =>
    page.evaluate(() =>
      Array.from(document.querySelectorAll(".vmr-palette-item .vmr-palette-title"), (t) => [t.textContent, Array.from(t.querySelectorAll("mark"), (m) => m.textContent).join("|")]),
    );
  const cases: Array<[string, Array<[string, string]>]> = [
    ["שלום", [["שָׁלוֹם עולם", ""]]],
    ["עולם", [["שָׁלוֹם עולם", "עולם"]]],
    ["ctrl+s", [["שמירה", ""]]],
    ["צה“ל", [["צה״ל", ""]]],
    ["bold", [["<b>bold</b> text", "bold"]]],
    ["cat", [["<b>bold</b> text", ""]]],
  ];
  for (const [query, want] of cases) {
    await input.fill(query);
    assert.deepEqual(await rows(), want, query);
  }
  assert.equal(await page.locator(".vmr-palette-list b, .vmr-palette-list i, .vmr-palette-list img").count(), 0);
  await input.fill("nothing at all");
  assert.equal(await page.locator(".vmr-palette-empty").textContent(), "לא נמצאו פקודות תואמות");
  assert.equal(await input.getAttribute("aria-activedescendant"), null);
  await input.press("Enter");
  assert.equal(await isOpen(page), true, "Enter with nothing listed leaves it open");
  await page.close();
});

test("keys in the field: arrows wrap, Home and End, Enter runs, Escape closes and gives the focus back", async () => {
  const { page } = await openPalette();
  await page.locator("#field").focus();
  await page.keyboard.press("Control+K");
  await page.keyboard.press("ArrowUp");
  assert.equal(await selected(page), "Text Editor");
  await page.keyboard.press("ArrowDown");
  assert.equal(await selected(page), "What's New & Changelog");
  await page.keyboard.press("End");
  await page.keyboard.press("Home");
  await page.keyboard.press("ArrowDown");
  const active = await page.locator(".vmr-palette-item.active").getAttribute("id");
  assert.equal(await page.locator(".vmr-palette-input").getAttribute("aria-activedescendant"), active);
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement?.className), "vmr-palette-input");
  await page.keyboard.press("Enter");
  assert.equal(await isOpen(page), false);
  assert.deepEqual(await page.evaluate(() => (window as any).__ran), ["cmd-full-justify"]);
  assert.equal(await page.evaluate(() => document.activeElement?.id), "field");
  await page.keyboard.press("Control+K");
  await page.keyboard.press("Escape");
  assert.equal(await isOpen(page), false);
  assert.equal(await page.evaluate(() => document.activeElement?.id), "field");
  await page.close();
});

test("a plugin item with a listed id replaces the row and keeps it selected; removal keeps the selection", async () => {
  const { page } = await openPalette();
  await page.keyboard.press("Control+K");
  for (let i = 0; i < 6; i++) await page.keyboard.press("ArrowDown");
  assert.equal(await selected(page), "Export for print");
  await page.evaluate(() => {
    const palette = (window as any).__palette;
    palette.registerItem({ id: "cmd-export-pdf", title: "Export (plugin)", category: "Output & Print", action() {} });
    palette.registerItem({ id: "plugin-a", title: "Plugin A", category: "Plugins", action() {} });
  });
  assert.equal(await selected(page), "Export (plugin)");
  const titles = await listed(page);
  assert.equal(titles.filter((t) => t === "Export (plugin)").length, 1);
  assert.equal(titles.includes("Export for print"), false);
  assert.deepEqual(titles.slice(-2), ["# Plugins", "Plugin A"]);
  await page.evaluate(() => (window as any).__palette.unregisterItem("cmd-full-justify"));
  assert.equal(await selected(page), "Export (plugin)");
  // An item after the removed one is still found by its id.
  await page.evaluate(() => (window as any).__palette.registerItem({ id: "plugin-a", title: "Plugin A again", category: "Plugins", action() {} }));
  const after = await listed(page);
  assert.deepEqual(after.slice(-2), ["# Plugins", "Plugin A again"]);
  assert.equal(after.includes("Export (plugin)"), true);
  await page.close();
});

test("a failing action is logged and the palette is already closed", async () => {
  const { page, errors } = await openPalette();
  const logged: string[] = [];
  page.on("console", (m) => {
    if (m.type() === "error") logged.push(m.text());
  });
  await page.evaluate(() => {
    const palette = (window as any).__palette;
    palette.registerItem({ id: "boom", title: "Boom", category: "x", action() { throw new Error("no"); } });
    palette.show();
  });
  await page.locator(".vmr-palette-input").fill("boom");
  await page.locator(".vmr-palette-item").click();
  assert.equal(await isOpen(page), false);
  assert.equal(logged.length, 1, logged.join("\n"));
  assert.ok(logged[0]!.startsWith('[PALETTE] Command "boom" failed:'), logged[0]);
  assert.deepEqual(errors, []);
  await page.close();
});

test("Ctrl+K with another dialog open does nothing; Ctrl+K while open closes; a click outside closes", async () => {
  const { page } = await openPalette();
  await page.evaluate(() => {
    const w = window as any;
    const overlay = document.createElement("div");
    overlay.className = "vmr-overlay";
    overlay.innerHTML = '<div class="vmr-dialog"><button id="inside">x</button></div>';
    document.body.append(overlay);
    w.__dialog = new w.__VMR_PAGE__.ModalController(overlay, () => overlay.classList.remove("vmr-open"));
    overlay.classList.add("vmr-open");
    w.__dialog.opened();
  });
  await page.locator("#inside").focus();
  await page.keyboard.press("Control+K");
  await page.keyboard.press("/");
  assert.equal(await isOpen(page), false);
  await page.evaluate(() => document.querySelector(".vmr-overlay")!.classList.remove("vmr-open"));
  await page.keyboard.press("Control+K");
  assert.equal(await isOpen(page), true);
  await page.keyboard.press("Control+K");
  assert.equal(await isOpen(page), false);
  await page.keyboard.press("Control+K");
  await page.mouse.click(5, 5);
  assert.equal(await isOpen(page), false);
  await page.close();
});

test('"/" in a field types a slash; elsewhere it opens the palette and is not typed', async () => {
  const { page } = await openPalette();
  await page.locator("#field").focus();
  await page.keyboard.type("a/b");
  assert.equal(await page.locator("#field").inputValue(), "a/b");
  assert.equal(await isOpen(page), false);
  await page.evaluate(() => {
    const editable = document.createElement("div");
    editable.id = "editable";
    editable.contentEditable = "true";
    document.getElementById("app")!.append(editable);
    editable.focus();
  });
  await page.keyboard.type("/");
  assert.equal(await page.locator("#editable").textContent(), "/");
  assert.equal(await isOpen(page), false);
  await page.evaluate(() => (document.activeElement as HTMLElement).blur());
  await page.keyboard.type("/");
  assert.equal(await isOpen(page), true);
  assert.equal(await page.locator(".vmr-palette-input").inputValue(), "");
  await page.close();
});

test("a long list: End and ArrowUp reach the last row at once; every row is there a few frames later", async () => {
  const { page } = await openPalette();
  await page.evaluate(() => {
    const palette = (window as any).__palette;
    palette.setItems(Array.from({ length: 300 }, (_, i) => ({ id: `p${i}`, title: `Item-${i}`, category: `Group ${Math.floor(i / 50)}`, action() {} })));
    palette.show();
  });
  await page.keyboard.press("ArrowUp");
  assert.equal(await selected(page), "Item-299");
  assert.equal(await page.locator(".vmr-palette-item.active").getAttribute("id"), "vmr-palette-item-299");
  await page.keyboard.press("Home");
  await page.locator(".vmr-palette-input").fill("item-1");
  await page.keyboard.press("End");
  assert.equal(await selected(page), "Item-199");
  await page.waitForFunction(() => document.querySelectorAll(".vmr-palette-item").length === 111);
  const order = await listed(page);
  assert.deepEqual(order.filter((t) => t.startsWith("# ")), ["# Group 0", "# Group 2", "# Group 3"]);
  assert.deepEqual(order.slice(0, 3), ["# Group 0", "Item-1", "Item-10"]);
  assert.equal(await page.locator(".vmr-palette-foot span").last().textContent(), "111 results");
  await page.close();
});
