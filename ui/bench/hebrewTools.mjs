// The Hebrew text tools on the story editor's benchmark flow, on Node: 10,000
// paragraphs of twelve pointed and cantillated words with two spans each, as
// is and with the faults of pasted text (double spaces, blanks before commas,
// ASCII quotes) in every other paragraph. The wizard's summary is recomputed
// on every option change and the clean-up runs on the interface's thread.
// Medians of 15 runs after 3 warm-up runs.
//   node bench/hebrewTools.mjs
import path from "node:path";
import { fileURLToPath } from "node:url";
import { loadModule, median } from "./proseBook.mjs";

const uiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const PARAGRAPHS = 10_000;
const { analyzeParagraphs, cleanupParagraphs, findHolyNames } = await loadModule(path.join(uiDir, "src/document/hebrew/index.ts"));

// The story editor benchmark's words and spans.
const WORDS = ["בְּרֵאשִׁ֖ית", "בָּרָ֣א", "אֱלֹהִ֑ים", "אֵ֥ת", "הַשָּׁמַ֖יִם", "וְאֵ֥ת", "הָאָֽרֶץ׃", "שְׁמַע", "יִשְׂרָאֵל"];
function flow(dirty) {
  return Array.from({ length: PARAGRAPHS }, (_, i) => {
    const words = Array.from({ length: 12 }, (_, j) => WORDS[(i + j) % WORDS.length]);
    if (dirty && i % 2 === 0) {
      words[2] += "  ";
      words[5] += " ,";
      words[8] = 'רז"ל';
    }
    const text = words.join(" ");
    const length = Array.from(text).length;
    return {
      id: `p${i}`,
      styleId: "",
      text,
      spans: [
        { start: 0, end: 10, format: { fontWeight: 700 } },
        { start: 20, end: Math.min(length, 40), format: { italic: true, linkUrl: "https://example.org/" } },
      ],
    };
  });
}

for (const [name, paragraphs] of [["editor flow", flow(false)], ["pasted flow", flow(true)]]) {
  let stats;
  const analyze = median(() => (stats = analyzeParagraphs(paragraphs, {})));
  let result;
  const cleanup = median(() => (result = cleanupParagraphs(paragraphs, {})));
  let names = 0;
  const holy = median(() => {
    names = 0;
    for (const p of paragraphs) names += findHolyNames(p.text).length;
  });
  console.log(`${name}\t${paragraphs.length} paragraphs\tpreview ${stats.totalModifications} fixes\tclean-up ${result.stats.totalModifications} changes\t${names} names`);
  console.log(`  analyzeParagraphs (every option)\t${analyze.toFixed(1)} ms (target 100)`);
  console.log(`  cleanupParagraphs\t${cleanup.toFixed(1)} ms (target 300)`);
  console.log(`  findHolyNames over every paragraph\t${holy.toFixed(1)} ms (target 100)`);
}
