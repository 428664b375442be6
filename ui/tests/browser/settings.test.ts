// The settings dialog, the about dialog, the bell, the drawer and the
// major-release dialog on their component test page against the stand-in host.
import assert from "node:assert/strict";
import { test } from "node:test";
import type { Page } from "playwright-core";
import { useBrowserSession } from "../support/browserSession.ts";
import type { StandInCase } from "../support/standInHost.ts";

const session = useBrowserSession();
const APP_INFO = { vmr_get_app_info: { result: { version: "0.37.0", name: "Velmora", repoUrl: "https://github.com/velmora/velmora" } } };

// The screens with recording callbacks: toasts, actions and closings land in `__calls`.
async function open(testCase: StandInCase = {}): Promise<Page> {
  const answers = { ...APP_INFO, ...testCase.answers };
  const { page, errors } = await session.openPage("settings", { bootstrap: { settings: { vmr_lang: "en" } }, ...testCase, answers });
  page.on("close", () => assert.deepEqual(errors, []));
  await page.evaluate(() => {
    const w = window as any;
    w.__calls = [];
    w.__screens = w.__VMR_PAGE__.makeScreens((entry: unknown[]) => w.__calls.push(entry));
  });
  return page;
}

const calls = (page: Page): Promise<unknown[][]> => page.evaluate(() => (window as any).__calls);
const key = (page: Page, focusKey: string) => page.locator(`[data-focus-key="${focusKey}"]`);

test("settings: opening with a tab, language keeps the last one; arrows wrap; Done closes once", async () => {
  const page = await open();
  await page.evaluate(() => (window as any).__screens.openSettings("logs"));
  await page.locator(".vmr-settings-overlay.vmr-open").waitFor();
  await key(page, "done").click();
  await page.evaluate(() => (window as any).__screens.openSettings("language"));
  assert.equal(await page.locator('[role="tab"][aria-selected="true"]').getAttribute("data-tab"), "logs");
  await key(page, "tab-logs").focus();
  await page.keyboard.press("ArrowDown");
  assert.equal(await page.locator('[role="tab"][aria-selected="true"]').getAttribute("data-tab"), "appearance");
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => !document.querySelector(".vmr-settings-overlay.vmr-open"));
  assert.deepEqual(await calls(page), [["closed"], ["closed"]]);
  assert.equal(await page.locator(".vmr-settings-version").textContent(), "Velmora · Version 0.37.0");
  await page.close();
});

test("settings: switching to Hebrew and back rebuilds the direction with the focus on the language choice", async () => {
  const page = await open();
  await page.evaluate(() => (window as any).__screens.openSettings("appearance"));
  await key(page, "language-he").click();
  assert.equal(await page.locator(".vmr-settings-overlay").getAttribute("dir"), "rtl");
  assert.equal(await page.locator(".vmr-settings-card h2[data-modal-title]").textContent(), "הגדרות");
  await key(page, "language-en").click();
  assert.equal(await page.locator(".vmr-settings-overlay").getAttribute("dir"), "ltr");
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("data-focus-key")), "language-en");
  assert.equal(await key(page, "language-en").getAttribute("aria-pressed"), "true");
  await page.close();
});

