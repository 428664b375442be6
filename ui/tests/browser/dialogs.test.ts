// The dialogs on their component test page with fake callbacks and the
// stand-in host.
import assert from "node:assert/strict";
import { test } from "node:test";
import type { Page } from "playwright-core";
import { useBrowserSession } from "../support/browserSession.ts";
import type { StandInCase } from "../support/standInHost.ts";

const session = useBrowserSession();

async function open(testCase: StandInCase = {}): Promise<Page> {
  const { page, errors } = await session.openPage("dialogs", { bootstrap: { settings: { vmr_lang: "en" } }, ...testCase });
  page.on("close", () => assert.deepEqual(errors, []));
  await page.evaluate(() => {
    const w = window as any;
    w.__calls = [];
    w.__record = (name: string) => (...args: unknown[]) => w.__calls.push([name, ...args]);
  });
  return page;
}

const calls = (page: Page) => page.evaluate(() => (window as any).__calls);

test("a second question answers the first with false; Escape in it returns the focus to where it was before the first", async () => {
  const page = await open();
  await page.evaluate(() => {
    const w = window as any;
    const b = document.createElement("button");
    b.id = "origin";
    document.body.append(b);
    b.focus();
    const ask = (n: number) => w.__VMR_PAGE__.confirmDialog({ title: `T${n}`, message: `M${n}`, confirmLabel: "Yes", cancelLabel: "No" }).then((r: boolean) => w.__calls.push([n, r]));
    ask(1);
    ask(2);
  });
  await page.waitForFunction(() => (window as any).__calls.length === 1);
  assert.deepEqual(await calls(page), [[1, false]]);
  const focused = await page.evaluate(() => [document.activeElement?.textContent, document.querySelectorAll(".vmr-confirm-overlay.vmr-open").length]);
  assert.deepEqual(focused, ["No", 1]);
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement?.textContent), "Yes");
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement?.textContent), "No");
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => (window as any).__calls.length === 2);
  assert.deepEqual(await calls(page), [[1, false], [2, false]]);
  assert.equal(await page.evaluate(() => document.activeElement?.id), "origin");
  await page.close();
});

const exportContext = { documentTitle: "Book.vmr", pageCount: 6, spreadLabels: ["ב", "ג"], preflightStatus: "clean" };

test("export: the page choice stays on all pages; file name endings; the profile is disabled but sent for screen PDF", async () => {
  const page = await open();
  await page.evaluate((context) => {
    const w = window as any;
    w.__export = new w.__VMR_PAGE__.ExportDialog(w.__record("export"));
    w.__export.show(context);
  }, exportContext);
  const choices = await page.evaluate(() => Array.from(document.querySelectorAll<HTMLButtonElement>("[data-range]"), (b) => [b.dataset["range"], b.disabled, b.getAttribute("aria-pressed")]));
  assert.deepEqual(choices, [["all", false, "true"], ["spread", true, "false"], ["range", true, "false"]]);
  await page.locator('[data-range="range"]').click({ force: true });
  assert.equal(await page.locator("[data-range-end]").count(), 0);
  await page.locator('[data-format="pdf"]').click();
  assert.equal(await page.locator("[data-export-profile]").isDisabled(), true);
  await page.locator("#vmr-export-name").fill("Out.PDF");
  await page.locator('[data-action="export-go"]').click();
  await page.evaluate((context) => (window as any).__export.show(context), exportContext);
  await page.locator("#vmr-export-name").fill("Plain");
  await page.locator('[data-action="export-go"]').click();
  const sent = (await calls(page)).map((c: any[]) => c[1]);
  assert.deepEqual(sent.map((o: any) => [o.fileName, o.range, o.format, o.colorProfile, o.fromPage, o.toPage]), [
    ["Out.PDF", "all", "pdf", "fogra39", 1, 6],
    ["Plain.pdf", "all", "pdf", "fogra39", 1, 6],
  ]);
  await page.close();
});

