// The root sent for layout, byte for byte: every document fixture converted
// under a fixed id map gives exactly the JSON text kept beside the fixtures,
// so that a change in how the conversion is made cannot change what is sent.
import assert from "node:assert/strict";
import { test } from "node:test";
import { CROCKFORD_ALPHABET } from "../../src/document/ids.ts";
import { documentStateToDocumentRoot, SECTION_ID_KEY } from "../../src/document/toRoot.ts";
import type { DocumentState } from "../../src/document/types.ts";
import anchors from "../fixtures/document/anchors-gemara-notes.json";
import imageAndOrnament from "../fixtures/document/image-and-ornament.json";
import dualApparatus from "../fixtures/document/notes-dual-apparatus.json";
import prose from "../fixtures/document/prose-with-commentary.json";
import textEdgeCases from "../fixtures/document/text-edge-cases.json";
import sent from "../fixtures/document/sent/layout-roots.json";

const fixtures: Record<string, unknown> = {
  "anchors-gemara-notes.json": anchors,
  "image-and-ornament.json": imageAndOrnament,
  "notes-dual-apparatus.json": dualApparatus,
  "prose-with-commentary.json": prose,
  "text-edge-cases.json": textEdgeCases,
};

// Every page id of the state (and the section) under a ULID of its own, in a fixed order.
function fixedIdMap(state: DocumentState): Map<string, string> {
  const ids = [SECTION_ID_KEY];
  for (const list of Object.values(state.flows)) for (const p of list) ids.push(p.id);
  for (const a of state.multiFlowAnchors ?? []) ids.push(String(a.primaryNodeId), String(a.commentaryNodeId));
  const map = new Map<string, string>();
  for (const id of ids) {
    if (map.has(id)) continue;
    const n = map.size;
    map.set(id, "01BX5ZZKBKACTAV9WEVGEM" + [3, 2, 1, 0].map((k) => CROCKFORD_ALPHABET[Math.floor(n / 32 ** k) % 32]).join(""));
  }
  return map;
}

test("every fixture is sent for layout as the kept bytes", () => {
  assert.deepEqual(Object.keys(sent).sort(), Object.keys(fixtures).sort());
  for (const [name, fixture] of Object.entries(fixtures)) {
    const state = { ...(structuredClone(fixture) as DocumentState), documentId: "01ARZ3NDEKTSV4RRFFQ69G5FAV" };
    const root = documentStateToDocumentRoot(state, { purpose: "layout", idMap: fixedIdMap(state) });
    assert.equal(JSON.stringify(root), JSON.stringify((sent as Record<string, unknown>)[name]), name);
  }
});
