// The action HUD on its component test page with fake callbacks: the size
// controls, the weight and alignment, placement and dragging, Escape.
import assert from "node:assert/strict";
import { test } from "node:test";
import type { Page } from "playwright-core";
import { useBrowserSession } from "../support/browserSession.ts";

const session = useBrowserSession();

async function openHud(fonts: Array<{ family: string; label: string }> = []): Promise<Page> {
  const { page } = await session.openPage("bars", { bootstrap: { settings: {} } });
  await page.setViewportSize({ width: 1200, height: 800 });
  await page.evaluate((list) => {
    const w = window as any;
    w.__calls = [];
    const record = (name: string) => (...args: unknown[]) => w.__calls.push([name, ...args]);
    w.__hud = new w.__VMR_PAGE__.ActionHud(
      {
        onFontChange: record("font"),
        onSizeChange: record("size"),
        onWeightChange: record("weight"),
        onAlignChange: record("align"),
        onStyleChange: record("style"),
        onDismiss: record("dismiss"),
      },
      { fonts: () => list },
    );
  }, fonts);
  // Shown once so that its fonts load; its width is then what it will be.
  await page.evaluate(async () => {
    const hud = (window as any).__hud;
    hud.showAt(0, 0);
    await document.fonts.ready;
    hud.hide();
  });
  return page;
}

const calls = (page: Page) => page.evaluate(() => (window as any).__calls.splice(0) as unknown[][]);
const showAt = (page: Page, x: number, y: number, state: object = {}) =>
  page.evaluate(([px, py, s]) => (window as any).__hud.showAt(px, py, s), [x, y, state] as const);
const box = (page: Page) =>
  page.evaluate(() => {
    const r = document.querySelector(".vmr-action-hud")!.getBoundingClientRect();
    return { left: Math.round(r.left), top: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) };
  });
const sizeField = (page: Page) => page.locator(".vmr-hud-size");

test("size: held within 6 and 150 and still reported; the field refuses what it cannot read", async () => {
  const page = await openHud();
  await showAt(page, 600, 400, { size: 6 });
  await page.getByRole("button", { name: "הקטן גופן" }).click();
  assert.equal(await sizeField(page).inputValue(), "6pt");
  await showAt(page, 600, 400, { size: 150 });
  await page.getByRole("button", { name: "הגדל גופן" }).click();
  assert.deepEqual(await calls(page), [["size", 6], ["size", 150]]);
  await showAt(page, 600, 400, { size: 14 });
  for (const [typed, shown, reported] of [["200", "14pt", null], ["abc", "14pt", null], ["9", "9pt", 9], [" 12pt bold", "12pt", 12]] as const) {
    await sizeField(page).fill(typed);
    await sizeField(page).press("Enter");
    assert.equal(await sizeField(page).inputValue(), shown, typed);
    assert.deepEqual(await calls(page), reported === null ? [] : [["size", reported]], typed);
  }
  await page.close();
});

test("the starting state: weight from bold, fontWeight or font_weight; alignment cycles; unknown alignment acts as right", async () => {
  const page = await openHud();
  const pressed = () => page.locator('.vmr-hud-btn[aria-label="מודגש"]').getAttribute("aria-pressed");
  for (const [state, want] of [[{ fontWeight: 600 }, "false"], [{ font_weight: 700 }, "true"], [{ fontWeight: "bold" }, "true"], [{ bold: false, fontWeight: 700 }, "false"], [{ fontWeight: "700" }, "true"]] as const) {
    await showAt(page, 600, 400, state);
    assert.equal(await pressed(), want, JSON.stringify(state));
  }
  await page.locator('.vmr-hud-btn[aria-label="מודגש"]').click();
  await showAt(page, 600, 400, { align: "right" });
  const align = page.locator(".vmr-hud-btn[aria-label^='שנה יישור']");
  for (let i = 0; i < 3; i++) await align.click();
  assert.equal(await align.getAttribute("aria-label"), "שנה יישור (ימין / מרכז / בלוק): ימין");
  await showAt(page, 600, 400, { align: "left" });
  assert.equal(await align.getAttribute("aria-label"), "שנה יישור (ימין / מרכז / בלוק): ימין");
  await align.click();
  assert.deepEqual(await calls(page), [["weight", false, 400], ["align", "justify"], ["align", "center"], ["align", "right"], ["align", "right"]]);
  await page.close();
});

