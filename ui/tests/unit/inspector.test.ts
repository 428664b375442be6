// The inspector's pure rules: the number field's reading, holding, showing
// and key filter, the drag step, the rule list it keeps and the rules it
// adds, flow names, the apparatus switches and the print check's statuses.
import "../support/dom.ts";
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { getBuiltinGrepRules } from "../../src/document/grepRules.ts";
import { apparatusBadge, toggleApparatusColumns, toggleApparatusNumbering } from "../../src/inspector/apparatusCard.ts";
import { checkBadge, checkRowStatus, preflightRows, preflightStateOf, type CheckRow } from "../../src/inspector/checkCard.ts";
import { flowName } from "../../src/inspector/contextualInspector.ts";
import { addGrepRule, mergeGrepRules } from "../../src/inspector/grepCard.ts";
import {
  cleanScrubberText,
  clampScrubberValue,
  dragValue,
  formatScrubberValue,
  parseScrubberValue,
  scrubberKeyAllowed,
  type ScrubberKey,
} from "../../src/inspector/scrubber.ts";
import { getDefaultMultiApparatusConfigs } from "../../src/document/apparatus.ts";

describe("parseScrubberValue", () => {
  const cases: Array<[string, number | null]> = [
    ["12,5", 12.5],
    ["12.5", 12.5],
    ["x-4y", -4],
    ["abc", null],
    ["", null],
    ["  18 mm", 18],
    ["1,2,3", 1.2],
    ["1.2.3", 1.2],
    ["3.", 3],
    [".5", 5],
    ["-", null],
    ["007", 7],
  ];
  for (const [text, want] of cases) test(JSON.stringify(text), () => assert.equal(parseScrubberValue(text), want));
});

describe("clampScrubberValue", () => {
  const cases: Array<[number, number, number, number]> = [
    [3.26, 0, 10, 3.3],
    [500, 50, 400, 400],
    [20, 50, 400, 50],
    [-0.04, -5, 5, 0],
    [Number.NaN, 5, 80, 5],
    [Number.POSITIVE_INFINITY, 5, 80, 80],
    [12.25, 0, 100, 12.3],
  ];
  for (const [value, min, max, want] of cases) test(`${value} in [${min}, ${max}]`, () => assert.equal(Object.is(clampScrubberValue(value, min, max), want), true));
});

describe("formatScrubberValue", () => {
  const cases: Array<[number, string, string]> = [
    [12.34, "mm", "12.3 mm"],
    [15, "pt", "15 pt"],
    [0.05, "%", "0.1 %"],
    [7, "", "7"],
  ];
  for (const [value, unit, want] of cases) test(`${value} ${unit}`, () => assert.equal(formatScrubberValue(value, unit), want));
});

describe("the number field's key filter", () => {
  const field = (value: string, selectionStart = value.length, selectionEnd = selectionStart) => ({ value, selectionStart, selectionEnd });
  const cases: Array<[string, ScrubberKey, ReturnType<typeof field>, boolean]> = [
    ["a digit", { key: "7" }, field("12"), true],
    ["a comma", { key: "," }, field("12"), false],
    ["a letter", { key: "e" }, field("12"), false],
    ["a minus", { key: "-" }, field("12"), false],
    ["a blank", { key: " " }, field("12"), false],
    ["a first point", { key: "." }, field("12"), true],
    ["a second point", { key: "." }, field("1.2"), false],
    ["a point over the selected point", { key: "." }, field("1.2", 1, 2), true],
    ["a point over a selection without the point", { key: "." }, field("1.25", 2, 4), false],
    ["Backspace", { key: "Backspace" }, field("1.2"), true],
    ["Tab", { key: "Tab" }, field("1"), true],
    ["Home", { key: "Home" }, field("1"), true],
    ["a letter with Control", { key: "v", ctrlKey: true }, field("1"), true],
    ["a letter with Meta", { key: "a", metaKey: true }, field("1"), true],
    ["a letter with Alt", { key: "x", altKey: true }, field("1"), true],
  ];
  for (const [name, key, text, want] of cases) test(name, () => assert.equal(scrubberKeyAllowed(key, text), want));

  const cleaned: Array<[string, string]> = [
    ["12,5", "125"],
    ["1.2.3", "1.23"],
    ["-4 mm", "4"],
    ["٣4", "4"],
    ["", ""],
  ];
  for (const [text, want] of cleaned) test(`cleaned ${JSON.stringify(text)}`, () => assert.equal(cleanScrubberText(text), want));
});

