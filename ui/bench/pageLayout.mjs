// The engine layout to page HTML on a generated 600-page book of about 48
// lines a page, with the line lookup built from its paragraphs as the
// controller builds it: median of 15 runs after 3 warm-up runs; and the
// typeset answer's bytes per page in the host's full and first-glyph forms.
// Then one paragraph of 0.25 to 2 MB set in pages of 48 lines, its words two
// blanks apart as typed text has them (the engine's lines have one): the
// time per megabyte, which stays flat where each line is found in turn.
//   node bench/pageLayout.mjs
import path from "node:path";
import { fileURLToPath } from "node:url";
import { loadModule } from "./proseBook.mjs";

const uiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const RUNS = 15;
const WARM_UP = 3;
const PAGES = 600;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const { layoutToPageDescriptors } = await loadModule(path.join(uiDir, "src/canvas/pageHtml.ts"));
const { buildLineRunLookup } = await loadModule(path.join(uiDir, "src/canvas/lineRunLookup.ts"));
const { generateBook } = await loadModule(path.join(uiDir, "tests/support/generatedBook.ts"));
const book = generateBook(PAGES);
// The full form: one glyph per character of every line (dropped once measured).
let full = structuredClone(book.pages);
for (const page of full)
  for (const frame of page.frames)
    for (const line of frame.lines) {
      const size = line.glyphs[0].height;
      line.glyphs = Array.from(line.text, (_, k) => ({ glyph_id: 1 + k, x: k * 6, y: 0, advance: 6, height: size }));
    }
const bytes = (pages) => Buffer.byteLength(JSON.stringify({ success: true, pages, preflight: null }));
console.log(`answer bytes per page\tfull ${Math.round(bytes(full) / PAGES)}\tfirst glyph ${Math.round(bytes(book.pages) / PAGES)}`);
full = null;

// Wall-clock and the main thread's CPU time (on a loaded machine the second says more).
const times = [];
const cpu = [];
let count = 0;
for (let i = 0; i < WARM_UP + RUNS; i++) {
  const start = process.hrtime.bigint();
  const startCpu = process.threadCpuUsage ? process.threadCpuUsage() : process.cpuUsage();
  const lookup = buildLineRunLookup({ flows: { gemara: book.paragraphs } });
  count = layoutToPageDescriptors(book.pages, lookup).length;
  const used = process.threadCpuUsage ? process.threadCpuUsage(startCpu) : process.cpuUsage(startCpu);
  if (i >= WARM_UP) {
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
    cpu.push((used.user + used.system) / 1000);
  }
}
console.log(`layoutToPageDescriptors with lookup, ${count} pages\t${median(times).toFixed(1)} ms wall, ${median(cpu).toFixed(1)} ms CPU (medians of ${RUNS}; target 150 ms)`);

// A layout after an edit: every page held but one, whose record is new; the
// kept descriptors of the others are taken again.
const { PageDescriptorCache } = await loadModule(path.join(uiDir, "src/canvas/pageDescriptorCache.ts"));
const cache = new PageDescriptorCache();
cache.build(book.pages, buildLineRunLookup({ flows: { gemara: book.paragraphs } }));
const again = [];
const againCpu = [];
for (let i = 0; i < WARM_UP + RUNS; i++) {
  const pages = book.pages.slice();
  pages[PAGES / 2] = structuredClone(pages[PAGES / 2]);
  const start = process.hrtime.bigint();
  const startCpu = process.threadCpuUsage ? process.threadCpuUsage() : process.cpuUsage();
  const lookup = buildLineRunLookup({ flows: { gemara: book.paragraphs } });
  count = cache.build(pages, lookup).length;
  const used = process.threadCpuUsage ? process.threadCpuUsage(startCpu) : process.cpuUsage(startCpu);
  if (i >= WARM_UP) {
    again.push(Number(process.hrtime.bigint() - start) / 1e6);
    againCpu.push((used.user + used.system) / 1000);
  }
}
console.log(`the same with the descriptors kept, one page changed, ${count} pages\t${median(again).toFixed(1)} ms wall, ${median(againCpu).toFixed(1)} ms CPU (medians of ${RUNS})`);

// One long paragraph, as a one-line import of some megabytes becomes.
const WORDS = ["בְּרֵאשִׁית", "בָּרָא", "אֱלֹהִים,", "אֵת", "הַשָּׁמַיִם", "file_name", "2", "*", "3.", "וְאֵת", "הָאָרֶץ"];
for (const megabytes of [0.25, 0.5, 1, 2]) {
  const lineTexts = [];
  let size = 0;
  for (let n = 0; size < megabytes * 1024 * 1024; n++) {
    const text = Array.from({ length: 9 }, (_, k) => WORDS[(n * 9 + k * 7) % WORDS.length]).join(" ");
    lineTexts.push(text);
    size += Buffer.byteLength(text) + 18;
  }
  const id = "01J00000000000000000000001";
  const text = lineTexts.map((t) => t.replaceAll(" ", "  ")).join("  ");
  const paragraphs = [{ id, text, spans: [{ start: 0, end: 6, format: { fontWeight: 700 } }] }];
  const pages = [];
  for (let i = 0; i * 48 < lineTexts.length; i++) {
    const lines = lineTexts.slice(i * 48, i * 48 + 48).map((t, k) => ({
      line_index: k, paragraph_id: id, baseline_y: (k + 1) * 14, height: 14, width: 300, is_rtl: true, fonts: ["Frank Ruhl Libre"],
      is_drop_cap: false, x_offset: 0, glyphs: [{ glyph_id: 1, x: 0, y: 0, advance: 6, height: 11 }], text: t, visual_runs: [],
    }));
    pages.push({ page_index: i, dimensions: { width: 481.89, height: 680.31 }, is_blank: false, frames: [{ frame_id: `frame_${i + 1}_gemara`, flow_id: "gemara", rect: { x: 56.69, y: 56.69, width: 368.5, height: 680 }, lines }], column_rules: [], images: [], ornaments: [] });
  }
  const start = process.hrtime.bigint();
  const made = layoutToPageDescriptors(pages, buildLineRunLookup({ flows: { gemara: paragraphs } })).length;
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  const mb = Buffer.byteLength(text) / (1024 * 1024);
  console.log(`one paragraph of ${mb.toFixed(2)} MB, ${lineTexts.length} lines, ${made} pages\t${ms.toFixed(0)} ms, ${(ms / mb).toFixed(0)} ms per MB`);
}
