// The Hebrew text tools and the text clean-up. Offsets count code points, so
// each offset-bearing tool has a case with a character outside the BMP first.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import type { StoryParagraph, StorySpan, StorySpanFormat } from "../../src/document/types.ts";
import {
  analyzeParagraphs,
  applyReplacementWithSpans,
  cleanupParagraphs,
  findDiburDelimiter,
  findHolyNames,
  isHebrew,
  normalizeHebrew,
  normalizeQuotes,
  stripAllMarks,
  stripNiqqud,
  stripTaamim,
  type CleanupOptions,
  type DiburDelimiter,
} from "../../src/document/hebrew/index.ts";

const B: StorySpanFormat = { fontWeight: 700 };
const I: StorySpanFormat = { italic: true };
const s = (start: number, end: number, format: StorySpanFormat): StorySpan => ({ start, end, format });
const EMOJI = "😀"; // two UTF-16 units, one code point

// Marks by name, so the cases say which mark stands where.
const SHIN_DOT = "\u05C1";
const DAGESH = "\u05BC";
const PATAH = "\u05B7";
const QAMATS = "\u05B8";
const SHEVA = "\u05B0";
const HOLAM = "\u05B9";
const METEG = "\u05BD";
const TIPHA = "\u0596";
const MUNAH = "\u05A3";
const MAQAF = "\u05BE";
const SOF_PASUQ = "\u05C3";
const PASEQ = "\u05C0";

describe("mark stripping", () => {
  const word = `שָׁל${TIPHA}וֹם${MAQAF}ל${PASEQ}ב${SOF_PASUQ}`;
  const cases: Array<[string, (t: unknown) => string, unknown, string]> = [
    ["points go with maqaf and paseq, cantillation stays", stripNiqqud, word, `של${TIPHA}ום` + `לב${SOF_PASUQ}`],
    ["cantillation goes, points stay", stripTaamim, word, `שָׁלוֹם${MAQAF}ל${PASEQ}ב${SOF_PASUQ}`],
    ["all marks go, maqaf and sof pasuq stay", stripAllMarks, word, `שלום${MAQAF}לב${SOF_PASUQ}`],
    ["no text", stripNiqqud, undefined, ""],
    ["not a text", stripAllMarks, 12, ""],
  ];
  for (const [name, strip, input, expected] of cases) test(name, () => assert.equal(strip(input), expected));
});

describe("canonical mark order", () => {
  const cases: Array<[string, string, string]> = [
    ["patah, dagesh, shin dot become shin dot, dagesh, patah", `ש${PATAH}${DAGESH}${SHIN_DOT}`, `ש${SHIN_DOT}${DAGESH}${PATAH}`],
    ["cantillation after meteg after the vowel", `ב${TIPHA}${METEG}${QAMATS}`, `ב${QAMATS}${METEG}${TIPHA}`],
    ["equal priorities keep their order", `א${MUNAH}${TIPHA}`, `א${MUNAH}${TIPHA}`],
    ["a lone mark is unchanged", PATAH, PATAH],
    ["marks on separate letters are not mixed", `ב${TIPHA}ש${PATAH}${SHIN_DOT}`, `ב${TIPHA}ש${SHIN_DOT}${PATAH}`],
    ["Latin is normalised to NFC", "e\u0301", "\u00e9"],
  ];
  for (const [name, input, expected] of cases) test(name, () => assert.equal(normalizeHebrew(input), expected));
  test("no text", () => assert.equal(normalizeHebrew(null), ""));
});

