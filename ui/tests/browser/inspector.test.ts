// The contextual inspector on its component test page with recording
// callbacks: each mode's cards, the number fields typed into and scrubbed in
// both directions of writing, the rule form, the apparatus switches, the
// print check, and collapsing and expanding from the keyboard.
import assert from "node:assert/strict";
import { test } from "node:test";
import type { Page } from "playwright-core";
import { useBrowserSession } from "../support/browserSession.ts";

const session = useBrowserSession();

interface OpenOptions {
  lang?: "he" | "en";
  bell?: boolean;
  settings?: boolean;
}

async function openInspector(options: OpenOptions = {}): Promise<{ page: Page; errors: string[] }> {
  const opened = await session.openPage("inspector", { bootstrap: { settings: { vmr_lang: options.lang ?? "he" } } });
  const { page } = opened;
  await page.setViewportSize({ width: 1200, height: 900 });
  await page.evaluate((o) => {
    const w = window as any;
    w.__calls = [];
    const record = (name: string) => (...args: unknown[]) => w.__calls.push([name, ...args]);
    const callbacks: Record<string, unknown> = {
      onDocumentChange: record("document"),
      onFrameChange: record("frame"),
      onTypographyChange: record("typography"),
      onSyncStyleToken: record("sync"),
      onNormalizeNiqqud: record("normalize"),
      onOpenTextCleanup: record("cleanup"),
      onAlignFrames: record("align"),
      onGrepRulesChange: record("grep"),
      onFootnoteApparatusesChange: record("apparatus"),
      onToggleCollapse: record("collapse"),
      onOpenWhatsNew: record("whats-new"),
    };
    if (o.settings) callbacks["onOpenSettings"] = record("settings");
    const bellFactory = o.bell
      ? (onClick: () => void, size: number) => {
          const b = document.createElement("button");
          b.className = "test-bell";
          b.dataset["size"] = String(size);
          b.addEventListener("click", onClick);
          return b;
        }
      : undefined;
    const fonts = [
      { family: "Frank Ruhl Libre", label: "פרנק רוהל", isCustom: false },
      { family: "David Libre", label: "דוד", isCustom: false },
    ];
    w.__insp = new w.__VMR_PAGE__.ContextualInspector(callbacks, { getAvailableFonts: () => fonts, bellFactory });
    document.getElementById("app")!.append(w.__insp.element);
  }, options);
  return opened;
}

const calls = (page: Page) => page.evaluate(() => (window as any).__calls.splice(0) as unknown[][]);
const insp = (page: Page, script: string) => page.evaluate(`window.__insp.${script}`);
const field = (page: Page, key: string) => page.locator(`[data-focus-key="scrub-${key}"]`);
const scrubLabel = (page: Page, key: string) => page.locator(`.vmr-field:has([data-focus-key="scrub-${key}"]) .vmr-scrub`);
const cardTitles = (page: Page) => page.evaluate(() => Array.from(document.querySelectorAll(".vmr-inspector-body > section"), (s) => s.querySelector(".vmr-inspector-card-header > span, .vmr-check-head > span")!.textContent));
const headText = (page: Page) => page.evaluate(() => Array.from(document.querySelectorAll(".vmr-insp-head div div"), (d) => d.textContent));

