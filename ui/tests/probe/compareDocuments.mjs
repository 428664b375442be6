// Compares a page document with the one that came back from the host, on
// what a save must keep. Numbers compare as the host's 32-bit floats.
//   node compareDocuments.mjs ORIGINAL.json ID_MAP.json REOPENED.json
import fs from "node:fs";

const [original, idMap, reopened] = process.argv.slice(2).map((file) => JSON.parse(fs.readFileSync(file, "utf8")));
const problems = [];

function same(a, b) {
  if (typeof a === "number" && typeof b === "number") return Math.fround(a) === Math.fround(b);
  if (Array.isArray(a) || Array.isArray(b)) return Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((v, i) => same(v, b[i]));
  if (a && b && typeof a === "object" && typeof b === "object") {
    const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
    return [...keys].every((k) => same(a[k], b[k]));
  }
  return a === b;
}

function expectSame(what, a, b) {
  if (!same(a, b)) problems.push(`${what}: sent ${JSON.stringify(a)}, got back ${JSON.stringify(b)}`);
}

const sentId = (id) => idMap[id] ?? id;
const paragraphFields = (p) => ({ text: p.text, spans: p.spans, patch: p.patch, image: p.image, ornament: p.ornament });

for (const [flowId, paragraphs] of Object.entries(original.flows)) {
  const back = reopened.flows[flowId];
  if (!Array.isArray(back)) {
    problems.push(`flow ${flowId} is missing`);
    continue;
  }
  expectSame(`flow ${flowId}`, paragraphs.map(paragraphFields), back.map(paragraphFields));
  expectSame(`ids of flow ${flowId}`, paragraphs.map((p) => sentId(p.id)), back.map((p) => p.id));
}
const anchors = (original.multiFlowAnchors ?? []).map((a) => ({ ...a, primaryNodeId: sentId(a.primaryNodeId), commentaryNodeId: sentId(a.commentaryNodeId) }));
const byCommentary = (list) => [...list].sort((x, y) => (x.commentaryNodeId < y.commentaryNodeId ? -1 : 1));
expectSame("anchors", byCommentary(anchors), byCommentary(reopened.multiFlowAnchors ?? []));
const pageApparatusKeys = (e) => {
  const { id, name, numbering_style, columns, column_gap_pt, max_height_ratio, draw_separator_rule, separator_length_ratio, font_family, font_size_pt, line_height_pt } = e;
  return { id, name, numbering_style, columns, column_gap_pt, max_height_ratio, draw_separator_rule, separator_length_ratio, font_family, font_size_pt, line_height_pt };
};
expectSame("apparatus entries", (original.footnoteApparatuses ?? []).map(pageApparatusKeys), (reopened.footnoteApparatuses ?? []).map(pageApparatusKeys));
expectSame("template type", original.templateType, reopened.templateType);
expectSame("custom flow metadata", original.customFlowMetadata, reopened.customFlowMetadata);
expectSame("progression", original.progression ?? "Rtl", reopened.progression);

for (const problem of problems) console.log(problem);
process.exit(problems.length === 0 ? 0 : 1);
