// Live GREP, word counts, idle work, the import-template memory and flow names.
import "../support/dom.ts";
import assert from "node:assert/strict";
import { afterEach, describe, test } from "node:test";
import { canonicalFlowId, flowRole, type FlowRole } from "../../src/document/flowIds.ts";
import { flowDisplayName, flowNameKey } from "../../src/document/flowNames.ts";
import { getBuiltinGrepRules } from "../../src/document/grepRules.ts";
import { runWhenIdle } from "../../src/document/idle.ts";
import { IMPORT_TEMPLATES_KEY, readImportTemplates, recallImportTemplate, rememberImportTemplate, type TextSettings } from "../../src/document/importTemplates.ts";
import { evaluateLiveGrepSpansInUi } from "../../src/document/liveGrep.ts";
import type { GrepRuleJson, StorySpan } from "../../src/document/types.ts";
import { countWords, ParagraphWordCounter } from "../../src/document/wordCount.ts";
import { getI18n } from "../../src/i18n/i18n.ts";

const builtin = (id: string): GrepRuleJson => ({ ...getBuiltinGrepRules().find((r) => r.id === id)!, enabled: true });
const rule = (pattern: string, extra: Partial<GrepRuleJson> = {}): GrepRuleJson => ({ id: pattern, name: pattern, pattern, format: { italic: true }, enabled: true, ...extra });
const ranges = (spans: StorySpan[]) => spans.map((s) => [s.start, s.end]);

describe("live GREP", () => {
  const given: StorySpan[] = [{ start: 0, end: 1, format: { fontWeight: 700 } }];
  const cases: Array<[string, string, GrepRuleJson[], string | undefined, number[][]]> = [
    ["the citation rule after a character outside the BMP counts code points", "😀 (א)", [builtin("grep-parens-citations")], undefined, [[0, 1], [2, 5]]],
    ["the citation rule after two pointed words", "אָמַר רָבָא (שבת ב.)", [builtin("grep-parens-citations")], undefined, [[0, 1], [12, 20]]],
    ["a pattern that does not compile adds nothing and the next rule still applies", "א (ב) ג", [rule("("), builtin("grep-parens-citations")], undefined, [[0, 1], [2, 5]]],
    ["a rule that is off adds nothing", "(א)", [{ ...builtin("grep-parens-citations"), enabled: false }], undefined, [[0, 1]]],
    ["a blank pattern adds nothing", "(א)", [rule("  ")], undefined, [[0, 1]]],
    ["a rule scoped to another flow adds nothing", "(א)", [rule("א", { scope_flow_id: "rashi" })], "gemara", [[0, 1]]],
    ["a rule scoped to this flow applies", "(א)", [rule("א", { scope_flow_id: "rashi" })], "rashi", [[0, 1], [1, 2]]],
    ["empty matches add nothing and do not stall", "😀ab", [rule("x*")], undefined, [[0, 1]]],
    ["matches are sorted by start, given spans first at equal starts", "ab ab", [rule("b"), rule("a")], undefined, [[0, 1], [0, 1], [1, 2], [3, 4], [4, 5]]],
    ["the acronym rule", 'אמר רש"י כאן', [builtin("grep-acronyms-rashi")], undefined, [[0, 1], [4, 8]]],
  ];
  for (const [name, text, rules, flow, expected] of cases)
    test(name, () => assert.deepEqual(ranges(evaluateLiveGrepSpansInUi(text, given, rules, flow)), expected));

  test("a match carries the rule's format in the page's form; the given spans are not changed", () => {
    const spans = evaluateLiveGrepSpansInUi("(א)", [], [builtin("grep-parens-citations")]);
    assert.deepEqual(spans, [{ start: 0, end: 3, format: { characterStyleId: "char-citation-parens", fontScale: 0.8, color: "rgb(89, 89, 89)" } }]);
    const mine = given.slice();
    evaluateLiveGrepSpansInUi("(א)", mine, [builtin("grep-parens-citations")]);
    assert.deepEqual(mine, given);
    assert.deepEqual(evaluateLiveGrepSpansInUi("", given, [rule("a")]), given);
  });

  test("every built-in rule compiles with the page's flags", () => {
    for (const r of getBuiltinGrepRules()) assert.doesNotThrow(() => new RegExp(r.pattern, "gu"), r.id);
  });
});

describe("word counts", () => {
  const cases: Array<[string | undefined, number]> = [
    ["אמר\u00a0רבא", 2],
    ["  \t\n\u2000\u2003\u2028\u2029 ", 0],
    ["בית־המקדש", 1],
    ["ר׳ יהודה", 2],
    ["one  two\tthree", 3],
    ["😀 x", 2],
    ["", 0],
    [undefined, 0],
  ];
  for (const [text, words] of cases) test(`${JSON.stringify(text)} has ${words} words`, () => assert.equal(countWords(text), words));

  test("a paragraph is counted again only after its text changed", () => {
    const counted: string[] = [];
    const counter = new ParagraphWordCounter((text) => (counted.push(text), countWords(text)));
    assert.equal(counter.get("p", "a b"), 2);
    assert.equal(counter.get("p", "a b"), 2);
    assert.equal(counter.get("p", "a b c"), 3);
    assert.equal(counter.get("q", "a b c"), 3);
    assert.deepEqual(counted, ["a b", "a b c", "a b c"]);
  });
});