test("document mode: its cards in order, and the page's fields commit what they hold", async () => {
  const { page, errors } = await openInspector({ lang: "en" });
  assert.deepEqual(await cardTitles(page), ["Page size", "Graded margins", "Baseline grid", "Columns", "Note apparatuses", "Live formatting rules (GREP)", "Preflight"]);
  assert.deepEqual(await headText(page), ["Nothing selected", "Untitled document", "Document settings · Page size, margins, grid and columns"]);
  const width = field(page, "pageWidthMm");
  assert.equal(await width.inputValue(), "170");

  // A comma is refused as it is typed; a value above the top commits the top.
  await width.fill("");
  await width.pressSequentially("12,5");
  assert.equal(await width.inputValue(), "125");
  // Pasted text with anything but digits and one point is refused whole, so "12,5" never becomes 125.
  await width.fill("");
  await page.keyboard.insertText("12,5");
  assert.equal(await width.inputValue(), "");
  await page.keyboard.insertText("7.5");
  assert.equal(await width.inputValue(), "7.5");
  await width.fill("500");
  await width.press("Tab");
  assert.equal(await width.inputValue(), "400");
  // Emptied and left, the field shows the last committed value again and commits nothing.
  await width.fill("");
  await width.press("Tab");
  assert.equal(await width.inputValue(), "400");
  await field(page, "marginTopMm").press("ArrowUp");
  await field(page, "marginTopMm").press("Shift+ArrowDown");
  await field(page, "baselineGridPt").press("Shift+ArrowUp");
  assert.deepEqual(await calls(page), [
    ["document", { pageWidthMm: 400 }],
    ["document", { marginTopMm: 19 }],
    ["document", { marginTopMm: 9 }],
    ["document", { baselineGridPt: 23 }],
  ]);

  await page.selectOption('[data-focus-key="page-size"]', "A4");
  await page.click('[data-focus-key="columns-3"]');
  await page.click('[data-focus-key="column-dist-sequential"]');
  await page.click('[data-focus-key="column-rule"]');
  assert.deepEqual(await calls(page), [
    ["document", { pageSize: "A4", pageWidthMm: 210, pageHeightMm: 297 }],
    ["document", { columns: 3 }],
    ["document", { columnDistribution: "sequential" }],
    ["document", { drawColumnRule: true }],
  ]);
  assert.equal(await field(page, "pageHeightMm").inputValue(), "297");
  const held = (await insp(page, "getDocumentSettings()")) as Record<string, unknown>;
  assert.deepEqual([held["pageWidthMm"], held["marginTopMm"], held["columns"], held["columnDistribution"]], [210, 9, 3, "sequential"]);

  // A title of blanks changes nothing; a real one shows, trimmed.
  await insp(page, 'setDocumentTitle("   ")');
  assert.equal(((await insp(page, "getDocumentSettings()")) as { title: string }).title, "Untitled document");
  await insp(page, 'setDocumentTitle("  ספר  ")');
  assert.equal((await headText(page))[1], "ספר");
  assert.deepEqual(await calls(page), []);
  assert.deepEqual(errors, []);
  await page.close();
});

test("the print check: waiting without a report, and a warning report whose checks all pass still warns", async () => {
  const { page } = await openInspector();
  const card = () =>
    page.evaluate(() => ({
      badge: document.querySelector(".vmr-check-head [data-check-badge]")!.textContent,
      rows: Array.from(document.querySelectorAll(".vmr-check-list li"), (li) => [li.getAttribute("data-status"), li.querySelector(".vmr-check-label")!.textContent, li.querySelector(".vmr-check-value")!.textContent]),
    }));
  assert.deepEqual(await card(), { badge: "נמצאו אזהרות", rows: [["Warning", "מצב הפקה", "ממתין לבדיקה..."]] });
  const cases: Array<[object, string, string]> = [
    [{ overall_status: "Warning", profile_name: "Coated FOGRA39", pdfx_standard: "PDF/X-1a:2001", checks: [{ title: "<b>גופנים</b>", summary: "הכול מוטמע", status: "Pass" }] }, "נמצאו אזהרות", "warning"],
    [{ overall_status: "Pass", profile_name: "Coated FOGRA39", pdfx_standard: "PDF/X-4", checks: [{ title: "t", summary: "s", status: "Fail" }] }, "נמצאו שגיאות", "clean"],
    [{ overall_status: "Fail", profile_name: "p", pdfx_standard: "x", checks: [] }, "נמצאו שגיאות", "error"],
    [{ overall_status: "Pass", profile_name: "p", pdfx_standard: "x", checks: [{ title: "t", summary: "s", status: "Pass" }] }, "מוכן לדפוס", "clean"],
  ];
  for (const [report, badge, status] of cases) {
    await page.evaluate((r) => (window as any).__insp.setPreflightReport(r), report);
    const seen = await card();
    assert.equal(seen.badge, badge, JSON.stringify(report));
    assert.equal(((await insp(page, "getDocumentSettings()")) as { preflightStatus: string }).preflightStatus, status);
  }
  await page.evaluate((r) => (window as any).__insp.setPreflightReport(r), cases[0]![0]);
  assert.deepEqual((await card()).rows, [
    ["Warning", "פרופיל צבע", "Coated FOGRA39 · PDF/X-1a:2001"],
    ["Pass", "<b>גופנים</b>", "הכול מוטמע"],
  ]);
  assert.equal(await page.locator(".vmr-check-list b").count(), 0);
  await page.close();
});

