// A paragraph's element on the editing surface and the reading of the surface
// back into the story.
import "../support/dom.ts";
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import type { StoryParagraph } from "../../src/document/types.ts";
import { parseParagraphDom, renderParagraphDom } from "../../src/editor/paragraphDom.ts";
import { applyPatchToElement, extractPatchFromElement } from "../../src/editor/patchDom.ts";
import { adoptStrayContent, dedupeParagraphIds, readSurface } from "../../src/editor/surface.ts";

const SHMA = "שְׁמַע";
const roundTrip = (p: StoryParagraph): StoryParagraph => parseParagraphDom(renderParagraphDom(p));

const fromHtml = (html: string): HTMLElement => {
  const host = document.createElement("div");
  host.innerHTML = html;
  return host.firstElementChild as HTMLElement;
};

describe("paragraph element", () => {
  const kept: Array<[string, StoryParagraph]> = [
    ["plain", { id: "a", styleId: "s", text: "שלום" }],
    ["an emoji and pointed letters before a span", { id: "a", styleId: "", text: `😀${SHMA} שלום`, spans: [{ start: 8, end: 12, format: { fontWeight: 700 } }] }],
    [
      "properties the surface cannot show",
      {
        id: "a",
        styleId: "",
        text: "ab cd ef",
        spans: [
          { start: 0, end: 2, format: { linkUrl: "https://example.org/?a=1&b=\"2\"" } },
          { start: 3, end: 5, format: { characterStyleId: "footnote-ref", fontScale: 0.6 } },
          { start: 6, end: 8, format: { fontWeight: 500, trackingEm: 0.05 } },
        ],
      },
    ],
    ["a patch with keys outside the style form", { id: "a", styleId: "", text: "x", patch: { columnSpan: "SpanAllColumns", color: "#aa0000", alignment: "Justified", firstLineIndentPt: 0 } }],
  ];
  for (const [name, p] of kept) test(`round trip keeps it: ${name}`, () => assert.deepEqual(roundTrip(p), p));

  test("what the surface shows of a span", () => {
    const element = renderParagraphDom({ id: "a", text: "abc", spans: [{ start: 1, end: 2, format: { fontWeight: 600, italic: true, underline: true, fontSizePt: 12, fontFamily: "David", color: "red" } }] });
    const span = element.querySelector("span")!;
    assert.equal(element.childNodes.length, 3);
    assert.deepEqual(
      [span.style.fontWeight, span.style.fontStyle, span.style.textDecoration, span.style.fontSize, span.style.fontFamily, span.style.color],
      ["bold", "italic", "underline", "12pt", "David", "red"],
    );
    assert.equal(renderParagraphDom({ id: "b", text: "ab", spans: [{ start: 0, end: 1, format: { linkUrl: "u" } }] }).querySelector("span")!.style.cssText, "");
  });

  test("pasted markup is read by its tags and styles", () => {
    const p = parseParagraphDom(fromHtml('<p data-para-id="x"><b>ab</b><i>c<u>d</u></i><span style="font-size: 9pt; font-family: \'X Y\'; color: blue">e</span><span style="font-weight: 400">f</span><br></p>'));
    assert.deepEqual(p, {
      id: "x",
      styleId: "",
      text: "abcdef",
      spans: [
        { start: 0, end: 2, format: { fontWeight: 700 } },
        { start: 2, end: 3, format: { italic: true } },
        { start: 3, end: 4, format: { italic: true, underline: true } },
        { start: 4, end: 5, format: { fontSizePt: 9, fontFamily: "X Y", color: "blue" } },
      ],
    });
  });

  test("style that only restates the surroundings (variables, keywords) is no format", () => {
    const p = parseParagraphDom(fromHtml('<p data-para-id="x">a<span style="font-family: var(--vmr-font-hebrew-body); color: inherit">b</span></p>'));
    assert.equal(p.spans, undefined);
  });

  test("a damaged or foreign format attribute falls back to the style form", () => {
    const p = parseParagraphDom(fromHtml('<p data-para-id="x"><span data-vmr-format="{oops" style="font-style: italic">a</span><span data-vmr-format=\'{"fontWeight":"700","italic":true,"x":1}\'>b</span></p>'));
    assert.deepEqual(p.spans, [{ start: 0, end: 2, format: { italic: true } }]);
  });

  const patches: Array<[string, string, Record<string, unknown> | undefined]> = [
    ["alignment and direction", 'style="text-align: justify" dir="LTR"', { alignment: "Justified", direction: "Ltr" }],
    ["lengths in pt and px", 'style="text-indent: 10pt; margin-top: 5px; font-size: 16px; line-height: 20px"', { firstLineIndentPt: 10, fontSizePt: 12, lineHeightPt: 15 }],
    ["weights", 'style="font-weight: bold"', { fontWeight: 700 }],
    ["other weight words", 'style="font-weight: lighter"', { fontWeight: 400 }],
    ["nothing set", "", undefined],
  ];
  for (const [name, attrs, expected] of patches) {
    test(`patch read from a pasted element: ${name}`, () => assert.deepEqual(extractPatchFromElement(fromHtml(`<p ${attrs}>x</p>`)), expected));
  }

  test("a patch written on an element", () => {
    const element = document.createElement("p");
    applyPatchToElement(element, { alignment: "Center", direction: "Rtl", indentStartPt: 0, spaceAfterPt: 3, fontWeight: 700, fontFamily: "" });
    assert.deepEqual([element.style.textAlign, element.dir, element.style.marginBottom, element.style.fontWeight, element.style.fontFamily], ["center", "rtl", "3pt", "700", ""]);
  });
});

