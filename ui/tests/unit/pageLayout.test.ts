// The host's typeset answer as page HTML: reading both forms, locating lines
// in their paragraphs, and the HTML of lines, frames and pages.
import "../support/dom.ts";
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { buildLineRunLookup, LineRunLookups } from "../../src/canvas/lineRunLookup.ts";
import { freezeParagraph } from "../../src/document/frozenParagraph.ts";
import {
  cssForFormat,
  formatEngineFont,
  hasVisibleFormat,
  renderLineText,
} from "../../src/canvas/lineHtml.ts";
import { findWithCollapsedSpaces, locateLines, type LineLookup, type LineSource } from "../../src/canvas/locateLines.ts";
import { patchPageLines } from "../../src/canvas/linePatch.ts";
import { PageDescriptorCache } from "../../src/canvas/pageDescriptorCache.ts";
import { changedDescriptor, layoutToPageDescriptors } from "../../src/canvas/pageHtml.ts";
import { readTypesetResponse, withHeldPages, type EngineLine, type EnginePage } from "../../src/canvas/typesetAnswer.ts";
import { requestTypeset } from "../../src/canvas/typesetRequest.ts";
import { ShellHostAdapter } from "../../src/host/shellHostAdapter.ts";
import { safeCssColor, sanitizeInlineMarkup } from "../../src/document/escape.ts";
import type { DocumentState, StoryParagraph } from "../../src/document/types.ts";
import { fakeShell } from "../support/dom.ts";
import answerFixture from "../fixtures/typeset/answer.json";
import notesPageFixture from "../fixtures/typeset/notes-page.json";
import paragraphsFixture from "../fixtures/typeset/paragraphs.json";

const answer = answerFixture as unknown as { pages: EnginePage[] };
const { paragraphs, idMap } = paragraphsFixture as unknown as { paragraphs: DocumentState; idMap: Record<string, string> };
const lookup = buildLineRunLookup(paragraphs, new Map(Object.entries(idMap)));

// The page's DOM of one page's HTML.
function pageDom(html: string): HTMLElement {
  const host = document.createElement("div");
  host.innerHTML = html;
  return host;
}

// A declaration as the page's HTML writes it (the DOM would normalise it).
function declared(element: Element, name: string): string | undefined {
  const style = element.getAttribute("style") ?? "";
  return new RegExp(`(?:^|;)\\s*${name}:\\s*([^;]*)`).exec(style)?.[1]?.trim();
}

// The first-glyph form of an answer, as the host makes it.
function firstGlyphForm(full: { pages: EnginePage[] }): { pages: EnginePage[] } {
  const copy = structuredClone(full);
  for (const page of copy.pages) for (const frame of page.frames ?? []) for (const line of frame.lines ?? []) line.glyphs = (line.glyphs ?? []).slice(0, 1);
  return copy;
}

const line = (extra: Partial<EngineLine>): EngineLine => ({ line_index: 0, baseline_y: 20, height: 14, is_rtl: true, text: "א", ...extra });
const onePage = (lines: EngineLine[], flow = "gemara"): EnginePage[] => [
  { page_index: 0, frames: [{ frame_id: "f", flow_id: flow, rect: { x: 0, y: 0, width: 100, height: 100 }, lines }] },
];
const lineElement = (lines: EngineLine[], source?: LineSource): HTMLElement => {
  const pages = layoutToPageDescriptors(onePage(lines), source ? () => source : undefined);
  return pageDom(pages[0]!.htmlContent).querySelector(".vmr-line") as HTMLElement;
};

describe("reading the answer", () => {
  const cases: Array<[string, unknown, number, unknown]> = [
    ["pages and preflight", { success: true, pages: [{}, {}], preflight: { overall_status: "Pass" } }, 2, { overall_status: "Pass" }],
    ["layoutJson holding an array", { success: true, layoutJson: "[{},{},{}]" }, 3, null],
    ["layoutJson holding an object", { success: true, layoutJson: '{"pages":[{}],"preflight":null}' }, 1, null],
    ["pages that are not a list", { success: true, pages: { 0: {} } }, 0, null],
    ["not an object", "text", 0, null],
  ];
  for (const [name, input, count, preflight] of cases) {
    test(name, () => {
      const read = readTypesetResponse(input);
      assert.equal(read.pages.length, count);
      assert.deepEqual(read.preflight, preflight);
    });
  }
  test("a layoutJson that does not parse is the caller's error", () => {
    assert.throws(() => readTypesetResponse({ success: true, layoutJson: "{" }), SyntaxError);
  });

  test("both forms of one answer give the same descriptors", () => {
    const full = readTypesetResponse(answer).pages;
    const small = readTypesetResponse(firstGlyphForm(answer)).pages;
    assert.notDeepEqual(full, small);
    assert.deepEqual(layoutToPageDescriptors(small, lookup), layoutToPageDescriptors(full, lookup));
  });

  test("the page's typeset request asks the host for the first-glyph form, against the revision it holds", async () => {
    const shell = fakeShell();
    const payload = { document: { id: "d" }, withPreflight: true };
    await requestTypeset(new ShellHostAdapter(shell), payload);
    await requestTypeset(new ShellHostAdapter(shell), payload, 7);
    assert.deepEqual(shell.calls, [
      { command: "vmr_typeset_document", args: { payload, glyphs: "first", since: null } },
      { command: "vmr_typeset_document", args: { payload, glyphs: "first", since: 7 } },
    ]);
  });

  const held: EnginePage[] = [{ page_index: 0 }, { page_index: 1 }];
  const revisions: Array<[string, unknown, number | undefined, unknown[] | undefined]> = [
    ["null pages filled from the held ones", { success: true, pages: [null, { page_index: 9 }], revision: 4 }, 4, [held[0], { page_index: 9 }]],
    ["a null page beyond those held", { success: true, pages: [null, null, null], revision: 4 }, 4, undefined],
    ["an answer without a revision is taken as it is", { success: true, pages: [{}, null] }, undefined, [{}, null]],
    ["a revision that is no count is none", { success: true, pages: [null], revision: "4" }, undefined, [null]],
    ["nothing held", { success: true, pages: [{}, null], revision: 0 }, 0, undefined],
  ];
  for (const [name, input, revision, pages] of revisions) {
    test(`an answer with a revision: ${name}`, () => {
      const read = readTypesetResponse(input);
      assert.equal(read.revision, revision);
      const filled = withHeldPages(read, name === "nothing held" ? [] : held);
      assert.deepEqual(filled, pages);
      // A held page is that same record, whose descriptor can be kept.
      if (read.revision !== undefined && read.pages[0] === null && filled) assert.equal(filled[0], held[0]);
    });
  }
});