for (const lang of ["he", "en"] as const) {
  test(`scrubbing a label (${lang}): 30 px towards the reading end adds 10, back at the start commits the start again`, async () => {
    const { page } = await openInspector({ lang });
    const towardsEnd = lang === "he" ? -1 : 1;
    const label = await scrubLabel(page, "marginTopMm").boundingBox();
    const x = label!.x + label!.width / 2;
    const y = label!.y + label!.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + towardsEnd * 30, y, { steps: 6 });
    assert.equal(await field(page, "marginTopMm").inputValue(), "28");
    assert.equal(await page.evaluate(() => document.body.style.cursor), "ew-resize");
    const forward = await calls(page);
    assert.deepEqual(forward.at(-1), ["document", { marginTopMm: 28 }]);
    await page.mouse.move(x, y, { steps: 6 });
    await page.mouse.up();
    assert.deepEqual((await calls(page)).at(-1), ["document", { marginTopMm: 18 }]);
    assert.equal(await page.evaluate(() => document.body.style.cursor), "");
    // The other way lowers the value, held at the bottom of the range.
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x - towardsEnd * 90, y, { steps: 3 });
    await page.mouse.up();
    assert.equal(await field(page, "marginTopMm").inputValue(), "5");
    // Moving a pixel at a time: nothing after one, one commit after three, nothing more on release.
    await calls(page);
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + towardsEnd, y);
    assert.deepEqual(await calls(page), []);
    await page.mouse.move(x + towardsEnd * 2, y);
    await page.mouse.move(x + towardsEnd * 3, y);
    await page.mouse.up();
    assert.deepEqual(await calls(page), [["document", { marginTopMm: 6 }]]);
    await page.close();
  });
}

test("frame mode: header, geometry, lock, flow, insets in the order of writing", async () => {
  const { page } = await openInspector();
  await insp(page, 'setMode("text-frame", { id: "f7", flowId: "rashi", xMm: 12, nextFrameId: "f8" })');
  assert.deepEqual(await headText(page), ["נבחר", 'רש"י', "מסגרת טקסט · f7"]);
  assert.equal(await page.evaluate(() => (document.querySelector(".vmr-insp-swatch") as HTMLElement).style.color), "rgb(180, 83, 9)");
  assert.deepEqual(await cardTitles(page), ["גאומטריה", "שרשור תזרים", "ריווח פנימי", "גופן וריווח", "יישור"]);
  assert.equal(await field(page, "xMm").inputValue(), "12");
  await field(page, "widthMm").fill("5");
  await field(page, "widthMm").press("Enter");
  await page.click('[data-action="toggle-frame-lock"]');
  assert.equal(await page.getAttribute('[data-action="toggle-frame-lock"]', "aria-pressed"), "true");
  await page.selectOption('[data-focus-key="frame-flow"]', "tosafot");
  await page.click('[data-focus-key="valign-bottom"]');
  assert.deepEqual(await calls(page), [
    ["frame", { id: "f7", widthMm: 10 }],
    ["frame", { id: "f7", isLocked: true }],
    ["frame", { id: "f7", flowId: "tosafot" }],
    ["frame", { id: "f7", verticalAlign: "bottom" }],
  ]);
  assert.equal(await page.textContent(".vmr-status-line"), "שרשור: f8");
  const insets = () => page.evaluate(() => Array.from(document.querySelectorAll('[data-focus-key^="scrub-inset"]'), (e) => e.getAttribute("data-focus-key")));
  assert.deepEqual(await insets(), ["scrub-insetTopMm", "scrub-insetBottomMm", "scrub-insetRightMm", "scrub-insetLeftMm"]);
  // Known flows replace the standard list; a name from data stays text.
  await page.evaluate(() => (window as any).__insp.setFlows([{ id: "flow_custom_a", name: "<i>ביאור</i>" }, { id: "gemara", name: "גוף" }]));
  await page.selectOption('[data-focus-key="frame-flow"]', "flow_custom_a");
  assert.equal((await headText(page))[1], "<i>ביאור</i>");
  assert.equal(await page.locator(".vmr-inspector-bar i").count(), 0);
  await page.evaluate(() => (window as any).__VMR_PAGE__.getI18n().setLanguage("en"));
  assert.deepEqual(await insets(), ["scrub-insetTopMm", "scrub-insetBottomMm", "scrub-insetLeftMm", "scrub-insetRightMm"]);
  assert.equal(await page.getAttribute(".vmr-inspector-bar", "dir"), "ltr");
  await page.close();
});