describe("divine names", () => {
  const pointed = `יְהֹוָ${TIPHA}ה`; // the Tetragrammaton with points and a cantillation mark
  const cases: Array<[string, string, Array<[string, number, number]>]> = [
    ["with points and cantillation: the length covers every mark", `${pointed} אֶחָד`, [["יהוה", 0, Array.from(pointed).length]]],
    ["marks after the last letter are taken in", `א יהוה${QAMATS}${TIPHA} ב`, [["יהוה", 2, 6]]],
    ["inside a longer word", "בשדים", [["שדי", 1, 3]]],
    ["offsets count code points", `${EMOJI} אלהים`, [["אלהים", 2, 5]]],
    ["a blank between the letters prevents a match", "יה וה", []],
    ["maqaf between the letters prevents a match", `יה${MAQAF}וה`, []],
    ["sorted by offset, then the longer first", "צבאות אלוהים יהוה", [["צבאות", 0, 5], ["אלוהים", 6, 6], ["יהוה", 13, 4]]],
    ["a name found twice", "שדי שדי", [["שדי", 0, 3], ["שדי", 4, 3]]],
    ["nothing", "שלום", []],
  ];
  for (const [name, text, expected] of cases) {
    test(name, () => assert.deepEqual(findHolyNames(text).map((m) => [m.name, m.offset, m.len]), expected));
  }
  test("no text", () => assert.deepEqual(findHolyNames(undefined), []));
});

describe("quotes", () => {
  const cases: Array<[string, string, string]> = [
    ["a double quote before an abbreviation's last letter", 'צה"ל', "צה״ל"],
    ["an apostrophe after a letter at the end", "ג'", "ג׳"],
    ["an apostrophe before a blank or punctuation", "ר' יוסי, ע'.", "ר׳ יוסי, ע׳."],
    ["an apostrophe before sof pasuq", `ה'${SOF_PASUQ}`, `ה׳${SOF_PASUQ}`],
    ["an apostrophe between two letters stays", "ג'ירפה", "ג'ירפה"],
    ["a quote beside Latin stays", '"שלום" "hello"', '"שלום" "hello"'],
    ["after a non-Hebrew character nothing changes", "a' 1\"ב", "a' 1\"ב"],
  ];
  for (const [name, input, expected] of cases) test(name, () => assert.equal(normalizeQuotes(input), expected));
  test("no text", () => assert.equal(normalizeQuotes(undefined), ""));
  test("Hebrew detection", () => {
    assert.equal(isHebrew("abc ש"), true);
    assert.equal(isHebrew("abc"), false);
    assert.equal(isHebrew(5), false);
  });
});

describe("opening-words delimiter", () => {
  const long = "א".repeat(140);
  const cases: Array<[string, string, DiburDelimiter, number]> = [
    ["a full stop", "דבור המתחיל. והשאר", "any", 11],
    ["a colon for colon", "אמר רבי: כך", "colon", 7],
    ["sof pasuq counts as a colon", `אמר${SOF_PASUQ} כך`, "colon", 3],
    ["a full stop is not a colon", "אמר. כך: זה", "colon", 7],
    ["an en dash", "אמר – כך", "dash", 4],
    ["an em dash", "אמר—כך", "any", 3],
    ["a hyphen before a blank", "אמר - כך", "dash", 4],
    ["a hyphen standing last", "אמר-", "dash", 3],
    ["a hyphen inside a word is not a delimiter", "בית-הכנסת. כך", "any", 9],
    ["a hyphen inside a word, dash only", "בית-הכנסת כך", "dash", -1],
    ["the first one wins", "א: ב. ג", "any", 1],
    ["at the 140th character", `${long.slice(1)}.`, "any", 139],
    ["after the 140th character", `${long}.`, "any", -1],
    ["offsets count code points", `${EMOJI}אמר. כך`, "period", 4],
    ["none", "אין כאן מפריד", "any", -1],
    ["empty", "", "any", -1],
  ];
  for (const [name, text, kind, expected] of cases) test(name, () => assert.equal(findDiburDelimiter(text, kind), expected));
  test("a shorter limit", () => assert.equal(findDiburDelimiter("אבגד. ה", "any", 4), -1));
});

