// The structure bar's pages tab in Chromium given the estimated pages of a
// generated 600-page prose book: the time from setPages to the tab laid out
// (median of 15 after 3 warm-up runs), and how many miniatures were built
// once the view settled.
//   node bench/structureBar.mjs [<build>/ui]
// The page is the structure bar's component test page, served from the build
// with the page's policy header.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";
import { proseBookState } from "./proseBook.mjs";

const out = path.resolve(process.argv[2] ?? "../build/release/ui");
const ORIGIN = "http://vmr.bench";
const dist = path.join(out, "dist");
const policy = fs.readFileSync(path.join(out, "content-security-policy.txt"), "utf8");
const pageHtml = fs.readFileSync(path.join(dist, "index.html"), "utf8").replace('<script src="renderer.js">', '<script src="/structure.js">');
const script = fs.readFileSync(path.join(out, "tests/pages/structure.js"));

const executablePath = execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" }).trim();
const browser = await chromium.launch({ executablePath, headless: true, args: ["--disable-background-networking", "--no-first-run", "--disable-dev-shm-usage"] });
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
await page.route(`${ORIGIN}/**`, (route) => {
  const { pathname } = new URL(route.request().url());
  if (pathname === "/") return route.fulfill({ contentType: "text/html", headers: { "Content-Security-Policy": policy }, body: pageHtml });
  if (pathname === "/structure.js") return route.fulfill({ contentType: "text/javascript", body: script });
  const file = path.join(dist, pathname);
  return fs.existsSync(file) ? route.fulfill({ body: fs.readFileSync(file) }) : route.fulfill({ status: 404, body: "" });
});
await page.goto(`${ORIGIN}/`);

const result = await page.evaluate(async (state) => {
  const v = window.__VMR_PAGE__;
  const items = v.FlowPaginator.paginateDocument(state, 1, false).map((d) => ({
    pageIndex: d.pageIndex,
    gematria: d.gematriaNumber,
    htmlContent: d.htmlContent,
    widthPt: d.widthPt,
    heightPt: d.heightPt,
  }));
  const bar = new v.StructureBar({ onSelectPage() {}, onAddPage() {}, onSelectFlow() {}, onSelectStyle() {}, onToggleLayer() {} });
  document.getElementById("app").append(bar.element);
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const times = [];
  for (let i = 0; i < 18; i++) {
    bar.setPanelOpen(false);
    await frame();
    const start = performance.now();
    bar.setPages(items, 0);
    bar.showTab("pages");
    document.body.getBoundingClientRect();
    times.push(performance.now() - start);
    await frame();
  }
  const measured = times.slice(3).sort((a, b) => a - b);
  // Let the observer report, then count what was built.
  await frame();
  await frame();
  await new Promise((resolve) => setTimeout(resolve, 200));
  return { pages: items.length, median: measured[Math.floor(measured.length / 2)], built: document.querySelectorAll(".vmr-thumb-mini").length, cards: document.querySelectorAll(".vmr-page-card").length };
}, proseBookState());
console.log(`pages tab\t${result.pages} pages, ${result.cards} cards\tmedian ${result.median.toFixed(1)} ms (target 100 ms)\t${result.built} miniatures built after opening`);
await browser.close();
