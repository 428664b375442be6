import { fakeShell, setGlobals, type FakeShell } from "../support/dom.ts";
import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";
import { resetAppVersionForTesting } from "../../src/host/appVersion.ts";
import { getSettingsStore } from "../../src/host/settingsStore.ts";
import { getI18n } from "../../src/i18n/i18n.ts";
import { autosaveEnabled } from "../../src/dialogs/settings/appearanceTab.ts";
import { parseRetention, retentionChoices } from "../../src/dialogs/settings/logsTab.ts";
import { emptyPluginEngine, shownPermissions } from "../../src/dialogs/settings/pluginsTab.ts";
import type { SettingsPluginEngine } from "../../src/dialogs/settings/tabContext.ts";
import { SettingsModal, type SettingsModalOptions } from "../../src/dialogs/settings/settingsModal.ts";
import { downloadAmounts, downloadSpeed } from "../../src/dialogs/settings/updatesTab.ts";
import { normalizePluginEntry, type PluginEntry } from "../../src/plugins/pluginEntry.ts";
import { getThemeManager } from "../../src/ui/themeManager.ts";

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

interface Harness {
  modal: SettingsModal;
  toasts: string[];
  closes: number;
  launched: number;
  shell: FakeShell;
  root: HTMLElement;
}

function harness(options: Partial<SettingsModalOptions> = {}, answers: FakeShell["answers"] = {}, capabilities?: string[]): Harness {
  const shell = fakeShell({ vmr_get_app_info: { result: { version: "0.37.0" } }, ...answers });
  setGlobals({ shell, bootstrap: capabilities ? { capabilities: ["getAppInfo", ...capabilities] } : {} });
  resetAppVersionForTesting();
  const h = { toasts: [] as string[], closes: 0, launched: 0, shell } as Harness;
  h.modal = new SettingsModal({
    pluginEngine: emptyPluginEngine(),
    // A failure is marked, so a test sees which notices come as alerts.
    showToast: (text, isError) => h.toasts.push(isError === true ? `✗ ${text}` : text),
    onClose: () => h.closes++,
    onUpdateLaunched: () => h.launched++,
    ...options,
  });
  document.body.append(h.modal.element);
  h.root = h.modal.element;
  return h;
}

const q = (root: ParentNode, selector: string) => {
  const found = root.querySelector<HTMLElement>(selector);
  assert.ok(found, `no ${selector}`);
  return found;
};
const key = (root: ParentNode, focusKey: string) => q(root, `[data-focus-key="${focusKey}"]`);

beforeEach(() => {
  document.body.replaceChildren();
  localStorage.clear();
  getSettingsStore().resetForTesting();
  getI18n().setLanguage("he");
});

describe("small rules", () => {
  const retention: Array<[string | null, number, number[]]> = [
    ["45", 45, [3, 7, 14, 30, 45, 60]],
    ["7", 7, [3, 7, 14, 30, 60]],
    ["0", 14, [3, 7, 14, 30, 60]],
    ["400", 14, [3, 7, 14, 30, 60]],
    ["365", 365, [3, 7, 14, 30, 60, 365]],
    ["1.5", 14, [3, 7, 14, 30, 60]],
    ["ten", 14, [3, 7, 14, 30, 60]],
    [null, 14, [3, 7, 14, 30, 60]],
  ];
  for (const [stored, days, choices] of retention) {
    test(`stored retention ${JSON.stringify(stored)}`, () => {
      assert.equal(parseRetention(stored), days);
      assert.deepEqual(retentionChoices(days), choices);
    });
  }

  const amounts: Array<[number, number, string]> = [
    [0, 0, "0.0 MB / ? MB"],
    [1048576, 0, "1.0 MB / ? MB"],
    [1572864, 10485760, "1.5 MB / 10.0 MB"],
    [5, -1, "0.0 MB / ? MB"],
  ];
  for (const [done, total, want] of amounts) test(`amounts ${done} of ${total}`, () => assert.equal(downloadAmounts(done, total), want));
  const speeds: Array<[number, string | null]> = [[0, null], [-3, null], [524288, "0.5 MB/s"], [3145728, "3.0 MB/s"]];
  for (const [bps, want] of speeds) test(`speed ${bps}`, () => assert.equal(downloadSpeed(bps), want));

  const autosave: Array<[string | null, boolean]> = [[null, true], ["true", true], ["", true], ["FALSE", true], ["false", false]];
  for (const [stored, on] of autosave) test(`autosave stored ${JSON.stringify(stored)}`, () => assert.equal(autosaveEnabled(stored), on));

  const permissions: Array<[string[], string[]]> = [
    [[], ["ui:notifications", "ui:commands", "ui:modals", "document:read", "document:write", "canvas:navigate"]],
    [["network:fetch"], ["network:fetch"]],
    [["canvas:read", "custom:thing", "canvas:read"], ["canvas:read", "custom:thing"]],
  ];
  for (const [declared, shown] of permissions) test(`permissions shown for ${JSON.stringify(declared)}`, () => assert.deepEqual(shownPermissions({ permissions: declared }), shown));
});

