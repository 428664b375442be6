// Time from the action to the painted dialog, in Debian's Chromium: the start
// screen with 50 recent projects all shown after "View all", and the export
// dialog for a 600-page document with a preflight report of 200 checks.
// Median of 20 openings each after 3 warm-up openings. "Painted" is the
// second animation frame after the action, when the first frame holding the
// dialog has been drawn. Beside the wall time, the main thread's task time
// per opening (its CPU work: script, style, layout, paint; from the
// browser's performance metrics).
//   node bench/dialogs.mjs [BUILD_UI_DIR]   (default ../build/release/ui)
//
// With --app, the whole application instead: from the command to the first
// painted frame in which the dialog is wholly opaque and holds the focus
// (bench/dialogOpening.js), for the palette, the export dialog and the
// settings, on a new Talmud-page document and on the generated 571-page book
// (4,500 paragraphs) opened as a package, each once its engine pages show.
// In Chromium against the real host behind the forwarding stand-in, and, with
// --window VELMORA, in the real window through WebKitWebDriver (run it under
// xvfb-run -a dbus-run-session when there is no display).
//   node bench/dialogs.mjs --app [--window build/dev/app/velmora] [--probe P] [--runs N]
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { build } from "esbuild";
import { appEntry, bundle, median, openBenchPage } from "./pageBench.mjs";

const uiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const out = path.resolve((process.argv[2] && !process.argv[2].startsWith("--") ? process.argv[2] : undefined) ?? path.join(uiDir, "..", "build", "release", "ui"));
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

// ---- the whole application ----

const arg = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const ROOT = path.resolve(uiDir, "..");
const DIALOGS = ["palette", "export", "settings"];
const OPENING = fs.readFileSync(path.join(uiDir, "bench", "dialogOpening.js"), "utf8");

// The generated book as a package, made by the peers' generator and the probe.
function makeBook(probe, folder) {
  const prefix = path.join(folder, "book");
  execFileSync("python3", ["/work/shared/peers/gen.py", "--paragraphs", "4500", "--out-prefix", prefix], { stdio: "ignore" });
  const book = path.join(folder, "book.vmr");
  execFileSync(probe, ["save-package", book], { input: fs.readFileSync(`${prefix}.json`), stdio: ["pipe", "ignore", "inherit"] });
  return book;
}

// The first opening (the dialog built for the first time) apart, then the others.
const summary = (label, first, times) => {
  const sorted = [...times].sort((a, b) => a - b);
  return `${label.padEnd(34)} first ${first.toFixed(0).padStart(5)} ms; then median ${median(times).toFixed(0).padStart(5)} ms, max ${sorted.at(-1).toFixed(0).padStart(5)} ms over ${times.length}`;
};

// `run(script)` evaluates a script's value in the page, awaiting a promise.
async function measureApp(where, run, runs) {
  await run(`${OPENING}; return true;`);
  for (const name of DIALOGS) {
    const first = await run(`return window.__vmrDialogOpening(${JSON.stringify(name)});`);
    const times = [];
    for (let i = 0; i < runs; i++) times.push(await run(`return window.__vmrDialogOpening(${JSON.stringify(name)});`));
    console.log(summary(`${where}, ${name}`, first, times));
  }
}

const ENGINE_PAGES = "return !!document.querySelector('.vmr-page-layout-engine') && !document.querySelector('[data-fallback]');";