describe("import-template memory", () => {
  class StandIn implements TextSettings {
    values = new Map<string, string>();
    failWith: Error | undefined;
    get(key: string) {
      return this.values.get(key) ?? null;
    }
    set(key: string, value: unknown) {
      if (this.failWith) throw this.failWith;
      this.values.set(key, String(value));
    }
  }

  test("after 101 remembered paths the first is gone; an old path remembered again keeps its place", () => {
    const store = new StandIn();
    for (let i = 0; i <= 100; i++) rememberImportTemplate(`/b/${i}.docx`, "prose", store);
    const paths = Object.keys(readImportTemplates(store));
    assert.equal(paths.length, 100);
    assert.equal(paths[0], "/b/1.docx");
    rememberImportTemplate("/b/1.docx", "gemara", store);
    assert.equal(Object.keys(readImportTemplates(store))[0], "/b/1.docx");
    assert.equal(recallImportTemplate("/b/1.docx", store), "gemara");
    rememberImportTemplate("/b/new.docx", "notes", store);
    assert.equal(recallImportTemplate("/b/1.docx", store), undefined);
  });

  const recallCases: Array<[string | null, string | undefined]> = [
    ['{"/a.md":"blank"}', undefined],
    ['{"/a.md":"mikraot"}', "mikraot"],
    ['{"/a.md":7}', undefined],
    ["not json", undefined],
    ['["/a.md"]', undefined],
    [null, undefined],
  ];
  for (const [stored, recalled] of recallCases)
    test(`stored ${stored} recalls ${recalled}`, () => {
      const store = new StandIn();
      if (stored !== null) store.values.set(IMPORT_TEMPLATES_KEY, stored);
      assert.equal(recallImportTemplate("/a.md", store), recalled);
    });

  test("an empty path is not remembered; a failing store is reported and nothing else changes", () => {
    const store = new StandIn();
    rememberImportTemplate("", "prose", store);
    assert.equal(store.values.size, 0);
    store.values.set(IMPORT_TEMPLATES_KEY, '{"/a":"notes"}');
    store.failWith = new Error("disk full");
    const logged: unknown[][] = [];
    const error = console.error;
    console.error = (...args: unknown[]) => logged.push(args);
    try {
      rememberImportTemplate("/b", "prose", store);
    } finally {
      console.error = error;
    }
    assert.deepEqual(logged, [["[VMR] Failed to remember import template:", store.failWith]]);
    assert.equal(store.values.get(IMPORT_TEMPLATES_KEY), '{"/a":"notes"}');
  });
});

describe("flow names", () => {
  afterEach(() => getI18n().setLanguage("he"));
  const cases: Array<[string, string | undefined]> = [
    ["gemara", "inspFlowGemara"],
    ["main", "inspFlowGemara"],
    ["primary", "inspFlowGemara"],
    ["rashi", "inspFlowRashi"],
    ["tosafot", "inspFlowTosafot"],
    ["notes", "inspFlowNotes"],
    ["flow_custom_1", undefined],
    ["toString", undefined],
  ];
  for (const [flow, key] of cases) test(`${flow} is named by ${key}`, () => assert.equal(flowNameKey(flow), key));
  const roles: Array<[string, FlowRole, string]> = [
    ["gemara", "main", "gemara"],
    ["main", "main", "gemara"],
    ["primary", "main", "gemara"],
    ["rashi", "inner-commentary", "rashi"],
    ["tosafot", "outer-commentary", "tosafot"],
    ["notes", "notes", "notes"],
    ["flow_custom_1", "custom", "flow_custom_1"],
    ["Gemara", "custom", "Gemara"],
  ];
  for (const [flow, role, id] of roles) {
    test(`${flow} plays the ${role} role under the id ${id}`, () => {
      assert.equal(flowRole(flow), role);
      assert.equal(canonicalFlowId(flow), id);
    });
  }
  test("the name follows the language; other flows keep their own", () => {
    getI18n().setLanguage("en");
    assert.equal(flowDisplayName("rashi"), "Rashi");
    assert.equal(flowDisplayName("flow_custom_1", "שוליים"), "שוליים");
  });
});

describe("idle work", () => {
  type Scope = Record<string, unknown>;
  const scope = globalThis as unknown as Scope;
  const saved = { raf: scope["requestAnimationFrame"], ric: scope["requestIdleCallback"] };
  afterEach(() => {
    scope["requestAnimationFrame"] = saved.raf;
    scope["requestIdleCallback"] = saved.ric;
  });

  test("with an idle callback: after the frame, idle with a one-second limit", () => {
    const steps: string[] = [];
    let frame: (() => void) | undefined;
    let idle: (() => void) | undefined;
    scope["requestAnimationFrame"] = (cb: () => void) => ((frame = cb), steps.push("frame"));
    scope["requestIdleCallback"] = (cb: () => void, options: { timeout: number }) => ((idle = cb), steps.push(`idle ${options.timeout}`));
    runWhenIdle(() => steps.push("task"));
    assert.deepEqual(steps, ["frame"]);
    frame!();
    assert.deepEqual(steps, ["frame", "idle 1000"]);
    idle!();
    assert.deepEqual(steps, ["frame", "idle 1000", "task"]);
  });

  test("without one: after the frame, a zero timer", async () => {
    let frame: (() => void) | undefined;
    scope["requestAnimationFrame"] = (cb: () => void) => (frame = cb);
    delete scope["requestIdleCallback"];
    let ran = false;
    runWhenIdle(() => (ran = true));
    frame!();
    assert.equal(ran, false);
    await new Promise((resolve) => setTimeout(resolve, 0));
    assert.equal(ran, true);
  });
});
