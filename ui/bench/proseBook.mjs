// A generated 600-page prose book as the page's DocumentState: 1,200
// paragraphs of 110 pointed words from a fixed-seed generator, two to a page
// of the estimate's 220-word budget.
import { build } from "esbuild";
import { createRequire } from "node:module";

const LETTERS = "אבגדהוזחטיכלמנסעפצקרשת";
const MARKS = ["\u05B0", "\u05B4", "\u05B5", "\u05B6", "\u05B7", "\u05B8", "\u05B9", "\u05BB", ""];

// A small fixed-seed generator, so every run measures the same document.
export function rng(seed) {
  let x = seed >>> 0 || 1;
  return () => {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    return (x >>> 0) / 4294967296;
  };
}

export function proseBookState(pages = 600, wordsPerParagraph = 110) {
  const next = rng(600);
  const pick = (list) => list[Math.floor(next() * list.length)];
  const word = () => Array.from({ length: 2 + Math.floor(next() * 5) }, () => pick(LETTERS) + pick(MARKS)).join("");
  const paragraphs = Array.from({ length: pages * 2 }, (_, i) => ({
    id: `p-${i + 1}`,
    styleId: "normal",
    text: Array.from({ length: wordsPerParagraph }, word).join(" "),
  }));
  return { title: "ספר", templateType: "prose", flows: { gemara: paragraphs, rashi: [], tosafot: [], notes: [] } };
}

// Wall-clock median in ms after warm-up runs.
export function median(run, runs = 15, warmUp = 3) {
  for (let i = 0; i < warmUp; i++) run(i);
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    run(i);
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

// One of the page's modules bundled for Node and loaded. Packages in
// `external` are left out of the bundle and loaded from the front end's own.
export async function loadModule(entry, external = []) {
  const result = await build({ entryPoints: [entry], write: false, bundle: true, format: "cjs", platform: "node", target: "node20", external, logLevel: "warning" });
  const module = { exports: {} };
  new Function("module", "exports", "require", result.outputFiles[0].text)(module, module.exports, createRequire(import.meta.url));
  return module.exports;
}
