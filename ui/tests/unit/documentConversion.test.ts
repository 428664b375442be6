// The page's document to the host's root and back.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { getDefaultMultiApparatusConfigs } from "../../src/document/apparatus.ts";
import { documentRootToDocumentState } from "../../src/document/fromRoot.ts";
import { isValidUlid } from "../../src/document/ids.ts";
import { importResultToDocumentState } from "../../src/document/importResult.ts";
import { documentStateToDocumentRoot, type ConversionPurpose } from "../../src/document/toRoot.ts";
import type { DocumentState, ImportResult, StoryParagraph } from "../../src/document/types.ts";

type Json = Record<string, any>;
const ULID = "01ARZ3NDEKTSV4RRFFQ69G5FAV";

function state(over: Partial<DocumentState> = {}): DocumentState {
  return { title: "x", templateType: "gemara", flows: { gemara: [], rashi: [], tosafot: [], notes: [] }, ...over };
}
const para = (id: string, text: string, extra: Partial<StoryParagraph> = {}): StoryParagraph => ({ id, styleId: "", text, ...extra });
const toRoot = (s: DocumentState, purpose?: ConversionPurpose, idMap?: Map<string, string>): Json =>
  documentStateToDocumentRoot(s, { purpose, idMap }) as Json;
const flowsOf = (root: Json): Json[] => root.sections[0].flows;
const flowIds = (root: Json): string[] => flowsOf(root).map((f) => f.id);
const allParagraphIds = (root: Json): string[] => flowsOf(root).flatMap((f) => f.paragraphs.map((p: Json) => p.id));

describe("flows sent", () => {
  const prose = state({
    templateType: "prose",
    flows: { gemara: [para("g-1", "a")], rashi: [para("r-1", "b")], tosafot: [], notes: [], flow_custom_1: [para("c-1", "c")] },
    customFlowMetadata: { flow_custom_1: { name: "שוליים", color: "#ff0000", placement: "split-edges" } },
  });
  const cases: Array<[string, DocumentState, ConversionPurpose, string[]]> = [
    ["prose for layout: only the main flow", prose, "layout", ["main"]],
    ["prose for export: only the main flow", prose, "export", ["main"]],
    ["prose for save: every flow", prose, "save", ["main", "rashi", "tosafot", "notes", "flow_custom_1"]],
    ["prose for a draft: every flow", prose, "draft", ["main", "rashi", "tosafot", "notes", "flow_custom_1"]],
    ["prose with notes: the notes flow too", state({ templateType: "prose", flows: { gemara: [], notes: [para("n", "x")] } }), "layout", ["main", "notes"]],
    ["gemara: every flow", state(), "layout", ["gemara", "rashi", "tosafot", "notes"]],
    ["no flows in prose", state({ templateType: "prose", flows: {} }), "layout", ["main"]],
    ["no flows otherwise", state({ flows: {} }), "layout", ["gemara"]],
  ];
  for (const [name, input, purpose, ids] of cases) test(name, () => assert.deepEqual(flowIds(toRoot(input, purpose)), ids));

  test("flow types, bottom bands and the style each flow's paragraphs fall back to", () => {
    const root = toRoot(
      state({
        flows: { gemara: [para("a", "")], rashi: [para("b", "")], tosafot: [para("c", "")], notes: [para("d", "")], biurim: [para("e", "")], side: [para("f", "")] },
        footnoteApparatuses: getDefaultMultiApparatusConfigs(),
      }),
    );
    assert.deepEqual(
      flowsOf(root).map((f) => [f.id, f.flow_type, f.placement_role ?? null, f.paragraphs[0].style_id]),
      [
        ["gemara", "Main", null, "style-gemara-main"],
        ["rashi", "CommentA", null, "style-rashi-body"],
        ["tosafot", "CommentB", null, "style-tosafot-body"],
        ["notes", "Footnote", "bottom_band", "style-footnotes"],
        ["biurim", "Footnote", "bottom_band", "style-footnotes"],
        ["side", "Main", null, "default-body"],
      ],
    );
  });

  test("paragraphs of a flow of 37 get keys a00000 to a00010", () => {
    const paragraphs = Array.from({ length: 37 }, (_, i) => para(`g-${i}`, String(i)));
    const keys = flowsOf(toRoot(state({ flows: { gemara: paragraphs } })))[0]!.paragraphs.map((p: Json) => p.index);
    assert.equal(keys[0], "a00000");
    assert.equal(keys[35], "a0000z");
    assert.equal(keys[36], "a00010");
  });
});