describe("the surface", () => {
  const surfaceOf = (html: string): HTMLElement => {
    const surface = document.createElement("div");
    surface.innerHTML = html;
    return surface;
  };

  test("fields the element cannot carry come from the model paragraph of the same id", () => {
    const model: StoryParagraph[] = [
      { id: "a", styleId: "", text: "old", image: { assetPath: "p.png", widthPt: 1, heightPt: 1 }, ornament: { ornamentId: "o", widthPt: 1, heightPt: 1 }, tableRowMeta: { cells: 2 } },
      { id: "b", styleId: "", text: "same" },
    ];
    const surface = surfaceOf("");
    surface.append(...model.map((p) => renderParagraphDom(p)));
    surface.firstElementChild!.append("er");
    const read = readSurface(surface, model);
    assert.deepEqual(read[0], { ...model[0], text: "older" });
    // An unchanged paragraph is the model's own object.
    assert.equal(read[1], model[1]);
  });

  test("repeated ids get the smallest free counter", () => {
    const surface = surfaceOf('<p data-para-id="a">1</p><p data-para-id="a">2</p><p data-para-id="a.1">3</p><p data-para-id="a">4</p><p data-para-id="b">5</p>');
    assert.ok(dedupeParagraphIds(surface));
    assert.deepEqual(Array.from(surface.children, (e) => e.getAttribute("data-para-id")), ["a", "a.2", "a.1", "a.3", "b"]);
    assert.ok(!dedupeParagraphIds(surface));
  });

  test("text outside paragraph elements becomes paragraphs at its place", () => {
    let n = 0;
    const surface = surfaceOf('word <b>bold</b><p data-para-id="a">x</p><div>in a block</div><p>no id</p>\n<br>');
    assert.ok(adoptStrayContent(surface, () => `n${++n}`));
    const read = readSurface(surface, []);
    assert.deepEqual(read.map((p) => [p.id, p.styleId, p.text]), [["n1", "", "word bold"], ["a", "", "x"], ["n2", "", "in a block"], ["n3", "", "no id"]]);
    assert.deepEqual(read[0]!.spans, [{ start: 5, end: 9, format: { fontWeight: 700 } }]);
    assert.ok(!adoptStrayContent(surface, () => "never"));
  });

  test("an empty line break or bare newlines are not made paragraphs", () => {
    const surface = surfaceOf('<br><p data-para-id="a">x</p>\n');
    assert.ok(!adoptStrayContent(surface, () => "never"));
    assert.equal(surface.childNodes.length, 2);
  });
});