describe("the frame", () => {
  test("opening with language keeps the last tab, with updates opens Updates", () => {
    const h = harness();
    h.modal.show("accessibility");
    h.modal.hide();
    const cases: Array<[string | undefined, string]> = [["language", "accessibility"], [undefined, "accessibility"], ["updates", "updates"], ["nonsense", "updates"]];
    for (const [asked, shown] of cases) {
      h.modal.show(asked);
      assert.equal(h.modal.getActiveTab(), shown, String(asked));
      assert.equal(q(h.root, '[role="tab"][aria-selected="true"]').getAttribute("data-tab"), shown);
      assert.equal(q(h.root, '[role="tab"][tabindex="0"]').getAttribute("data-tab"), shown);
      h.modal.hide();
    }
  });

  test("arrow keys move through the tabs and wrap", () => {
    const h = harness();
    h.modal.show("appearance");
    const nav = q(h.root, ".vmr-settings-nav");
    const press = (k: string) => nav.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true }));
    press("ArrowUp");
    assert.equal(h.modal.getActiveTab(), "logs");
    press("ArrowDown");
    press("ArrowDown");
    assert.equal(h.modal.getActiveTab(), "accessibility");
    h.modal.hide();
  });

  test("each way of closing closes once and calls onClose once", () => {
    const ways: Array<[string, (h: Harness) => void]> = [
      ["Done", (h) => key(h.root, "done").click()],
      ["close button", (h) => key(h.root, "close").click()],
      ["Escape", () => document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }))],
      ["backdrop", (h) => h.root.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }))],
    ];
    for (const [name, close] of ways) {
      const h = harness();
      h.modal.show();
      close(h);
      close(h);
      h.modal.hide();
      assert.equal(h.closes, 1, name);
      assert.equal(h.root.classList.contains("vmr-open"), false, name);
    }
  });

  test("the product line takes the host's version", async () => {
    const h = harness();
    h.modal.show();
    await tick();
    assert.equal(q(h.root, ".vmr-settings-version").textContent, "Velmora · גרסה 0.37.0");
    h.modal.hide();
  });

  test("switching to English rebuilds the dialog left to right with the focus on the choice", () => {
    const h = harness();
    h.modal.show("appearance");
    assert.equal(h.root.getAttribute("dir"), "rtl");
    const english = key(h.root, "language-en");
    english.focus();
    english.click();
    assert.equal(h.root.getAttribute("dir"), "ltr");
    assert.equal(q(h.root, "h2[data-modal-title]").textContent, "Settings");
    assert.equal(document.activeElement?.getAttribute("data-focus-key"), "language-en");
    assert.notEqual(document.activeElement, english);
    h.modal.hide();
  });
});