test("updates: a held download with progress events, then the launch quits through the controller", async () => {
  const page = await open({
    bootstrap: { settings: { vmr_lang: "en" } },
    answers: {
      vmr_check_for_updates: { result: { hasUpdate: true, latestVersion: "0.38.0", releaseNotes: "Better", downloadUrl: "https://example.org/v.AppImage" } },
      vmr_apply_update: { result: { success: true } },
    },
  });
  // The download answers only when the test releases it.
  await page.evaluate(() => {
    const w = window as any;
    const shell = w.__VMR_SHELL__;
    const invoke = shell.invoke.bind(shell);
    shell.invoke = (command: string, args: unknown) =>
      command === "vmr_download_update" ? (w.__VMR_TEST__.calls.push({ command, args }), new Promise((resolve) => (w.__release = resolve))) : invoke(command, args);
    w.__screens.openSettings("updates");
  });
  await key(page, "check-updates").click();
  await key(page, "download-in-app").click();
  await page.waitForFunction(() => typeof (window as any).__release === "function" && (window as any).__VMR_TEST__.listens.includes("vmr:update-download-progress"));
  assert.equal(await key(page, "download-in-app").isDisabled(), true);
  const emit = (payload: object) => page.evaluate((p) => (window as any).__VMR_TEST__.emit("vmr:update-download-progress", p), payload);
  await emit({ percent: 20, transferredBytes: 2097152, totalBytes: 0, speedBytesPerSec: 1048576, etaSeconds: 0 });
  assert.equal(await page.locator(".vmr-updates-amounts").textContent(), "2.0 MB / ? MB");
  await emit({ percent: 60, transferredBytes: 6291456, totalBytes: 10485760, speedBytesPerSec: 0, etaSeconds: 4 });
  const shown = await page.evaluate(() => ["amounts", "speed", "eta"].map((n) => document.querySelector(`.vmr-updates-${n}`)?.textContent));
  assert.deepEqual(shown, ["6.0 MB / 10.0 MB", "1.0 MB/s", "~4s remaining"]);
  await page.evaluate(() => (window as any).__release({ success: true, filePath: "/home/u/Downloads/v.AppImage", sha256: "0f".repeat(32) }));
  await key(page, "apply-update").click();
  await page.waitForFunction(() => (window as any).__calls.some((c: unknown[]) => c[0] === "action"));
  const applied = await page.evaluate(() => (window as any).__VMR_TEST__.calls.filter((c: any) => c.command === "vmr_apply_update").map((c: any) => c.args));
  assert.deepEqual(applied, [{ filePath: "/home/u/Downloads/v.AppImage" }]);
  assert.deepEqual(await calls(page), [["action", "quit-app"]]);
  assert.match((await page.locator(".vmr-updates-sha").textContent()) ?? "", /0f0f0f/);
  await page.close();
});

test("plugins: effective permissions; an errored plugin's switch is disabled", async () => {
  const page = await open();
  await page.evaluate(() => {
    const w = window as any;
    const items = [
      { manifest: { id: "open", name: "Open" }, enabled: true },
      { manifest: { id: "net", name: "Net", permissions: ["network:fetch"] }, enabled: true },
      { manifest: { id: "bad", name: "Bad", permissions: ["canvas:read"] }, enabled: true, error: "boom" },
    ];
    const engine = { ...w.__VMR_PAGE__.emptyPluginEngine(), getPlugins: () => items.map((i) => w.__VMR_PAGE__.normalizePluginEntry(i)) };
    w.__screens = w.__VMR_PAGE__.makeScreens(() => {}, engine);
    w.__screens.openSettings("plugins");
  });
  const tags = (id: string) => page.locator(`[data-plugin="${id}"] .vmr-plugin-perms .vmr-tag`).allTextContents();
  assert.equal((await tags("open")).length, 6);
  assert.equal((await tags("open")).includes("External network"), false);
  assert.deepEqual(await tags("net"), ["External network"]);
  assert.deepEqual(await tags("bad"), ["Canvas & pages"]);
  assert.equal(await key(page, "plugin-bad").isDisabled(), true);
  await page.close();
});

test("bell and drawer: 99+ for 100 unseen, the drawer from the bell clears it; typing keeps the focus", async () => {
  const page = await open();
  await page.evaluate(() => {
    const w = window as any;
    const entry = (i: number) => ({ version: `1.${i}.0`, releaseDate: "2026-01-01", importance: i % 10 === 0 ? "major" : "minor", title: { he: `כ${i}`, en: `Release ${i}` }, summary: { he: "ת", en: "S" }, changes: [{ category: "fixes", text: { he: "ת", en: i === 7 ? "unique-fix" : "fix" } }], highlights: [] });
    w.__VMR_PAGE__.UpdatesStateManager.getInstance(Array.from({ length: 100 }, (_, i) => entry(i)));
    w.__screens = w.__VMR_PAGE__.makeScreens(() => {});
    const bell = w.__screens.createBell();
    bell.id = "bell";
    document.body.append(bell);
  });
  assert.equal(await page.locator("#bell .vmr-updates-unread-dot").textContent(), "99+");
  await page.locator("#bell").click();
  await page.locator(".vmr-updates-overlay.vmr-open").waitFor();
  assert.equal(await page.locator("#bell").evaluate((b) => b.classList.contains("vmr-has-unread")), false);
  assert.equal(await page.locator(".vmr-changelog-card").count(), 100);
  assert.equal(await page.locator(".vmr-changelog-expanded").getAttribute("data-version"), "1.99.0");
  await page.locator(".vmr-updates-search").click();
  await page.keyboard.type("unique");
  assert.deepEqual(await page.locator(".vmr-changelog-card").evaluateAll((cards) => cards.map((c) => c.getAttribute("data-version"))), ["1.7.0"]);
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("data-focus-key")), "search");
  await page.locator('[data-chip="major"]').click();
  assert.equal(await page.locator(".vmr-empty-state").count(), 1);
  await page.close();
});