test("export: Browse puts the chosen path in the field; the report's checks are listed as text", async () => {
  const page = await open({ answers: { vmr_show_save_dialog: { result: "/home/u/out/Book.pdf" } } });
  await page.evaluate((context) => {
    const w = window as any;
    w.__export = new w.__VMR_PAGE__.ExportDialog(w.__record("export"));
    const checks = [{ title: "<b>x</b>", summary: "s", status: "Fail" }, { title: "ok", summary: "", status: "Pass" }];
    w.__export.show({ ...context, preflightReport: { overall_status: "Warning", checks } });
  }, exportContext);
  await page.locator('[data-action="export-browse"]').click();
  await page.waitForFunction(() => (document.getElementById("vmr-export-name") as HTMLInputElement)?.value === "/home/u/out/Book.pdf");
  const seen = await page.evaluate(() => ({
    args: (window as any).__VMR_TEST__.calls.find((c: any) => c.command === "vmr_show_save_dialog").args,
    badge: document.querySelector("[data-check-badge]")?.getAttribute("data-check-badge"),
    lines: Array.from(document.querySelectorAll(".vmr-export-check-list li"), (li) => [li.querySelector("span")!.className, li.textContent]),
    bold: document.querySelectorAll(".vmr-export-check-list b b").length,
  }));
  assert.deepEqual(seen.args, { options: { defaultPath: "Book.pdf", filters: [{ name: "PDF Document", extensions: ["pdf"] }] } });
  assert.equal(seen.badge, "warning");
  assert.deepEqual(seen.lines, [["vmr-err", "<b>x</b>s"], ["vmr-ok", "ok"]]);
  assert.equal(seen.bold, 0);
  await page.locator('[data-action="export-go"]').click();
  assert.equal((await calls(page))[0]?.[1]?.fileName, "/home/u/out/Book.pdf");
  // A report without checks: the four fixed lines carry its status, and
  // their one icon is drawn once for all of them (the dialog's long lists
  // would otherwise parse a drawing per line).
  const drawn = await page.evaluate((context) => {
    const make = document.createElement.bind(document);
    let templates = 0;
    document.createElement = ((tag: string) => (tag === "template" && templates++, make(tag))) as typeof document.createElement;
    try {
      (window as any).__export.show({ ...context, preflightReport: { overall_status: "Warning" } });
    } finally {
      document.createElement = make as typeof document.createElement;
    }
    return templates;
  }, exportContext);
  const fixed = await page.evaluate(() => [document.querySelector("[data-check-badge]")?.textContent, Array.from(document.querySelectorAll(".vmr-export-check-list li > span:first-child"), (s) => s.className)]);
  assert.deepEqual(fixed, ["Warnings", ["vmr-warn", "vmr-warn", "vmr-warn", "vmr-warn"]]);
  assert.ok(drawn <= 1, `${drawn} drawings parsed`);
  await page.close();
});

const recent = (n: number) => Array.from({ length: n }, (_, i) => ({ name: `Book ${i}.vmr`, path: `/home/u/Book ${i}.vmr`, lastSavedAt: "2020-01-01T10:00:00Z", pages: 2, template: i % 5 }));

async function openWelcome(page: Page, projects: unknown[], hasDocument = false): Promise<void> {
  await page.evaluate(({ projects, hasDocument }) => {
    const w = window as any;
    for (const p of [...projects].reverse()) w.__VMR_PAGE__.addRecentProject(p);
    const r = w.__record;
    w.__guide = new w.__VMR_PAGE__.UserGuideModal(r("guideClosed"));
    w.__welcome = new w.__VMR_PAGE__.WelcomeModal({
      onSelectTemplate: r("template"),
      onImportDocument: r("import"),
      onOpenProject: r("open"),
      onClose: r("close"),
      onExitApp: r("exit"),
      onOpenGuide: () => w.__guide.show(),
    });
    w.__welcome.setHasOpenDocument(hasDocument);
    w.__welcome.show();
  }, { projects, hasDocument });
}

