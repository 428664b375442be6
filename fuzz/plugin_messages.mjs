// The checks of a plugin worker's messages, fed random values for a while:
// node fuzz/plugin_messages.mjs SECONDS. readWorkerMessage must never throw
// and must answer a known request whose texts and numbers are within their
// bounds; document text is refused whole exactly when it is over its bound,
// and never cut; a message budget must never let more through than its burst
// and rate allow, and must note its first drop once. A fault prints the input
// and exits 1.
import { build } from "../ui/node_modules/esbuild/lib/main.js";
import { fileURLToPath } from "node:url";

const seconds = Number(process.argv[2] ?? 20);
const entry = fileURLToPath(new URL("../ui/src/plugins/pluginMessages.ts", import.meta.url));
const bundled = await build({ entryPoints: [entry], bundle: true, format: "esm", write: false, platform: "neutral" });
const m = await import("data:text/javascript;base64," + Buffer.from(bundled.outputFiles[0].text).toString("base64"));

let seed = 0x9e3779b9 ^ Date.now();
const random = () => {
  seed ^= seed << 13;
  seed ^= seed >>> 17;
  seed ^= seed << 5;
  return (seed >>> 0) / 4294967296;
};
const pick = (list) => list[Math.floor(random() * list.length)];
const TYPES = ["registerCommand", "unregisterCommand", "showToast", "loadStory", "replaceSelection", "setViewMode", "scrollToPage", "setZoom", "toggleMarginsGuide", "toggleBaselineGuide", "error", "ready", "evalInPage", "", "__proto__", "constructor"];
const KEYS = ["id", "title", "category", "shortcut", "msg", "isError", "paragraphs", "text", "styleId", "mode", "index", "percent", "message", "__proto__", "toString"];
const CHARS = ["a", "ש", "\u{1D400}", "\ud800", "\udc00", " ", "\n", "\u0000", "…", "canvas", "split"];

function text() {
  const long = random() < 0.05;
  const length = long ? Math.floor(random() * 20000) : Math.floor(random() * 12);
  let out = "";
  while (out.length < length) out += long ? pick(CHARS).repeat(1 + Math.floor(random() * 500)) : pick(CHARS);
  return out;
}
function value(depth) {
  switch (Math.floor(random() * (depth > 3 ? 6 : 9))) {
    case 0: return text();
    case 1: return pick([0, -1, 1.5, 2, 1e9, NaN, Infinity, -0, Number.MAX_SAFE_INTEGER]);
    case 2: return pick([true, false, null, undefined]);
    case 3: return pick(TYPES);
    case 4: return BigInt(Math.floor(random() * 10));
    case 5: return pick(["canvas", "split", "story"]);
    case 6: return Array.from({ length: Math.floor(random() * 6) }, () => value(depth + 1));
    default: {
      const o = {};
      for (let i = Math.floor(random() * 6); i > 0; i--) o[pick(KEYS)] = value(depth + 1);
      return o;
    }
  }
}
function message() {
  if (random() < 0.1) return value(0);
  const o = { type: pick(TYPES) };
  if (random() < 0.9) o.payload = random() < 0.2 ? value(1) : Object.fromEntries(Array.from({ length: Math.floor(random() * 6) }, () => [pick(KEYS), value(1)]));
  return o;
}

// Now and then a story or a replacement about the document bound: texts are
// slices of one long text, so they cost no copy.
const BOUND = m.MAX_DOCUMENT_MESSAGE_LENGTH;
const LONG = "x".repeat(BOUND + 16);
const nearBound = () => BOUND - 8 + Math.floor(random() * 16);
function documentMessage() {
  if (random() < 0.5) return { type: "replaceSelection", payload: { text: LONG.slice(0, nearBound()) } };
  const paragraphs = Array.from({ length: Math.floor(random() * 4) }, () => (random() < 0.8 ? { id: text(), text: text(), styleId: text() } : value(2)));
  const used = paragraphs.reduce((n, q) => n + 1 + (isObject(q) ? ["id", "text", "styleId"].reduce((k, key) => k + (typeof q[key] === "string" ? q[key].length : 0), 0) : 0), 1);
  paragraphs.push({ id: "big", text: LONG.slice(0, Math.max(0, nearBound() - used - 3)), styleId: "" });
  return { type: "loadStory", payload: { paragraphs } };
}
const isObject = (v) => typeof v === "object" && v !== null && !Array.isArray(v);
// The document text a message carries, counted as the bound counts it.
function documentSize(input) {
  const payload = isObject(input) && isObject(input.payload) ? input.payload : {};
  if (input?.type === "replaceSelection") return typeof payload.text === "string" ? payload.text.length : 0;
  if (!Array.isArray(payload.paragraphs)) return 0;
  return payload.paragraphs.reduce((n, q) => n + (isObject(q) ? ["id", "text", "styleId"].reduce((k, key) => k + (typeof q[key] === "string" ? q[key].length : 0), 0) : 0), payload.paragraphs.length);
}