describe("appearance", () => {
  test("choosing graphite checks its card and moves the accent to amber", () => {
    const h = harness();
    getThemeManager().setPalette("light");
    h.modal.show("appearance");
    key(h.root, "theme-graphite").click();
    assert.equal(key(h.root, "theme-graphite").getAttribute("aria-checked"), "true");
    assert.equal(key(h.root, "theme-light").getAttribute("aria-checked"), "false");
    assert.deepEqual(Array.from(h.root.querySelectorAll('.vmr-swatch-btn[aria-checked="true"]')).map((b) => b.getAttribute("data-focus-key")), ["accent-amber"]);
    assert.deepEqual(h.toasts, ["ערכת נושא: גרפיט"]);
    h.modal.hide();
  });

  test("an accent and a desk colour outside the presets", () => {
    const h = harness();
    getThemeManager().setAccentColor("#123456");
    getThemeManager().setCanvasTone("#abcdef");
    h.modal.show("appearance");
    assert.equal(h.root.querySelectorAll('.vmr-swatch-btn[aria-checked="true"]').length, 0);
    assert.equal(q(h.root, ".vmr-accent-name").textContent, "#123456");
    assert.equal((key(h.root, "canvas-tone") as HTMLSelectElement).value, "theme");
    h.modal.hide();
  });

  test("the page view group shows only what the controller gave", () => {
    const guides: string[] = [];
    const cases: Array<[Partial<SettingsModalOptions>, string[]]> = [
      [{}, []],
      [{ getZoom: () => 125, setZoom: () => {} }, ["appearance-zoom"]],
      [{ getGuides: () => ({ margins: true, baseline: false }), setGuide: (g, on) => guides.push(`${g}=${on}`) }, ["guide-margins", "guide-baseline"]],
    ];
    for (const [options, keys] of cases) {
      const h = harness(options);
      h.modal.show("appearance");
      const present = ["appearance-zoom", "guide-margins", "guide-baseline"].filter((k) => h.root.querySelector(`[data-focus-key="${k}"]`));
      assert.deepEqual(present, keys);
      if (options.getZoom) assert.equal((key(h.root, "appearance-zoom") as HTMLSelectElement).value, "125");
      if (options.setGuide) {
        key(h.root, "guide-baseline").click();
        assert.deepEqual(guides, ["baseline=true"]);
      }
      h.modal.hide();
    }
  });

  test("the autosave switch writes its text", () => {
    const h = harness();
    h.modal.show("appearance");
    key(h.root, "doc-autosave").click();
    assert.equal(getSettingsStore().get("vmr_autosave_enabled"), "false");
    assert.deepEqual(h.toasts, ["שמירה אוטומטית של המסמך: הושבת"]);
    h.modal.hide();
  });
});

function fakeEngine(items: unknown[], calls: string[] = []): SettingsPluginEngine & { plugins: PluginEntry[] } {
  const engine = {
    ...emptyPluginEngine(),
    plugins: items.map((item) => normalizePluginEntry(item)!),
    getPlugins: () => engine.plugins.map((p) => ({ ...p })),
    togglePlugin: async (id: string, on: boolean) => {
      calls.push(`${id}=${on}`);
      if (id === "broken") throw new Error("refused");
      const p = engine.plugins.find((x) => x.id === id)!;
      p.enabled = on;
      return true;
    },
  };
  return engine;
}

describe("plugins", () => {
  const item = (id: string, extra: object = {}, manifest: object = {}) => ({ manifest: { id, name: id.toUpperCase(), version: "1.0.0", ...manifest }, sourceType: "ts", enabled: true, ...extra });

  test("cards: effective permission tags, errors, safe-mode blocks", () => {
    const engine = fakeEngine([
      item("open"),
      item("net", {}, { permissions: ["network:fetch"] }),
      item("canvas", {}, { permissions: ["canvas:read", "custom:x"] }),
      item("failed", { error: "syntax" }),
      item("blocked", { safeModeBlocked: true }),
      item("off", { enabled: false }),
    ]);
    const h = harness({ pluginEngine: engine });
    h.modal.show("plugins");
    const card = (id: string) => q(h.root, `[data-plugin="${id}"]`);
    const tags = (id: string) => Array.from(card(id).querySelectorAll(".vmr-plugin-perms .vmr-tag")).map((t) => t.textContent);
    assert.deepEqual(tags("open"), ["הודעות", "פקודות", "חלונות", "קריאת מסמך", "עריכת טקסט", "קנבס וניווט"]);
    assert.deepEqual(tags("net"), ["רשת חיצונית"]);
    assert.deepEqual(tags("canvas"), ["קנבס וניווט", "custom:x"]);
    assert.equal(q(card("failed"), ".vmr-plugin-error").textContent, "שגיאת טעינה: syntax");
    const switches: Array<[string, boolean, string]> = [["open", false, "פעיל"], ["failed", true, "מושבת"], ["blocked", true, "מושבת"], ["off", false, "מושבת"]];
    for (const [id, disabled, state] of switches) {
      assert.equal((q(card(id), ".vmr-switch") as HTMLButtonElement).disabled, disabled, id);
      assert.equal(q(card(id), ".vmr-plugin-state").textContent, state, id);
    }
    assert.equal(q(card("open"), ".vmr-tag").textContent, "TS");
    h.modal.hide();
  });

  test("a switch toggles through the engine; a refusal is told and the switch stays usable", async () => {
    const calls: string[] = [];
    const h = harness({ pluginEngine: fakeEngine([item("good"), item("broken")], calls) });
    h.modal.show("plugins");
    const good = key(h.root, "plugin-good") as HTMLButtonElement;
    const broken = key(h.root, "plugin-broken") as HTMLButtonElement;
    good.click();
    broken.click();
    await tick();
    assert.deepEqual(calls, ["good=false", "broken=false"]);
    assert.equal(good.getAttribute("aria-checked"), "false");
    assert.equal(q(h.root, '[data-plugin="good"] .vmr-plugin-state').textContent, "מושבת");
    assert.equal(q(h.root, '[data-plugin="broken"] .vmr-plugin-state').textContent, "פעיל");
    assert.equal(broken.getAttribute("aria-checked"), "true");
    assert.equal(broken.disabled, false);
    assert.deepEqual(h.toasts, ["GOOD: הושבת", "✗ הפעולה נכשלה: refused"]);
    h.modal.hide();
  });

  test("no plugins: the empty card and nothing after it", () => {
    const h = harness();
    h.modal.show("plugins");
    assert.ok(q(h.root, ".vmr-plugins-empty"));
    assert.equal(h.root.querySelector(".vmr-plugin-card"), null);
    h.modal.hide();
  });
});