describe("a drag's value: one step per 3 px towards the reading end", () => {
  const cases: Array<[string, number, "rtl" | "ltr", number]> = [
    ["30 px right in a left-to-right panel", 130, "ltr", 20],
    ["30 px left in a right-to-left panel", 70, "rtl", 20],
    ["30 px left in a left-to-right panel", 70, "ltr", 0],
    ["back at the start", 100, "rtl", 10],
    ["1 px", 99, "rtl", 10],
    ["2 px rounds to a step", 98, "rtl", 11],
    ["held at the maximum", 0, "rtl", 25],
  ];
  for (const [name, x, direction, want] of cases) test(name, () => assert.equal(dragValue(10, 100, x, direction, 0, 25), want));
});

describe("the rule list the inspector keeps", () => {
  const builtins = getBuiltinGrepRules().map((rule) => rule.id);
  const custom = { id: "grep-custom-1", name: "c", pattern: "x", enabled: true };
  const cases: Array<[string, unknown, string[]]> = [
    ["none", undefined, builtins],
    ["an empty list", [], builtins],
    ["one custom rule first, then the five built-ins", [custom], ["grep-custom-1", ...builtins]],
    ["a built-in keeps its place and is not repeated", [builtins[3], "grep-custom-2"].map((id) => ({ id })), [builtins[3]!, "grep-custom-2", ...builtins.filter((_, i) => i !== 3)]],
    ["entries that are not rules are left out", [null, 4, { name: "no id" }, custom], ["grep-custom-1", ...builtins]],
  ];
  for (const [name, input, want] of cases) test(name, () => assert.deepEqual(mergeGrepRules(input as unknown[]).map((rule) => rule.id), want));
  test("a given rule keeps its own state, and the list is a copy", () => {
    const given = [{ ...getBuiltinGrepRules()[0]!, enabled: true }];
    const kept = mergeGrepRules(given);
    assert.equal(kept[0]!.enabled, true);
    kept[0]!.enabled = false;
    assert.equal(given[0]!.enabled, true);
  });
});

describe("adding a rule", () => {
  const cases: Array<[string, string, string]> = [
    ["blanks only", "   ", "empty"],
    ["an opening parenthesis", "(", "invalid"],
    ["a lone backslash", "\\", "invalid"],
    ["an escape the Unicode flag refuses", "\\-", "invalid"],
    ["a class of Hebrew letters", "[\\u05D0-\\u05EA]+", "added"],
    ["markup, taken as a pattern", "<img src=x onerror=alert(1)>", "added"],
  ];
  for (const [name, text, want] of cases) test(name, () => assert.equal(addGrepRule(text, "bold-700").kind, want));
  test("a new rule: its id, name, format and target", () => {
    const outcome = addGrepRule("  \\d+  ", "rashi-font", [], 1700000000000);
    assert.equal(outcome.kind, "added");
    if (outcome.kind !== "added") return;
    assert.deepEqual(outcome.rule, {
      id: "grep-custom-1700000000000",
      name: "כלל מותאם: \\d+",
      pattern: "\\d+",
      target_style_id: "char-custom-rashi-font",
      format: { character_style_id: "char-rashi", font_family: "Noto Rashi Hebrew", font_weight: 700 },
      enabled: true,
    });
  });
});

test("a rule added in the same millisecond as another gets an id of its own", () => {
  const existing = [1700000000000, 1700000000001].map((ms) => ({ id: `grep-custom-${ms}`, name: "", pattern: "a" }));
  const outcome = addGrepRule("b", "bold-700", existing, 1700000000000);
  assert.equal(outcome.kind === "added" && outcome.rule.id, "grep-custom-1700000000002");
});

