// One language at a time: the whole page walked in English finds no Hebrew
// letter outside the document's own content, and walked in Hebrew no Latin
// word outside product, font and file names and keys.
import assert from "node:assert/strict";
import { test } from "node:test";
import type { Page } from "playwright-core";
import { useBrowserSession } from "../support/browserSession.ts";
import { SEEN_UPDATES, newDocument } from "../support/appDriver.ts";

const session = useBrowserSession();

// Every visible text and every spoken or hovered label of the page, outside
// the document's own content, each with where it stands.
const texts = (page: Page, screen: string) =>
  page.evaluate((screen) => {
    // The document's content and the Hebrew samples (the stretchable letters, the language's own name).
    const content = ".vmr-page-sheet, .vmr-page-layout-engine, .vmr-story-editor-content, .vmr-thumb, .vmr-font-preview, .vmr-letter-chip, [data-focus-key^='language-']";
    const shown = (e: Element) => {
      const box = (e as HTMLElement).getBoundingClientRect?.();
      return !!box && box.width > 0 && box.height > 0 && getComputedStyle(e).visibility !== "hidden";
    };
    const where = (e: Element) => {
      const parts: string[] = [];
      for (let n: Element | null = e; n && parts.length < 3; n = n.parentElement) parts.push(n.tagName.toLowerCase() + (n.className && typeof n.className === "string" ? "." + n.className.split(" ")[0] : ""));
      return parts.join(" < ");
    };
    const out: Array<{ screen: string; where: string; text: string }> = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const parent = n.parentElement;
      const text = n.textContent?.trim() ?? "";
      if (!parent || text === "" || parent.closest(content) || parent.closest("script, style") || !shown(parent)) continue;
      if (parent.closest("option")) continue;
      out.push({ screen, where: where(parent), text });
    }
    for (const e of Array.from(document.querySelectorAll("[title], [aria-label], [placeholder]"))) {
      if (e.closest(content) || !shown(e)) continue;
      for (const a of ["title", "aria-label", "placeholder"]) {
        const v = e.getAttribute(a);
        if (v) out.push({ screen, where: `${where(e)} @${a}`, text: v });
      }
    }
    for (const o of Array.from(document.querySelectorAll("select option"))) {
      const s = o.closest("select")!;
      if (!s.closest(content) && shown(s)) out.push({ screen, where: where(s) + " option", text: o.textContent ?? "" });
    }
    return out;
  }, screen);

async function walk(lang: string): Promise<{ found: Array<{ screen: string; where: string; text: string }>; strings: string[] }> {
  const page = await session.browser.newPage({ viewport: { width: 1600, height: 1000 } });
  await page.addInitScript(() => ((window as any).__VMR_TEST_ENV__ = true));
  await page.goto(session.server.origin + session.server.addCase({ bootstrap: { settings: { ...SEEN_UPDATES, vmr_lang: lang } }, answers: { vmr_get_app_info: { result: { version: "0.37.0" } } } }));
  await page.waitForFunction(() => (window as any).vmrApp !== undefined);
  const all: Array<{ screen: string; where: string; text: string }> = [];
  const strings = new Set<string>();
  const app = (script: string) => page.evaluate(script);
  const settle = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50))));
  await settle();
  all.push(...(await texts(page, "start screen")));
  for (const template of ["prose", "gemara"]) {
    await newDocument(page, template);
    await settle();
    for (const view of ["canvas", "split", "story"]) {
      await app(`window.vmrApp.views.setViewMode(${JSON.stringify(view)})`);
      await settle();
      all.push(...(await texts(page, `${template} ${view}`)));
      for (const s of await documentStrings(page)) strings.add(s);
    }
    await app(`window.vmrApp.views.setViewMode("canvas")`);
    for (const mode of ["zero", "text-frame", "text-edit", "multi"]) {
      await app(`window.vmrApp.inspector.setMode(${JSON.stringify(mode)})`);
      await settle();
      all.push(...(await texts(page, `${template} inspector ${mode}`)));
    }
  }
  // Each dialog opened by its command, read, and closed with Escape.
  const dialogs: Array<[string, string]> = [
    ["settings appearance", "window.vmrApp.dialogs.openSettings('appearance')"],
    ["settings accessibility", "window.vmrApp.dialogs.openSettings('accessibility')"],
    ["settings plugins", "window.vmrApp.dialogs.openSettings('plugins')"],
    ["settings updates", "window.vmrApp.dialogs.openSettings('updates')"],
    ["settings logs", "window.vmrApp.dialogs.openSettings('logs')"],
    ["export", "window.vmrApp.output.openExportDialog()"],
    ["about", "window.vmrApp.dialogs.openAbout()"],
    ["what's new", "window.vmrApp.dialogs.openWhatsNew()"],
    ["statistics", "window.vmrApp.output.openTextStats()"],
    ["welcome", "window.vmrApp.dialogs.openWelcome()"],
    ["user guide", "window.vmrApp.dialogs.userGuideModal().show()"],
    ["custom flow", "window.vmrApp.dialogs.customFlowModal().show()"],
    ["text clean-up", "window.vmrApp.palette.items().find((i) => i.id === 'cmd-text-cleanup').action()"],
    ["palette", "document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', code: 'KeyK', ctrlKey: true, bubbles: true }))"],
  ];
  for (const [name, open] of dialogs) {
    await app(open);
    await settle();
    all.push(...(await texts(page, name)));
    await page.keyboard.press("Escape");
    await settle();
  }
  for (const tab of ["pages", "flows", "styles", "layers"]) {
    await app(`window.vmrApp.structureBar.showTab(${JSON.stringify(tab)})`);
    await settle();
    all.push(...(await texts(page, `structure ${tab}`)));
  }
  await page.locator(".vmr-menu-btn").click();
  await settle();
  all.push(...(await texts(page, "quick menu")));
  await page.keyboard.press("Escape");
  await app(`window.vmrApp.views.setViewMode("split"); document.querySelector('[data-title-key="storyFindReplace"]').click()`);
  await settle();
  all.push(...(await texts(page, "find bar")));
  await page.close();
  return { found: all, strings: [...strings] };
}

