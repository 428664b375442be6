// Book templates, their sample stories and styles, the font registry and the
// word-budget partition of the estimated pages.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { FontRegistry } from "../../src/document/templates/fontRegistry.ts";
import { countEstimateWords, partitionParagraphs } from "../../src/document/templates/partition.ts";
import { getDefaultFlowsForTemplate } from "../../src/document/templates/sampleStories.ts";
import { defaultFileNameForTemplate, getFlowsForTemplate, templateFlowName } from "../../src/document/templates/templateFlows.ts";
import { flowDisplayName } from "../../src/document/flowNames.ts";
import { getTemplateStyles } from "../../src/document/templates/templateStyles.ts";
import { stripHtmlTags } from "../../src/document/tags.ts";

describe("font registry", () => {
  test("built-in faces come first, the default family leading, custom ones after", () => {
    const fonts = new FontRegistry().getAvailableFonts();
    assert.equal(fonts.length, 17);
    assert.deepEqual(fonts[0], { family: "Frank Ruhl Libre", label: "פרנק רוהל (Frank Ruhl Libre)", isCustom: false });
    assert.deepEqual(fonts.slice(0, 4).map((f) => f.family), ["Frank Ruhl Libre", "Noto Rashi Hebrew", "David Libre", "Noto Serif Hebrew"]);
    assert.equal(fonts[4]!.family, "Arial");
    assert.equal(fonts[16]!.family, "Ezra SIL");
    assert.ok(fonts.every((f) => !f.isCustom));
  });

  const cases: Array<[string, string[], { family: string; label: string; isCustom: boolean }, number]> = [
    ["a built-in name in another case, blanks around", [" frank ruhl libre "], { family: "Frank Ruhl Libre", label: "פרנק רוהל (Frank Ruhl Libre)", isCustom: false }, 17],
    ["an empty name gives the default face", ["   "], { family: "Frank Ruhl Libre", label: "פרנק רוהל (Frank Ruhl Libre)", isCustom: false }, 17],
    ["a new family", ["Shofar"], { family: "Shofar", label: "Shofar (מותאם אישית)", isCustom: true }, 18],
    ["the same new family twice, any case", ["Shofar", "SHOFAR "], { family: "Shofar", label: "Shofar (מותאם אישית)", isCustom: true }, 18],
    ["a system face is not added again", ["tahoma"], { family: "Tahoma", label: "טהומה (Tahoma)", isCustom: false }, 17],
  ];
  for (const [name, names, expected, count] of cases) {
    test(name, () => {
      const registry = new FontRegistry();
      let entry;
      for (const family of names) entry = registry.registerFontFamily(family);
      assert.deepEqual(entry, expected);
      assert.equal(registry.getAvailableFonts().length, count);
    });
  }

  test("a given label is kept; the returned entry is a copy", () => {
    const registry = new FontRegistry();
    const entry = registry.registerFontFamily("Taamey", "טעמי");
    assert.equal(entry.label, "טעמי");
    entry.label = "changed";
    assert.equal(registry.getAvailableFonts().at(-1)!.label, "טעמי");
  });
});

describe("template flows", () => {
  const cases: Array<[string, string[]]> = [
    ["gemara", ["gemara", "rashi", "tosafot", "notes"]],
    ["mikraot", ["gemara", "rashi", "tosafot", "notes"]],
    ["notes", ["gemara", "notes"]],
    ["bulletin", ["gemara", "rashi", "notes"]],
    ["prose", ["gemara"]],
    ["blank", ["gemara"]],
    ["toString", ["gemara", "rashi", "tosafot", "notes"]],
  ];
  for (const [template, ids] of cases) {
    test(`${template}: ${ids.join(", ")}, only the first active, counts 0, one colour per id`, () => {
      const flows = getFlowsForTemplate(template);
      assert.deepEqual(flows.map((f) => f.id), ids);
      assert.deepEqual(flows.map((f) => f.isActive), ids.map((_, i) => i === 0));
      assert.ok(flows.every((f) => f.wordCount === 0));
      const colors: Record<string, string> = { gemara: "#1E4A9E", rashi: "#B45309", tosafot: "#15803D", notes: "#7C3AED" };
      assert.ok(flows.every((f) => f.color === colors[f.id]));
    });
  }

  test("the Bible page names its flows after its texts", () => {
    assert.deepEqual(getFlowsForTemplate("mikraot").map((f) => f.name), ["מקרא (חומש)", 'רש"י', "תרגום אונקלוס", 'רמב"ן ומפרשים']);
  });

  test("file names of new documents", () => {
    assert.equal(defaultFileNameForTemplate("gemara"), "פרויקט דף גמרא.vmr");
    assert.equal(defaultFileNameForTemplate("blank"), "מסמך ריק.vmr");
    assert.equal(defaultFileNameForTemplate("constructor"), "מסמך ריק.vmr");
  });
});

