// Import timings: a generated Word document whose document part is 20 MB and
// one of 10 MB, each through the host's answer (the parts as texts) and
// through the page's own archive reading, a 5 MB Markdown file and one-line
// Markdown files of 31 and 62 MB (their ratio shows the time is linear). Each case
// runs in a fresh child; it prints the median wall and CPU time of its runs
// with their spread (the page's thread and V8's helper threads count in the
// CPU time), the child's peak resident size and the heap in use with the
// result alive.
//   node bench/import.mjs [RUNS]
import { build } from "esbuild";
import { fork } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const uiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const runs = Number(process.argv[2] ?? 5);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "vmr-import-bench-"));
const bundle = path.join(work, "import.cjs");

if (process.argv[2] === "--child") {
  // Child: node import.mjs --child BUNDLE CASE FILE
  const [, , , bundlePath, kind, file] = process.argv;
  const lib = (await import(bundlePath)).default;
  const bytes = new Uint8Array(fs.readFileSync(file));
  const answer = kind === "host" ? JSON.parse(fs.readFileSync(file, "utf8")) : undefined;
  const cpuStart = process.cpuUsage();
  const start = process.hrtime.bigint();
  const result =
    kind === "host" ? lib.importHostAnswer(answer) : kind === "archive" ? lib.importDocument(bytes, { fileName: "bench.docx" }) : lib.importMarkdown(bytes, { fileName: "bench.md" });
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  const cpu = process.cpuUsage(cpuStart);
  const heap = process.memoryUsage().heapUsed;
  process.send({ ms, cpuMs: (cpu.user + cpu.system) / 1000, heap, paragraphs: result.paragraphs.length, maxRss: process.resourceUsage().maxRSS * 1024 });
  process.exit(0);
}

await build({
  entryPoints: [path.join(uiDir, "src/document/import/index.ts"), path.join(uiDir, "tools/zipWriter.ts")],
  outdir: work,
  bundle: true,
  format: "cjs",
  platform: "node",
  logLevel: "warning",
});
fs.renameSync(path.join(work, "src/document/import/index.js"), bundle);
const zip = (await import(path.join(work, "tools/zipWriter.js"))).default;

// A book-like body: paragraphs of several runs, a footnote reference every
// few paragraphs, a small table every sixty.
function documentXml(targetBytes) {
  const words = "בראשית ברא אלהים את השמים ואת הארץ והארץ היתה תהו ובהו וחשך על פני תהום".split(" ");
  const parts = [];
  const notes = [];
  let size = 0;
  for (let i = 0; size < targetBytes; i++) {
    let p = `<w:p><w:pPr><w:pStyle w:val="Normal"/><w:bidi/><w:jc w:val="both"/></w:pPr>`;
    for (let r = 0; r < 6; r++) {
      const text = Array.from({ length: 8 }, (_, k) => words[(i + r + k) % words.length]).join(" ");
      p += `<w:r>${r === 2 ? "<w:rPr><w:b/></w:rPr>" : ""}<w:t xml:space="preserve">${text} </w:t></w:r>`;
    }
    if (i % 5 === 0) {
      notes.push(notes.length + 1);
      p += `<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteReference w:id="${notes.length}"/></w:r>`;
    }
    p += "</w:p>";
    if (i % 60 === 59) {
      const cell = (t) => `<w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/></w:tcPr><w:p><w:r><w:t>${t}</w:t></w:r></w:p></w:tc>`;
      p += `<w:tbl><w:tblGrid><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/></w:tblGrid>${Array.from({ length: 4 }, (_, k) => `<w:tr>${cell("שורה " + k)}${cell("ערך")}</w:tr>`).join("")}</w:tbl>`;
    }
    parts.push(p);
    size += Buffer.byteLength(p);
  }
  const footnotes = `<w:footnotes>${notes.map((id) => `<w:footnote w:id="${id}"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space="preserve"> הערה ${id} על המקום</w:t></w:r></w:p></w:footnote>`).join("")}</w:footnotes>`;
  return { document: zip.documentPart(parts.join("")), footnotes };
}