const fail = (why, input) => {
  let shown;
  try { shown = JSON.stringify(input, (_, v) => (typeof v === "bigint" ? `${v}n` : v)); } catch { shown = String(input); }
  console.error(`plugin message check: ${why}\ninput: ${shown?.slice(0, 2000)}`);
  process.exit(1);
};
const within = (t, limit) => typeof t === "string" && t.length <= limit + 1;
const KNOWN = new Set([...TYPES.slice(0, 12), "tooLarge"]);

const end = Date.now() + seconds * 1000;
let runs = 0;
while (Date.now() < end) {
  for (let i = 0; i < 500; i++, runs++) {
    const input = i === 0 && random() < 0.05 ? documentMessage() : message();
    const pages = Math.floor(random() * 5);
    let out;
    try {
      out = m.readWorkerMessage(input, pages);
    } catch (error) {
      fail(`threw ${error}`, input);
    }
    const carried = isObject(input) && (input.type === "loadStory" || input.type === "replaceSelection") && (input.type !== "loadStory" || Array.isArray(input.payload?.paragraphs)) && (input.type !== "replaceSelection" || typeof input.payload?.text === "string");
    if (carried && (out?.type === "tooLarge") !== documentSize(input) > BOUND) fail(`a document message of ${documentSize(input)} units ${out?.type === "tooLarge" ? "refused" : "taken"}`, input);
    if (out?.type === "replaceSelection" && out.text !== input.payload.text) fail("a replacement changed", input);
    if (out?.type === "loadStory" && out.paragraphs.some((q) => !input.payload.paragraphs.some((given) => isObject(given) && given.id === q.id && given.text === q.text && given.styleId === q.styleId))) fail("a paragraph changed", input);
    if (out === undefined) continue;
    if (!KNOWN.has(out.type)) fail(`unknown request ${out.type}`, input);
    for (const key of ["id", "title", "category", "shortcut"]) if (key in out && !within(out[key], m.MAX_NAME_LENGTH)) fail(`${key} beyond its bound`, input);
    for (const key of ["msg", "message"]) if (key in out && !within(out[key], m.MAX_MESSAGE_LENGTH)) fail(`${key} beyond its bound`, input);
    if (out.type === "scrollToPage" && !(Number.isInteger(out.index) && out.index >= 0 && out.index < pages)) fail("page out of range", input);
    if (out.type === "setZoom" && !(out.percent >= m.MIN_ZOOM && out.percent <= m.MAX_ZOOM)) fail("zoom out of range", input);
    if (out.type === "loadStory" && new Set(out.paragraphs.map((p) => p.id)).size !== out.paragraphs.length) fail("a paragraph id twice", input);
  }
  // A budget over a random clock, forwards and backwards.
  const perSecond = 1 + Math.floor(random() * 300);
  const burst = 1 + Math.floor(random() * 500);
  let t = random() * 1e6;
  const start = t;
  let latest = t;
  const budget = new m.MessageBudget(perSecond, burst, t);
  let taken = 0;
  let firstDrops = 0;
  for (let i = 0; i < 2000; i++) {
    t += random() < 0.1 ? -random() * 100 : random() * 20;
    latest = Math.max(latest, t);
    const answer = budget.take(t);
    if (answer === "take") taken++;
    else if (answer === "first-drop") firstDrops++;
    if (taken > burst + ((latest - start) / 1000) * perSecond + 1) fail(`budget let ${taken} through`, { perSecond, burst, i });
  }
  if (firstDrops > 1) fail("the first drop noted twice", { perSecond, burst });
}
console.log(`plugin message checks: ${runs} inputs`);
