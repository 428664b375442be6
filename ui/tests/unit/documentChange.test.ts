// The typeset request's change: for every edit of a table and for its undo,
// the document the host makes of the change (its application written here as
// the host does it: the head's flows take the held paragraphs, each edit
// replaces its range, an edited flow's order keys follow the positions) is the
// document a fresh whole conversion sends; and an edit sends only its
// paragraphs.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { freezeParagraph } from "../../src/document/frozenParagraph.ts";
import { fractionalIndexFor } from "../../src/document/ids.ts";
import { documentChangeSince, documentStateToDocumentRoot, ParagraphNodeCache, sentDocument, type DocumentChange, type SentSnapshot } from "../../src/document/toRoot.ts";
import type { DocumentState, JsonObject, StoryParagraph } from "../../src/document/types.ts";

type Flow = { id: string; paragraphs: JsonObject[] };
const flowsOf = (root: JsonObject) => (root["sections"] as Array<{ flows: Flow[] }>)[0]!.flows;

function applyChange(held: JsonObject, change: DocumentChange): JsonObject {
  const next = structuredClone(change.head ?? held) as JsonObject;
  if (change.head) for (const flow of flowsOf(next)) flow.paragraphs = structuredClone(flowsOf(held).find((f) => f.id === flow.id)?.paragraphs ?? []);
  for (const { flow, edits } of change.flows) {
    const target = flowsOf(next).find((f) => f.id === flow);
    assert.ok(target, `flow ${flow}`);
    const out: JsonObject[] = [];
    let from = 0;
    for (const edit of edits) {
      assert.ok(edit.at >= from && edit.at + edit.removed <= target.paragraphs.length, "edits in order, inside the flow");
      out.push(...target.paragraphs.slice(from, edit.at), ...structuredClone(edit.paragraphs));
      from = edit.at + edit.removed;
    }
    out.push(...target.paragraphs.slice(from));
    target.paragraphs = out.map((p, i) => ({ ...p, index: fractionalIndexFor(i) }));
  }
  return next;
}

const CATCHWORDS = ["מֵאֵימָתַי", "קוֹרִין אֶת שְׁמַע", "בְּעַרְבִית", "מִשָּׁעָה", "שֶׁהַכֹּהֲנִים נִכְנָסִים"];
const frozen = (id: string, text: string, styleId = ""): StoryParagraph => freezeParagraph({ id, styleId, text });

function book(): DocumentState {
  const gemara = Array.from({ length: 60 }, (_, i) => frozen(`g-${i}`, `${CATCHWORDS[i % 5]} — מִשְׁנָה ${i}: בְּרֵאשִׁ֖ית בָּרָ֣א אֱלֹהִ֑ים, וְהָאָ֗רֶץ הָיְתָ֥ה תֹ֙הוּ֙ וָבֹ֔הוּ.`));
  const rashi = Array.from({ length: 20 }, (_, i) => frozen(`r-${i}`, `${CATCHWORDS[i % 5]} — פֵּרוּשׁ ${i}: כְּלוֹמַר, מִשָּׁעָה שֶׁהַכֹּהֲנִים טְהוֹרִים.`));
  const notes = Array.from({ length: 12 }, (_, i) => frozen(`n-${i}`, `${i + 1}. עַיֵּן לְעֵיל.`));
  return { documentId: "01ARZ3NDEKTSV4RRFFQ69G5FAV", title: "ברכות", templateType: "gemara", flows: { gemara, rashi, notes } } as unknown as DocumentState;
}

// Each edit makes a new state of new paragraph values; the ones it leaves are shared.
type Edit = [string, (s: DocumentState) => void];
const edits: Edit[] = [
  ["a letter", (s) => void (s.flows["gemara"]![3] = frozen("g-3", s.flows["gemara"]![3]!.text + "א"))],
  ["Enter", (s) => {
    const g = s.flows["gemara"]!;
    const text = g[5]!.text;
    g.splice(5, 1, frozen("g-5", text.slice(0, 20)), frozen("g-5b", text.slice(20)));
  }],
  ["a paste of 200 paragraphs", (s) => {
    const g = s.flows["gemara"]!;
    g.splice(8, 1, frozen(g[8]!.id, g[8]!.text + " הַדְבָּקָה"), ...Array.from({ length: 200 }, (_, i) => frozen(`p-${i}`, `${CATCHWORDS[i % 5]} ${i}`)));
  }],
  ["a paragraph moved between flows", (s) => {
    const [moved] = s.flows["gemara"]!.splice(10, 1);
    s.flows["rashi"]!.splice(2, 0, moved!);
  }],
  ["a style change", (s) => void (s.flows["gemara"]![2] = freezeParagraph({ ...s.flows["gemara"]![2]!, styleId: "style-rashi-body" }))],
  ["a new title", (s) => void (s.title = "ברכות, פרק ראשון")],
];

