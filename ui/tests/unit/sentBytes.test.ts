// What the page sends with a document: the message's bytes made with kept
// pieces equal the encoded JSON.stringify, and the conversion that reuses the
// nodes of unchanged paragraphs sends what a fresh conversion sends, edit
// after edit.
import { fakeShell } from "../support/dom.ts";
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { documentStateToDocumentRoot, ParagraphNodeCache } from "../../src/document/toRoot.ts";
import type { DocumentState, StoryParagraph } from "../../src/document/types.ts";
import { jsonBytes, keepJsonOf } from "../../src/host/jsonBytes.ts";
import { ShellHostAdapter, type ShellRuntime } from "../../src/host/shellHostAdapter.ts";
import textEdgeCases from "../fixtures/document/text-edge-cases.json";

const encoded = (value: unknown) => new TextEncoder().encode(JSON.stringify(value));

describe("JSON bytes", () => {
  const kept = { text: "שלום \u{1F600}", n: [1, 2] };
  keepJsonOf(kept);
  const date = new Date(Date.UTC(2026, 0, 2));
  const cases: Array<[string, unknown]> = [
    ["scalars", [null, true, false, 0, -1.5e-7, 1e21, "", "a\"b\\c\n\u0001"]],
    ["what JSON leaves out or nulls", { a: undefined, b: () => 1, c: Symbol("s"), d: [undefined, () => 1, NaN, Infinity], e: 1 }],
    ["only left-out keys", { a: undefined }],
    ["Hebrew, astral and lone surrogates", { t: "אָמַר \u{1D538} \uD800 x \uDC00" }],
    ["an own toJSON", { when: date, custom: { toJSON: () => ({ z: 1 }) } }],
    ["kept pieces among others, twice", { a: kept, b: [kept, { c: kept }], d: "after" }],
    ["a kept value alone", kept],
    ["empty containers", { a: {}, b: [], c: [[]] }],
  ];
  for (const [name, value] of cases) {
    test(name, () => assert.deepEqual(jsonBytes(value), encoded(value)));
  }
});

// The editor hands out copies: every edit below starts from a deep copy of the
// state, as the story copy into the flow does.
type Edit = [string, (state: DocumentState) => void];

const p = (id: string, text: string, extra: Partial<StoryParagraph> = {}): StoryParagraph => ({ id, styleId: "", text, ...extra });

function baseState(): DocumentState {
  const state = structuredClone(textEdgeCases) as unknown as DocumentState;
  state.documentId = "01ARZ3NDEKTSV4RRFFQ69G5FAV";
  state.flows["gemara"]!.push(p("t-3", "שלישית"), p("t-4", "רביעית", { patch: { color: "#ff0000" } as StoryParagraph["patch"] }));
  state.flows["rashi"] = [p("r-1", "רש״י")];
  return state;
}

const gemara = (state: DocumentState) => state.flows["gemara"]!;
const byId = (state: DocumentState, id: string) => gemara(state).find((paragraph) => paragraph.id === id)!;

const edits: Edit[] = [
  ["nothing changed", () => {}],
  ["a letter typed", (s) => void (byId(s, "t-3").text += "א")],
  ["a paragraph added at the end", (s) => void gemara(s).push(p("t-5", "חדשה"))],
  ["a paragraph added at the start", (s) => void gemara(s).unshift(p("t-0", "ראשונה"))],
  ["a paragraph removed", (s) => void gemara(s).splice(gemara(s).indexOf(byId(s, "t-2")), 1)],
  ["a paragraph's style", (s) => void (byId(s, "t-3").styleId = "style-rashi-body")],
  ["a span added", (s) => void (byId(s, "t-3").spans = [{ start: 0, end: 2, format: { fontWeight: 700 } }])],
  ["a span's format", (s) => void (byId(s, "t-1").spans![0]!.format = { italic: true })],
  ["a patch's colour", (s) => void (byId(s, "t-4").patch = { color: "#00ff00" } as StoryParagraph["patch"])],
  ["the template (section columns and fallback styles)", (s) => void (s.templateType = "prose")],
  ["the title (the section's name)", (s) => void (s.title = "אחר")],
  ["a paragraph moved to another flow", (s) => void s.flows["rashi"]!.push(gemara(s).pop()!)],
  ["the other flow emptied", (s) => void (s.flows["rashi"] = [])],
];

