// The story editor on a long flow, in Chromium: a generated 10,000-paragraph
// flow of pointed text with spans. Reports loadStory's time, the 95th
// percentile of 150 typing steps (input event to the model updated), Enter in
// the middle of the flow, findAll with marks ignored, and the heap after typing.
//   node bench/storyEditor.mjs <build>/ui        (NODE_PATH=ui/node_modules)
import fs from "node:fs";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { chromium } from "playwright-core";

const out = path.resolve(process.argv[2] ?? "../build/release/ui");
const PARAGRAPHS = 10_000;
const STEPS = 150;

const executablePath = execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" }).trim();
const browser = await chromium.launch({ executablePath, headless: true, args: ["--disable-dev-shm-usage"] });
try {
  const page = await browser.newPage();
  // The page's own style sheet, so the surface is laid out as in the application.
  const sheet = /<style>([\s\S]*?)<\/style>/.exec(fs.readFileSync(path.join(out, "dist/index.html"), "utf8"))?.[1] ?? "";
  await page.setContent(`<!doctype html><html dir="rtl" lang="he"><head><style>${sheet}</style></head><body><div id="host" style="height:600px;overflow:auto"></div></body></html>`);
  await page.addScriptTag({ path: path.join(out, "tests/support/browserHarness.js") });
  const loadMs = await page.evaluate((count) => {
    // Pointed words (letters with points and a cantillation mark) and two spans a paragraph.
    const words = ["בְּרֵאשִׁ֖ית", "בָּרָ֣א", "אֱלֹהִ֑ים", "אֵ֥ת", "הַשָּׁמַ֖יִם", "וְאֵ֥ת", "הָאָֽרֶץ׃", "שְׁמַע", "יִשְׂרָאֵל"];
    const story = [];
    for (let i = 0; i < count; i++) {
      const text = Array.from({ length: 12 }, (_, j) => words[(i + j) % words.length]).join(" ");
      const length = Array.from(text).length;
      story.push({
        id: `p${i}`,
        styleId: "",
        text,
        spans: [
          { start: 0, end: 10, format: { fontWeight: 700 } },
          { start: 20, end: Math.min(length, 40), format: { italic: true, linkUrl: "https://example.org/" } },
        ],
      });
    }
    const host = document.getElementById("host");
    const w = window;
    const t0 = performance.now();
    w.ed = new w.__VMR_HARNESS__.StoryEditor(host);
    w.ed.loadStory(story);
    const ms = performance.now() - t0;
    // Input handling times: from the event's creation to after the editor's own listener.
    w.inputTimes = [];
    w.sinceEvent = [];
    let inputStart = 0;
    host.addEventListener("input", () => (inputStart = performance.now()), true);
    host.addEventListener("input", (e) => {
      const now = performance.now();
      w.inputTimes.push(now - inputStart);
      w.sinceEvent.push(now - e.timeStamp);
    });
    w.keyTimes = [];
    let keyStart = 0;
    host.addEventListener("keydown", () => (keyStart = performance.now()), true);
    host.addEventListener("keydown", () => w.keyTimes.push(performance.now() - keyStart));
    return ms;
  }, PARAGRAPHS);

  const middle = `p${PARAGRAPHS / 2}`;
  await page.evaluate((id) => {
    window.ed.getElement().focus();
    window.ed.setStorySelection({ paraId: id, start: 5, end: 5 });
  }, middle);
  const typed = "אבגדהוזחטיכלמנסעפצקרשת ";
  for (let i = 0; i < STEPS; i++) await page.keyboard.type(typed[i % typed.length]);
  const inputTimes = await page.evaluate(() => window.inputTimes.slice());
  const sinceEvent = await page.evaluate(() => window.sinceEvent.slice()).then((t) => t.sort((a, b) => a - b));
  const sorted = [...inputTimes].sort((a, b) => a - b);
  const p95 = sorted[Math.ceil(sorted.length * 0.95) - 1];

  const cdp = await page.context().newCDPSession(page);
  await cdp.send("HeapProfiler.collectGarbage");
  const heap = await cdp.send("Runtime.getHeapUsage");

  await page.evaluate((id) => window.ed.setStorySelection({ paraId: id, start: 30, end: 30 }), `p${PARAGRAPHS / 2 + 10}`);
  await page.evaluate(() => (window.keyTimes.length = 0));
  await page.keyboard.press("Enter");
  const [enterMs] = await page.evaluate(() => window.keyTimes.slice());
  const paragraphsAfter = await page.evaluate(() => window.ed.getStory().length);

  const find = await page.evaluate(() => {
    const runs = [];
    let count = 0;
    for (let i = 0; i < 5; i++) {
      const t0 = performance.now();
      count = window.ed.findAll({ query: "שמע", ignoreNiqqud: true }).length;
      runs.push(performance.now() - t0);
    }
    runs.sort((a, b) => a - b);
    return { median: runs[2], count };
  });

  console.log(`loadStory (${PARAGRAPHS} paragraphs)\t${loadMs.toFixed(1)} ms`);
  console.log(`typing, ${inputTimes.length} steps\tp95 ${p95.toFixed(2)} ms\tmax ${sorted[sorted.length - 1].toFixed(2)} ms\t(target 16 ms)`);
  console.log(`  the same from the event's creation\tp95 ${sinceEvent[Math.ceil(sinceEvent.length * 0.95) - 1].toFixed(2)} ms`);
  console.log(`heap after typing\t${(heap.usedSize / 1048576).toFixed(1)} MiB used of ${(heap.totalSize / 1048576).toFixed(1)} MiB`);
  console.log(`Enter in the middle\t${enterMs.toFixed(1)} ms\t(${paragraphsAfter} paragraphs after; target 200 ms)`);
  console.log(`findAll, marks ignored\tmedian of 5 ${find.median.toFixed(1)} ms\t(${find.count} matches; target 50 ms)`);
} finally {
  await browser.close();
}
