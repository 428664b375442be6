// Time from the action to the painted dialog, in Debian's Chromium: the start
// screen with 50 recent projects all shown after "View all", and the export
// dialog for a 600-page document with a preflight report of 200 checks.
// Median of 20 openings each after 3 warm-up openings. "Painted" is the
// second animation frame after the action, when the first frame holding the
// dialog has been drawn.
//   node bench/dialogs.mjs [BUILD_UI_DIR]   (default ../build/release/ui)
import path from "node:path";
import { fileURLToPath } from "node:url";
import { bundle, launchChromium, median, serve } from "./pageBench.mjs";

const uiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const out = path.resolve(process.argv[2] ?? path.join(uiDir, "..", "build", "release", "ui"));
const RUNS = 20;
const WARM_UP = 3;

async function pageScript() {
  const src = path.join(uiDir, "src");
  const entry = [
    `import ${JSON.stringify(path.join(src, "app/scriptStart.ts"))};`,
    `import { getSettingsStore } from ${JSON.stringify(path.join(src, "host/settingsStore.ts"))};`,
    `import { getI18n } from ${JSON.stringify(path.join(src, "i18n/i18n.ts"))};`,
    `import { WelcomeModal } from ${JSON.stringify(path.join(src, "dialogs/welcomeModal.ts"))};`,
    `import { ExportDialog } from ${JSON.stringify(path.join(src, "dialogs/exportDialog.ts"))};`,
    `import { addRecentProject } from ${JSON.stringify(path.join(src, "dialogs/recentProjects.ts"))};`,
    `getSettingsStore(); getI18n();`,
    `window.__BENCH__ = { WelcomeModal, ExportDialog, addRecentProject };`,
  ];
  return bundle(uiDir, entry);
}


async function main() {
  const script = await pageScript();
  const server = await serve(out, script);
  const browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => window.__BENCH__ !== undefined);
  const timings = await page.evaluate(async ({ runs, warmUp }) => {
    const B = window.__BENCH__;
    globalThis.__SPLIT__ = [];
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
    const painted = async () => {
      await frame();
      await frame();
    };
    async function measure(open, close) {
      const times = [];
      for (let i = 0; i < warmUp + runs; i++) {
        const start = performance.now();
        open();
        const built = performance.now() - start;
        await painted();
        if (i >= warmUp) times.push(performance.now() - start);
        if (i >= warmUp && globalThis.__SPLIT__) globalThis.__SPLIT__.push(built);
        close();
        await painted();
      }
      return times;
    }
    for (let i = 49; i >= 0; i--) B.addRecentProject({ name: `ספר ${i}.vmr`, path: `/home/u/ספרים/ספר ${i}.vmr`, lastSavedAt: new Date(2026, 0, 1, 0, i).toISOString(), pages: 100 + i, template: i % 5 });
    const noop = () => {};
    const welcome = new B.WelcomeModal({ onSelectTemplate: noop, onImportDocument: noop, onOpenProject: noop, onClose: noop, onExitApp: noop });
    welcome.setHasOpenDocument(true);
    welcome.show();
    document.querySelector('[data-action="recent-toggle"]').click();
    if (document.querySelectorAll(".vmr-recent-row").length !== 50) throw new Error("the start screen does not show 50 rows");
    welcome.hide();
    const start = await measure(() => welcome.show(), () => welcome.hide());

    const checks = Array.from({ length: 200 }, (_, i) => ({ title: `בדיקה ${i}`, summary: `תקציר הבדיקה ${i}`, status: ["Pass", "Warning", "Fail"][i % 3] }));
    const context = { documentTitle: "ספר.vmr", pageCount: 600, spreadLabels: ["קכ", "קכא"], preflightStatus: "warning", preflightReport: { overall_status: "Warning", checks } };
    const exporter = new B.ExportDialog(noop);
    const exportTimes = await measure(() => exporter.show(context), () => exporter.hide());
    if (document.querySelectorAll(".vmr-export-check-list li").length !== 200) throw new Error("the export dialog does not list 200 checks");
    const split = globalThis.__SPLIT__; return { start, exportTimes, builtStart: split.slice(0, runs), builtExport: split.slice(runs) };
  }, { runs: RUNS, warmUp: WARM_UP });
  console.log(`start screen, 50 recent projects shown: median ${median(timings.start).toFixed(1)} ms over ${RUNS} openings`);
  console.log(`export dialog, 600 pages, 200 checks:    median ${median(timings.exportTimes).toFixed(1)} ms over ${RUNS} openings`);
  console.log(`(script part: start ${median(timings.builtStart).toFixed(1)} ms, export ${median(timings.builtExport).toFixed(1)} ms)`);
  await browser.close();
  server.close();
}

main().catch((error) => {
  console.error(error instanceof Error ? error.message : error);
  process.exit(1);
});