describe("conversion with kept paragraph nodes", () => {
  test("each edit, one after another, sends what a fresh conversion sends", () => {
    const idMap = new Map<string, string>();
    const nodes = new ParagraphNodeCache();
    let state = baseState();
    for (const [name, edit] of edits) {
      state = structuredClone(state);
      edit(state);
      const reused = documentStateToDocumentRoot(state, { purpose: "layout", idMap, nodes });
      const fresh = documentStateToDocumentRoot(structuredClone(state), { purpose: "layout", idMap });
      assert.equal(JSON.stringify(reused), JSON.stringify(fresh), name);
      assert.deepEqual(jsonBytes(reused), encoded(fresh), name);
    }
  });

  test("an unchanged paragraph keeps its node; a paragraph changed in place does not", () => {
    const idMap = new Map<string, string>();
    const nodes = new ParagraphNodeCache();
    const state = baseState();
    const first = documentStateToDocumentRoot(state, { idMap, nodes });
    const paragraphsOf = (root: typeof first) => ((root["sections"] as Array<{ flows: Array<{ paragraphs: unknown[] }> }>)[0]!.flows[0]!.paragraphs);
    // The same span object changed where it lies: the snapshot of the formats sees it.
    gemara(state)[0]!.spans![0]!.end = 15;
    const second = documentStateToDocumentRoot(state, { idMap, nodes });
    assert.equal(paragraphsOf(second)[1], paragraphsOf(first)[1]);
    assert.notEqual(paragraphsOf(second)[0], paragraphsOf(first)[0]);
    assert.equal(JSON.stringify(second), JSON.stringify(documentStateToDocumentRoot(state, { idMap })));
    assert.ok(Object.isFrozen(paragraphsOf(second)[1]));
  });
});

describe("document calls as bytes", () => {
  const messageRuntime = () => {
    const shell = fakeShell({ vmr_typeset_document: { result: { success: true } } });
    const messages: string[] = [];
    const runtime: ShellRuntime = {
      invoke: shell.invoke,
      listen: shell.listen,
      invokeMessage(command, args) {
        messages.push(new TextDecoder().decode(jsonBytes({ cmd: command, args })));
        return Promise.resolve({ success: true });
      },
    };
    return { shell, messages, runtime };
  };

  test("typeset, save and the exports go as the message bytes; other calls as before", async () => {
    const { shell, messages, runtime } = messageRuntime();
    const bridge = new ShellHostAdapter(runtime);
    const document = documentStateToDocumentRoot(baseState(), { nodes: new ParagraphNodeCache() });
    assert.deepEqual(await bridge.typesetDocument({ document, assetsFrom: "/a.vmr" }, "first", 3), { success: true });
    await bridge.saveDocument({ document, filePath: "/b.vmr" }, true);
    await bridge.openDocument("/c.vmr");
    const options = { format: "PDF/X-4", fileName: "ספר.pdf" };
    await bridge.renderPdf({ document, outputPath: "/p/ספר.pdf", options, assetsFrom: "/a.vmr" });
    await bridge.renderHtml({ document }, "/p/ספר.html");
    assert.deepEqual(messages, [
      JSON.stringify({ cmd: "vmr_typeset_document", args: { payload: { document, assetsFrom: "/a.vmr" }, glyphs: "first", since: 3 } }),
      JSON.stringify({ cmd: "vmr_save_document", args: { payload: { document, filePath: "/b.vmr" }, createNew: true } }),
      JSON.stringify({ cmd: "vmr_render_pdf", args: { payload: { document, outputPath: "/p/ספר.pdf", options, assetsFrom: "/a.vmr" } } }),
      JSON.stringify({ cmd: "vmr_render_html", args: { payload: { document, outputPath: "/p/ספר.html" } } }),
    ]);
    assert.deepEqual(shell.calls, [{ command: "vmr_open_document", args: { filePath: "/c.vmr" } }]);
  });

  test("without the bytes road the call goes as a script message", async () => {
    const shell = fakeShell({ vmr_typeset_document: { result: { success: true } } });
    for (const runtime of [{ invoke: shell.invoke, listen: shell.listen }, { invoke: shell.invoke, listen: shell.listen, invokeMessage: () => null }]) {
      await new ShellHostAdapter(runtime).typesetDocument({ document: { id: "x" } }, "first");
    }
    assert.deepEqual(shell.calls.map((c) => c.command), ["vmr_typeset_document", "vmr_typeset_document"]);
  });
});