describe("sample stories", () => {
  const shape = (template: string) =>
    Object.fromEntries(Object.entries(getDefaultFlowsForTemplate(template)).map(([flow, list]) => [flow, list.map((p) => `${p.id}/${p.styleId}`)]));
  const range = (prefix: string, n: number, style: string) => Array.from({ length: n }, (_, i) => `${prefix}-${i + 1}/${style}`);
  const defaultShape = {
    gemara: range("g", 7, "style-gemara-main"),
    rashi: range("r", 7, "style-rashi-body"),
    tosafot: range("t", 4, "style-tosafot-body"),
    notes: range("n", 3, "style-footnotes"),
  };
  const cases: Array<[string, Record<string, string[]>]> = [
    ["gemara", defaultShape],
    ["no-such-template", defaultShape],
    ["hasOwnProperty", defaultShape],
    ["prose", { gemara: range("p", 4, "normal"), rashi: [], tosafot: [], notes: [] }],
    [
      "mikraot",
      {
        gemara: range("m", 2, "style-gemara-main"),
        rashi: range("mr", 2, "style-rashi-body"),
        tosafot: range("mt", 2, "style-tosafot-body"),
        notes: range("mn", 1, "style-footnotes"),
      },
    ],
    ["notes", { gemara: range("n", 2, "normal"), rashi: [], tosafot: [], notes: range("fn", 2, "style-footnotes") }],
    ["bulletin", { gemara: range("b", 2, "normal"), rashi: range("br", 1, "normal"), tosafot: [], notes: range("bn", 1, "style-footnotes") }],
    ["blank", { gemara: ["p-blank-1/normal"], rashi: [], tosafot: [], notes: [] }],
  ];
  for (const [template, expected] of cases) test(`${template}: ids and styles`, () => assert.deepEqual(shape(template), expected));

  test("blank holds one empty paragraph", () => assert.equal(getDefaultFlowsForTemplate("blank")["gemara"]![0]!.text, ""));

  test("commentary and reference paragraphs open with their heading words as a bold span, and hold no markup", () => {
    const openings: Array<[string, string, string]> = [
      ["gemara", "rashi", "מֵאֵימָתַי"],
      ["gemara", "tosafot", "מֵאֵימָתַי קוֹרִין"],
      ["gemara", "notes", "מסורת הש״ס"],
      ["mikraot", "rashi", "בְּרֵאשִׁית"],
      ["mikraot", "notes", "בְּרֵאשִׁית בָּרָא"],
    ];
    for (const [template, flow, words] of openings) {
      const paragraphs = getDefaultFlowsForTemplate(template)[flow]!;
      for (const paragraph of paragraphs) {
        assert.equal(stripHtmlTags(paragraph.text), paragraph.text, `${paragraph.id} shows markup`);
        assert.equal(paragraph.spans?.length, 1, `${paragraph.id}`);
        const [span] = paragraph.spans!;
        assert.deepEqual(span!.format, { fontWeight: 700 });
        assert.equal(span!.start, 0);
        assert.ok(span!.end > 0 && span!.end < Array.from(paragraph.text).length, `${paragraph.id}`);
      }
      // Offsets count code points: the pointed words end exactly where the span does.
      const first = paragraphs[0]!;
      assert.equal(Array.from(first.text).slice(0, first.spans![0]!.end).join(""), words);
    }
    for (const paragraph of getDefaultFlowsForTemplate("gemara")["gemara"]!) assert.equal(paragraph.spans, undefined);
  });

  test("each call gives an independent copy", () => {
    const first = getDefaultFlowsForTemplate("gemara");
    first["gemara"]!.push({ id: "x", text: "x" });
    first["rashi"]![0]!.text = "changed";
    const second = getDefaultFlowsForTemplate("gemara");
    assert.equal(second["gemara"]!.length, 7);
    assert.notEqual(second["rashi"]![0]!.text, "changed");
    assert.deepEqual(second["rashi"]![0]!.spans?.[0]?.format, { fontWeight: 700 });
  });
});