describe("replacement with spans", () => {
  const blank = () => " ";
  const cases: Array<[string, string, RegExp, () => string, StorySpan[], string, StorySpan[], number]> = [
    ["no match: unchanged", "abc", /x/, blank, [s(0, 2, B)], "abc", [s(0, 2, B)], 0],
    ["a span after the match moves", "ab  cd", /  /, blank, [s(4, 6, B)], "ab cd", [s(3, 5, B)], 1],
    ["a span before the match stays", "ab  cd", /  +/, blank, [s(0, 2, B)], "ab cd", [s(0, 2, B)], 1],
    ["an overlapping span keeps its start, its end moves", "ab   cd", / +/, blank, [s(1, 6, B)], "ab cd", [s(1, 4, B)], 1],
    ["a span inside the match starts at the match", "ab   cd", / +/, blank, [s(3, 6, B)], "ab cd", [s(2, 4, B)], 1],
    ["a span wholly removed is dropped", "ab xx cd", /xx /, () => "", [s(3, 5, I)], "ab cd", [], 1],
    ["every match, even without the global flag", "a  b  c", / {2}/, blank, [s(6, 7, B)], "a b c", [s(4, 5, B)], 2],
    ["growth moves later spans", "א,ב,ג", /,/, () => ", ", [s(4, 5, B)], "א, ב, ג", [s(6, 7, B)], 2],
    ["scale-only formats are dropped", "a  b", /  /, blank, [s(0, 1, { fontScale: 0.6 }), s(3, 4, B)], "a b", [s(2, 3, B)], 1],
    ["a character outside the BMP before the change", `${EMOJI}a  b`, /  /, blank, [s(4, 5, B)], `${EMOJI}a b`, [s(3, 4, B)], 1],
  ];
  for (const [name, text, pattern, replace, spans, newText, newSpans, count] of cases) {
    test(name, () => {
      const given = structuredClone(spans);
      assert.deepEqual(applyReplacementWithSpans(text, pattern, replace, spans), { newText, newSpans, count });
      assert.deepEqual(spans, given, "the input spans are left alone");
    });
  }
  test("a string pattern is literal, groups reach the replacer", () => {
    assert.equal(applyReplacementWithSpans("a.b.c", ".", () => "!", []).newText, "a!b!c");
    assert.equal(applyReplacementWithSpans("a1b2", /([a-z])(\d)/, (_m, l, d) => `${d}${l}`, []).newText, "1a2b");
  });
  test("an empty match does not loop", () => {
    const result = applyReplacementWithSpans(`${EMOJI}ab`, /(?=b)/u, () => "-", [s(2, 3, B)]);
    assert.deepEqual(result, { newText: `${EMOJI}a-b`, newSpans: [s(3, 4, B)], count: 1 });
  });
});

const para = (id: string, text: string, extra: Partial<StoryParagraph> = {}): StoryParagraph => ({ id, styleId: "body", text, ...extra });
const ALL_OFF: Partial<CleanupOptions> = {
  cleanDoubleSpaces: false,
  cleanSpacesBeforePunct: false,
  ensureSpaceAfterPunct: false,
  normalizeQuotesAndGeresh: false,
  collapseEmptyParagraphs: false,
  boldDiburHaMatchil: false,
};
const only = (option: keyof CleanupOptions, more: Partial<CleanupOptions> = {}): Partial<CleanupOptions> => ({ ...ALL_OFF, [option]: true, ...more });