test("the major-release dialog shows once at start with no stored state, not after it was closed", async () => {
  const page = await open();
  const start = () =>
    page.evaluate(async () => {
      const w = window as any;
      w.__VMR_PAGE__.UpdatesStateManager.resetInstance();
      const screens = w.__VMR_PAGE__.makeScreens(() => {});
      await screens.checkStartupUpdatesPrompt();
      w.__major = screens.majorUpdateModal;
      return w.__major.isOpen();
    });
  assert.equal(await start(), true);
  assert.equal(await page.locator(".vmr-major-overlay.vmr-open .vmr-major-version").textContent(), "v0.37.0");
  assert.equal(await page.locator(".vmr-major-overlay.vmr-open .vmr-major-card").count(), 3);
  await page.locator(".vmr-major-overlay.vmr-open").getByText("Got it").click();
  assert.equal(await start(), false);
  await page.close();
});

test("about: the host's version and repository, the team's initial, no thanks", async () => {
  const page = await open({ answers: { vmr_open_external: { result: true } } });
  await page.evaluate(() => (window as any).__screens.openAbout());
  await page.locator(".vmr-about-version", { hasText: "v0.37.0 Stable" }).waitFor();
  assert.equal(await page.locator(".vmr-about-developer .vmr-avatar-initial").textContent(), "T");
  assert.equal(await page.locator(".vmr-about-thanks").count(), 0);
  await key(page, "repo").click();
  await page.waitForFunction(() => (window as any).__VMR_TEST__.calls.some((c: any) => c.command === "vmr_open_external"));
  const opened = await page.evaluate(() => (window as any).__VMR_TEST__.calls.filter((c: any) => c.command === "vmr_open_external").map((c: any) => c.args.url));
  assert.deepEqual(opened, ["https://github.com/velmora/velmora"]);
  await key(page, "whats-new").click();
  await page.locator(".vmr-updates-overlay.vmr-open").waitFor();
  assert.equal(await page.locator(".vmr-about-overlay.vmr-open").count(), 0);
  await page.close();
});

test("in the whole page: a launched update is followed by the host's quit when the document is clean", async () => {
  const seen = JSON.stringify({ lastSeenVersion: "0.37.0", lastSeenMajorVersion: "0.37.0", dismissedVersions: [] });
  const page = await session.browser.newPage();
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(
    session.server.origin +
      session.server.addCase({
        bootstrap: { settings: { vmr_lang: "en", vmr_updates_state_v1: seen } },
        answers: {
          ...APP_INFO,
          vmr_check_for_updates: { result: { hasUpdate: true, latestVersion: "0.38.0", downloadUrl: "https://example.org/v.AppImage" } },
          vmr_download_update: { result: { success: true, filePath: "/home/u/Downloads/v.AppImage" } },
          vmr_apply_update: { result: { success: true } },
        },
      }),
  );
  await page.waitForFunction(() => (window as any).vmrApp !== undefined);
  await page.evaluate(() => window.dispatchEvent(new CustomEvent("vmr-action", { detail: { action: "open-settings" } })));
  await page.locator(".vmr-settings-overlay.vmr-open").waitFor();
  await key(page, "tab-updates").click();
  await key(page, "check-updates").click();
  await key(page, "download-in-app").click();
  await key(page, "apply-update").click();
  await page.waitForFunction(() => (window as any).__VMR_TEST__.calls.some((c: any) => c.command === "vmr_quit_app"));
  const order = await page.evaluate(() => (window as any).__VMR_TEST__.calls.map((c: any) => c.command).filter((c: string) => c === "vmr_apply_update" || c === "vmr_quit_app"));
  assert.deepEqual(order, ["vmr_apply_update", "vmr_quit_app"]);
  assert.deepEqual(errors, []);
  await page.close();
});

