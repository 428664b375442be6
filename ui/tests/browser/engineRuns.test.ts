// The application page against the real engine: the forwarding stand-in hands
// typeset, open, save and export to one host process for the whole file, so
// its layout cache lasts from request to request as in the window.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { describe, test } from "node:test";
import type { Page } from "playwright-core";
import { useBrowserSession } from "../support/browserSession.ts";
import { FORWARDED_COMMANDS, type ForwardedCall } from "../support/forwardingHost.ts";
import { newDocument, startApp, typeInStory, waitForEnginePages } from "../support/appDriver.ts";

const session = useBrowserSession({ forward: true });
const typesets = (): ForwardedCall[] => session.host!.calls.filter((c) => c.command === "vmr_typeset_document");

describe("the page on the real engine", () => {
  test("a new gemara document shows engine pages; one typed word is laid out alone", async () => {
    const page: Page = await startApp(session, { forward: FORWARDED_COMMANDS });
    await newDocument(page, "gemara");
    await waitForEnginePages(page);
    const sheets = await page.evaluate(() => ({
      engine: document.querySelectorAll(".vmr-page-layout-engine").length,
      fallback: document.querySelectorAll("[data-fallback]").length,
    }));
    assert.ok(sheets.engine > 0);
    assert.equal(sheets.fallback, 0);
    const before = typesets().length;
    assert.ok(before > 0 && typesets().every((c) => c.ok), JSON.stringify(typesets().map((c) => c.ok)));

    await typeInStory(page, " מילה");
    await page.waitForFunction((n) => (window as any).__VMR_TEST__.calls.filter((c: { command: string }) => c.command === "vmr_typeset_document").length > n, before);
    // The page's call is answered once the host has written its line.
    const deadline = Date.now() + 30_000;
    while (typesets().length <= before && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    const relaid = typesets()[before]!;
    assert.equal(relaid.ok, true);
    assert.equal(relaid.misses, 1, `cache counts after one word: ${JSON.stringify(relaid)}`);
  });
});

describe("a text frame's font", () => {
  // The families a frame's lines are drawn in on the canvas.
  const lineFamilies = (page: Page, flow: string) =>
    page.evaluate((f) => {
      const out = new Set<string>();
      for (const frame of Array.from(document.querySelectorAll<HTMLElement>(`.vmr-page-layout-engine .vmr-interactive-frame[data-flow-id="${f}"]`)))
        for (const e of Array.from(frame.querySelectorAll<HTMLElement>(".vmr-line, .vmr-line *"))) if (e.style.fontFamily) out.add(e.style.fontFamily.split(",")[0]!.replace(/["']/g, "").trim());
      return [...out];
    }, flow);

  // How many characters of the PDF the page exports now each font draws, as mutool reads them.
  const exportedFonts = async (page: Page, fileName: string): Promise<Map<string, number>> => {
    const count = session.host!.calls.length;
    await page.evaluate(
      (name) => (window as any).vmrApp.output.runExport({ format: "PDF/X-4", range: "all", fromPage: 1, toPage: 1, bleed: false, cropMarks: false, registrationMarks: false, colorProfile: "FOGRA39", fileName: name }),
      fileName,
    );
    const render = session.host!.calls.slice(count).find((c) => c.command === "vmr_render_pdf");
    assert.ok(render?.ok, JSON.stringify(render?.error));
    const args = render!.args as { payload?: { outputPath?: string }; outputPath?: string };
    const pdf = args.payload?.outputPath ?? args.outputPath;
    assert.ok(pdf, JSON.stringify(render!.args).slice(0, 300));
    const text = execFileSync("mutool", ["draw", "-F", "stext", "-o", "-", pdf!], { encoding: "utf8", maxBuffer: 256 << 20 });
    const counts = new Map<string, number>();
    for (const block of text.split("<font ").slice(1)) {
      const name = /^name="([^"]*)"/.exec(block)?.[1] ?? "";
      const chars = block.split("</font>")[0]!.split("<char ").length - 1;
      counts.set(name, (counts.get(name) ?? 0) + chars);
    }
    return counts;
  };

  test("reaches the frame's paragraphs on the canvas and in the exported PDF, and no other flow's", async () => {
    const page: Page = await startApp(session, { forward: FORWARDED_COMMANDS });
    await newDocument(page, "gemara");
    await waitForEnginePages(page);
    const rashiBefore = await lineFamilies(page, "rashi");
    const gemaraBefore = await lineFamilies(page, "gemara");
    assert.ok(rashiBefore.includes("Noto Rashi Hebrew"), JSON.stringify(rashiBefore));
    assert.equal(rashiBefore.includes("Noto Serif Hebrew"), false, JSON.stringify(rashiBefore));
    const fontsBefore = await exportedFonts(page, "before.pdf");
    // As a reader picks the frame in the split view: a press on its text selects the frame and makes
    // its flow the one the story editor holds.
    await page.evaluate(() => (window as any).vmrApp.views.setViewMode("split"));
    const line = page.locator('.vmr-page-layout-engine .vmr-interactive-frame[data-flow-id="rashi"] [data-para-id]').first();
    await line.click();
    await page.waitForFunction(() => (window as any).vmrApp.activeFlowId === "rashi" && (window as any).vmrApp.inspector.getMode() === "text-frame");
    // The family chosen with the frame selected.
    await page.evaluate(() => {
      const select = document.querySelector<HTMLSelectElement>('.vmr-inspector-bar [data-focus-key="font-family"]')!;
      select.value = "Noto Serif Hebrew";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    // The next layout draws the frame in the chosen face, however long a busy machine takes.
    await page.waitForFunction(() => {
      const lines = document.querySelectorAll<HTMLElement>('.vmr-page-layout-engine .vmr-interactive-frame[data-flow-id="rashi"] .vmr-line *');
      return Array.from(lines).some((e) => e.style.fontFamily.split(",")[0]!.includes("Noto Serif Hebrew"));
    }, undefined, { timeout: 150_000 });
    const rashiAfter = await lineFamilies(page, "rashi");
    assert.ok(rashiAfter.includes("Noto Serif Hebrew") && !rashiAfter.includes("Noto Rashi Hebrew"), JSON.stringify(rashiAfter));
    assert.deepEqual(await lineFamilies(page, "gemara"), gemaraBefore);

    // The Rashi flow's characters move from its own face to the chosen one; the other flows' stay.
    const fontsAfter = await exportedFonts(page, "after.pdf");
    // The samples' bold opening words too: the chosen face has no bold, so it is emboldened from its regular.
    const rashi = (fonts: Map<string, number>) => (fonts.get("NotoRashiHebrew-Regular") ?? 0) + (fonts.get("NotoRashiHebrew-Bold") ?? 0);
    const moved = rashi(fontsBefore) - rashi(fontsAfter);
    const gained = (fontsAfter.get("NotoSerifHebrew-Regular") ?? 0) - (fontsBefore.get("NotoSerifHebrew-Regular") ?? 0);
    const report = JSON.stringify([[...fontsBefore], [...fontsAfter]]);
    assert.ok(moved > 100, report);
    assert.ok(Math.abs(gained - moved) <= moved * 0.1, report);
    assert.equal(fontsAfter.get("FrankRuhlLibre-Regular"), fontsBefore.get("FrankRuhlLibre-Regular"), report);
    await page.close();
  });
});