test("start screen: seven projects show six rows and View all (7); rename changes the entry; remove asks and removes the entry only", async () => {
  const page = await open();
  await openWelcome(page, recent(7));
  assert.equal(await page.locator(".vmr-recent-row").count(), 6);
  const toggle = page.locator('[data-action="recent-toggle"]');
  assert.equal(await toggle.textContent(), "View all (7)");
  await toggle.click();
  assert.equal(await page.locator(".vmr-recent-row").count(), 7);
  assert.equal(await page.locator('[data-action="recent-toggle"]').textContent(), "Show less");

  await page.locator('.vmr-recent-row >> nth=0 >> [data-action="recent-rename"]').click();
  const input = page.locator("[data-rename-input]");
  assert.equal(await input.inputValue(), "Book 0");
  await input.fill(" Renamed ");
  await input.press("Enter");
  assert.equal(await page.locator(".vmr-recent-name >> nth=0").textContent(), "Renamed");

  await page.locator('.vmr-recent-row >> nth=1 >> [data-action="recent-remove"]').click();
  const question = await page.evaluate(() => [document.querySelector(".vmr-confirm-overlay h2")?.textContent, document.querySelector(".vmr-confirm-overlay p")?.textContent]);
  assert.deepEqual(question, ["Remove from history", 'Remove "Book 1.vmr" from recent projects?']);
  await page.locator('[data-action="confirm-ok"]').click();
  await page.waitForFunction(() => document.querySelectorAll(".vmr-recent-row").length === 6);
  const names = await page.evaluate(() => (window as any).__VMR_PAGE__.getRecentProjects().map((p: any) => p.name));
  assert.deepEqual(names, ["Renamed.vmr", "Book 2.vmr", "Book 3.vmr", "Book 4.vmr", "Book 5.vmr", "Book 6.vmr"]);
  const hostCalls = await page.evaluate(() => (window as any).__VMR_TEST__.calls.map((c: any) => c.command));
  assert.ok(!hostCalls.some((c: string) => /rename_document|delete/.test(c)), "no file is touched");
  assert.deepEqual(await calls(page), []);
  await page.locator(".vmr-recent-row >> nth=1").click();
  assert.deepEqual(await calls(page), [["open", "/home/u/Book 2.vmr"]]);
  await page.close();
});

test("start screen: a drop without a path marks and unmarks the zone and opens nothing; with a full path it opens", async () => {
  const page = await open();
  await openWelcome(page, []);
  const drop = (path: string | null) =>
    page.evaluate((path) => {
      const overlay = document.querySelector(".vmr-welcome-overlay")!;
      const transfer = new DataTransfer();
      const file = new File(["x"], "Book.vmr");
      if (path !== null) Object.defineProperty(file, "path", { value: path });
      transfer.items.add(file);
      overlay.dispatchEvent(new DragEvent("dragenter", { dataTransfer: transfer, bubbles: true, cancelable: true }));
      const marked = document.querySelector(".vmr-dropzone")!.classList.contains("vmr-drag");
      overlay.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
      return [marked, document.querySelector(".vmr-dropzone")!.classList.contains("vmr-drag"), overlay.classList.contains("vmr-open")];
    }, path);
  assert.deepEqual(await drop(null), [true, false, true]);
  assert.deepEqual(await calls(page), []);
  assert.deepEqual(await drop("/home/u/Book.vmr"), [true, false, false]);
  assert.deepEqual(await calls(page), [["open", "/home/u/Book.vmr"]]);
  await page.close();
});

test("the guide opened from the start screen without a document: Escape closes only the guide and the focus returns to its button", async () => {
  const page = await open();
  await openWelcome(page, []);
  await page.locator('[data-action="welcome-guide"]').click();
  assert.equal(await page.locator(".vmr-guide-overlay.vmr-open").count(), 1);
  await page.locator('[data-guide-section="export"]').click();
  await page.keyboard.press("Escape");
  const after = await page.evaluate(() => ({
    guide: document.querySelector(".vmr-guide-overlay")!.classList.contains("vmr-open"),
    welcome: document.querySelector(".vmr-welcome-overlay")!.classList.contains("vmr-open"),
    focus: (document.activeElement as HTMLElement).dataset["action"],
  }));
  assert.deepEqual(after, { guide: false, welcome: true, focus: "welcome-guide" });
  assert.deepEqual(await calls(page), [["guideClosed"]]);
  await page.evaluate(() => (window as any).__guide.show());
  assert.equal(await page.locator('[data-guide-section="export"]').getAttribute("aria-selected"), "true");
  await page.keyboard.press("Escape");
  // Now the start screen's own Escape asks to leave, and stays.
  await page.keyboard.press("Escape");
  assert.deepEqual(await calls(page), [["guideClosed"], ["guideClosed"], ["exit"]]);
  await page.close();
});

