// The text work of the document-wide Hebrew actions: the divine-name shield
// and the normalisation, each keeping the spans on the letters they covered.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { changeParagraphTexts, normalizeHebrewText, shieldDivineNames, WORD_JOINER } from "../../src/app/hebrewText.ts";
import { normalizeHebrew, normalizeQuotes } from "../../src/document/hebrew/index.ts";
import type { StorySpan } from "../../src/document/types.ts";

const J = WORD_JOINER;
const B = { fontWeight: 700 };
const bold = (start: number, end: number): StorySpan => ({ start, end, format: B });
// The bold letters of a text, by code points.
const boldText = (text: string, spans: StorySpan[]): string[] => spans.map((s) => Array.from(text).slice(s.start, s.end).join(""));

describe("shieldDivineNames", () => {
  const cases: Array<[string, string, string]> = [
    ["a name gets a joiner on each side", "אל שדי", `אל ${J}שדי${J}`],
    ["the written name becomes its substitute", "ברוך יהוה", "ברוך ה׳"],
    ["two names in one text", "אלהים ושדי", `${J}אלהים${J} ו${J}שדי${J}`],
    ["a name with points keeps its marks inside", "שַׁדַּי", `${J}שַׁדַּי${J}`],
    ["a text without names is unchanged", "שלום עולם", "שלום עולם"],
    ["a name already shielded is left alone", `אל ${J}שדי${J}`, `אל ${J}שדי${J}`],
  ];
  for (const [name, input, expected] of cases) {
    test(name, () => {
      const out = shieldDivineNames(input);
      assert.equal(out.text, expected);
      assert.equal(out.changed, input !== expected);
    });
  }

  test("a second run inserts nothing more", () => {
    const once = shieldDivineNames("אל שדי").text;
    const twice = shieldDivineNames(once).text;
    assert.equal(twice, once);
    assert.equal(Array.from(twice).filter((c) => c === J).length, 2);
  });

  test("a bold word after a replaced name stays on its letters", () => {
    // The written name shrinks by two letters; the bold word after it moves with it.
    const out = shieldDivineNames("ברוך יהוה אלהינו", [bold(10, 16)]);
    assert.equal(out.text, "ברוך ה׳ אלהינו");
    assert.deepEqual(boldText(out.text, out.spans), ["אלהינו"]);
  });

  test("a bold name stays bold on its letters and its joiners stay outside", () => {
    const out = shieldDivineNames("אל שדי", [bold(3, 6)]);
    assert.deepEqual(boldText(out.text, out.spans), ["שדי"]);
  });
});

describe("normalizeHebrewText", () => {
  // U+FB2A is shin with its dot in one code point; the composed form has two.
  const shinWithDot = "\uFB2A";
  test("presentation forms become letters and marks; the following bold word stays on its letters", () => {
    const text = `${shinWithDot}לום עולם`;
    const out = normalizeHebrewText(text, [bold(5, 9)]);
    assert.equal(out.text, "\u05E9\u05C1לום עולם");
    assert.deepEqual(boldText(out.text, out.spans), ["עולם"]);
  });

  test("marks are put in order and quotes become geresh and gershayim; spans stay", () => {
    const text = 'ב\u05BC\u05B7 ב\u05B7\u05BC ר"ת ר\'';
    const out = normalizeHebrewText(text, [bold(4, 7)]);
    assert.equal(out.text, normalizeQuotes(normalizeHebrew(text)));
    assert.match(out.text, /ר״ת ר׳$/);
    assert.equal(out.changed, true);
    assert.deepEqual(out.spans, [bold(4, 7)]);
  });

  test("a normal text is unchanged", () => {
    const out = normalizeHebrewText("שלום", [bold(0, 2)]);
    assert.deepEqual(out, { text: "שלום", spans: [bold(0, 2)], changed: false });
  });
});

describe("changeParagraphTexts", () => {
  test("only changed paragraphs are new; spans dropped when none remain", () => {
    const paragraphs = [
      { id: "a", styleId: "", text: "שלום" },
      { id: "b", styleId: "", text: "אל שדי", spans: [bold(0, 2)] },
    ];
    const out = changeParagraphTexts(paragraphs, shieldDivineNames);
    assert.equal(out.changed, true);
    assert.equal(out.paragraphs[0], paragraphs[0]);
    assert.equal(out.paragraphs[1]!.text, `אל ${J}שדי${J}`);
    assert.deepEqual(out.paragraphs[1]!.spans, [bold(0, 2)]);
    assert.equal(changeParagraphTexts(out.paragraphs, shieldDivineNames).changed, false);
  });
});