describe("paragraph content", () => {
  const sent = (p: StoryParagraph): Json => flowsOf(toRoot(state({ flows: { gemara: [p] } })))[0]!.paragraphs[0];
  const bold = { fontWeight: 700 };
  const cases: Array<[string, StoryParagraph, Json]> = [
    ["text with < and > is sent whole", para("a", "3 < 5 > 2"), { text: "3 < 5 > 2" }],
    ["a bold tag is stripped and the span moves", para("a", "<b>אמר</b> רבא", { spans: [{ start: 11, end: 14, format: bold }] }), { text: "אמר רבא", spans: [{ start: 4, end: 7, format: { font_weight: 700 } }] }],
    ["an unclosed tag is text", para("a", "x <b"), { text: "x <b" }],
    [
      "spans without usable offsets are left out",
      para("a", "abc", { spans: [{ start: -1, end: 2, format: bold }, { start: 1.5, end: 2, format: bold }, { start: 2, end: 1, format: bold }, { start: "0", end: 1, format: bold } as never, { start: 0, end: 3, format: bold }] }),
      { spans: [{ start: 0, end: 3, format: { font_weight: 700 } }] },
    ],
    ["a patch becomes one style patch, its colour converted", para("a", "t", { patch: { fontSizePt: 14, color: "#000", alignment: "Center" } }), { style_patches: [{ font_size_pt: 14, alignment: "Center", color: { DeviceCmyk: { c: 0, m: 0, y: 0, k: 1 } } }] }],
    ["a patch whose only key is an unreadable colour is no patch", para("a", "t", { patch: { color: "red" } }), { style_patches: [] }],
    ["an image keeps its pixel sizes and alignment", para("a", "", { image: { assetPath: "assets/a.png", widthPt: 72, heightPt: 36, intrinsicWidthPx: 640, intrinsicHeightPx: 320, alignment: "Center", caption: "c", altText: "" } }), { image: { asset_path: "assets/a.png", width_pt: 72, height_pt: 36, intrinsic_width_px: 640, intrinsic_height_px: 320, alignment: "Center", caption: "c" } }],
    ["an image without pixel sizes gets them from its points at 300 per inch", para("a", "", { image: { assetPath: "a.png", widthPt: 72, heightPt: 36 } }), { image: { asset_path: "a.png", width_pt: 72, height_pt: 36, intrinsic_width_px: 300, intrinsic_height_px: 150 } }],
    ["an ornament with its colour", para("a", "", { ornament: { ornamentId: "rosette", widthPt: 20, heightPt: 10, placement: "", color: "#FF8000" } }), { ornament: { ornament_id: "rosette", width_pt: 20, height_pt: 10, color: { Rgb: { r: 1, g: 128 / 255, b: 0 } } } }],
  ];
  for (const [name, input, expected] of cases)
    test(name, () => {
      const node = sent(input);
      for (const [key, value] of Object.entries(expected)) assert.deepEqual(node[key], value, key);
      if (!("spans" in expected)) assert.equal("spans" in node, false);
    });

  test("an unknown style id adds a plain style once", () => {
    const root = toRoot(state({ flows: { gemara: [para("a", "", { styleId: "mine" }), para("b", "", { styleId: "mine" })] } }));
    const added = root.paragraph_styles.filter((s: Json) => s.id === "mine");
    assert.equal(added.length, 1);
    assert.deepEqual([added[0].name, added[0].font_size_pt, added[0].line_height_pt, added[0].space_after_pt], ["mine", 11, 14.5, 2]);
    assert.equal(root.paragraph_styles.length, 7);
  });
});

