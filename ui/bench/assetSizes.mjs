// Sizes of the page's files raw and Brotli-compressed (quality 11, as the
// embedded table stores them) and the time to decode the whole table.
//   node bench/assetSizes.mjs <build>/ui
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { assetTable } from "../tools/assetTable.mjs";

const out = path.resolve(process.argv[2] ?? "../build/release/ui");
const uiDir = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..");
const params = { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 };
const rows = assetTable(uiDir).map(([tablePath]) => {
  const raw = fs.readFileSync(path.join(out, "dist", tablePath));
  return { tablePath, raw, packed: zlib.brotliCompressSync(raw, { params }) };
});
let totalRaw = 0;
let totalPacked = 0;
for (const { tablePath, raw, packed } of rows) {
  totalRaw += raw.length;
  totalPacked += packed.length;
  if (tablePath === "/index.html" || tablePath === "/renderer.js") console.log(`${tablePath}\t${raw.length} B raw\t${packed.length} B compressed`);
}
console.log(`table\t${totalRaw} B raw\t${totalPacked} B compressed`);
const rounds = 50;
const start = process.hrtime.bigint();
for (let i = 0; i < rounds; i++) for (const { packed } of rows) zlib.brotliDecompressSync(packed);
const perRound = Number(process.hrtime.bigint() - start) / rounds / 1e6;
console.log(`decode whole table\t${perRound.toFixed(2)} ms (mean of ${rounds})`);
