// Time from the action to the painted dialog, in Debian's Chromium: the start
// screen with 50 recent projects all shown after "View all", and the export
// dialog for a 600-page document with a preflight report of 200 checks.
// Median of 20 openings each after 3 warm-up openings. "Painted" is the
// second animation frame after the action, when the first frame holding the
// dialog has been drawn. Beside the wall time, the main thread's task time
// per opening (its CPU work: script, style, layout, paint; from the
// browser's performance metrics).
//   node bench/dialogs.mjs [BUILD_UI_DIR]   (default ../build/release/ui)
import path from "node:path";
import { fileURLToPath } from "node:url";
import { appEntry, bundle, median, openBenchPage } from "./pageBench.mjs";

const uiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const out = path.resolve(process.argv[2] ?? path.join(uiDir, "..", "build", "release", "ui"));
const RUNS = 20;
const WARM_UP = 3;

const ENTRY = appEntry(uiDir, {
  WelcomeModal: "dialogs/welcomeModal.ts",
  ExportDialog: "dialogs/exportDialog.ts",
  addRecentProject: "dialogs/recentProjects.ts",
});

async function main() {
  const { server, browser, page } = await openBenchPage(out, await bundle(uiDir, ENTRY));
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const taskTime = async () => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value * 1000;
  // The page-side helpers, then each case in its own evaluation so that its task time can be read.
  await page.evaluate(({ runs, warmUp }) => {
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
    globalThis.__measure = measure;
  }, { runs: RUNS, warmUp: WARM_UP });
  const before = await taskTime();
  const startCase = await page.evaluate(async () => {
    const B = window.__BENCH__;
    const measure = globalThis.__measure;
    for (let i = 49; i >= 0; i--) B.addRecentProject({ name: `ספר ${i}.vmr`, path: `/home/u/ספרים/ספר ${i}.vmr`, lastSavedAt: new Date(2026, 0, 1, 0, i).toISOString(), pages: 100 + i, template: i % 5 });
    const noop = () => {};
    const welcome = new B.WelcomeModal({ onSelectTemplate: noop, onImportDocument: noop, onOpenProject: noop, onClose: noop, onExitApp: noop });
    welcome.setHasOpenDocument(true);
    welcome.show();
    document.querySelector('[data-action="recent-toggle"]').click();
    if (document.querySelectorAll(".vmr-recent-row").length !== 50) throw new Error("the start screen does not show 50 rows");
    welcome.hide();
    return measure(() => welcome.show(), () => welcome.hide());
  });
  const middle = await taskTime();
  const exportCase = await page.evaluate(async () => {
    const B = window.__BENCH__;
    const measure = globalThis.__measure;
    const noop = () => {};

    const checks = Array.from({ length: 200 }, (_, i) => ({ title: `בדיקה ${i}`, summary: `תקציר הבדיקה ${i}`, status: ["Pass", "Warning", "Fail"][i % 3] }));
    const context = { documentTitle: "ספר.vmr", pageCount: 600, spreadLabels: ["קכ", "קכא"], preflightStatus: "warning", preflightReport: { overall_status: "Warning", checks } };
    const exporter = new B.ExportDialog(noop);
    const exportTimes = await measure(() => exporter.show(context), () => exporter.hide());
    if (document.querySelectorAll(".vmr-export-check-list li").length !== 200) throw new Error("the export dialog does not list 200 checks");
    return exportTimes;
  });
  const after = await taskTime();
  const split = await page.evaluate(() => globalThis.__SPLIT__);
  const timings = { start: startCase, exportTimes: exportCase, builtStart: split.slice(0, RUNS), builtExport: split.slice(RUNS) };
  // Each measured opening comes with a closing and the warm-up openings; the task time is shared out over all openings.
  const perOpening = (ms) => ms / (RUNS + WARM_UP);
  console.log(`start screen, 50 recent projects shown: median ${median(timings.start).toFixed(1)} ms over ${RUNS} openings; task time ${perOpening(middle - before).toFixed(1)} ms an opening and closing`);
  console.log(`export dialog, 600 pages, 200 checks:    median ${median(timings.exportTimes).toFixed(1)} ms over ${RUNS} openings; task time ${perOpening(after - middle).toFixed(1)} ms an opening and closing`);
  console.log(`(script part: start ${median(timings.builtStart).toFixed(1)} ms, export ${median(timings.builtExport).toFixed(1)} ms)`);
  await browser.close();
  server.close();
}

main().catch((error) => {
  console.error(error instanceof Error ? error.message : error);
  process.exit(1);
});