async function poll(run, script, timeoutMs) {
  const end = Date.now() + timeoutMs;
  while (!(await run(script))) {
    if (Date.now() > end) throw new Error(`timed out: ${script}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

async function chromiumApp(probe, book, runs) {
  // The tests' server and forwarding host, bundled for Node from their sources
  // beside the packages they import.
  const support = path.join(uiDir, "node_modules", ".vmr-dialogs-bench-support.mjs");
  await build({
    stdin: { contents: 'export { startTestServer } from "./tests/support/testServer.ts"; export { startForwardingHost, FORWARDED_COMMANDS } from "./tests/support/forwardingHost.ts"; export { launchChromium } from "./tests/support/chromium.ts";', resolveDir: uiDir, loader: "ts" },
    bundle: true, platform: "node", format: "esm", outfile: support, packages: "external", logLevel: "warning",
  });
  const { startTestServer, startForwardingHost, FORWARDED_COMMANDS, launchChromium } = await import(pathToFileURL(support).href);
  const host = startForwardingHost(probe);
  const server = await startTestServer(undefined, host);
  const browser = await launchChromium();
  const seen = JSON.stringify({ lastSeenVersion: "9.9.9", lastSeenMajorVersion: "9.9.9", dismissedVersions: [] });
  const open = async () => {
    const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
    await page.addInitScript(() => (window.__VMR_TEST_ENV__ = true));
    await page.goto(server.origin + server.addCase({ bootstrap: { settings: { vmr_updates_state_v1: seen } }, forward: [...FORWARDED_COMMANDS, "vmr_open_document"] }));
    await page.waitForFunction(() => window.vmrApp !== undefined);
    return page;
  };
  const runIn = (page) => (script) => page.evaluate(`(async () => { ${script} })()`);
  let page = await open();
  console.error("Chromium: a new Talmud-page document");
  await runIn(page)("window.vmrApp.files.handleTemplateSelect('gemara'); return true;");
  await poll(runIn(page), ENGINE_PAGES, 120_000);
  await measureApp("Chromium, Talmud page", runIn(page), runs);
  await page.close();
  page = await open();
  console.error("Chromium: the 571-page book, waiting for its pages");
  // The host opens a package from its projects folder without a dialog's leave.
  fs.mkdirSync(host.projectsDir, { recursive: true });
  const inProjects = path.join(host.projectsDir, path.basename(book));
  fs.copyFileSync(book, inProjects);
  await runIn(page)(`window.vmrApp.files.openProjectFile(${JSON.stringify(inProjects)}); return true;`);
  await poll(runIn(page), ENGINE_PAGES, 600_000);
  await measureApp("Chromium, 571-page book", runIn(page), runs);
  await browser.close();
  await server.close();
  await host.close();
}

// A WebKitWebDriver session on `velmora --automation ARGS`, as app/tests/gui's driver makes one.
async function windowSession(velmora, args) {
  const port = await new Promise((resolve) => {
    const s = net.createServer().listen(0, "127.0.0.1", () => {
      const p = s.address().port;
      s.close(() => resolve(p));
    });
  });
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], { stdio: "ignore" });
  const call = async (method, route, body) => {
    const response = await fetch(`http://127.0.0.1:${port}${route}`, { method, headers: { "content-type": "application/json" }, body: body === undefined ? undefined : JSON.stringify(body) });
    const json = await response.json();
    if (json.value && json.value.error) throw new Error(`${json.value.error}: ${json.value.message}`);
    return json.value;
  };
  for (let i = 0; ; i++) {
    try {
      await call("GET", "/status");
      break;
    } catch (error) {
      if (i > 200) throw error;
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  const { sessionId } = await call("POST", "/session", { capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: velmora, args: ["--automation", ...args] } } } });
  const run = (script) =>
    call("POST", `/session/${sessionId}/execute/async`, { script: `const done = arguments[arguments.length - 1]; (async () => { ${script} })().then(done, (e) => done({ error: String(e) }));`, args: [] });
  const close = async () => {
    await call("DELETE", `/session/${sessionId}`).catch(() => {});
    driver.kill();
  };
  return { run, close };
}

async function windowApp(velmora, book, runs) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "vmr-dialogs-window-"));
  const home = path.join(folder, "home");
  fs.mkdirSync(home);
  const data = path.join(folder, "data");
  fs.mkdirSync(data);
  const seen = JSON.stringify({ lastSeenVersion: "9.9.9", lastSeenMajorVersion: "9.9.9", dismissedVersions: [] });
  fs.writeFileSync(path.join(data, "settings.json"), JSON.stringify({ vmr_autosave_enabled: "false", vmr_updates_state_v1: seen }));
  Object.assign(process.env, { HOME: home, XDG_CONFIG_HOME: path.join(home, ".config"), VMR_USER_DATA_DIR: data });
  for (const [where, args, start, timeout] of [
    ["window, Talmud page", [], "window.vmrApp.files.handleTemplateSelect('gemara'); return true;", 120_000],
    ["window, 571-page book", [book], "return true;", 900_000],
  ]) {
    console.error(`${where}: starting`);
    const s = await windowSession(velmora, args);
    try {
      await poll(s.run, "return window.vmrApp !== undefined;", 60_000);
      await s.run(start);
      await poll(s.run, ENGINE_PAGES, timeout);
      await measureApp(where, s.run, runs);
    } finally {
      await s.close();
    }
  }
}

async function mainApp() {
  const probe = path.resolve(arg("--probe", path.join(ROOT, "build", "dev", "tools", "vmr-probe", "vmr-probe")));
  const runs = Number(arg("--runs", "10"));
  const velmora = arg("--window", "");
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "vmr-dialogs-book-"));
  const book = makeBook(probe, folder);
  console.log(`load before: ${os.loadavg().map((l) => l.toFixed(2)).join(" ")}`);
  if (velmora) await windowApp(path.resolve(velmora), book, runs);
  else await chromiumApp(probe, book, runs);
  console.log(`load after: ${os.loadavg().map((l) => l.toFixed(2)).join(" ")}`);
}

(process.argv.includes("--app") ? mainApp() : main()).catch((error) => {
  console.error(error instanceof Error ? error.message : error);
  process.exit(1);
});
