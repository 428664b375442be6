// The spread canvas in Chromium given a generated 600-page book: the time
// from `setPages` to the first spread painted, the frame times while
// scrolling through all pages (95th percentile of the intervals between
// animation frames; 16.7 ms is one frame at 60 Hz, below which the interval
// cannot go), the main thread's work in each of those frames (from the frame's
// callbacks through its style, layout and paint, to the first task after it)
// and the main thread's task time over the whole scroll, and the DOM nodes
// and JS heap after `setPages`; then, at page 300, `setPages` again with all
// but that page's descriptor the same objects, as after an edit: the call's
// own time and the time to the next frame painted. Medians of 5 runs.
//   node bench/canvas.mjs <build>/ui     (the dev or release front-end build)
import path from "node:path";
import { fileURLToPath } from "node:url";
import { loadModule } from "./proseBook.mjs";

const uiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const out = path.resolve(process.argv[2] ?? path.join(uiDir, "..", "build", "dev", "ui"));
const RUNS = 5;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const { startTestServer } = await loadModule(path.join(uiDir, "tests/support/testServer.ts"), ["playwright-core"]);
const { launchChromium } = await loadModule(path.join(uiDir, "tests/support/chromium.ts"), ["playwright-core"]);
const server = await startTestServer(out);
const browser = await launchChromium();
const rows = [];
try {
  for (let run = 0; run < RUNS; run++) {
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    await page.goto(server.origin + server.addCase({ bootstrap: { settings: {} } }, "canvas"));
    const painted = await page.evaluate(async () => {
      const w = window;
      w.__canvas = w.__VMR_PAGE__.mount(600);
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      return performance.now() - w.__canvas.setPagesAt;
    });
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("HeapProfiler.collectGarbage");
    await cdp.send("Performance.enable");
    const readMetrics = async () => Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
    const metrics = await readMetrics();
    // One scroll step of half the view each animation frame; a frame's time is
    // the interval between its frame and the next, so the canvas's scroll
    // handling, the window's moves and the layout and paint they cause count.
    const frames = await page.evaluate(async () => {
      const scroller = document.querySelector(".vmr-canvas-container");
      const step = scroller.clientHeight / 2;
      const stamps = [];
      const work = [];
      // A message posted from a frame's callback is taken after that frame's rendering.
      const after = new MessageChannel();
      let frameStart = 0;
      after.port1.onmessage = () => work.push(performance.now() - frameStart);
      await new Promise((resolve) => {
        const tick = (now) => {
          stamps.push(now);
          frameStart = performance.now();
          if (scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1) return resolve();
          scroller.scrollTop += step;
          after.port2.postMessage(0);
          requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      });
      const times = stamps.slice(1).map((t, i) => t - stamps[i]);
      return { times, work, active: window.__canvas.canvas.getActivePage() };
    });
    const task = (await readMetrics()).TaskDuration - metrics.TaskDuration;
    const again = await page.evaluate(async () => {
      const { canvas, pages } = window.__canvas;
      const frames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      canvas.scrollToPage(300);
      await frames();
      const next = pages.slice();
      next[300] = { ...pages[300] };
      const started = performance.now();
      canvas.setPages(next, 300);
      const call = performance.now() - started;
      await frames();
      return { call, painted: performance.now() - started };
    });
    const p95 = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length * 0.95)];
    rows.push({
      painted,
      p95: p95(frames.times),
      workP95: p95(frames.work),
      taskPerFrame: (task * 1000) / frames.times.length,
      nodes: metrics.Nodes,
      heap: metrics.JSHeapUsedSize / 1048576,
      frames: frames.times.length,
      last: frames.active,
      againCall: again.call,
      againPainted: again.painted,
    });
    await page.close();
  }
} finally {
  await browser.close();
  await server.close();
}
const pick = (key) => median(rows.map((r) => r[key]));
console.log(`first spread painted after setPages\t${pick("painted").toFixed(1)} ms (target 200 ms)`);
console.log(`scrolling all pages: frame time p95\t${pick("p95").toFixed(2)} ms over ${rows[0].frames} frames, reached page ${rows[0].last} (target 16 ms)`);
console.log(`scrolling all pages: work in a frame p95\t${pick("workP95").toFixed(2)} ms; main-thread task time ${pick("taskPerFrame").toFixed(2)} ms a frame`);
console.log(`setPages again, one page changed\t${pick("againCall").toFixed(1)} ms in the call, ${pick("againPainted").toFixed(1)} ms to the next frame painted`);
console.log(`after setPages\t${Math.round(pick("nodes"))} DOM nodes\t${pick("heap").toFixed(1)} MiB JS heap`);