describe("locating lines", () => {
  const cases: Array<[string, string, number, { start: number; end: number } | undefined]> = [
    ["one blank in the line for two in the text", "אבג  דהו", 0, { start: 0, end: 8 }],
    ["two blanks in the line for one", "אבג דהו", 0, { start: 0, end: 7 }],
    ["found after the cursor only", "דהו אבג דהו", 1, { start: 8, end: 11 }],
    ["a different letter abandons the start", "אבג דהז", 0, undefined],
  ];
  const needles: Record<string, string> = {
    "one blank in the line for two in the text": "אבג דהו",
    "two blanks in the line for one": "אבג  דהו",
    "found after the cursor only": "דהו",
    "a different letter abandons the start": "אבג דהו",
  };
  for (const [name, text, from, expected] of cases) {
    test(`findWithCollapsedSpaces: ${name}`, () => assert.deepEqual(findWithCollapsedSpaces(text, needles[name]!, from), expected));
  }
  test("an empty needle finds nothing", () => assert.equal(findWithCollapsedSpaces("אב", "", 0), undefined));

  test("lines of one paragraph move its cursor; offsets count code points", () => {
    const source: LineSource = { text: "𝔸 ab ab", spans: [] };
    const lines = [line({ paragraph_id: "p", text: "ab" }), line({ paragraph_id: "p", text: "ab" }), line({ paragraph_id: "p", text: "zz" })];
    const located = locateLines(lines, () => source);
    assert.deepEqual([lines.map((l) => located.get(l)?.start)], [[2, 5, undefined]]);
  });

  // A paragraph of many lines, as the engine sets them (single spaces), over
  // a text whose words stand two blanks apart: each line is found where the
  // one before ended, and lines that are not in the text leave the others
  // found.
  test("the lines of a long paragraph are found in turn, across collapsed blanks and past lines not in it", () => {
    const words = Array.from({ length: 3000 }, (_, i) => `מלה${i % 10 === 0 ? "𝔸" : ""}${i}`);
    const source: LineSource = { text: words.join("  "), spans: [] };
    const texts: string[] = [];
    for (let i = 0; i < words.length; i += 7) texts.push(words.slice(i, i + 7).join(" "));
    const cases: Array<[string, number[]]> = [
      ["every line", []],
      ["a line not in the text", [4]],
      ["a hundred lines in a row not in it", Array.from({ length: 100 }, (_, k) => 200 + k)],
    ];
    for (const [name, missing] of cases) {
      const lines = texts.map((text, k) => line({ paragraph_id: "p", text: missing.includes(k) ? `${text}ז` : text }));
      const located = locateLines(lines, () => source);
      const chars = Array.from(source.text);
      texts.forEach((text, k) => {
        const at = located.get(lines[k]!);
        if (missing.includes(k)) return assert.equal(at, undefined, `${name}: line ${k}`);
        const first = Array.from(text.split(" ")[0]!);
        assert.ok(at, `${name}: line ${k} found`);
        assert.equal(chars.slice(at.start, at.start + first.length).join(""), first.join(""), `${name}: line ${k} start`);
        assert.equal(at.end - at.start, Array.from(text).length + (text.split(" ").length - 1), `${name}: line ${k} end`);
      });
    }
  });

  test("drop caps, lines without a paragraph and unknown paragraphs stay unlocated", () => {
    const lines = [line({ paragraph_id: "p", is_drop_cap: true }), line({ text: "א" }), line({ paragraph_id: "q" }), line({ paragraph_id: "p", text: "" })];
    const located = locateLines(lines, (id) => (id === "p" ? { text: "א", spans: [] } : undefined));
    assert.equal(located.size, 0);
  });

  test("a line found across collapsed blanks keeps its formatting on the right letters", () => {
    const source: LineSource = { text: "אבג  דהו", spans: [{ start: 5, end: 8, format: { fontWeight: 700 } }] };
    const element = lineElement([line({ paragraph_id: "p", text: "אבג דהו" })], source);
    const bold = element.querySelector("span") as HTMLElement;
    assert.equal(bold.textContent, "דהו");
    assert.match(bold.getAttribute("style")!, /font-weight: 700/);
    assert.equal(element.textContent, "אבג דהו");
  });
  test("lines of paragraphs sent under a mapped id find their page paragraph", () => {
    const pages = layoutToPageDescriptors(readTypesetResponse(answer).pages, lookup);
    const dom = pageDom(pages[0]!.htmlContent);
    const mapped = dom.querySelector('[data-para-id="01HZX0000000000000000000B2"]') as HTMLElement;
    assert.match(mapped.getAttribute("style")!, /color: #336699/);
  });
});

describe("line HTML", () => {
  const colors: Array<[unknown, string | undefined]> = [
    [" #abc ", "#abc"],
    ["#11223344", "#11223344"],
    ["#12", undefined],
    ["rgba(10, 20, 30, 0.5)", "rgba(10, 20, 30, 0.5)"],
    ["hsl(120deg, 50%, 50%)", "hsl(120deg, 50%, 50%)"],
    ["DarkRed", "DarkRed"],
    ["red;background:url(x)", undefined],
    ["url(x)", undefined],
    ["rgb(1,2,3) x", undefined],
    [42, undefined],
  ];
  for (const [text, expected] of colors) test(`safeCssColor ${JSON.stringify(text)}`, () => assert.equal(safeCssColor(text), expected));

  // A 100 pt frame; the host sends each line's first glyph (its leftmost).
  const boxes: Array<[string, Partial<EngineLine>, number | undefined, number | undefined]> = [
    ["a quotation's short last line, right to left", { x_offset: 7, width: 40, glyphs: [{ x: 42, width: 5 }] }, 42, 40],
    ["a quotation's full line, right to left", { x_offset: 7, width: 75, glyphs: [{ x: 7, width: 5 }] }, 7, 75],
    ["a list item's line, indented at the right only", { x_offset: 0, width: 50, glyphs: [{ x: 36, width: 5 }] }, 36, 50],
    ["a list item's full line, short of the right edge", { x_offset: 0, width: 86, glyphs: [{ x: 0, width: 5 }] }, 0, 86],
    ["a line flush with the right edge", { x_offset: 0, width: 50, glyphs: [{ x: 50, width: 5 }] }, undefined, undefined],
    ["a full line whose first mark hangs left", { x_offset: 0, width: 100, glyphs: [{ x: -2, width: 0 }] }, undefined, undefined],
    ["an indented left-to-right line", { is_rtl: false, x_offset: 18, width: 40, glyphs: [{ x: 18, width: 5 }] }, 18, 40],
    ["a left-to-right line at the left edge", { is_rtl: false, x_offset: 0, width: 40, glyphs: [{ x: 0, width: 5 }] }, undefined, undefined],
    ["a drop cap keeps its frame", { is_drop_cap: true, x_offset: 60, width: 40, glyphs: [{ x: 66, width: 30 }] }, 60, 40],
  ];
  for (const [name, extra, left, width] of boxes) {
    test(`line box: ${name}`, () => {
      const element = lineElement([line(extra)]);
      const points = (text: string | undefined) => (text === undefined ? undefined : Number.parseFloat(text));
      assert.equal(points(declared(element, "left")), left);
      assert.equal(points(declared(element, "width")), width);
    });
  }

  test("engine fonts: bold faces, the flow's default, and names that cannot leave their quotes", () => {
    assert.deepEqual(formatEngineFont("David Bold", true).fontWeight, 700);
    assert.match(formatEngineFont("David Bold", true).fontFamily, /^'David', 'Frank Ruhl Libre'/);
    assert.match(formatEngineFont(undefined, true).fontFamily, /^'Frank Ruhl Libre', 'Frank Ruhl Libre'/);
    assert.match(formatEngineFont("", false).fontFamily, /^'Noto Rashi Hebrew', 'Frank/);
    assert.match(formatEngineFont("X'; position: fixed; inset: 0; '", true).fontFamily, /^'X position fixed inset 0', /);
  });

  test("formats: visibility and declarations in order", () => {
    assert.equal(hasVisibleFormat({ color: "url(x)" }), false);
    assert.equal(hasVisibleFormat({ fontSizePt: 0 }), false);
    assert.equal(hasVisibleFormat({ fontWeight: 400 }), true);
    assert.equal(
      cssForFormat({ color: "blue", underline: true, italic: true, fontWeight: 650, fontSizePt: 9, fontFamily: "Keter" }, (f) => `'${f}'`),
      "font-family: 'Keter'; font-size: 9pt; font-weight: 700; font-style: italic; text-decoration: underline; color: blue;",
    );
  });

  test("document markup is rebuilt without attributes", () => {
    assert.equal(sanitizeInlineMarkup('<span style="position:fixed;inset:0" class="vmr-overlay vmr-open" id="app" onclick="x">y</span>'), "<span>y</span>");
    assert.equal(renderLineText("<b>a</b><script>alert(1)</script><img src=x onerror=y>", false), "<b>a</b>alert(1)");
    assert.equal(renderLineText("<script>alert(1)</script>", false), "&lt;script&gt;alert(1)&lt;/script&gt;");
    assert.equal(sanitizeInlineMarkup("<b>a<i>b</b>c</i>"), "<b>a<i>b</i></b>c");
    assert.equal(sanitizeInlineMarkup("<em>open"), "<em>open</em>");
  });

  test("a drop-cap line opens with its first word", () => {
    assert.equal(renderLineText("  בראשית ברא", true).replace(/ style="[^"]*"/, ""), '  <strong class="vmr-opening-word">בראשית</strong> ברא');
  });

  const placements: Array<[string, Partial<EngineLine>, string, string]> = [
    ["never above the frame", { baseline_y: 10, height: 14, glyphs: [{ height: 11 }] }, "0.00pt", "11.00pt"],
    ["no glyphs, height 20", { baseline_y: 30, height: 20, glyphs: [] }, "10.00pt", "15.20pt"],
    ["no glyphs, height 5", { baseline_y: 30, height: 5 }, "25.00pt", "7.00pt"],
    ["a zero glyph height", { baseline_y: 30, height: 10, glyphs: [{ height: 0 }] }, "20.00pt", "7.60pt"],
  ];
  for (const [name, extra, top, size] of placements) {
    test(`line placement: ${name}`, () => {
      const element = lineElement([line(extra)]);
      assert.equal(declared(element, "top"), top);
      assert.equal(declared(element, "font-size"), size);
    });
  }

  test("visual runs win over the page's spans", () => {
    const source: LineSource = { text: "אב", spans: [{ start: 0, end: 2, format: { fontWeight: 700 } }] };
    const withRuns = lineElement([line({ paragraph_id: "p", text: "אב", visual_runs: [{ text: "אב", italic: true }] })], source);
    assert.equal(withRuns.innerHTML, '<span style="font-style: italic;">אב</span>');
    const without = lineElement([line({ paragraph_id: "p", text: "אב" })], source);
    assert.match(without.querySelector("span")!.getAttribute("style")!, /font-weight: 700/);
  });
});

describe("pages", () => {
  const pages = layoutToPageDescriptors(readTypesetResponse(answer).pages, lookup);
  const [first, blank, third] = pages.map((p) => pageDom(p.htmlContent));

  test("one descriptor per page, numbered and sized", () => {
    assert.deepEqual(
      pages.map((p) => [p.pageIndex, p.gematriaNumber, p.widthPt, p.heightPt]),
      [
        [0, "א", 595.28, 841.89],
        [1, "", 595.28, 841.89],
        [2, "ג׳", 595.28, 841.89],
      ],
    );
  });

  test("a blank page shows its notice", () => {
    assert.equal(blank!.querySelector(".vmr-page-blank .vmr-blank-page-notice")!.textContent, "[עמוד חלק]");
  });

  test("two footnote frames: the upper one's rule is primary, the lower one's inter-apparatus", () => {
    const rule = (id: string) => first!.querySelector(`[data-frame-id="${id}"] .vmr-footnote-separator-rule`) as HTMLElement;
    const upper = rule("frame_1_footnote_1");
    const lower = rule("frame_1_footnote_2");
    assert.deepEqual([upper.dataset.ruleTier, upper.style.width, upper.style.height], ["primary", "33%", "0.75pt"]);
    assert.deepEqual([lower.dataset.ruleTier, lower.style.width, lower.style.height], ["inter-apparatus", "18%", "0.5pt"]);
    assert.equal(first!.querySelector('[data-frame-id="frame_1_gemara"] .vmr-footnote-separator-rule'), null);
  });

  test("frames carry their flow, base flow and classes", () => {
    const frame = (id: string) => first!.querySelector(`[data-frame-id="${id}"]`) as HTMLElement;
    const expansion = frame("frame_1_rashi_expansion");
    assert.deepEqual([expansion.dataset.baseFlowId, expansion.dataset.isExpansion], ["rashi", "true"]);
    assert.ok(["vmr-frame-comm", "vmr-frame-expansion", "vmr-frame-l-shape"].every((c) => expansion.classList.contains(c)));
    const main = frame("frame_1_gemara");
    assert.deepEqual([main.dataset.flowId, main.classList.contains("vmr-frame-gemara"), declared(main, "left")], ["gemara", true, "85.04pt"]);
    assert.ok(frame("frame_1_footnote_2").classList.contains("vmr-frame-notes"));
    assert.equal(third!.querySelector(".vmr-frame-empty")!.textContent, "[אין טקסט בעמוד זה]");
  });

  test("lines: engine runs, a refused run colour, a line without a paragraph, offsets", () => {
    const lines = [...first!.querySelectorAll('[data-frame-id="frame_1_gemara"] .vmr-line')] as HTMLElement[];
    assert.equal(lines.length, 4);
    assert.equal(lines[0]!.querySelector("span")!.textContent, "דהו");
    assert.match(lines[1]!.innerHTML, /font-weight: 700/);
    assert.doesNotMatch(lines[1]!.innerHTML, /url/);
    assert.equal(lines[2]!.hasAttribute("data-para-id"), false);
    assert.deepEqual([declared(lines[3]!, "left"), declared(lines[3]!, "margin-right")], ["12.00pt", undefined]);
    assert.equal(declared(lines[3]!, "font-weight"), "700");
  });

  test("column rules, images and ornaments", () => {
    const rule = first!.querySelector(".vmr-column-rule") as HTMLElement;
    assert.deepEqual([declared(rule, "left"), declared(rule, "height")], ["374.50pt", "500.00pt"]);
    const low = first!.querySelector(".vmr-placed-image") as HTMLElement;
    assert.deepEqual([low.classList.contains("vmr-low-dpi"), low.dataset.dpi, low.textContent], [true, "240", "assets/plate.png (240 DPI)"]);
    assert.equal(third!.querySelector(".vmr-placed-image")!.classList.contains("vmr-low-dpi"), false);
    const ornament = first!.querySelector(".vmr-placed-ornament") as HTMLElement;
    assert.deepEqual([ornament.dataset.ornamentId, declared(ornament, "color")], ["star_tailpiece", "rgb(128, 0, 0)"]);
    assert.equal(third!.querySelector(".vmr-placed-ornament")!.getAttribute("data-ornament-id"), "<unknown>");
  });

  test("nothing from the data becomes markup", () => {
    const hostile = "\"><img src=x onerror=alert(1)>";
    const html = layoutToPageDescriptors([
      { frames: [{ frame_id: hostile, flow_id: hostile, lines: [line({ paragraph_id: hostile, text: hostile })] }], images: [{ asset_path: hostile }] },
    ])[0]!.htmlContent;
    assert.equal(pageDom(html).querySelector("img"), null);
  });

  const malformed: Array<[string, unknown, number]> = [
    ["not a list", { pages: [] }, 0],
    ["holes in the list", [null, 3, {}], 1],
  ];
  for (const [name, input, count] of malformed) test(`a malformed page list: ${name}`, () => assert.equal(layoutToPageDescriptors(input).length, count));
  test("a page without number or size is numbered from its index and sized A4", () => {
    assert.deepEqual(layoutToPageDescriptors([{ page_index: 14 }]).map((p) => [p.gematriaNumber, p.widthPt, p.heightPt]), [["ט״ו", 595.28, 841.89]]);
  });
});

describe("descriptors kept between layouts", () => {
  // A stand-in engine: each word of a paragraph a line, three lines a page.
  function layOut(paragraphs: StoryParagraph[]): EnginePage[] {
    const lines: EngineLine[] = [];
    for (const p of paragraphs) {
      p.text.split(" ").forEach((word, i) => lines.push(line({ line_index: i, paragraph_id: p.id, text: word, baseline_y: 20 + 16 * (lines.length % 3) })));
    }
    const pages: EnginePage[] = [];
    for (let i = 0; i < lines.length; i += 3) {
      pages.push({ page_index: pages.length, frames: [{ frame_id: `f${pages.length}`, flow_id: "gemara", rect: { x: 0, y: 0, width: 100, height: 100 }, lines: lines.slice(i, i + 3) }] });
    }
    return pages;
  }
  // The host's rule: a page equal to the held one at its index comes as null, and the page fills in the held record.
  const filled = (pages: EnginePage[], held: EnginePage[]) => pages.map((p, i) => (held[i] && JSON.stringify(held[i]) === JSON.stringify(p) ? held[i]! : p));
  const lookupOf = (paragraphs: StoryParagraph[]) => buildLineRunLookup({ flows: { gemara: paragraphs } });
  const bold = (start: number, end: number) => ({ start, end, format: { fontWeight: 700 } });

  // Lines: A A A | A B B | B C C | C C C | D D D | D
  const base: StoryParagraph[] = [
    { id: "a", text: "אחת שתיים שלוש ארבע" },
    { id: "b", text: "חמש שש שבע" },
    { id: "c", text: "שמונה תשע עשר יא יב", spans: [bold(6, 9)] },
    { id: "d", text: "יג יד טו טז", spans: [{ start: 6, end: 8, format: { italic: true } }] },
  ];
  const edit = (id: string, change: Partial<StoryParagraph>) => base.map((p) => (p.id === id ? { ...p, ...change } : p));
  const cases: Array<[string, StoryParagraph[], number[]]> = [
    ["unchanged", base, [0, 1, 2, 3, 4, 5]],
    ["a word on one page", edit("b", { text: "חמש שש שבת" }), [0, 1, 3, 4, 5]],
    ["a paragraph that grows a line and moves every later page", edit("a", { text: "אחת שתיים שלוש ארבע ועוד" }), [0]],
    ["a formatting change on pages the engine left as they were", edit("c", { spans: [bold(10, 13)] }), [0, 1, 4, 5]],
    ["a longer word before a paragraph's lines on the next page", edit("c", { text: "שמונהה תשע עשר יא יב", spans: [bold(7, 10)] }), [0, 1, 4, 5]],
  ];
  for (const [name, edited, kept] of cases) {
    test(`${name}: as a full rebuild, with the unchanged pages kept`, () => {
      const cache = new PageDescriptorCache();
      const held = layOut(base);
      const before = cache.build(held, lookupOf(base));
      assert.deepEqual(before, layoutToPageDescriptors(held, lookupOf(base)));
      const after = cache.build(filled(layOut(edited), held), lookupOf(edited));
      assert.deepEqual(after, layoutToPageDescriptors(layOut(edited), lookupOf(edited)));
      assert.deepEqual(
        after.flatMap((d, i) => (d === before[i] ? [i] : [])),
        kept,
      );
    });
  }
});

describe("a long book's page descriptors", () => {
  // A commentary's pages: a verse with its bold catchword and a comment (whose
  // lines carry the engine's runs), each word a line, three lines a page; each
  // line counts the reads of its offset, which only the page's HTML reads.
  let offsetReads = 0;
  const paragraphs: StoryParagraph[] = Array.from({ length: 90 }, (_, n) =>
    n % 2 === 0
      ? { id: `v${n}`, text: `פסוק ${n} וידבר משה`, spans: [{ start: 0, end: 4, format: { fontWeight: 700 } }] }
      : { id: `c${n}`, text: `רש״י ${n} אמר לו דבר` },
  );
  function layOut(): EnginePage[] {
    const lines: EngineLine[] = [];
    for (const p of paragraphs) {
      p.text.split(" ").forEach((word, i) => {
        const l = line({ line_index: i, paragraph_id: p.id, text: word, baseline_y: 20 + 16 * (lines.length % 3) });
        if (p.id.startsWith("c")) l.visual_runs = [{ text: word, font_family: "Frank Ruhl Libre", font_size_pt: 11, font_weight: 400 }];
        Object.defineProperty(l, "x_offset", { enumerable: true, get: () => (offsetReads++, 0) });
        lines.push(l);
      });
    }
    const pages: EnginePage[] = [];
    for (let i = 0; i < lines.length; i += 3) {
      pages.push({ page_index: pages.length, frames: [{ frame_id: `f${pages.length}`, flow_id: "gemara", rect: { x: 0, y: 0, width: 100, height: 100 }, lines: lines.slice(i, i + 3) }] });
    }
    return pages;
  }

  test("hold no page's HTML until it is read, and then make the text made at once", () => {
    const pages = layOut();
    const lookup = buildLineRunLookup({ flows: { gemara: paragraphs } });
    const expected = layoutToPageDescriptors(pages, lookup).map((d) => d.htmlContent);
    assert.ok(pages.length > 100);
    offsetReads = 0;
    const descriptors = new PageDescriptorCache().build(pages, lookup);
    assert.equal(offsetReads, 0, "no page's HTML is made by the layout");
    // Every page, then the first ones again, long after they were read.
    const order = [...descriptors.keys(), 0, 1, 2];
    for (const i of order) assert.equal(descriptors[i]!.htmlContent, expected[i], `page ${i}`);
    assert.ok(expected[0]!.includes("font-weight: 700") && expected.some((html) => html.includes("font-weight: 400")), "the spans and the runs are in the HTML");
    // A copy with another page number keeps the same HTML; writing over the copy's leaves the page's.
    const copy = changedDescriptor(descriptors[3]!, { gematriaNumber: "ת" });
    assert.deepEqual({ ...copy, gematriaNumber: descriptors[3]!.gematriaNumber }, { ...descriptors[3]! });
    copy.htmlContent = "<div></div>";
    assert.equal(copy.htmlContent, "<div></div>");
    assert.equal(descriptors[3]!.htmlContent, expected[3]);
  });
});

describe("an edit's pages located again, the others passed over", () => {
  // A stand-in engine over two flows: each word a line, four lines a page, the
  // main text's pages first. Verses with their commentary, catchwords in bold
  // and a coloured note on every few verses, as a commentary's pages are.
  const engineLines = (flow: string, paragraphs: readonly StoryParagraph[]): EngineLine[] =>
    paragraphs.flatMap((p) => p.text.split(" ").map((word, i) => line({ line_index: i, paragraph_id: p.id, text: word })));
  function layOut(flows: Flows): EnginePage[] {
    const pages: EnginePage[] = [];
    for (const [flow, paragraphs] of Object.entries(flows)) {
      const lines = engineLines(flow, paragraphs);
      for (let i = 0; i < lines.length; i += 4) {
        const page = lines.slice(i, i + 4).map((l, k) => ({ ...l, baseline_y: 20 + 16 * k }));
        pages.push({ page_index: pages.length, frames: [{ frame_id: `${flow}-${pages.length}`, flow_id: flow, rect: { x: 0, y: 0, width: 100, height: 100 }, lines: page }] });
      }
    }
    return pages;
  }
  type Flows = { gemara: StoryParagraph[]; notes: StoryParagraph[] };
  const held = (pages: EnginePage[], before: EnginePage[]) => pages.map((p, i) => (before[i] && JSON.stringify(before[i]) === JSON.stringify(p) ? before[i]! : p));
  const bold = (start: number, end: number) => ({ start, end, format: { fontWeight: 700 } });
  const verse = (n: number): StoryParagraph =>
    freezeParagraph({ id: `v${n}`, text: `פסוק ${n} וידבר משה אל העם לאמר`, spans: [bold(0, 4)], ...(n % 3 === 0 ? { patch: { color: "#8a1c1c" } } : {}) });
  const note = (n: number): StoryParagraph => freezeParagraph({ id: `n${n}`, text: `הערה ${n} עיין שם`, spans: [{ start: 5, end: 7, format: { italic: true } }] });
  const base: Flows = { gemara: Array.from({ length: 24 }, (_, i) => verse(i + 1)), notes: Array.from({ length: 12 }, (_, i) => note(i + 1)) };
  const spliced = (list: readonly StoryParagraph[], at: number, out: number, ...put: StoryParagraph[]) => [...list.slice(0, at), ...put, ...list.slice(at + out)];
  const replaced = (flows: Flows, flow: keyof Flows, at: number, ...put: StoryParagraph[]): Flows => ({ ...flows, [flow]: spliced(flows[flow], at, 1, ...put) });
  const steps: Array<[string, (flows: Flows, history: Flows[]) => Flows]> = [
    ["a letter", (f) => replaced(f, "gemara", 5, freezeParagraph({ ...f.gemara[5]!, text: f.gemara[5]!.text.replace("משה", "משהה") }))],
    ["Enter", (f) => replaced(f, "gemara", 8, freezeParagraph({ id: "v9", text: "פסוק 9 וידבר", spans: [bold(0, 4)] }), freezeParagraph({ id: "v9b", text: "משה אל העם לאמר" }))],
    ["a paste of paragraphs", (f) => ({ ...f, gemara: spliced(f.gemara, 12, 0, ...Array.from({ length: 20 }, (_, i) => freezeParagraph({ ...verse(100 + i), id: `pasted${i}` }))) })],
    ["a paragraph moved between flows", (f) => ({ gemara: f.gemara.filter((p) => p.id !== "v3"), notes: [f.gemara.find((p) => p.id === "v3")!, ...f.notes] })],
    ["a style change", (f) => replaced(f, "gemara", 20, freezeParagraph({ ...f.gemara[20]!, spans: [bold(0, 4), { start: 8, end: 14, format: { underline: true } }] }))],
    ["undo of the style change", (_f, history) => history.at(-2)!],
    ["undo of the move", (_f, history) => history.at(-4)!],
  ];

  // Counts the reads of the paragraphs' texts: one as a paragraph's search
  // starts, one for each line looked for, and two where an old and a new
  // record are compared. The same record is wrapped once.
  function counting(): { wrap: (lookup: LineLookup) => LineLookup; reads: number } {
    const wrapped = new WeakMap<LineSource, LineSource>();
    const counter = {
      reads: 0,
      wrap: (lookup: LineLookup): LineLookup => (id) => {
        const source = lookup(id);
        if (!source) return undefined;
        let w = wrapped.get(source);
        if (!w) {
          w = { spans: source.spans, color: source.color, get text() { counter.reads++; return source.text; } };
          wrapped.set(source, w);
        }
        return w;
      },
    };
    return counter;
  }

  test("each edit of the table gives the full rebuild's pages, the pages it left as they were kept", () => {
    const cache = new PageDescriptorCache();
    const lookups = new LineRunLookups();
    let flows = base;
    const history = [base];
    let pages = layOut(base);
    let descriptors = cache.build(pages, lookups.build({ flows }));
    for (const [name, edit] of steps) {
      flows = edit(flows, history);
      history.push(flows);
      const next = held(layOut(flows), pages);
      const after = cache.build(next, lookups.build({ flows }));
      assert.deepEqual(after, layoutToPageDescriptors(layOut(flows), buildLineRunLookup({ flows })), name);
      // A page the answer left as it was, whose paragraphs stayed, keeps its descriptor.
      const before = history.at(-2)!;
      const stayed = new Set([...flows.gemara, ...flows.notes].filter((p) => before.gemara.includes(p) || before.notes.includes(p)).map((p) => p.id));
      next.forEach((page, i) => {
        if (page === pages[i] && page.frames![0]!.lines!.every((l) => stayed.has(l.paragraph_id!))) assert.equal(after[i], descriptors[i], `${name}: page ${i}`);
      });
      pages = next;
      descriptors = after;
    }
  });

  test("a page the answer kept, whose paragraph's search now reaches it elsewhere, is looked at again", () => {
    // A refrain: the same word four times, the third in bold. The second
    // answer drops a line of the first page, so the kept second page's lines
    // stand one word earlier and its bold moves from the first line to the second.
    const flows = { gemara: [freezeParagraph({ id: "r", text: "אמן אמן אמן אמן", spans: [bold(8, 11)] })] };
    const page = (index: number, words: string[]): EnginePage => ({
      page_index: index,
      frames: [{ frame_id: `f${index}`, flow_id: "gemara", rect: { x: 0, y: 0, width: 100, height: 100 }, lines: words.map((text, i) => line({ line_index: i, paragraph_id: "r", text, baseline_y: 20 + 16 * i })) }],
    });
    const second = page(1, ["אמן", "אמן"]);
    const cache = new PageDescriptorCache();
    const lookups = new LineRunLookups();
    const before = cache.build([page(0, ["אמן", "אמן"]), second], lookups.build({ flows }));
    const after = cache.build([page(0, ["אמן"]), second], lookups.build({ flows }));
    assert.deepEqual(after, layoutToPageDescriptors([page(0, ["אמן"]), second], buildLineRunLookup({ flows })));
    assert.notEqual(after[1]!.htmlContent, before[1]!.htmlContent);
  });

  test("a letter looks for the lines of its paragraph's pages only", () => {
    const cache = new PageDescriptorCache();
    const lookups = new LineRunLookups();
    const counter = counting();
    const pages = layOut(base);
    cache.build(pages, counter.wrap(lookups.build({ flows: base })));
    const everything = counter.reads;
    const flows = steps[0]![1](base, [base]);
    const next = held(layOut(flows), pages);
    counter.reads = 0;
    const after = cache.build(next, counter.wrap(lookups.build({ flows })));
    assert.deepEqual(after, layoutToPageDescriptors(layOut(flows), buildLineRunLookup({ flows })));
    const paragraphs = base.gemara!.length + base.notes!.length;
    const edited = next.filter((page) => page.frames![0]!.lines!.some((l) => l.paragraph_id === "v6"));
    assert.ok(edited.length >= 2 && edited.length < next.length / 4, `${edited.length} pages of ${next.length}`);
    assert.equal(everything, paragraphs + next.reduce((n, page) => n + page.frames![0]!.lines!.length, 0));
    // The edited paragraph's pages' lines, and its old and new record compared once for the kept page among them.
    const editedLines = edited.reduce((n, page) => n + page.frames![0]!.lines!.length, 0);
    assert.equal(counter.reads, paragraphs + editedLines + 2);
  });
});

describe("a mounted page given a new layout of it", () => {
  const lines = (texts: string[]) => texts.map((text, i) => line({ line_index: i, paragraph_id: "p", text, baseline_y: 20 + 16 * i }));
  const html = (texts: string[], width = 100) =>
    layoutToPageDescriptors([{ page_index: 0, frames: [{ frame_id: "f", flow_id: "gemara", rect: { x: 0, y: 0, width, height: 100 }, lines: lines(texts) }] }])[0]!.htmlContent;
  const before = html(["בראשית ברא", "אלהים את", "השמים ואת"]);
  const cases: Array<[string, string, number[] | null]> = [
    ["a letter in one line: that line alone is replaced", html(["בראשית ברא", "אלהים אתה", "השמים ואת"]), [1]],
    ["nothing changed", before, []],
    ["a line more: the page is built again", html(["בראשית ברא", "אלהים את", "השמים ואת", "הארץ"]), null],
    ["another frame width: the page is built again", html(["בראשית ברא", "אלהים את", "השמים ואת"], 120), null],
  ];
  for (const [name, after, replaced] of cases) {
    test(name, () => {
      const mounted = pageDom(before);
      const root = mounted.firstElementChild!;
      // The canvas's own wiring on the frame stays.
      const frame = root.querySelector<HTMLElement>(".vmr-interactive-frame")!;
      frame.dataset.layer = "text-main";
      const old = [...root.querySelectorAll(".vmr-line")];
      assert.equal(patchPageLines(root, before, after), replaced !== null);
      const now = [...root.querySelectorAll(".vmr-line")];
      if (replaced === null) {
        assert.deepEqual(now, old);
        return;
      }
      assert.deepEqual(now.flatMap((element, i) => (element === old[i] ? [] : [i])), replaced);
      assert.equal(root.querySelector(".vmr-interactive-frame"), frame);
      const fresh = pageDom(after).firstElementChild!.querySelector(".vmr-frame-inner")!.innerHTML;
      assert.equal(root.querySelector(".vmr-frame-inner")!.innerHTML, fresh);
    });
  }
});

describe("a notes page as the engine placed it", () => {
  // A tractate's first page whose notes stand in a band of two columns: each
  // line's box, as the canvas draws it from the first-glyph answer, against
  // its glyphs in the full answer.
  const full = notesPageFixture as unknown as { pages: EnginePage[] };
  const page = pageDom(layoutToPageDescriptors(firstGlyphForm(full).pages)[0]!.htmlContent);
  const points = (text: string | undefined) => (text === undefined ? undefined : Number.parseFloat(text));
  for (const frame of full.pages[0]!.frames ?? []) {
    test(`${frame.flow_id}: every line's box holds its glyphs inside the frame`, () => {
      const element = page.querySelector(`[data-frame-id="${frame.frame_id}"]`)!;
      const boxes = [...element.querySelectorAll(".vmr-line")] as HTMLElement[];
      const lines = frame.lines ?? [];
      assert.equal(boxes.length, lines.length);
      const frameWidth = frame.rect!.width!;
      lines.forEach((line, i) => {
        const glyphs = (line.glyphs ?? []) as Array<{ x: number; width: number }>;
        const inkLeft = Math.min(...glyphs.map((g) => g.x));
        const inkRight = Math.max(...glyphs.map((g) => g.x + g.width));
        // The box is the frame's width unless it names its own place.
        const left = points(declared(boxes[i]!, "left")) ?? 0;
        const width = points(declared(boxes[i]!, "width")) ?? frameWidth - left;
        const name = `${frame.frame_id} line ${i}`;
        assert.ok(left >= -1 && left + width <= frameWidth + 1, `${name}: box ${left}..${left + width} in ${frameWidth}`);
        // A glyph may hang a little into the margin (punctuation, a mark).
        assert.ok(inkLeft >= left - 3, `${name}: ink from ${inkLeft}, box from ${left}`);
        // Right to left, the text ends at the box's right edge, as its glyphs do.
        assert.ok(Math.abs(left + width - inkRight) <= 1, `${name}: ink to ${inkRight}, box to ${left + width}`);
      });
    });
  }
});