const HEBREW = /[\u0590-\u05FF\uFB1D-\uFB4F]/;

// The document's own strings, as the walk met them: titles, page labels, the
// names and roles of flows and styles (the template's or the user's), fonts.
const documentStrings = (page: Page): Promise<string[]> =>
  page.evaluate(() => {
    const app = (window as any).vmrApp;
    const state = app.getDocumentState();
    const out = new Set<string>();
    const add = (v: unknown) => typeof v === "string" && v.trim() !== "" && out.add(v);
    add(app.documentTitle);
    add(String(app.documentTitle ?? "").replace(/\.vmr$/i, ""));
    add(state.title);
    for (const label of Array.from(document.querySelectorAll(".vmr-spread-label"), (e) => e.textContent)) add(label);
    for (const id of Object.keys(state.flows ?? {})) add(app.views.flowDisplayName(id));
    for (const flow of app.structureBar.getFlows()) {
      add(flow.name);
      add(flow.role);
    }
    for (const style of Object.values(state.styles ?? {}) as Array<{ name?: string }>) add(style.name);
    for (const style of app.structureBar.getVisibleStyles()) add(style.name);
    for (const option of Array.from(document.querySelectorAll<HTMLOptionElement>("select option"))) if (/^[A-Z]/.test(option.value)) add(option.value);
    return [...out];
  });

type Found = { screen: string; where: string; text: string };

// What is left of a text once the document's strings are taken out of it.
// Hebrew numbers (a page's label, a folio's side) are the document's numbering: letters with a geresh or gershayim.
function withoutDocumentStrings(text: string, strings: readonly string[]): string {
  let rest = text;
  for (const s of [...strings].sort((a, b) => b.length - a.length)) rest = rest.split(s).join(" ");
  return rest.replace(/[\u05D0-\u05EA]*[\u05F3\u05F4][\u05D0-\u05EA]?/g, " ");
}

const report = (found: Found[]): string => [...new Set(found.map((f) => `${f.screen} | ${f.where} | ${f.text.slice(0, 100)}`))].join("\n");

test("in English no Hebrew letter outside the document's content, its flows' and styles' names and the Hebrew samples", async () => {
  const { found, strings } = await walk("en");
  const left = found.filter((f) => HEBREW.test(withoutDocumentStrings(f.text, strings)));
  assert.equal(left.length, 0, report(left));
});

// Names of products, formats, standards and colour profiles, keys, units,
// the bold/italic/underline glyphs and frame coordinates.
const LATIN_NAMES = new Set(
  ("Velmora VMR vmr PDF X CMYK RGB K USB SHA TypeScript JavaScript ts js API Word MD Markdown docx md txt GREP Safer ICC " +
    "Coated FOGRA39 FOGRA51 PSO ISO GRACoL US Web SWOP " +
    "Ctrl Shift Alt Tab Esc Enter Home End PageUp PageDown F2 pt mm px B I U Tx Y A4 B5 DPI").split(" "),
);

test("in Hebrew no Latin word but names of products, fonts, formats and files, and keys", async () => {
  const { found, strings } = await walk("he");
  const latin = (text: string) =>
    withoutDocumentStrings(text, strings)
      .replace(/\b(Ctrl|Shift|Alt)\+\S+/g, " ")
      .replace(/\bv?\d+(\.\d+)+\b|\bv\d+\b|PDF\/X-\d[a-z]?/g, " ")
      .replace(/\b(frame|style)-[a-z0-9-]+/g, " ")
      .match(/[A-Za-z][A-Za-z0-9]*/g) ?? [];
  const left = found.filter((f) => latin(f.text).some((word) => !LATIN_NAMES.has(word)));
  assert.equal(left.length, 0, report(left));
});