function writeCases(megabytes) {
  const { document, footnotes } = documentXml(megabytes * 1_000_000);
  const docBytes = Buffer.byteLength(document);
  const archive = zip.docxArchive({ "word/document.xml": document, "word/footnotes.xml": footnotes });
  const archiveFile = path.join(work, `book-${megabytes}.docx`);
  fs.writeFileSync(archiveFile, archive);
  const answer = { dataBase64: Buffer.from(archive).toString("base64"), docxXml: document, endnotesXml: null, fileName: "bench.docx", footnotesXml: footnotes, isBinary: true, numberingXml: null, stylesXml: null, text: document };
  const answerFile = path.join(work, `answer-${megabytes}.json`);
  fs.writeFileSync(answerFile, JSON.stringify(answer));
  return { docBytes, archiveFile, answerFile };
}

function markdownFile(megabytes) {
  const lines = [];
  let size = 0;
  for (let i = 0; size < megabytes * 1_000_000; i++) {
    const line = i % 40 === 0 ? `## פרק ${i / 40}` : i % 7 === 0 ? `- פריט **מודגש** ${i}` : `שורה ${i} עם *נטוי* ועם \`קוד\` ועם __עוד__ טקסט רגיל`;
    lines.push(line, i % 3 === 2 ? "" : "");
    size += Buffer.byteLength(line) + 2;
  }
  const file = path.join(work, "bench.md");
  fs.writeFileSync(file, lines.join("\n"));
  return file;
}

// One line of running text with bold, italic, code and stray markers (a
// product's stars, names with underscores), and no line end at all.
function oneLineMarkdown(megabytes) {
  const unit = "בראשית ברא **אלהים** את *השמים* ואת `הארץ` 2 * 3 file_name ***א ";
  const file = path.join(work, `line-${megabytes}.md`);
  fs.writeFileSync(file, unit.repeat(Math.ceil((megabytes * 1_000_000) / Buffer.byteLength(unit))));
  return file;
}

function child(kind, file) {
  return new Promise((resolve, reject) => {
    const proc = fork(fileURLToPath(import.meta.url), ["--child", bundle, kind, file], { stdio: ["ignore", "inherit", "inherit", "ipc"] });
    proc.on("message", resolve);
    proc.on("exit", (code) => code !== 0 && reject(new Error(`${kind} child exited ${code}`)));
  });
}

const mib = (b) => (b / 1048576).toFixed(1);
const mb = (b) => (b / 1e6).toFixed(1);
async function measure(label, kind, file) {
  const samples = [];
  for (let i = 0; i < runs; i++) samples.push(await child(kind, file));
  const times = samples.map((s) => s.ms).sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  const cpus = samples.map((s) => s.cpuMs).sort((a, b) => a - b);
  const last = samples[samples.length - 1];
  console.log(`${label}\t${median.toFixed(0)} ms median (${times[0].toFixed(0)}-${times[times.length - 1].toFixed(0)})\tCPU ${cpus[Math.floor(cpus.length / 2)].toFixed(0)} ms (${cpus[0].toFixed(0)}-${cpus[cpus.length - 1].toFixed(0)})\tpeak RSS ${mib(Math.max(...samples.map((s) => s.maxRss)))} MiB\theap ${mib(last.heap)} MiB\t${last.paragraphs} paragraphs`);
  return median;
}

console.log(`load ${os.loadavg().map((l) => l.toFixed(1)).join(" ")}, ${runs} runs per case`);
const big = writeCases(20);
const half = writeCases(10);
console.log(`document.xml ${mb(big.docBytes)} MB and ${mb(half.docBytes)} MB`);
for (const [road, kind, key] of [["host answer", "host", "answerFile"], ["page archive", "archive", "archiveFile"]]) {
  const t20 = await measure(`${road} 20 MB`, kind, big[key]);
  const t10 = await measure(`${road} 10 MB`, kind, half[key]);
  console.log(`${road}: 20 MB / 10 MB = ${(t20 / t10).toFixed(2)}`);
}
await measure("markdown 5 MB", "markdown", markdownFile(5));
const line31 = await measure("one-line markdown 31 MB", "markdown", oneLineMarkdown(31));
const line62 = await measure("one-line markdown 62 MB", "markdown", oneLineMarkdown(62));
console.log(`one-line markdown: 62 MB / 31 MB = ${(line62 / line31).toFixed(2)}`);
if (!process.env.VMR_BENCH_KEEP) fs.rmSync(work, { recursive: true, force: true });
else console.log(`kept ${work}`);