describe("flow names", () => {
  const flows = [
    { id: "gemara", name: "גוף הספר" },
    { id: "flow_custom_x", name: "<b>ביאור</b>" },
  ];
  const cases: Array<[string, readonly { id: string; name: string }[], string]> = [
    ["main", flows, "גוף הספר"],
    ["primary", [], "גמרא"],
    ["flow_custom_x", flows, "<b>ביאור</b>"],
    ["rashi", flows, 'רש"י'],
    ["notes", [], "הערות"],
    ["flow_custom_y", flows, "flow_custom_y"],
  ];
  for (const [id, known, want] of cases) test(id, () => assert.equal(flowName(id, known), want));
});

describe("the apparatus switches", () => {
  const [first, second] = getDefaultMultiApparatusConfigs();
  test("columns switch between one and two, whatever they were", () => {
    assert.deepEqual([1, 2, 3].map((columns) => toggleApparatusColumns({ ...first!, columns }).columns), [2, 1, 2]);
  });
  test("numbering switches between Hebrew letters and digits", () => {
    assert.equal(toggleApparatusNumbering(first!).numbering_style, "ArabicNumerals");
    assert.equal(toggleApparatusNumbering(second!).numbering_style, "HebrewGematria");
  });
  const badges: Array<[unknown, number, string]> = [
    ["HebrewGematria", 2, "א, ב, ג · 2 טורים"],
    ["ArabicNumerals", 1, "1, 2, 3 · 1 טורים"],
    ["Roman", 1, "* · 1 טורים"],
  ];
  for (const [style, columns, want] of badges) test(`badge of ${String(style)}`, () => assert.equal(apparatusBadge({ numbering_style: style as "HebrewGematria", columns }), want));
});

describe("the print check", () => {
  const rowCases: Array<[Partial<CheckRow>, string]> = [
    [{ status: "Fail" }, "Fail"],
    [{ status: "Pass", ok: false }, "Pass"],
    [{ ok: false }, "Warning"],
    [{ ok: true }, "Pass"],
    [{ status: "Bogus" }, "Pass"],
    [{}, "Pass"],
  ];
  for (const [row, want] of rowCases) test(`row ${JSON.stringify(row)}`, () => assert.equal(checkRowStatus(row), want));

  const badgeCases: Array<[string, Array<Partial<CheckRow>>, string]> = [
    ["a Fail among warnings", [{ status: "Warning" }, { status: "Fail" }, { status: "Pass" }], "inspPreflightFail"],
    ["a row not ok", [{ status: "Pass" }, { ok: false }], "inspPreflightWarn"],
    ["all pass", [{ status: "Pass" }, { ok: true }], "inspReadyForPrint"],
    ["no rows", [], "inspReadyForPrint"],
  ];
  for (const [name, rows, want] of badgeCases) test(`badge: ${name}`, () => assert.equal(checkBadge(rows).key, want));

  const stateCases: Array<[unknown, string]> = [
    [{ overall_status: "Fail" }, "error"],
    [{ overall_status: "Warning" }, "warning"],
    [{ overall_status: "Pass" }, "clean"],
    [{}, "clean"],
    [null, "clean"],
  ];
  for (const [report, want] of stateCases) test(`status of ${JSON.stringify(report)}`, () => assert.equal(preflightStateOf(report as never), want));

  test("a warning report whose checks all pass still shows the warning badge", () => {
    const rows = preflightRows({ overall_status: "Warning", profile_name: "FOGRA39", pdfx_standard: "PDF/X-1a:2001", checks: [{ title: "a", summary: "s", status: "Pass" }] });
    assert.deepEqual(rows.map((row) => [row.label, row.value, row.status]), [["פרופיל צבע", "FOGRA39 · PDF/X-1a:2001", "Warning"], ["a", "s", "Pass"]]);
    assert.equal(checkBadge(rows).key, "inspPreflightWarn");
  });
  test("without a report: one waiting row with a warning", () => {
    assert.deepEqual(preflightRows(null), [{ label: "מצב הפקה", value: "ממתין לבדיקה...", status: "Warning" }]);
  });
});