describe("flow names per template", () => {
  // [template, flow id, Hebrew name, English name]
  const cases: Array<[string, string, string | undefined, string | undefined]> = [
    ["prose", "gemara", "טקסט הספר", "Book text"],
    ["prose", "main", "טקסט הספר", "Book text"],
    ["prose", "rashi", undefined, undefined],
    ["notes", "gemara", "טקסט ראשי", "Main text"],
    ["notes", "notes", "הערות שוליים", "Footnotes"],
    ["bulletin", "gemara", "מאמר ראשי", "Main article"],
    ["bulletin", "rashi", "טור משני", "Second column"],
    ["blank", "primary", "דף ראשי", "Main page"],
    ["mikraot", "tosafot", "תרגום אונקלוס", "Targum Onkelos"],
    ["gemara", "gemara", "גמרא (ראשי)", "Gemara (main)"],
    ["an unknown template", "rashi", 'רש"י', "Rashi"],
  ];
  for (const [template, flow, he, en] of cases)
    test(`${template}: ${flow}`, () => {
      assert.equal(templateFlowName(template, flow, "he"), he);
      assert.equal(templateFlowName(template, flow, "en"), en);
    });

  test("a prose, notes or bulletin book names no flow after the Talmud page", () => {
    for (const template of ["prose", "notes", "bulletin", "blank"])
      for (const flow of ["gemara", "main", "rashi", "tosafot", "notes"])
        for (const language of ["he", "en"]) {
          const name = templateFlowName(template, flow, language);
          if (name !== undefined) assert.doesNotMatch(name, /גמרא|רש"י|תוספות|Gemara|Rashi|Tosafot/u, `${template} ${flow} ${language}`);
        }
    // The interface's name of the main flow follows the template, before the standard flows' messages.
    assert.equal(flowDisplayName("gemara", "gemara", "prose"), "טקסט הספר");
    assert.equal(flowDisplayName("flow_custom_x", "הערות המהדיר", "prose"), "הערות המהדיר");
  });
});

describe("template styles", () => {
  for (const template of ["gemara", "mikraot", "anything-else"]) {
    test(`${template} starts with the commentary style of the Rashi body's values`, () => {
      const styles = getTemplateStyles(template);
      assert.deepEqual(Object.keys(styles), ["style-rashi-comm"]);
      const style = styles["style-rashi-comm"]!;
      assert.equal(style.id, "style-rashi-comm");
      assert.equal(style.name, "פירוש");
      assert.deepEqual(
        [style.font_family, style.font_weight, style.font_size_pt, style.line_height_pt, style.space_after_pt],
        ["Noto Rashi Hebrew", 400, 10.5, 15.5, 2],
      );
    });
  }
  for (const template of ["prose", "notes", "bulletin", "blank"])
    test(`${template} starts with none`, () => assert.deepEqual(getTemplateStyles(template), {}));
});

describe("word-budget partition", () => {
  test("estimate words: tags are blanks, any run of non-blanks is a word", () => {
    const cases: Array<[string, number]> = [
      ["", 0],
      ["   ", 0],
      ["אמר רבא", 2],
      ["<b>דבור</b>המתחיל", 2],
      ['<span style="x y">a</span> b', 2],
      ["a\u00a0b\tc\nd", 4],
      ["3 < 5", 3],
    ];
    for (const [text, words] of cases) assert.equal(countEstimateWords(text), words, JSON.stringify(text));
  });

  const words = (n: number) => Array.from({ length: n }, () => "מלה").join(" ");
  const paras = (counts: number[]) => counts.map((n, i) => ({ id: `p${i}`, text: words(n) }));
  const ids = (groups: Array<Array<{ id: string }>>) => groups.map((g) => g.map((p) => p.id));
  const cases: Array<[string, number[], number, string[][]]> = [
    ["none", [], 95, []],
    ["over the budget, each alone", [100, 100, 30], 95, [["p0"], ["p1"], ["p2"]]],
    ["two fit a larger budget", [100, 100, 30], 220, [["p0", "p1"], ["p2"]]],
    ["exactly the budget stays on the page", [50, 45, 1], 95, [["p0", "p1"], ["p2"]]],
    ["an empty paragraph counts one word", [0, 0, 0], 2, [["p0", "p1"], ["p2"]]],
  ];
  for (const [name, counts, budget, expected] of cases)
    test(name, () => assert.deepEqual(ids(partitionParagraphs(paras(counts), budget)), expected));
});
