// The status bar on its component test page with fake callbacks.
import assert from "node:assert/strict";
import { test } from "node:test";
import type { Page } from "playwright-core";
import { useBrowserSession } from "../support/browserSession.ts";

const session = useBrowserSession();

async function openStatus(withExport: boolean): Promise<Page> {
  const { page } = await session.openPage("bars", { bootstrap: { settings: {} } });
  await page.evaluate((exportButton) => {
    const w = window as any;
    w.__calls = [];
    const record = (name: string) => (...args: unknown[]) => w.__calls.push([name, ...args]);
    const callbacks: Record<string, unknown> = {
      onZoomChange: record("zoom"),
      onPreflightClick: record("preflight"),
      onWordCountClick: record("words"),
      onPageClick: record("page"),
    };
    if (exportButton) callbacks["onExportPdf"] = record("export");
    w.__status = new w.__VMR_PAGE__.StatusBar(callbacks);
    document.getElementById("app")!.append(w.__status.element);
  }, withExport);
  return page;
}

const update = (page: Page, stats: object) => page.evaluate((s) => (window as any).__status.updateStats(s), stats);
const zoomOptions = (page: Page) =>
  page.evaluate(() => {
    const select = document.querySelector<HTMLSelectElement>(".vmr-status-bar select")!;
    return [Array.from(select.options, (o) => o.textContent).join(" "), select.value];
  });

test("an extra zoom option stands between its neighbours and goes when no longer held", async () => {
  const page = await openStatus(false);
  const cases: Array<[number, string]> = [
    [100, "50% 75% 100% 125% 150% 200%"],
    [110, "50% 75% 100% 110% 125% 150% 200%"],
    [90, "50% 75% 90% 100% 125% 150% 200%"],
    [150, "50% 75% 100% 125% 150% 200%"],
    [400, "50% 75% 100% 125% 150% 200% 400%"],
  ];
  for (const [zoom, options] of cases) {
    await update(page, { zoom });
    assert.deepEqual(await zoomOptions(page), [options, String(zoom)], String(zoom));
  }
  await page.locator(".vmr-status-bar select").selectOption("125");
  assert.deepEqual(await zoomOptions(page), ["50% 75% 100% 125% 150% 200% 400%", "125"]);
  await update(page, { wordCount: 3 });
  assert.deepEqual((await zoomOptions(page))[1], "125", "the chosen zoom is stored");
  assert.deepEqual(await page.evaluate(() => (window as any).__calls), [["zoom", 125]]);
  await page.close();
});

test("page, words, flow and print check; clicks report; no export button unless asked for", async () => {
  let page = await openStatus(false);
  await update(page, { pageLabel: "ב", wordCount: 12345, activeFlow: "גמרא", preflightStatus: "warning" });
  const shown = await page.evaluate(() => {
    const bar = document.querySelector(".vmr-status-bar")!;
    const buttons = Array.from(bar.querySelectorAll("button"));
    return {
      role: bar.getAttribute("role"),
      texts: buttons.map((b) => b.textContent),
      flow: bar.querySelector(".vmr-status-flow")!.textContent,
      preflight: buttons[2]!.className,
      status: (window as any).__status.getPreflightStatus(),
    };
  });
  const words = await page.evaluate(() => (12345).toLocaleString());
  assert.notEqual(words, "12345", "the locale groups digits");
  assert.deepEqual(shown, {
    role: "status",
    texts: ["ב", `${words} מילים`, "בדיקת דפוס: אזהרות"],
    flow: "תזרים פעיל: גמרא",
    preflight: "vmr-status-btn vmr-status-warn",
    status: "warning",
  });
  for (const b of await page.locator(".vmr-status-bar button").all()) await b.click();
  assert.deepEqual(await page.evaluate(() => (window as any).__calls), [["page"], ["words"], ["preflight"]]);
  assert.equal(await page.locator(".vmr-status-export-btn").count(), 0);
  await page.close();
  page = await openStatus(true);
  await page.locator(".vmr-status-export-btn").click();
  assert.equal(await page.locator(".vmr-status-export-btn").getAttribute("title"), "ייצוא PDF (Ctrl+E)");
  assert.deepEqual(await page.evaluate(() => (window as any).__calls), [["export"]]);
  await page.close();
});

test("busy and temporary texts: setBusy without a text shows the last one; a second message keeps its full time", async () => {
  const page = await openStatus(false);
  await page.clock.install();
  const busy = () =>
    page.evaluate(() => {
      const item = document.querySelector<HTMLElement>(".vmr-status-busy")!;
      return item.hidden ? null : item.textContent;
    });
  assert.equal(await busy(), null);
  await page.evaluate(() => (window as any).__status.setBusy(true));
  assert.equal(await busy(), "מעבד...");
  await page.evaluate(() => (window as any).__status.setTemporaryStatus("נשמר אוטומטית"));
  await page.clock.runFor(1500);
  await page.evaluate(() => (window as any).__status.setTemporaryStatus("טיוטה נשמרה אוטומטית"));
  await page.clock.runFor(1500);
  assert.equal(await busy(), "טיוטה נשמרה אוטומטית");
  await page.clock.runFor(600);
  assert.equal(await busy(), null);
  await page.evaluate(() => (window as any).__status.setBusy(true));
  assert.equal(await busy(), "טיוטה נשמרה אוטומטית");
  // A pending message is cancelled by setBusy, so the busy state stays.
  await page.evaluate(() => {
    const s = (window as any).__status;
    s.setTemporaryStatus("x", 100);
    s.setBusy(true, "שומר...");
  });
  await page.clock.runFor(500);
  assert.equal(await busy(), "שומר...");
  // A change of language rebuilds the bar and drops the busy state.
  await page.evaluate(() => (window as any).__VMR_PAGE__.getI18n().setLanguage("en"));
  assert.equal(await busy(), null);
  await page.evaluate(() => (window as any).__status.setBusy(true));
  assert.equal(await busy(), "Working...");
  assert.equal(await page.locator(".vmr-status-bar").getAttribute("dir"), "ltr");
  await page.close();
});