const registry = `({
  fonts: [{ family: "David Libre" }, { family: "Frank Ruhl Libre" }],
  getAvailableFonts() { return this.fonts; },
  registerFontFamily(name) { if (!this.fonts.some((f) => f.family === name)) this.fonts.push({ family: name }); },
})`;

async function openMissing(page: Page, names: string[]): Promise<void> {
  await page.evaluate(({ names, registry }) => {
    const w = window as any;
    w.__missing = new w.__VMR_PAGE__.MissingFontsModal(w.__record("apply"), w.__record("cancel"), { registry: (0, eval)(registry) });
    w.__missing.show(names);
  }, { names, registry });
}

test("missing fonts: one family for its repeats; a rejected install keeps the substitute; an accepted one substitutes the font's family", async () => {
  const page = await open({
    answers: {
      vmr_show_open_dialog: { result: "/home/u/Fonts/x.ttf" },
      vmr_install_font: { result: { success: false, error: "bad", message: "Not a TrueType font" } },
    },
  });
  await openMissing(page, [" X ", "X", ""]);
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll("[data-missing-font]"), (e) => e.getAttribute("data-missing-font"))), ["X"]);
  await page.locator('[data-install-font-for="X"]').click();
  await page.waitForSelector("[data-install-note]");
  const rejected = await page.evaluate(() => [document.querySelector("[data-install-note]")!.textContent, (window as any).__missing.getSubstitutions()]);
  assert.deepEqual(rejected, ["Font rejected by validator: Not a TrueType font", { X: "David Libre" }]);
  const dialogArgs = await page.evaluate(() => (window as any).__VMR_TEST__.calls.filter((c: any) => c.command !== "vmr_read_settings").map((c: any) => [c.command, c.args]));
  assert.deepEqual(dialogArgs.slice(0, 2), [
    ["vmr_show_open_dialog", { options: { filters: [{ name: "TrueType Fonts (.ttf)", extensions: ["ttf"] }] } }],
    ["vmr_install_font", { fontPath: "/home/u/Fonts/x.ttf" }],
  ]);
  await page.close();
});

const hostile = "x\\'); } body { display: none; } /*";

test("missing fonts: an install loads the face from the answer's address; a hostile family name adds one face and no style", async () => {
  const page = await open({
    answers: {
      vmr_show_open_dialog: { result: "/home/u/Fonts/x.ttf" },
      vmr_install_font: { result: { success: true, path: "/data/fonts/x.ttf", assetUrl: "vmr-asset://localhost/fonts/x.ttf", report: { family_name: hostile } } },
    },
  });
  await openMissing(page, ["X"]);
  const before = await page.evaluate(() => [document.fonts.size, document.querySelectorAll("style").length] as const);
  await page.locator('[data-install-font-for="X"]').click();
  await page.waitForSelector('[data-install-note="ok"]');
  const seen = await page.evaluate(() => ({
    faces: document.fonts.size,
    styles: document.querySelectorAll("style").length,
    body: getComputedStyle(document.body).display,
    families: Array.from(document.fonts, (f) => f.family),
    substitutes: (window as any).__missing.getSubstitutions(),
  }));
  assert.equal(seen.faces, before[0]! + 1);
  assert.equal(seen.styles, before[1]);
  assert.notEqual(seen.body, "none");
  assert.deepEqual(seen.substitutes, { X: hostile });
  await page.locator('[data-action="missing-fonts-apply"]').click();
  assert.deepEqual(await calls(page), [["apply", { X: hostile }]]);
  await page.close();
});

test("page fonts: a face from bytes answers to exactly its own family name, however hostile", async () => {
  const page = await open();
  const seen = await page.evaluate(async (family) => {
    const { getPageFonts, cssString } = (window as any).__VMR_PAGE__;
    const bytes = await (await fetch("/assets/fonts/DavidLibre-Regular.ttf")).arrayBuffer();
    const before = [document.fonts.size, document.querySelectorAll("style").length];
    const outcomes = [await getPageFonts().load(family, { bytes }), await getPageFonts().load(family, { bytes })];
    const width = (fontFamily: string) => {
      const span = document.createElement("span");
      span.textContent = "abcdefgh";
      span.style.fontSize = "40px";
      span.style.fontFamily = fontFamily;
      document.body.append(span);
      return span.getBoundingClientRect().width;
    };
    return { outcomes, faces: document.fonts.size - before[0]!, styles: document.querySelectorAll("style").length - before[1]!, own: width(`${cssString(family)}, monospace`), fallback: width("monospace"), body: getComputedStyle(document.body).display };
  }, hostile);
  assert.deepEqual(seen.outcomes, ["loaded", "known"]);
  assert.equal(seen.faces, 1);
  assert.equal(seen.styles, 0);
  assert.notEqual(seen.own, seen.fallback);
  assert.notEqual(seen.body, "none");
  await page.close();
});