describe("updates", () => {
  const updateAnswer = { hasUpdate: true, latestVersion: "0.38.0", releaseNotes: "notes", downloadUrl: "https://example.org/v.AppImage" };
  const ops = ["checkForUpdates", "downloadUpdate", "onUpdateDownloadProgress", "applyUpdate", "openReleaseUrl"];

  const checks: Array<[string, unknown, string]> = [
    ["an error answer", { error: "offline" }, "בדיקת העדכונים נכשלה: offline"],
    ["no update, no version", { hasUpdate: false }, "הגרסה המותקנת היא העדכנית ביותר (v0.37.0)"],
    ["no update, its version", { hasUpdate: false, currentVersion: "0.36.8" }, "הגרסה המותקנת היא העדכנית ביותר (v0.36.8)"],
    ["an update", updateAnswer, "גרסה חדשה זמינה להורדה והתקנה (v0.38.0)notesהורדה והתקנה ישירה (ללא דפדפן)הורדת חבילת העדכון"],
  ];
  for (const [name, answer, status] of checks) {
    test(`check: ${name}`, async () => {
      const h = harness({}, { vmr_check_for_updates: { result: answer } }, ops);
      h.modal.show("updates");
      await tick();
      key(h.root, "check-updates").click();
      await tick();
      assert.equal(q(h.root, ".vmr-updates-status").textContent, status);
      const check = key(h.root, "check-updates") as HTMLButtonElement;
      assert.equal(check.disabled, false);
      // The label once, beside its icon.
      assert.equal(check.textContent, "בדיקת עדכונים");
      assert.equal(check.querySelectorAll("svg").length, 1);
      h.modal.hide();
    });
  }

  test("a held download with progress events, then launching it runs the quit", async () => {
    let release: (value: unknown) => void = () => {};
    const h = harness({}, { vmr_check_for_updates: { result: updateAnswer }, vmr_apply_update: { result: { success: true } } }, ops);
    h.shell.answers["vmr_download_update"] = { result: undefined };
    const invoke = h.shell.invoke;
    h.shell.invoke = (command, args) => (command === "vmr_download_update" ? (h.shell.calls.push({ command, args }), new Promise((resolve) => (release = resolve))) : invoke(command, args));
    h.modal.show("updates");
    key(h.root, "check-updates").click();
    await tick();
    key(h.root, "download-in-app").click();
    await tick();
    const events: Array<[object, string, string]> = [
      [{ percent: 10, transferredBytes: 1048576, totalBytes: 0, speedBytesPerSec: 2097152, etaSeconds: 0 }, "1.0 MB / ? MB", "2.0 MB/s"],
      [{ percent: 50, transferredBytes: 5242880, totalBytes: 10485760, speedBytesPerSec: 0, etaSeconds: 3 }, "5.0 MB / 10.0 MB", "2.0 MB/s"],
    ];
    for (const [event, amounts, speed] of events) {
      h.shell.emit("vmr:update-download-progress", event);
      assert.equal(q(h.root, ".vmr-updates-amounts").textContent, amounts);
      assert.equal(q(h.root, ".vmr-updates-speed").textContent, speed);
    }
    assert.equal(q(h.root, ".vmr-updates-bar").style.width, "50%");
    assert.equal(q(h.root, ".vmr-updates-eta").textContent, "נותרו כ-3 שניות");
    release({ success: true, filePath: "/tmp/v.AppImage", sha256: "ab".repeat(32) });
    await tick();
    assert.equal(h.root.querySelector(".vmr-updates-progress"), null);
    assert.ok(q(h.root, ".vmr-updates-sha").textContent?.includes("ab".repeat(32)));
    key(h.root, "apply-update").click();
    await tick();
    assert.deepEqual(h.shell.calls.filter((c) => c.command === "vmr_apply_update").map((c) => c.args), [{ filePath: "/tmp/v.AppImage" }]);
    assert.equal(h.launched, 1);
    h.modal.hide();
  });

  test("a refused launch is told and does not quit", async () => {
    const h = harness({}, { vmr_show_open_dialog: { result: "/media/usb/v.deb" }, vmr_inspect_offline_update: { result: { version: "0.38.0", fileName: "v.deb", fileSize: 2097152, isNewer: true, signaturePresent: true, signatureVerified: true, verdict: "newer", installable: true } }, vmr_apply_update: { result: { success: false, error: "bad signature" } } }, ["showOpenDialog", "inspectOfflineUpdate", "applyUpdate"]);
    h.modal.show("updates");
    key(h.root, "offline-file").click();
    await tick();
    await tick();
    const dialogArgs = h.shell.calls.find((c) => c.command === "vmr_show_open_dialog")!.args;
    assert.deepEqual(dialogArgs, { options: { filters: [{ name: "Velmora Installer (*.AppImage, *.deb)", extensions: ["AppImage", "deb"] }, { name: "All Files (*.*)", extensions: ["*"] }] } });
    key(h.root, "offline-apply-file").click();
    await tick();
    assert.deepEqual(h.toasts, ["✗ bad signature"]);
    assert.equal(h.launched, 0);
    h.modal.hide();
  });

  test("offline answers", async () => {
    // Candidates as the host answers them after its verdict.
    const drive = (extra: object) => ({ vmr_scan_usb_updates: { result: [{ version: "0.38.0", fileName: "v.AppImage", fileSize: 1048576, filePath: "/media/u/v.AppImage", isNewer: true, isRecommended: false, signaturePresent: true, signatureVerified: true, ...extra }] } });
    const chosen = (extra: object) => ({ vmr_show_open_dialog: { result: "/media/u/v.AppImage" }, vmr_inspect_offline_update: { result: { version: "0.36.0", fileName: "v.AppImage", fileSize: 1048576, isNewer: false, signaturePresent: false, ...extra } } });
    const refusedSignature = { signaturePresent: false, signatureVerified: false, verdict: "badSignature", installable: false, refusal: "חתימת קובץ ההתקנה חסרה או אינה תקינה" };
    const cases: Array<[string, FakeShell["answers"], string[], string, string]> = [
      ["not an installer", { vmr_show_open_dialog: { result: "/x.txt" }, vmr_inspect_offline_update: { result: { error: "no" } } }, ["showOpenDialog", "inspectOfflineUpdate"], "offline-file", "הקובץ שנבחר אינו קובץ התקנה תקין של Velmora (נדרש קובץ תקין וחתום)"],
      ["no dialog", {}, [], "offline-file", "פעולה זו זמינה רק בגרסת שולחן העבודה"],
      ["no drives", { vmr_scan_usb_updates: { result: [] } }, ["scanUsbUpdates"], "offline-scan", "לא נמצאו קובצי עדכון של Velmora בכונני ה-USB"],
      ["a verified newer candidate without a drive letter", drive({ isRecommended: true, verdict: "newer", installable: true }), ["scanUsbUpdates"], "offline-scan", "נמצא קובץ עדכון 0.38.0 בכונן USB:גרסה מומלצתv.AppImage • 1.0 MBחתום ומאומת · גרסה 0.38.0 · חדשה מהמותקנתהתקן מקובץ זה"],
      ["an unsigned newer one on a drive: the file road's reason, no install", drive({ isRecommended: true, ...refusedSignature }), ["scanUsbUpdates"], "offline-scan", "נמצא קובץ עדכון 0.38.0 בכונן USB:v.AppImage • 1.0 MBלא חתום · גרסה 0.38.0 · חדשה מהמותקנתלא יותקן: חתימת קובץ ההתקנה חסרה או אינה תקינה"],
      ["a tampered one", drive({ signatureVerified: false, verdict: "badSignature", installable: false }), ["scanUsbUpdates"], "offline-scan", "נמצא קובץ עדכון 0.38.0 בכונן USB:v.AppImage • 1.0 MBהחתימה אינה תקינה · גרסה 0.38.0 · חדשה מהמותקנתלא יותקן: חתימת קובץ ההתקנה חסרה או אינה תקינה"],
      ["a signed older one", drive({ version: "0.36.0", isNewer: false, verdict: "older", installable: false }), ["scanUsbUpdates"], "offline-scan", "נמצא קובץ עדכון 0.36.0 בכונן USB:v.AppImage • 1.0 MBחתום ומאומת · גרסה 0.36.0 · גרסה ישנה מהמותקנתלא יותקן: גרסה ישנה מהמותקנת"],
      ["an answer without a verdict is not offered", drive({}), ["scanUsbUpdates"], "offline-scan", "נמצא קובץ עדכון 0.38.0 בכונן USB:v.AppImage • 1.0 MBחתום ומאומת · גרסה 0.38.0 · חדשה מהמותקנתלא יותקן: חתימת קובץ ההתקנה חסרה או אינה תקינה"],
      ["a chosen unsigned older file", chosen(refusedSignature), ["showOpenDialog", "inspectOfflineUpdate"], "offline-file", "קובץ נבחר: v.AppImage (גרסה 0.36.0)1.0 MBלא חתום · גרסה 0.36.0 · גרסה ישנה מהמותקנתלא יותקן: חתימת קובץ ההתקנה חסרה או אינה תקינה"],
    ];
    for (const [name, answers, capabilities, button, text] of cases) {
      const h = harness({}, answers, capabilities);
      h.modal.show("updates");
      key(h.root, button).click();
      await tick();
      await tick();
      const result = q(h.root, ".vmr-updates-offline-result");
      assert.equal(result.textContent, text, name);
      if (name === "not an installer") assert.equal(q(result, "p").style.color, "var(--vmr-warning)");
      h.modal.hide();
    }
  });

  test("the host's reasons are said in the interface's language", async () => {
    getI18n().setLanguage("en");
    const answer = [
      { version: "0.36.0", fileName: "old.AppImage", fileSize: 1048576, filePath: "/m/old.AppImage", signaturePresent: true, signatureVerified: true, verdict: "older", installable: false, refusal: "גרסה ישנה מהמותקנת" },
      { version: "0.39.0", fileName: "bad.AppImage", fileSize: 1048576, filePath: "/m/bad.AppImage", isNewer: true, signaturePresent: false, verdict: "badSignature", installable: false, refusal: "חתימת קובץ ההתקנה חסרה או אינה תקינה" },
    ];
    const h = harness({}, { vmr_scan_usb_updates: { result: answer } }, ["scanUsbUpdates"]);
    h.modal.show("updates");
    key(h.root, "offline-scan").click();
    await tick();
    const lines = Array.from(h.root.querySelectorAll(".vmr-updates-candidate"), (row) => Array.from(row.querySelectorAll("p"), (p) => p.textContent).slice(1));
    assert.deepEqual(lines, [
      ["Signed and verified · version 0.36.0 · Older than the installed version", "Not offered for install: Older than the installed version"],
      ["Not signed · version 0.39.0 · newer than the installed version", "Not offered for install: The installer's signature is missing or invalid"],
    ]);
    assert.equal(h.root.querySelectorAll('.vmr-updates-candidate [data-focus-key^="offline-apply"]').length, 0);
    h.modal.hide();
  });
});

describe("logs", () => {
  test("a stored 45 shows between 30 and 60; a change stores, tells the host and notifies", async () => {
    localStorage.setItem("vmr_log_retention", "45");
    getSettingsStore().resetForTesting();
    const h = harness({}, { vmr_get_recent_logs: { result: ["a", "b"] } }, ["setLogRetention", "getRecentLogs"]);
    h.modal.show("logs");
    await tick();
    const select = key(h.root, "log-retention") as HTMLSelectElement;
    assert.deepEqual(Array.from(select.options).map((o) => o.value), ["3", "7", "14", "30", "45", "60"]);
    assert.equal(select.value, "45");
    assert.equal(q(h.root, ".vmr-log-box").textContent, "a\nb");
    select.value = "7";
    select.dispatchEvent(new Event("change"));
    await tick();
    assert.equal(getSettingsStore().get("vmr_log_retention"), "7");
    assert.deepEqual(h.shell.calls.filter((c) => c.command === "vmr_set_log_retention").map((c) => c.args), [{ days: 7 }]);
    assert.deepEqual(h.toasts, ["מדיניות מחיקת יומנים עודכנה ל-7 ימים"]);
    h.modal.hide();
  });
});