describe("document keys", () => {
  const styleCases: Array<[string, Json, Json]> = [
    ["a font size of 0 is sent as 12", { font_size_pt: 0 }, { font_size_pt: 12 }],
    ["widow control 0 stays 0", { widow_control: 0, keep_with_next: false }, { widow_control: 0, keep_with_next: false, orphan_control: 2 }],
    ["camelCase wins over snake_case", { fontFamily: "David", font_family: "Noto" }, { font_family: "David" }],
    ["an empty camelCase value falls back to snake_case", { fontFamily: "", font_family: "Noto" }, { font_family: "Noto" }],
  ];
  for (const [name, record, expected] of styleCases)
    test(`style: ${name}`, () => {
      const style = toRoot(state({ styles: { "my-style": record } })).paragraph_styles.find((s: Json) => s.id === "my-style");
      for (const [key, value] of Object.entries(expected)) assert.deepEqual(style[key], value, key);
      assert.equal(Object.keys(style).length, 15);
    });

  test("a style entry replaces the default of the same id in its place", () => {
    const styles = toRoot(state({ styles: { normal: { fontSizePt: 10 } } })).paragraph_styles;
    assert.equal(styles[4].id, "normal");
    assert.equal(styles[4].font_size_pt, 10);
  });

  const titleCases: Array<[string, string]> = [["Book.VmR", "Book"], ["Book.vmr", "Book"], ["", "מסמך ללא שם"], ["a.vmr.txt", "a.vmr.txt"]];
  for (const [title, sentTitle] of titleCases)
    test(`title ${JSON.stringify(title)} is sent as ${JSON.stringify(sentTitle)}`, () => {
      const root = toRoot(state({ title }));
      assert.equal(root.metadata.title, sentTitle);
      assert.equal(root.sections[0].name, sentTitle);
    });

  test("prose sends the section's column keys from its settings; gemara does not", () => {
    const settings = { columns: 7.4, columnGapMm: 5, columnDistribution: "sequential", drawColumnRule: true } as unknown as DocumentState["settings"];
    const section = toRoot(state({ templateType: "prose", settings })).sections[0];
    assert.deepEqual([section.column_count, section.column_gutter_pt, section.column_distribution, section.draw_column_rule], [6, 14.17, "Sequential", true]);
    assert.equal("column_count" in toRoot(state({ settings })).sections[0], false);
  });

  test("a new document is sent right to left; a left-to-right one keeps its direction through the host's form", () => {
    assert.equal(toRoot(state()).metadata.progression, "Rtl");
    const opened = documentRootToDocumentState({ ...toRoot(state()), metadata: { ...toRoot(state()).metadata, progression: "Ltr" } });
    assert.equal(toRoot(opened).metadata.progression, "Ltr");
  });

  test("the dual apparatus is sent with the host's required keys beside the page's", () => {
    const [notes, biurim] = toRoot(state({ footnoteApparatuses: getDefaultMultiApparatusConfigs() })).footnote_apparatuses;
    assert.deepEqual(notes.numbering_scheme, { HebrewGematria: "StandardPunctuation" });
    assert.equal(biurim.numbering_scheme, "Arabic");
    for (const [entry, ratio] of [[notes, 0.25], [biurim, 0.45]] as const) {
      assert.deepEqual(
        [entry.max_band_height_ratio, entry.separator_rule_width_pt, entry.scope, entry.continuous_numbering, entry.space_above_pt, entry.flow_id, entry.title],
        [ratio, 0.5, "PerPage", false, 6, entry.id, entry.name],
      );
      assert.equal(entry.max_height_ratio, ratio);
    }
    const off = toRoot(state({ footnoteApparatuses: [{ ...getDefaultMultiApparatusConfigs()[0]!, draw_separator_rule: false }] })).footnote_apparatuses[0];
    assert.equal(off.separator_rule_width_pt, 0);
  });
});