test("page fonts: an address outside the host's font scheme loads nothing and is recorded under its family", async () => {
  const page = await open();
  const seen = await page.evaluate(async () => {
    const fonts = (window as any).__VMR_PAGE__.getPageFonts();
    const before = document.fonts.size;
    const outcomes = [await fonts.load("A", { url: "https://example.invalid/a.ttf" }), await fonts.load("B", { url: "javascript:x" })];
    return { outcomes, added: document.fonts.size - before, a: fonts.rejection("A"), b: fonts.rejection("B") };
  });
  assert.deepEqual(seen.outcomes, ["rejected", "rejected"]);
  assert.equal(seen.added, 0);
  assert.match(seen.a, /example\.invalid/);
  assert.match(seen.b, /javascript:x/);
  await page.close();
});

test("custom flow with both fields emptied gives the fallbacks; the chosen colour and placement are sent", async () => {
  const page = await open();
  await page.evaluate(() => {
    const w = window as any;
    w.__flow = new w.__VMR_PAGE__.CustomFlowModal(w.__record("submit"), w.__record("cancel"));
    w.__flow.show();
  });
  await page.locator('[data-flow-color="#D97706"]').click();
  await page.locator('[data-flow-placement="bottom"]').click();
  await page.locator('[data-flow-field="name"]').fill("");
  await page.locator('[data-flow-field="role"]').fill(" ");
  await page.locator('[data-action="custom-flow-submit"]').click();
  assert.deepEqual(await calls(page), [["submit", { name: "תזרים מותאם", role: "פירוש נוסף", color: "#D97706", placement: "bottom" }]]);
  await page.evaluate(() => (window as any).__flow.show());
  await page.keyboard.press("Escape");
  assert.deepEqual((await calls(page)).slice(1), [["cancel"]]);
  await page.close();
});

test("layout template: a failing handler leaves the dialog closed and is logged; statistics redraw in the other language", async () => {
  const page = await open();
  const logged: string[] = [];
  page.on("console", (m) => logged.push(m.text()));
  await page.evaluate(() => {
    const w = window as any;
    w.__tpl = new w.__VMR_PAGE__.ImportTemplateModal(() => {
      throw new Error("boom");
    }, w.__record("cancel"));
    w.__tpl.show({ title: "Doc", paragraphCount: 4 });
  });
  assert.equal(await page.locator(".vmr-import-template-overlay h2").textContent(), "Choose Layout Template for: Doc");
  await page.locator('[data-template="notes"]').click();
  assert.equal(await page.locator(".vmr-import-template-overlay.vmr-open").count(), 0);
  assert.ok(logged.some((l) => l.startsWith("[VMR] Error applying template:")));

  await page.evaluate(() => {
    const w = window as any;
    w.__stats = new w.__VMR_PAGE__.TextStatsModal(w.__record("closed"));
    w.__stats.show({ pageWords: 1234, totalWords: 5, charsWithSpaces: 0, charsWithoutSpaces: 0, paragraphs: 0, linesEstimate: 0, hebrewChars: 0, niqqudCount: 0, pageNumber: "ג" });
  });
  const first = await page.locator('[data-stat="pageWords"]').textContent();
  await page.evaluate(() => (window as any).__VMR_PAGE__.getI18n().setLanguage("he"));
  const second = await page.locator('[data-stat="pageWords"]').textContent();
  assert.deepEqual([first, second], ["Words on current page1,234Page ג", "מילים בעמוד הנוכחי1,234דף ג"]);
  assert.equal(await page.locator(".vmr-stats-overlay").getAttribute("dir"), "rtl");
  await page.close();
});
