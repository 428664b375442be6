// The estimated pagination of a generated 600-page prose book, on Node:
// median of 15 runs after 3 warm-up runs (the interface's thread runs it
// after a failed or empty typeset answer).
//   node bench/estimate.mjs
import path from "node:path";
import { fileURLToPath } from "node:url";
import { loadModule, median, proseBookState } from "./proseBook.mjs";

const uiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const { FlowPaginator } = await loadModule(path.join(uiDir, "src/document/templates/flowPaginator.ts"));

const state = proseBookState();
let pages = [];
const time = median(() => (pages = FlowPaginator.paginateDocument(state, 1, true)));
const bytes = pages.reduce((sum, p) => sum + p.htmlContent.length, 0);
console.log(`estimate\t${pages.length} pages\t${bytes} characters of HTML\tmedian ${time.toFixed(1)} ms (target 150 ms)`);