describe("clean-up steps", () => {
  // name, options, text, spans → text, spans, the statistic that counts it and its count
  const cases: Array<[string, Partial<CleanupOptions>, string, StorySpan[], string, StorySpan[], string, number]> = [
    ["double spaces and tabs become one blank", only("cleanDoubleSpaces"), "א  ב\t\tג", [], "א ב ג", [], "doubleSpacesFixed", 2],
    ["a bold word after a double space stays bold", only("cleanDoubleSpaces"), "אב  גד", [s(4, 6, B)], "אב גד", [s(3, 5, B)], "doubleSpacesFixed", 1],
    ["spaces before punctuation go", only("cleanSpacesBeforePunct"), `א , ב ! ג ${SOF_PASUQ}`, [], `א, ב! ג${SOF_PASUQ}`, [], "spacesBeforePunctFixed", 3],
    ["a space after punctuation before Hebrew", only("ensureSpaceAfterPunct"), "א,ב.ג a,b", [], "א, ב. ג a,b", [], "spacesAfterPunctFixed", 2],
    ["a colon before two Hebrew characters", only("ensureSpaceAfterPunct"), "א:בג ד:ה", [], "א: בג ד:ה", [], "spacesAfterPunctFixed", 1],
    ["gershayim, the spans in place", only("normalizeQuotesAndGeresh"), `צה"ל יוסי`, [s(0, 4, I)], "צה״ל יוסי", [s(0, 4, I)], "quotesConverted", 1],
    ["geresh counted apart", only("normalizeQuotesAndGeresh"), `ר' ע'`, [], "ר׳ ע׳", [], "gereshConverted", 2],
    ["opening words bold, replacing the format there", only("boldDiburHaMatchil"), "דבור. והשאר", [s(0, 2, I), s(6, 8, I)], "דבור. והשאר", [s(0, 5, B), s(6, 8, I)], "diburHaMatchilBolded", 1],
    ["a delimiter at index 0 bolds nothing", only("boldDiburHaMatchil"), ". דבור", [], ". דבור", [], "diburHaMatchilBolded", 0],
    ["a full stop after the 140th character bolds nothing", only("boldDiburHaMatchil"), `${"א".repeat(141)}.`, [], `${"א".repeat(141)}.`, [], "diburHaMatchilBolded", 0],
    ["the chosen delimiter kind", only("boldDiburHaMatchil", { diburDelimiter: "colon" }), "א. ב: ג", [], "א. ב: ג", [s(0, 5, B)], "diburHaMatchilBolded", 1],
    ["a span moves past a character outside the BMP", only("cleanDoubleSpaces"), `${EMOJI}  אב`, [s(3, 5, B)], `${EMOJI} אב`, [s(2, 4, B)], "doubleSpacesFixed", 1],
  ];
  for (const [name, options, text, spans, newText, newSpans, stat, count] of cases) {
    test(name, () => {
      const { paragraphs, stats } = cleanupParagraphs([para("a", text, spans.length > 0 ? { spans } : {})], options);
      assert.equal(paragraphs[0]!.text, newText);
      assert.deepEqual(paragraphs[0]!.spans ?? [], newSpans);
      assert.equal((stats as unknown as Record<string, number>)[stat], count);
      assert.equal(stats.totalModifications, count);
    });
  }

  test("the steps run in order on one paragraph", () => {
    const { paragraphs, stats } = cleanupParagraphs([para("a", `דבור  המתחיל . כך  אמר ר' יוסי,צה"ל`)]);
    assert.equal(paragraphs[0]!.text, "דבור המתחיל. כך אמר ר׳ יוסי, צה״ל");
    assert.deepEqual(paragraphs[0]!.spans, [s(0, 12, B)]);
    assert.deepEqual(stats, {
      doubleSpacesFixed: 2,
      spacesBeforePunctFixed: 1,
      spacesAfterPunctFixed: 1,
      quotesConverted: 1,
      gereshConverted: 1,
      emptyParagraphsRemoved: 0,
      diburHaMatchilBolded: 1,
      totalModifications: 7,
    });
  });
});