const next = (state: DocumentState, edit: Edit[1]): DocumentState => {
  const copy = { ...state, flows: Object.fromEntries(Object.entries(state.flows).map(([id, list]) => [id, list.slice()])) } as DocumentState;
  edit(copy);
  return copy;
};

const sentParagraphs = (change: DocumentChange) => change.flows.reduce((n, f) => n + f.edits.reduce((m, e) => m + e.paragraphs.length, 0), 0);

describe("the change sent for a layout", () => {
  test("every edit and its undo: the host's document of the change is the whole conversion's", () => {
    const idMap = new Map<string, string>();
    const nodes = new ParagraphNodeCache();
    const options = { purpose: "layout" as const, idMap, nodes };
    const states = [book()];
    for (const [, edit] of edits) states.push(next(states.at(-1)!, edit));
    const road = [...states.keys(), ...[...states.keys()].reverse().slice(1)];
    const first = sentDocument(states[0]!, options);
    let held = JSON.parse(JSON.stringify(first.root)) as JsonObject;
    let base: SentSnapshot = first.snapshot!;
    const sent: Array<[string, number, boolean]> = [];
    for (let k = 1; k < road.length; k++) {
      const state = states[road[k]!]!;
      const name = road[k]! > road[k - 1]! ? edits[road[k]! - 1]![0] : `undo of ${edits[road[k - 1]! - 1]![0]}`;
      const delta = documentChangeSince(state, base, k, options);
      assert.ok(delta, name);
      assert.equal(delta.change.revision, k);
      const whole = documentStateToDocumentRoot(state, { purpose: "layout", idMap });
      held = applyChange(held, delta.change);
      assert.equal(JSON.stringify(held), JSON.stringify(whole), name);
      sent.push([name, sentParagraphs(delta.change), delta.change.head !== undefined]);
      base = delta.snapshot;
    }
    assert.deepEqual(sent, [
      ["a letter", 1, false],
      ["Enter", 2, false],
      ["a paste of 200 paragraphs", 201, false],
      ["a paragraph moved between flows", 1, false],
      ["a style change", 1, false],
      ["a new title", 0, true],
      ["undo of a new title", 0, true],
      ["undo of a style change", 1, false],
      ["undo of a paragraph moved between flows", 1, false],
      ["undo of a paste of 200 paragraphs", 1, false],
      ["undo of Enter", 1, false],
      ["undo of a letter", 1, false],
    ]);
  });

  test("another document, and no node cache, go whole", () => {
    const options = { purpose: "layout" as const, idMap: new Map<string, string>(), nodes: new ParagraphNodeCache() };
    const state = book();
    const { snapshot } = sentDocument(state, options);
    assert.equal(documentChangeSince({ ...state, documentId: "01ARZ3NDEKTSV4RRFFQ69G5FAW" }, snapshot!, 1, options), undefined);
    assert.equal(documentChangeSince(state, snapshot!, 1, { ...options, nodes: undefined }), undefined);
    assert.equal(sentDocument(state, { idMap: new Map() }).snapshot, undefined);
  });

  test("a paragraph changed in place, not frozen, is sent again", () => {
    const options = { purpose: "layout" as const, idMap: new Map<string, string>(), nodes: new ParagraphNodeCache() };
    const state = book();
    state.flows["notes"]![4] = { id: "n-4", styleId: "", text: "לא קפוא" };
    const { snapshot } = sentDocument(state, options);
    state.flows["notes"]![4]!.text += "!";
    const delta = documentChangeSince(state, snapshot!, 1, options)!;
    assert.deepEqual(delta.change.flows.map((f) => [f.flow, f.edits.map((e) => [e.at, e.removed, e.paragraphs.map((p) => p["text"])])]), [["notes", [[4, 1, ["לא קפוא!"]]]]]);
  });
});