test("text mode: style override and sync, typography, justification tiers and the sacred-text card", async () => {
  const { page } = await openInspector();
  await insp(page, 'setMode("text-edit", undefined, { styleTokenName: "כותרת", fontFamily: "Unknown Face", fontWeight: 600, isOverride: true })');
  assert.deepEqual(await headText(page), ["נבחר", "כותרת", "טיפוגרפיה"]);
  assert.deepEqual(await cardTitles(page), ["סגנון", "גופן וריווח", "יישור", "טורים", "יישור בשלוש שכבות", "טקסט קודש", "כללי עיצוב חיים (GREP)", "מנגנוני הערות"]);
  assert.equal(await page.locator('[data-focus-key="font-family"]').inputValue(), "Frank Ruhl Libre");
  assert.equal(await page.getAttribute('[data-focus-key="weight-700"]', "aria-pressed"), "true");
  assert.equal(await page.locator(".vmr-badge-warning", { hasText: "עקיפה מקומית" }).count(), 1);
  await page.click('[data-action="sync-style"]');
  assert.equal(await page.locator(".vmr-badge-warning", { hasText: "עקיפה מקומית" }).count(), 0);
  await page.selectOption('[data-focus-key="font-family"]', "David Libre");
  await field(page, "fontSizePt").fill("80");
  await field(page, "fontSizePt").press("Enter");
  await page.click('[data-focus-key="align-center"]');
  await page.click('[data-focus-key="span-columns"]');
  await page.click('[data-letter="ל"]');
  await field(page, "tier1WordSpacingMax").press("ArrowUp");
  await page.click('[data-focus-key="divine-shield"]');
  await page.click('[data-action="open-text-cleanup"]');
  await page.click('[data-action="normalize-niqqud"]');
  const justification = { tier1WordSpacingMin: 85, tier1WordSpacingMax: 125, tier2OheltaremEnabled: true, tier2OheltaremMaxStretch: 120, tier2OheltaremLetters: ["א", "ה", "ת", "ר", "ם"], tier3MicroTrackingRange: 2 };
  assert.deepEqual(await calls(page), [
    ["sync"],
    ["typography", { fontFamily: "David Libre", isOverride: true }],
    ["typography", { fontSizePt: 72, isOverride: true }],
    ["typography", { alignment: "center" }],
    ["typography", { columnSpan: "SpanAllColumns" }],
    ["typography", { justification }],
    ["typography", { justification: { ...justification, tier1WordSpacingMax: 126 } }],
    ["typography", { shieldDivineNames: false }],
    ["cleanup"],
    ["normalize"],
  ]);
  assert.equal(await page.getAttribute('[data-letter="ל"]', "aria-pressed"), "false");
  // A partial justification record from the caller updates the held one.
  await insp(page, 'setMode("text-edit", undefined, { justification: { tier1WordSpacingMin: 90 } })');
  assert.equal(await field(page, "tier1WordSpacingMin").inputValue(), "90");
  assert.equal(await field(page, "tier1WordSpacingMax").inputValue(), "126");
  assert.equal(await page.getAttribute('[data-letter="ל"]', "aria-pressed"), "false");
  // A render keeps the focused control focused.
  await page.focus('[data-letter="ת"]');
  await page.keyboard.press("Enter");
  assert.equal(await page.evaluate(() => document.activeElement!.getAttribute("data-letter")), "ת");
  await page.close();
});