describe("ids across conversions", () => {
  const base = (): DocumentState =>
    state({
      documentId: ULID,
      flows: { gemara: [para("g-1", "אמר רבא"), para("01BX5ZZKBKACTAV9WEVGEMMVRY", "תנו רבנן")], rashi: [para("r-1", "פירוש")], tosafot: [], notes: [para("n-1", "הערה")] },
      multiFlowAnchors: [{ anchorId: "anc_g-1_n-1", primaryFlowId: "gemara", primaryNodeId: "g-1", commentaryFlowId: "notes", commentaryNodeId: "n-1" }],
    });
  const changes: Array<[string, (s: DocumentState) => void]> = [
    ["one paragraph's text edited", (s) => (s.flows["gemara"]![0]!.text += " ועוד")],
    ["a flow added", (s) => (s.flows["flow_custom_1"] = [para("p-1", "חדש")])],
    ["a style changed", (s) => (s.styles = { normal: { fontSizePt: 12 } })],
    ["a setting changed", (s) => (s.settings = { columns: 2 } as DocumentState["settings"])],
  ];
  for (const [name, change] of changes)
    test(`${name}: the root id and every paragraph id stay with one id map`, () => {
      const idMap = new Map<string, string>();
      const s = base();
      const first = toRoot(s, "layout", idMap);
      change(s);
      const second = toRoot(s, "layout", idMap);
      assert.equal(second.id, ULID);
      assert.equal(first.id, ULID);
      assert.equal(second.sections[0].id, first.sections[0].id);
      assert.ok(isValidUlid(first.sections[0].id));
      const before = allParagraphIds(first);
      assert.deepEqual(allParagraphIds(second).slice(0, before.length), before);
      assert.ok(allParagraphIds(second).every(isValidUlid));
    });

  test("without a map, g-1 and the section are sent under a new ULID each time and a ULID id is kept", () => {
    const [first, second] = [toRoot(base()), toRoot(base())];
    assert.notEqual(first.sections[0].id, second.sections[0].id);
    const a = allParagraphIds(first);
    const b = allParagraphIds(second);
    assert.notEqual(a[0], b[0]);
    assert.equal(a[1], "01BX5ZZKBKACTAV9WEVGEMMVRY");
    assert.equal(b[1], a[1]);
  });

  test("a state without a valid documentId gets a new root id", () => {
    const root = toRoot(state({ documentId: "nope" }));
    assert.ok(isValidUlid(root.id));
    assert.notEqual(root.id, "nope");
  });

  test("the anchor map names the same ULIDs as the paragraphs it joins", () => {
    const root = toRoot(base());
    const [gemara, , , notes] = flowsOf(root);
    const g1 = gemara!.paragraphs[0].id;
    const n1 = notes!.paragraphs[0].id;
    const map = root.multi_flow_anchors;
    assert.equal(map.anchors["anc_g-1_n-1"].primary_node_id, g1);
    assert.equal(map.anchors["anc_g-1_n-1"].primary_anchor.node_id, g1);
    assert.deepEqual(map.primary_node_to_anchors, { [g1]: ["anc_g-1_n-1"] });
    assert.deepEqual(map.commentary_to_anchor, { [n1]: "anc_g-1_n-1" });
    assert.equal(map.anchor_to_commentaries["anc_g-1_n-1"][0].commentary_node_id, n1);
  });

  test("opening keeps the root's id and sending gives it back; an import gets a new one", () => {
    const root = toRoot(base());
    const reopened = documentRootToDocumentState(root);
    assert.equal(reopened.documentId, ULID);
    assert.equal(toRoot(reopened).id, ULID);
    const imported = importResultToDocumentState({ title: "", paragraphs: [] } as unknown as ImportResult);
    assert.ok(isValidUlid(imported.documentId));
    assert.notEqual(importResultToDocumentState({ title: "", paragraphs: [] } as unknown as ImportResult).documentId, imported.documentId);
  });
});