// The frame's geometry on the tab shown: where the tab list, the panel and the
// footer's Done sit against the card and the viewport.
const frameGeometry = (page: Page) =>
  page.evaluate(() => {
    const box = (selector: string) => {
      const r = document.querySelector(selector)!.getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
    };
    const panel = document.querySelector<HTMLElement>(".vmr-settings-scroll")!;
    return {
      card: box(".vmr-settings-card"),
      nav: box(".vmr-settings-nav"),
      panel: box(".vmr-settings-scroll"),
      done: box('[data-focus-key="done"]'),
      viewport: { width: innerWidth, height: innerHeight },
      panelWide: panel.scrollWidth > panel.clientWidth + 1,
    };
  });

const inside = (inner: { left: number; right: number; top: number; bottom: number }, outer: { left: number; right: number; top: number; bottom: number }) =>
  inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5 && inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5;

test("settings frame: tab list beside the panel, Done in view, only the panel scrolls, at the smallest window and a large one, both directions", async () => {
  for (const [width, height] of [[1024, 700], [1920, 1080]] as const) {
    for (const lang of ["en", "he"]) {
      const page = await open({ bootstrap: { settings: { vmr_lang: lang } } });
      await page.setViewportSize({ width, height });
      await page.evaluate(() => (window as any).__screens.openSettings("appearance"));
      for (const tab of ["appearance", "accessibility", "plugins", "updates", "logs"]) {
        await key(page, `tab-${tab}`).click();
        const g = await frameGeometry(page);
        const where = `${tab} at ${width}×${height} (${lang})`;
        // Side by side: the list at the start of the line, the panel after it, their heights shared.
        if (lang === "he") assert.ok(g.nav.left >= g.panel.right - 0.5, `${where}: the tab list is right of the panel`);
        else assert.ok(g.nav.right <= g.panel.left + 0.5, `${where}: the tab list is left of the panel`);
        assert.ok(g.nav.top < g.panel.bottom && g.panel.top < g.nav.bottom, `${where}: the list and the panel share their height`);
        assert.ok(inside(g.panel, g.card), `${where}: the panel inside the card`);
        assert.ok(inside(g.nav, g.card), `${where}: the tab list inside the card`);
        assert.ok(inside(g.done, g.card), `${where}: Done inside the card`);
        assert.ok(inside(g.done, { left: 0, top: 0, right: g.viewport.width, bottom: g.viewport.height }), `${where}: Done in the viewport`);
        assert.ok(g.done.top >= g.panel.bottom - 0.5, `${where}: Done below the panel`);
        assert.equal(g.panelWide, false, `${where}: nothing wider than the panel`);
      }
      await page.close();
    }
  }
});

test("in the whole page: a refused action's notice is an alert with the warning mark, a success's a status with the check", async () => {
  const seen = JSON.stringify({ lastSeenVersion: "0.37.0", lastSeenMajorVersion: "0.37.0", dismissedVersions: [] });
  const page = await session.browser.newPage();
  await page.goto(
    session.server.origin +
      session.server.addCase({
        bootstrap: { settings: { vmr_lang: "he", vmr_updates_state_v1: seen } },
        answers: { ...APP_INFO, vmr_open_logs_folder: { reject: "אין הרשאה" }, vmr_set_log_retention: { result: true } },
      }),
  );
  await page.waitForFunction(() => (window as any).vmrApp !== undefined);
  await page.evaluate(() => (window as any).vmrApp.dialogs.openSettings("logs"));
  const toast = async () =>
    page.locator(".vmr-toast").evaluate((t) => ({
      text: t.textContent,
      role: t.getAttribute("role"),
      error: t.classList.contains("vmr-toast-error"),
      // The drawing's path data names the mark it shows.
      mark: t.querySelector("svg")?.innerHTML ?? "",
    }));
  await key(page, "logs-folder").click();
  await page.locator(".vmr-toast").waitFor();
  const failure = await toast();
  await page.locator('[data-focus-key="log-retention"]').selectOption("7");
  await page.waitForFunction(() => document.querySelector(".vmr-toast")?.getAttribute("role") === "status");
  const success = await toast();
  assert.deepEqual([failure.text, failure.role, failure.error], ["הפעולה נכשלה: אין הרשאה", "alert", true]);
  assert.deepEqual([success.role, success.error], ["status", false]);
  assert.notEqual(failure.mark, success.mark);
  await page.close();
});