test("several frames: the subtitle counts them and each button names its action", async () => {
  const { page } = await openInspector({ lang: "en" });
  await insp(page, 'setMode("multi", undefined, undefined, 2)');
  assert.deepEqual(await headText(page), ["Selected", "Multiple selection", "2 objects selected"]);
  const actions = await page.evaluate(() => Array.from(document.querySelectorAll("[data-align-action]"), (b) => [b.getAttribute("data-align-action"), b.textContent]));
  assert.deepEqual(actions, [
    ["align-right", "Align right"],
    ["align-center", "Align center"],
    ["align-left", "Align left"],
    ["align-top", "Align top"],
    ["align-middle", "Align middle"],
    ["align-bottom", "Align bottom"],
    ["distribute-v", "Distribute vertically"],
    ["distribute-h", "Distribute Horizontally"],
  ]);
  for (const [action] of actions) await page.click(`[data-align-action="${action}"]`);
  assert.deepEqual((await calls(page)).map((c) => c[1]), actions.map((a) => a[0]));
  await page.close();
});

test("the rule form: blanks do nothing, a pattern that does not compile is refused, markup stays text", async () => {
  const { page } = await openInspector();
  const pattern = page.locator('[data-focus-key="grep-pattern"]');
  const ruleIds = () => page.evaluate(() => Array.from(document.querySelectorAll("[data-grep-rule-id]"), (r) => r.getAttribute("data-grep-rule-id")));
  const builtins = await ruleIds();
  assert.equal(builtins.length, 5);

  await pattern.fill("   ");
  await page.click('[data-action="add-grep-rule"]');
  await pattern.fill("(");
  await page.click('[data-action="add-grep-rule"]');
  assert.equal(await page.isVisible(".vmr-grep-error"), true);
  assert.equal(await page.textContent(".vmr-grep-error"), "תבנית לא תקינה");
  assert.equal(await pattern.getAttribute("aria-invalid"), "true");
  assert.deepEqual(await ruleIds(), builtins);
  assert.deepEqual(await calls(page), []);
  await pattern.pressSequentially("x");
  assert.equal(await page.isVisible(".vmr-grep-error"), false);
  assert.equal(await pattern.getAttribute("aria-invalid"), null);

  const markup = "<img src=x onerror=alert(1)>";
  await pattern.fill(markup);
  await page.selectOption(".vmr-grep-new-rule select", "bold-700");
  await page.click('[data-action="add-grep-rule"]');
  const ids = await ruleIds();
  assert.equal(ids.length, 6);
  assert.match(ids[5]!, /^grep-custom-\d+$/);
  assert.equal(await page.textContent(`[data-grep-rule-id="${ids[5]}"] .vmr-switch-text`), `כלל מותאם: ${markup}`);
  assert.equal(await page.locator(".vmr-inspector-bar img").count(), 0);
  assert.equal(await pattern.inputValue(), "");
  const [[, added]] = (await calls(page)) as [[string, Array<Record<string, unknown>>]];
  assert.deepEqual(added.at(-1), { id: ids[5], name: `כלל מותאם: ${markup}`, pattern: markup, target_style_id: "char-custom-bold-700", format: { character_style_id: "char-bold", font_weight: 700 }, enabled: true });

  // Only the user's own rules can be removed; a switch sets `enabled`.
  assert.equal(await page.locator('[data-action="remove-grep-rule"]').count(), 1);
  await page.click(`[data-grep-rule-id="${builtins[0]}"] .vmr-switch`);
  await page.click('[data-action="remove-grep-rule"]');
  const [[, toggled], [, removed]] = (await calls(page)) as [[string, Array<{ id: string; enabled: boolean }>], [string, Array<{ id: string }>]];
  assert.equal(toggled!.find((r) => r.id === builtins[0])!.enabled, true);
  assert.deepEqual(removed!.map((r) => r.id), builtins);
  await page.close();
});