test("the font list comes from the service; with none the default family is shown; styles and close", async () => {
  let page = await openHud();
  await showAt(page, 600, 400);
  assert.deepEqual(await page.locator(".vmr-hud-font option").allTextContents(), ["Frank Ruhl Libre"]);
  await page.close();
  page = await openHud([{ family: "Frank Ruhl Libre", label: "פרנק רוהל" }, { family: "David Libre", label: "<b>דוד</b>" }]);
  await showAt(page, 600, 400, { font: "David Libre", style: "rashi" });
  assert.equal(await page.locator(".vmr-hud-font").inputValue(), "David Libre");
  assert.deepEqual(await page.locator(".vmr-hud-font option").allTextContents(), ["פרנק רוהל", "<b>דוד</b>"]);
  assert.deepEqual(await page.locator(".vmr-hud-style option").allTextContents(), ["גמרא", 'רש"י', "תוספות", "כותרת"]);
  assert.equal(await page.locator(".vmr-hud-style").inputValue(), "rashi");
  await page.locator(".vmr-hud-font").selectOption("Frank Ruhl Libre");
  await page.locator(".vmr-hud-style").selectOption("heading");
  await page.locator(".vmr-hud-close").click();
  assert.equal(await page.evaluate(() => (window as any).__hud.getIsOpen()), false);
  await showAt(page, 600, 400);
  await page.keyboard.press("Escape");
  assert.equal(await page.locator(".vmr-action-hud").isHidden(), true);
  assert.deepEqual(await calls(page), [["font", "Frank Ruhl Libre"], ["style", "heading"], ["dismiss"], ["dismiss"]]);
  await page.close();
});

test("placement by the pointer; after a drag it comes back where it was put, pulled inside a smaller window", async () => {
  const page = await openHud();
  await showAt(page, 600, 400);
  const { width, height } = await box(page);
  assert.deepEqual(await box(page), { left: Math.round(600 - width / 2), top: 400 - 16 - 8 - height, width, height });
  await showAt(page, 600, 100);
  assert.equal((await box(page)).top, 100 + 16 + 8);

  const handle = await page.locator(".vmr-hud-drag-handle").boundingBox();
  await page.mouse.move(handle!.x + 5, handle!.y + 5);
  await page.mouse.down();
  await page.mouse.move(handle!.x + 105, handle!.y + 205, { steps: 4 });
  assert.equal(await page.locator(".vmr-hud-drag-handle").evaluate((e: HTMLElement) => e.style.cursor), "grabbing");
  // The drag goes on outside the HUD, and stops at the window's edge.
  await page.mouse.move(5000, handle!.y + 205, { steps: 2 });
  await page.mouse.up();
  const dragged = await box(page);
  assert.deepEqual(dragged, { left: 1200 - width - 5, top: 100 + 16 + 8 + 200, width, height });
  await page.mouse.move(10, 10);
  assert.equal((await box(page)).left, dragged.left, "the drag ended with the release");

  await showAt(page, 100, 100);
  assert.deepEqual(await box(page), { ...dragged, left: 1200 - width - 10 });
  await page.setViewportSize({ width: 700, height: 300 });
  await showAt(page, 100, 100);
  assert.deepEqual(await box(page), { left: 700 - width - 10, top: 300 - height - 10, width, height });
  await page.close();
});

test("the toolbar leaves the selected line and the caret's line visible", async () => {
  const page = await openHud();
  // A tall selected line (a heading) under the pointer: the HUD sits wholly above it.
  await showAt(page, 600, 430, { line: { top: 380, bottom: 440 } });
  const above = await box(page);
  assert.ok(above.top + above.height <= 380, `HUD ${JSON.stringify(above)} covers the line`);
  // A line near the window's top: below it.
  await showAt(page, 600, 70, { line: { top: 55, bottom: 90 } });
  assert.ok((await box(page)).top >= 90);
  // The caret moves to a line under the open HUD (typing in the editor): the HUD moves off it, on the same side.
  const before = await box(page);
  await page.evaluate(([top, bottom]) => (window as any).__hud.keepClearOf({ top, bottom }), [before.top + 4, before.top + 30] as const);
  const after = await box(page);
  assert.equal(after.left, before.left);
  assert.ok(after.top + after.height <= before.top + 4 || after.top >= before.top + 30, `HUD ${JSON.stringify(after)} still covers the caret's line`);
  // A line clear of it leaves it where it is.
  await page.evaluate(() => (window as any).__hud.keepClearOf({ top: 700, bottom: 720 }));
  assert.deepEqual(await box(page), after);
  await page.close();
});
