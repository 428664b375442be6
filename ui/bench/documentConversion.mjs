// The page's document conversion on a tractate-sized document: 20,000
// paragraphs of pointed text with spans over four flows and anchors between
// them, converted to the host's root and back, and the word counts refreshed
// after one paragraph's text changed; and the generated 600-page book read.
// Medians of 15 runs after 3 warm-up runs, wall-clock and CPU time.
//   node bench/documentConversion.mjs [BOOK.json]
// BOOK.json: a book written by ../shared/peers/gen.py (made here with 4,500
// paragraphs when not given and python3 and the word list are at hand).
import { build } from "esbuild";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { rng } from "./proseBook.mjs";

const uiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const RUNS = 15;
const WARM_UP = 3;

async function loadServices() {
  const entry = path.join(os.tmpdir(), `vmr-bench-document-${process.pid}.ts`);
  const bundle = entry.replace(/\.ts$/, ".cjs");
  const src = path.join(uiDir, "src/document");
  fs.writeFileSync(
    entry,
    [
      `export { documentStateToDocumentRoot } from ${JSON.stringify(path.join(src, "toRoot.ts"))};`,
      `export { documentRootToDocumentState } from ${JSON.stringify(path.join(src, "fromRoot.ts"))};`,
      `export { ParagraphWordCounter } from ${JSON.stringify(path.join(src, "wordCount.ts"))};`,
    ].join("\n"),
  );
  try {
    await build({ entryPoints: [entry], outfile: bundle, bundle: true, format: "cjs", platform: "node", target: "node20", logLevel: "warning" });
    return createRequire(import.meta.url)(bundle);
  } finally {
    fs.rmSync(entry, { force: true });
    fs.rmSync(bundle, { force: true });
  }
}


const WORDS = ["בְּרֵאשִׁית", "בָּרָא", "אֱלֹהִים", "אֵת", "הַשָּׁמַיִם", "וְאֵת", "הָאָרֶץ", "אָמַר", "רָבָא", "תָּנוּ", "רַבָּנַן", "מַתְנִיתִין", "וְהִלְכְתָא", "כְּוָתֵיהּ", "(שבת", "קנו:)", "רש\"י", "דְּאָמַר", "מָר"];
const FLOWS = [
  ["gemara", 8000],
  ["rashi", 6000],
  ["tosafot", 4000],
  ["notes", 2000],
];

function tractate() {
  const next = rng(20261227);
  const flows = {};
  const anchors = [];
  for (const [flowId, count] of FLOWS) {
    flows[flowId] = Array.from({ length: count }, (_, i) => {
      const words = Array.from({ length: 20 + Math.floor(next() * 60) }, () => WORDS[Math.floor(next() * WORDS.length)]);
      const text = words.join(" ");
      const length = [...text].length;
      const start = Math.floor(next() * (length - 10));
      const spans = [
        { start, end: start + 8, format: { fontWeight: 700 } },
        { start: 0, end: Math.min(length, 12), format: { color: "#7A4E2D", italic: true } },
      ];
      return { id: `${flowId[0]}-${i}`, styleId: "", text, spans };
    });
  }
  for (const [flowId, count] of FLOWS.slice(1))
    for (let i = 0; i < count; i++) {
      const primary = `g-${Math.floor((i * 8000) / count)}`;
      anchors.push({ anchorId: `anc_${primary}_${flowId}-${i}`, primaryFlowId: "gemara", primaryNodeId: primary, commentaryFlowId: flowId, commentaryNodeId: `${flowId[0]}-${i}` });
    }
  return { title: "מסכת", templateType: "gemara", documentId: "01ARZ3NDEKTSV4RRFFQ69G5FAV", flows, multiFlowAnchors: anchors };
}

function bookFile() {
  if (process.argv[2]) return process.argv[2];
  const prefix = path.join(os.tmpdir(), `vmr-bench-book-${process.pid}`);
  try {
    execFileSync("python3", [path.join(uiDir, "..", "..", "shared", "peers", "gen.py"), "--paragraphs", "4500", "--out-prefix", prefix], { stdio: "ignore" });
  } catch {
    try {
      execFileSync("python3", ["/work/shared/peers/gen.py", "--paragraphs", "4500", "--out-prefix", prefix], { stdio: "ignore" });
    } catch {
      return undefined;
    }
  }
  for (const ext of [".tex", ".typ"]) fs.rmSync(prefix + ext, { force: true });
  return prefix + ".json";
}

// Wall-clock and CPU-time medians in ms; on a busy machine the CPU time is the
// steadier of the two (the process is not charged for waiting to run).
function median(run) {
  for (let i = 0; i < WARM_UP; i++) run(i);
  const wall = [];
  const cpu = [];
  for (let i = 0; i < RUNS; i++) {
    const start = process.hrtime.bigint();
    const used = process.cpuUsage();
    run(i);
    const spent = process.cpuUsage(used);
    wall.push(Number(process.hrtime.bigint() - start) / 1e6);
    cpu.push((spent.user + spent.system) / 1e3);
  }
  const mid = (list) => list.sort((a, b) => a - b)[Math.floor(RUNS / 2)];
  return { wall: mid(wall), cpu: mid(cpu) };
}

const shown = (t, digits = 2) => `${t.wall.toFixed(digits)} ms wall, ${t.cpu.toFixed(digits)} ms CPU`;

const { documentStateToDocumentRoot, documentRootToDocumentState, ParagraphWordCounter } = await loadServices();
const state = tractate();
const idMap = new Map();
let root = documentStateToDocumentRoot(state, { idMap });
const rootJson = JSON.stringify(root);
const paragraphs = Object.values(state.flows).flat();
console.log(`tractate\t${paragraphs.length} paragraphs\t${state.multiFlowAnchors.length} anchors\troot JSON ${Buffer.byteLength(rootJson)} B`);

const toRoot = median(() => (root = documentStateToDocumentRoot(state, { idMap })));
console.log(`documentStateToDocumentRoot\t${shown(toRoot)} (target 40)`);
const parsed = JSON.parse(rootJson);
const fromRoot = median(() => documentRootToDocumentState(parsed));
console.log(`documentRootToDocumentState\t${shown(fromRoot)} (target 40)`);

const counter = new ParagraphWordCounter();
for (const p of paragraphs) counter.get(p.id, p.text);
const edited = paragraphs[1234];
const original = edited.text;
const refresh = median((i) => {
  edited.text = `${original} ${i}`;
  let total = 0;
  for (const p of paragraphs) total += counter.get(p.id, p.text);
  return total;
});
edited.text = original;
console.log(`word counts after one edit\t${shown(refresh, 3)} (target 2)`);

const book = bookFile();
if (book) {
  const bookRoot = JSON.parse(fs.readFileSync(book, "utf8"));
  const count = bookRoot.sections?.[0]?.flows?.[0]?.paragraphs?.length ?? 0;
  let opened;
  const readBook = median(() => (opened = documentRootToDocumentState(bookRoot)));
  const read = Object.values(opened.flows).reduce((n, list) => n + list.length, 0);
  console.log(`600-page book\t${count} paragraphs (${read} read)\t${fs.statSync(book).size} B\tdocumentRootToDocumentState ${shown(readBook)}`);
  if (!process.argv[2]) fs.rmSync(book, { force: true });
} else {
  console.log("600-page book\tskipped (gen.py could not run)");
}
