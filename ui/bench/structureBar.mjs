// The structure bar's pages tab in Chromium given the estimated pages of a
// generated 600-page prose book: the time from setPages to the tab laid out
// (median of 15 after 3 warm-up runs), and how many miniatures were built
// once the view settled. Then the panel closed and opened again on a book of
// 9,437 pages (the 600 pages over and over), as a switch of view between the
// split view and another does: the time from opening to the tab laid out.
//   node bench/structureBar.mjs [<build>/ui]
// The page is the structure bar's component test page, served from the build
// with the page's policy header.
import path from "node:path";
import { launchBenchBrowser, openComponentPage } from "./componentPage.mjs";
import { proseBookState } from "./proseBook.mjs";

const out = path.resolve(process.argv[2] ?? "../build/release/ui");
const browser = await launchBenchBrowser();
const page = await openComponentPage(browser, out, "structure", { viewport: { width: 1440, height: 900 } });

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
  const opened = { pages: items.length, median: measured[Math.floor(measured.length / 2)], built: document.querySelectorAll(".vmr-thumb-mini").length, cards: document.querySelectorAll(".vmr-page-card").length };

  const many = Array.from({ length: 9437 }, (_, i) => ({ ...items[i % items.length], pageIndex: i }));
  bar.setPages(many, 0);
  await frame();
  const reopen = [];
  for (let i = 0; i < 8; i++) {
    bar.setPanelOpen(false);
    document.body.getBoundingClientRect();
    await frame();
    const start = performance.now();
    bar.setPanelOpen(true);
    document.body.getBoundingClientRect();
    reopen.push(performance.now() - start);
    await frame();
  }
  const reopened = reopen.slice(3).sort((a, b) => a - b);
  return { ...opened, many: many.length, reopen: reopened[Math.floor(reopened.length / 2)], manyCards: document.querySelectorAll(".vmr-page-card").length };
}, proseBookState());
console.log(`pages tab\t${result.pages} pages, ${result.cards} cards\tmedian ${result.median.toFixed(1)} ms (target 100 ms)\t${result.built} miniatures built after opening`);
console.log(`panel reopened\t${result.many} pages, ${result.manyCards} cards\tmedian ${result.reopen.toFixed(1)} ms`);
await browser.close();