test("the apparatus card: the dual preset twice leaves the two defaults, and each row's switches", async () => {
  const { page } = await openInspector();
  const defaults = await page.evaluate(() => (window as any).__VMR_PAGE__.getDefaultMultiApparatusConfigs());
  await page.click('[data-action="enable-dual-apparatus"]');
  await page.click('[data-action="enable-dual-apparatus"]');
  assert.deepEqual(await insp(page, "getFootnoteApparatuses()"), defaults);
  assert.deepEqual((await calls(page)).map((c) => c[1]), [defaults, defaults]);
  assert.equal(await page.evaluate(() => document.querySelector('[data-action="enable-dual-apparatus"]')!.classList.contains("vmr-btn-primary")), true);
  const rows = () => page.evaluate(() => Array.from(document.querySelectorAll("[data-apparatus-id]"), (r) => Array.from(r.querySelectorAll("span, button"), (e) => e.textContent)));
  assert.deepEqual(await rows(), [
    ["מדור א׳: מקורות וציונים", "א, ב, ג · 2 טורים", "2 טורים", "אותיות"],
    ["מדור ב׳: ביאורים והרחבות", "1, 2, 3 · 1 טורים", "טור 1", "ספרות"],
  ]);
  await page.click('[data-apparatus-cols-toggle="notes"]');
  await page.click('[data-apparatus-num-toggle="biurim"]');
  assert.deepEqual(await rows(), [
    ["מדור א׳: מקורות וציונים", "א, ב, ג · 1 טורים", "טור 1", "אותיות"],
    ["מדור ב׳: ביאורים והרחבות", "א, ב, ג · 1 טורים", "טור 1", "אותיות"],
  ]);
  const last = (await calls(page)).at(-1)![1] as Array<{ id: string; columns: number; numbering_style: string }>;
  assert.deepEqual(last.map((e) => [e.id, e.columns, e.numbering_style]), [["notes", 1, "HebrewGematria"], ["biurim", 1, "HebrewGematria"]]);
  // Entries from a document file that are not records are left out, not shown broken.
  await page.evaluate(() => (window as any).__insp.setFootnoteApparatuses([null, 3, { name: "no id" }, { id: "x", name: "<u>ח</u>", numbering_style: "Roman", columns: 3 }]));
  assert.deepEqual(await rows(), [["<u>ח</u>", "* · 3 טורים", "טור 1", "ספרות"]]);
  assert.equal(await page.locator(".vmr-inspector-bar u").count(), 0);
  await page.close();
});

test("collapsing and expanding from the keyboard, with the bell and the settings button", async () => {
  const { page } = await openInspector({ bell: true, settings: true });
  assert.equal(await page.getAttribute(".vmr-inspector-top-bar .test-bell", "data-size"), "16");
  assert.equal(await page.locator(".vmr-insp-bell-spacer").count(), 0);
  await page.focus('[data-focus-key="insp-toggle"]');
  await page.keyboard.press("Enter");
  const state = () => page.evaluate(() => ({ collapsed: (window as any).__insp.isInspectorCollapsed(), cls: document.querySelector(".vmr-inspector-bar")!.classList.contains("vmr-collapsed"), body: document.querySelector(".vmr-inspector-body") !== null }));
  assert.deepEqual(await state(), { collapsed: true, cls: true, body: false });
  assert.equal(await page.getAttribute('[data-focus-key="insp-toggle"]', "aria-label"), "הרחבת המפקח");
  assert.equal(await page.locator(".vmr-inspector-footer .test-bell").count(), 1);
  await page.click(".vmr-inspector-footer .test-bell");
  await page.click(".vmr-inspector-footer .vmr-insp-settings-btn");
  await page.focus('[data-focus-key="insp-strip"]');
  await page.keyboard.press(" ");
  assert.deepEqual(await state(), { collapsed: false, cls: false, body: true });
  await page.focus('[data-focus-key="insp-toggle"]');
  await page.keyboard.press("Space");
  await page.focus('[data-focus-key="insp-strip"]');
  await page.keyboard.press("Enter");
  assert.deepEqual(await calls(page), [["collapse", true], ["whats-new"], ["settings"], ["collapse", false], ["collapse", true], ["collapse", false]]);
  assert.equal(await page.textContent(".vmr-inspector-footer .vmr-insp-settings-btn"), "הגדרות");
  await page.close();
});

test("without a bell factory the top bar keeps a 28 px spacer, and without a settings callback no footer", async () => {
  const { page } = await openInspector();
  const spacer = await page.locator(".vmr-insp-bell-spacer").boundingBox();
  assert.equal(spacer!.width, 28);
  assert.equal(await page.locator(".vmr-inspector-footer").count(), 0);
  await page.close();
});