describe("opening", () => {
  const root = (over: Json = {}, section: Json = {}): Json => ({
    id: ULID,
    metadata: { title: "t", author: "a", progression: "Rtl", primary_language: "he", schema_version: "1.0", ...(over.metadata ?? {}) },
    paragraph_styles: [],
    character_styles: [],
    sections: [{ id: ULID, name: "t", page_style: "p", flows: [], ...section }],
    ...over,
    ...(over.metadata ? { metadata: { title: "t", author: "a", progression: "Rtl", primary_language: "he", schema_version: "1.0", ...over.metadata } } : {}),
  });
  const p = (id: string, text: string) => ({ id, index: "a00000", style_id: "normal", text });

  test("main and a filled notes flow open as notes, the main text under gemara", () => {
    const s = documentRootToDocumentState(root({}, { flows: [{ id: "main", flow_type: "Main", paragraphs: [p(ULID, "a")] }, { id: "notes", flow_type: "Footnote", paragraphs: [p(ULID, "n")] }] }));
    assert.equal(s.templateType, "notes");
    assert.equal(s.flows["gemara"]![0]!.text, "a");
    assert.deepEqual(Object.keys(s.flows), ["gemara", "rashi", "tosafot", "notes"]);
  });

  const templateCases: Array<[string, Json, Json[], string]> = [
    ["a rashi flow guesses gemara", {}, [{ id: "rashi", paragraphs: [] }], "gemara"],
    ["nothing else guesses prose", {}, [{ id: "main", paragraphs: [] }], "prose"],
    ["a stored template wins over the guess", { templateType: "mikraot" }, [{ id: "rashi", paragraphs: [] }], "mikraot"],
    ["a stored id outside the six is ignored", { templateType: "poster" }, [], "prose"],
  ];
  for (const [name, stored, flows, expected] of templateCases)
    test(name, () => assert.equal(documentRootToDocumentState(root({ metadata: { document_settings: stored } }, { flows })).templateType, expected));

  test("settings with the section's gutter of 14.17 pt give a gap of 5 mm; only the carried keys count as none", () => {
    const s = documentRootToDocumentState(root({ metadata: { document_settings: { pageSize: "A4", templateType: "prose" } } }, { column_count: 2, column_gutter_pt: 14.17 }));
    assert.equal(s.settings?.columnGapMm, 5);
    assert.equal(s.settings?.columns, 2);
    assert.equal(s.settings?.pageSize, "A4");
    assert.equal("templateType" in (s.settings ?? {}), false);
    assert.equal(documentRootToDocumentState(root({ metadata: { document_settings: { templateType: "prose" } } })).settings, undefined);
    const fresh = documentRootToDocumentState(root({ metadata: { document_settings: { templateType: "prose" } } }, { column_count: 3 })).settings;
    assert.deepEqual([fresh?.columns, fresh?.columnGapMm, fresh?.marginBottomMm], [3, 5, 20]);
  });

  test("a gemara document keeps its stored column settings over the host's section defaults", () => {
    const stored = { columnDistribution: "sequential", drawColumnRule: true, columns: 3, templateType: "gemara" };
    const section = { column_distribution: "Balanced", draw_column_rule: false, column_count: 1 };
    const kept = documentRootToDocumentState(root({ metadata: { document_settings: stored } }, section)).settings;
    assert.deepEqual([kept?.columnDistribution, kept?.drawColumnRule, kept?.columns], ["sequential", true, 3]);
    const prose = documentRootToDocumentState(root({ metadata: { document_settings: { ...stored, templateType: "prose" } } }, section)).settings;
    assert.deepEqual([prose?.columnDistribution, prose?.drawColumnRule, prose?.columns], ["balanced", false, 1]);
  });

  test("a document without sections opens as four empty flows in prose", () => {
    const s = documentRootToDocumentState({ id: ULID, metadata: {} });
    assert.deepEqual(s.flows, { gemara: [], rashi: [], tosafot: [], notes: [] });
    assert.equal(s.templateType, "prose");
    assert.equal(s.title, "מסמך ללא שם");
    assert.deepEqual(documentRootToDocumentState(null).flows, { gemara: [], rashi: [], tosafot: [], notes: [] });
  });

  test("an anchor whose definition is missing is dropped; a link's flow defaults to rashi", () => {
    const s = documentRootToDocumentState(
      root({
        multi_flow_anchors: {
          anchors: { a: { id: "a", primary_flow_id: "gemara", primary_node_id: "P", primary_anchor: {} } },
          primary_node_to_anchors: {},
          anchor_to_commentaries: {},
          commentary_to_anchor: { C: "a", D: "missing" },
        },
      }),
    );
    assert.deepEqual(s.multiFlowAnchors, [{ anchorId: "a", primaryFlowId: "gemara", primaryNodeId: "P", commentaryFlowId: "rashi", commentaryNodeId: "C" }]);
  });

  test("a flow or anchor named __proto__ is an ordinary key both ways", () => {
    const opened = documentRootToDocumentState(root({}, { flows: [{ id: "__proto__", paragraphs: [p(ULID, "x")] }] }));
    assert.equal(Object.getPrototypeOf(opened.flows), Object.prototype);
    assert.equal(Object.hasOwn(opened.flows, "__proto__"), true);
    const sent = toRoot(
      state({ flows: { gemara: [para(ULID, "a")], notes: [para("n", "b")] }, multiFlowAnchors: [{ anchorId: "__proto__", primaryFlowId: "gemara", primaryNodeId: ULID, commentaryFlowId: "notes", commentaryNodeId: "n" }] }),
    );
    assert.deepEqual(Object.keys(JSON.parse(JSON.stringify(sent.multi_flow_anchors.anchors))), ["__proto__"]);
  });

  test("an anchor with many commentaries finds each one's own flow", () => {
    const count = 50;
    const ids = Array.from({ length: count }, (_, i) => `C${i}`);
    const s = documentRootToDocumentState(
      root({
        multi_flow_anchors: {
          anchors: { a: { id: "a", primary_flow_id: "gemara", primary_node_id: "P", primary_anchor: {} } },
          primary_node_to_anchors: {},
          anchor_to_commentaries: { a: ids.map((c, i) => ({ commentary_flow_id: i % 2 ? "notes" : "tosafot", commentary_node_id: c, anchor_id: "a" })) },
          commentary_to_anchor: Object.fromEntries(ids.map((c) => [c, "a"])),
        },
      }),
    );
    assert.deepEqual(s.multiFlowAnchors!.map((l) => l.commentaryFlowId), ids.map((_, i) => (i % 2 ? "notes" : "tosafot")));
  });

  test("apparatus entries with only the host's keys get the page's keys back", () => {
    const s = documentRootToDocumentState(
      root({ footnote_apparatuses: [{ id: "notes", title: "א", numbering_scheme: { HebrewGematria: "PlainLetters" }, max_band_height_ratio: 0.25, separator_rule_width_pt: 0, scope: "PerPage", continuous_numbering: false, space_above_pt: 6 }] }),
    );
    const entry = s.footnoteApparatuses![0]!;
    assert.deepEqual([entry.name, entry.numbering_style, entry.max_height_ratio, entry.draw_separator_rule], ["א", "HebrewGematria", 0.25, false]);
    // Sent again, a scheme that already agrees with the page's numbering stays as it was.
    assert.deepEqual(toRoot(s).footnote_apparatuses[0].numbering_scheme, { HebrewGematria: "PlainLetters" });
  });
});

describe("import", () => {
  const result = (footnotes: StoryParagraph[]): ImportResult =>
    ({ title: "", paragraphs: [para("a", "x")], footnotes, multiFlowAnchors: [], format: "txt" }) as unknown as ImportResult;
  test("prose with footnotes becomes notes; the paragraphs go to the target flow", () => {
    const s = importResultToDocumentState(result([para("f", "n")]));
    assert.equal(s.templateType, "notes");
    assert.equal(s.title, "מסמך מיובא");
    assert.equal(s.flows["notes"]!.length, 1);
    assert.equal("multiFlowAnchors" in s, false);
    const t = importResultToDocumentState(result([]), "prose", { targetFlow: "rashi" });
    assert.equal(t.templateType, "prose");
    assert.equal(t.flows["rashi"]!.length, 1);
    assert.equal(t.flows["gemara"]!.length, 0);
  });
});