describe("clean-up of paragraphs", () => {
  test("three empty paragraphs collapse to one; with collapsing off all three stay, emptied", () => {
    const story = [para("a", "טקסט"), para("b", " "), para("c", "", { spans: [s(0, 1, B)] }), para("d", "\t"), para("e", "סוף")];
    const on = cleanupParagraphs(story, only("collapseEmptyParagraphs"));
    assert.deepEqual(on.paragraphs.map((p) => p.id), ["a", "b", "e"]);
    assert.equal(on.stats.emptyParagraphsRemoved, 2);
    const off = cleanupParagraphs(story, ALL_OFF);
    assert.deepEqual(off.paragraphs.map((p) => [p.id, p.text, p.spans]), [["a", "טקסט", undefined], ["b", "", undefined], ["c", "", undefined], ["d", "", undefined], ["e", "סוף", undefined]]);
    assert.equal(off.stats.totalModifications, 0);
  });

  test("an image paragraph between two empty ones survives with its image", () => {
    const image = { assetPath: "assets/a.png", widthPt: 100, heightPt: 50 };
    const ornament = { ornamentId: "o1", widthPt: 20, heightPt: 10 };
    const story = [para("e1", ""), para("img", "", { image }), para("e2", ""), para("orn", " ", { ornament }), para("e3", "")];
    const { paragraphs, stats } = cleanupParagraphs(story);
    assert.deepEqual(paragraphs.map((p) => p.id), ["e1", "img", "e2", "orn", "e3"]);
    assert.deepEqual(paragraphs[1]!.image, image);
    assert.deepEqual(paragraphs[3]!.ornament, ornament);
    assert.equal(stats.emptyParagraphsRemoved, 0);
    assert.equal(analyzeParagraphs(story).emptyParagraphsRemoved, 0);
  });

  test("a cleaned paragraph keeps every field it had, copied", () => {
    const tableRowMeta = { rowIndex: 0, isHeader: false, nestingLevel: 0, hasBorders: true, cellCount: 2, columnWidthsPt: [100, 100] };
    const patch = { alignment: "Right" as const, spaceBeforePt: 4 };
    const input = para("row", "א  │  ב", { patch, tableRowMeta, headingLevel: 2 });
    const before = structuredClone(input);
    const [out] = cleanupParagraphs([input]).paragraphs;
    assert.equal(out!.text, "א │ ב");
    assert.deepEqual(out!.tableRowMeta, tableRowMeta);
    assert.deepEqual(out!.patch, patch);
    assert.equal(out!.headingLevel, 2);
    assert.notEqual(out!.patch, input.patch, "the patch is a copy");
    assert.notEqual(out!.tableRowMeta, input.tableRowMeta, "so is every other record");
    assert.deepEqual(input, before, "the input is left alone");
  });

  test("a second clean-up changes nothing but the opening words", () => {
    const story = [
      para("a", `דבור  המתחיל . כך  אמר ר' יוסי,צה"ל`, { spans: [s(20, 23, I)] }),
      para("b", ""),
      para("c", "  "),
      para("d", "שאלה:תשובה;ועוד!כן - לא"),
    ];
    const first = cleanupParagraphs(story);
    const second = cleanupParagraphs(first.paragraphs);
    assert.deepEqual(second.paragraphs, first.paragraphs);
    assert.equal(second.stats.diburHaMatchilBolded, 2);
    assert.equal(second.stats.totalModifications, 2);
    assert.equal(analyzeParagraphs(first.paragraphs).totalModifications, 0, "the preview sees the opening words bold already");
  });
});

describe("preview", () => {
  test("each step counts on the paragraph's own text", () => {
    // The blank before the comma is counted, and the double space, although the
    // clean-up would remove the one before counting the other.
    const story = [para("a", "א  ,ב"), para("b", ""), para("c", ""), para("d", "דבור. כך", { spans: [s(0, 5, B)] }), para("e", "דבור: כך")];
    assert.deepEqual(analyzeParagraphs(story), {
      doubleSpacesFixed: 1,
      spacesBeforePunctFixed: 1,
      spacesAfterPunctFixed: 1,
      quotesConverted: 0,
      gereshConverted: 0,
      emptyParagraphsRemoved: 1,
      diburHaMatchilBolded: 1,
      totalModifications: 5,
    });
  });
  const options: Array<[string, Partial<CleanupOptions>, number]> = [
    ["all on", {}, 6],
    ["all off", ALL_OFF, 0],
    ["only the opening words", only("boldDiburHaMatchil"), 1],
    ["only the opening words, dash", only("boldDiburHaMatchil", { diburDelimiter: "dash" }), 0],
  ];
  const story = [para("a", "א  ב ,ג"), para("b", ""), para("c", ""), para("d", `ר' א. ב`)];
  for (const [name, o, expected] of options) test(name, () => assert.equal(analyzeParagraphs(story, o).totalModifications, expected));
});
