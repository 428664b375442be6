// Palette filtering in Chromium: the time from an input event in the query
// field to the redrawn list (rows, headings and highlights rebuilt and laid
// out), typing a 12-character query one key at a time, over the 19 built-in
// commands alone and with 500 plugin items with pointed Hebrew texts.
//   node bench/palette.mjs [<build>/ui] [rounds]
// The page is the bars' component test page, served from the build with the
// page's policy header.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";

const out = path.resolve(process.argv[2] ?? "../build/release/ui");
const rounds = Number(process.argv[3] ?? 20);
const QUERY = "שלום תוסף 12";
const ORIGIN = "http://vmr.bench";

const dist = path.join(out, "dist");
const policy = fs.readFileSync(path.join(out, "content-security-policy.txt"), "utf8");
const page_ = fs
  .readFileSync(path.join(dist, "index.html"), "utf8")
  .replace('<script src="renderer.js">', '<script src="/bars.js">');
const script = fs.readFileSync(path.join(out, "tests/pages/bars.js"));

const executablePath = execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" }).trim();
const browser = await chromium.launch({ executablePath, headless: true, args: ["--disable-background-networking", "--no-first-run", "--disable-dev-shm-usage"] });

async function measure(pluginItems) {
  const page = await browser.newPage();
  await page.route(`${ORIGIN}/**`, (route) => {
    const { pathname } = new URL(route.request().url());
    if (pathname === "/") return route.fulfill({ contentType: "text/html", headers: { "Content-Security-Policy": policy }, body: page_ });
    if (pathname === "/bars.js") return route.fulfill({ contentType: "text/javascript", body: script });
    const file = path.join(dist, pathname);
    return fs.existsSync(file) ? route.fulfill({ body: fs.readFileSync(file) }) : route.fulfill({ status: 404, body: "" });
  });
  await page.goto(`${ORIGIN}/`);
  await page.evaluate((count) => {
    const w = window;
    const p = w.__VMR_PAGE__;
    const handlers = Object.fromEntries(p.PALETTE_COMMAND_IDS.map((id) => [id, () => {}]));
    const items = p.buildCommands(handlers, p.t);
    const words = ["שָׁלוֹם", "תּוֹסָף", "בְּרֵאשִׁית", "פֵּרוּשׁ", "הַגָּהָה", "מְפָרְשִׁים", "כְּתִיבָה", "עִמּוּד"];
    for (let i = 0; i < count; i++) {
      const title = `${words[i % words.length]} ${words[(i * 3 + 1) % words.length]} ${i}`;
      items.push({ id: `plugin-${i}`, title, subtitle: `${words[(i + 5) % words.length]} — פְּקֻדָּה ${i}`, category: `תּוֹסָף ${i % 7}`, action() {} });
    }
    const palette = new p.CommandPalette(items);
    palette.show();
    const input = document.querySelector(".vmr-palette-input");
    const list = document.querySelector(".vmr-palette-list");
    w.__samples = [];
    let start = 0;
    // Before the palette's own listener, and after it.
    window.addEventListener("input", () => { start = performance.now(); }, true);
    input.addEventListener("input", () => {
      void list.getBoundingClientRect().height;
      w.__samples.push(performance.now() - start);
    });
  }, pluginItems);
  const samples = [];
  for (let round = 0; round < rounds; round++) {
    await page.evaluate(() => { const i = document.querySelector(".vmr-palette-input"); i.value = ""; i.dispatchEvent(new Event("input")); window.__samples.length = 0; });
    await page.locator(".vmr-palette-input").pressSequentially(QUERY);
    samples.push(...(await page.evaluate(() => window.__samples.slice())));
  }
  const listed = await page.evaluate(() => document.querySelectorAll(".vmr-palette-item").length);
  await page.close();
  samples.sort((a, b) => a - b);
  return { median: samples[Math.floor(samples.length / 2)], worst: samples[samples.length - 1], keys: samples.length, listed };
}

for (const plugins of [0, 500]) {
  const { median, worst, keys, listed } = await measure(plugins);
  console.log(`${19 + plugins} items\tmedian ${median.toFixed(2)} ms\tworst ${worst.toFixed(2)} ms\t(${keys} keys, ${listed} listed at the end)`);
}
await browser.close();
