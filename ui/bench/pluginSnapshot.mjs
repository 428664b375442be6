// A plugin command's round trip in Chromium over a whole book: a generated
// story of 20,000 paragraphs of pointed Hebrew (30 to 90 words each) in the
// story editor, and the no-permission fixture plugin in its worker. Each run
// chooses the fixture's "Ping" command in the palette with Enter; the engine
// posts a fresh snapshot with the whole story, and the worker answers with one
// toast. Reported: the snapshot's size, the time to build it (Enter to the
// post), to post it (the structured clone), and from Enter to the toast,
// each the median of the runs.
//   node bench/pluginSnapshot.mjs [<build>/ui] [runs] [paragraphs]
// The page is the plugins' component test page with the stand-in host,
// served from the build with the configuration's policy header.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.resolve(process.argv[2] ?? path.join(here, "../../build/release/ui"));
const runs = Number(process.argv[3] ?? 10);
const paragraphs = Number(process.argv[4] ?? 20000);
const ORIGIN = "http://vmr.bench";

const dist = path.join(out, "dist");
const policy = fs.readFileSync(path.join(out, "content-security-policy.txt"), "utf8");
const fixture = path.join(here, "../tests/fixtures/plugins/no-permissions");
const testCase = {
  bootstrap: { settings: { vmr_lang: "en" } },
  answers: {
    vmr_get_plugins: {
      result: [
        {
          manifest: JSON.parse(fs.readFileSync(path.join(fixture, "plugin.json"), "utf8")),
          dirPath: fixture,
          sourceType: "js",
          compiledCode: fs.readFileSync(path.join(fixture, "main.js"), "utf8"),
          enabled: true,
          safeModeBlocked: false,
        },
      ],
    },
    vmr_get_plugin_system_status: { result: { isSafeMode: false, isSaferActive: false } },
    vmr_get_app_info: { result: { version: "0.37.0" } },
  },
};
const standIn = `window.__VMR_TEST_CASE__ = ${JSON.stringify(testCase)};\n` + fs.readFileSync(path.join(out, "tests/support/standInHost.js"), "utf8");
const html = fs
  .readFileSync(path.join(dist, "index.html"), "utf8")
  .replace(/<meta http-equiv="Content-Security-Policy"[^>]*>/, "")
  .replace('<script src="renderer.js">', '<script src="/case.js"></script><script src="/plugins.js">');
const script = fs.readFileSync(path.join(out, "tests/pages/plugins.js"));

const executablePath = execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" }).trim();
const browser = await chromium.launch({ executablePath, headless: true, args: ["--disable-background-networking", "--no-first-run", "--disable-dev-shm-usage"] });
const page = await browser.newPage();
await page.route(`${ORIGIN}/**`, (route) => {
  const { pathname } = new URL(route.request().url());
  if (pathname === "/") return route.fulfill({ contentType: "text/html", headers: { "Content-Security-Policy": policy }, body: html });
  if (pathname === "/case.js") return route.fulfill({ contentType: "text/javascript", body: standIn });
  if (pathname === "/plugins.js") return route.fulfill({ contentType: "text/javascript", body: script });
  const file = path.join(dist, pathname);
  return fs.existsSync(file) ? route.fulfill({ body: fs.readFileSync(file) }) : route.fulfill({ status: 404, body: "" });
});
await page.goto(`${ORIGIN}/`);
await page.evaluate(async (count) => {
  const w = window;
  const words = ["בְּרֵאשִׁית", "בָּרָא", "אֱלֹהִים", "אֵת", "הַשָּׁמַיִם", "וְאֵת", "הָאָרֶץ", "וְהָאָרֶץ", "הָיְתָה", "תֹהוּ", "וָבֹהוּ", "וְחֹשֶׁךְ", "עַל", "פְּנֵי", "תְהוֹם"];
  let seed = 7;
  const next = () => (seed = (seed * 48271) % 2147483647);
  const story = Array.from({ length: count }, (_, i) => {
    const n = 30 + (next() % 61);
    const text = Array.from({ length: n }, () => words[next() % words.length]).join(" ");
    return { id: `01J${String(i).padStart(23, "0")}`, styleId: "body", text, spans: [{ start: 0, end: 5, format: { fontWeight: 700 } }] };
  });
  w.__p = w.__VMR_PAGE__.setup({ story });
  // The times of one run: Enter chosen, the snapshot's post begun and ended, the toast.
  w.__run = {};
  window.addEventListener("keydown", (e) => { if (e.key === "Enter") w.__run.enter = performance.now(); }, true);
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (data, ...rest) {
    if (data && data.type === "invoke-command") {
      w.__run.postStart = performance.now();
      post.call(this, data, ...rest);
      w.__run.postEnd = performance.now();
      w.__run.snapshot = data.snapshot;
      return;
    }
    post.call(this, data, ...rest);
  };
  const toasts = w.__p.record.toasts;
  toasts.push = function (...items) {
    if (w.__run.toast === undefined) w.__run.toast = performance.now();
    return Array.prototype.push.apply(this, items);
  };
  await w.__p.engine.loadPlugins();
}, paragraphs);
await page.waitForFunction(() => window.__p.palette.items.some((i) => i.title === "Ping"), undefined, { timeout: 60000 });

// Two cases: the story as the worker holds it already (only the fields
// around it travel), and every paragraph changed since the last command (the
// whole story travels, as on a worker's first command after a book-wide edit).
async function measure(changeAll) {
  const samples = [];
  for (let i = 0; i < runs; i++) {
    // The edit is laid out (two frames) before the palette opens, so its
    // layout is not counted as the command's.
    await page.evaluate(async (change) => {
      const p = window.__p;
      if (change) p.editor.loadStory(p.editor.getStory().map((q) => ({ ...q, text: q.text.endsWith("׃") ? q.text.slice(0, -1) : q.text + "׃" })));
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      window.__run = {};
      p.palette.show();
    }, changeAll);
    await page.locator(".vmr-palette-input").fill("Ping");
    await page.waitForFunction(() => document.querySelector(".vmr-palette-item.active .vmr-palette-title")?.textContent === "Ping");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => window.__run.toast !== undefined, undefined, { timeout: 60000 });
    // The size once the toast is in: a packed story as the UTF-16 text and
    // the lengths it travels as, the other fields as JSON.
    samples.push(
      await page.evaluate(() => {
        const { snapshot, ...times } = window.__run;
        const { storyPacked, ...rest } = snapshot;
        const bytes = new TextEncoder().encode(JSON.stringify(rest)).length + (storyPacked ? storyPacked.text.length * 2 + storyPacked.lengths.byteLength : 0);
        return { ...times, bytes };
      }),
    );
  }
  return samples;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
for (const [name, changeAll] of [["story held by the worker", false], ["every paragraph changed", true]]) {
  const samples = await measure(changeAll);
  const build = median(samples.map((s) => s.postStart - s.enter));
  const postTime = median(samples.map((s) => s.postEnd - s.postStart));
  const total = median(samples.map((s) => s.toast - s.enter));
  const bytes = median(samples.map((s) => s.bytes));
  console.log(
    `${paragraphs} paragraphs, ${name}:\tsnapshot ${bytes} bytes\tbuild ${build.toFixed(1)} ms\tpost ${postTime.toFixed(1)} ms\tchoice to first message ${total.toFixed(1)} ms\t(median of ${runs})`,
  );
}
await browser.close();
