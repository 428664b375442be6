// A paragraph's element on the editing surface and the reading of the surface
// back into the story.
import "../support/dom.ts";
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import type { StoryParagraph, StorySpan } from "../../src/document/types.ts";
import { parseParagraphDom, renderParagraphDom, TEXT_PIECE_UNITS, textPieceEnds } from "../../src/editor/paragraphDom.ts";
import { applyPatchToElement, extractPatchFromElement } from "../../src/editor/patchDom.ts";
import { balanceGroups, GROUP_CLASS, nextParagraph, OPEN_GROUP_CLASS, openGroupsAround, openLastGroup, paragraphElementOf, paragraphIndex, previousParagraph, showInGroups } from "../../src/editor/paragraphList.ts";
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

  // Line breaks are line feeds in the text; a paragraph whose last line would
  // be empty ends in a `br` that gives the line its height and reads as nothing.
  const lines: Array<[string, StoryParagraph, string]> = [
    ["an empty paragraph", { id: "a", styleId: "", text: "" }, "<br>"],
    ["a line break inside", { id: "a", styleId: "", text: "ab\ncd" }, "ab\ncd"],
    ["a line break at the end", { id: "a", styleId: "", text: "ab\n" }, "ab\n<br>"],
    ["two line breaks", { id: "a", styleId: "", text: "\n\n" }, "\n\n<br>"],
    ["a bold line after a break", { id: "a", styleId: "", text: "ab\ncd", spans: [{ start: 3, end: 5, format: { fontWeight: 700 } }] }, 'ab\n<span style="font-weight: bold;" data-vmr-format="{&quot;fontWeight&quot;:700}">cd</span>'],
  ];
  for (const [name, p, html] of lines) {
    test(`line breaks: ${name}`, () => {
      const element = renderParagraphDom(p);
      assert.equal(element.innerHTML, html);
      assert.deepEqual(parseParagraphDom(element), p);
    });
  }

  const breaks: Array<[string, string, string]> = [
    ["a br between letters is a line break", "<p>ab<br>cd</p>", "ab\ncd"],
    ["the last br holds the line only", "<p>ab<br></p>", "ab"],
    ["a br and its holder at the end", "<p>ab<br><br></p>", "ab\n"],
    ["a br inside a bold end", "<p>ab<b>c<br></b></p>", "abc"],
    ["a lone br is an empty paragraph", "<p><br></p>", ""],
  ];
  for (const [name, html, text] of breaks) test(`reading: ${name}`, () => assert.equal(parseParagraphDom(fromHtml(html)).text, text));

  test("one long line of many spans, astral characters among them, renders each piece under its own span", () => {
    // An imported line of running text: a bold word, an italic one and an emoji in every verse.
    const verse = `בראשית 😀ברא אלהים ${SHMA} `;
    const points = Array.from(verse).length;
    const n = 20000;
    const spans = [];
    for (let i = 0; i < n; i++) {
      spans.push({ start: i * points + 7, end: i * points + 11, format: { fontWeight: 700 } });
      spans.push({ start: i * points + 12, end: i * points + 16, format: { italic: true } });
    }
    const p: StoryParagraph = { id: "a", styleId: "", text: verse.repeat(n), spans };
    const element = renderParagraphDom(p);
    const bold = [...element.querySelectorAll("span")].filter((e) => (e as HTMLElement).style.fontWeight === "bold");
    assert.equal(bold.length, n);
    assert.ok(bold.every((e) => e.textContent === "😀ברא"), bold.find((e) => e.textContent !== "😀ברא")?.textContent ?? "");
    assert.equal(element.textContent, p.text);
    assert.deepEqual(roundTrip(p), p);
  });

  // A long paragraph's text is written as pieces; each one must end where
  // nothing is cut in two, and the pieces must read back as the one text.
  const CANTILLATED = "בְּרֵאשִׁ֖ית בָּרָ֣א אֱלֹהִ֑ים ";
  const long: Array<[string, string, StorySpan[] | undefined, RegExp]> = [
    ["cantillated verses with spaces", CANTILLATED.repeat(400), undefined, / $/],
    ["line feeds and no spaces", "אבגדהוזחטי\n".repeat(900), undefined, /\n$/],
    // No space or line feed anywhere: any point not inside a cluster.
    ["pointed letters and emoji without a space", `${SHMA}😀\u{1F469}\u200D\u{1F52C}`.repeat(700), undefined, /[^\u200D\uD83D]$/u],
    ["cantillated words run together, marks at every other unit", "בְּרֵאשִׁ֖יתבָּרָ֣א".repeat(600), undefined, /[^\u200D]$/u],
    [
      "a bold stretch longer than a piece among plain ones",
      CANTILLATED.repeat(300),
      [{ start: 3000, end: 7000, format: { fontWeight: 700 } }],
      / $/,
    ],
  ];
  for (const [name, text, spans, endsWell] of long) {
    test(`a long paragraph is written in pieces that read back as one: ${name}`, () => {
      const p: StoryParagraph = { id: "a", styleId: "", text, ...(spans ? { spans } : {}) };
      const element = renderParagraphDom(p);
      const nodes: Text[] = [];
      const walker = document.createTreeWalker(element, 4);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) nodes.push(n as Text);
      assert.ok(nodes.length > 4, `${nodes.length} text nodes`);
      nodes.forEach((node, i) => {
        const value = node.nodeValue!;
        assert.ok(value.length <= TEXT_PIECE_UNITS * 2, `${value.length} units`);
        const next = nodes[i + 1];
        // Where a piece ends inside one span (not at the span's own edge), the
        // next never opens with a mark, which belongs to the letter before it.
        if (next && next.parentNode === node.parentNode) {
          assert.match(value, endsWell);
          assert.doesNotMatch(next.nodeValue!, /^[\p{M}\u200D]/u);
        }
      });
      assert.equal(element.textContent, text);
      assert.deepEqual(roundTrip(p), p);
    });
  }
  test("a paragraph up to a piece's size is one text node, as before", () => {
    for (const text of ["שלום", "א ".repeat(TEXT_PIECE_UNITS / 2)]) {
      const element = renderParagraphDom({ id: "a", styleId: "", text });
      assert.equal(element.childNodes.length, 1);
      assert.equal(element.firstChild!.nodeValue, text);
    }
    assert.deepEqual(textPieceEnds(""), [0]);
  });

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

describe("paragraph groups", () => {
  // A surface from a notation: groups in brackets, loose paragraph ids between them.
  const surfaceOf = (layout: Array<string[] | string>): HTMLElement => {
    const surface = document.createElement("div");
    document.body.replaceChildren(surface);
    const p = (id: string) => renderParagraphDom({ id, styleId: "", text: `t-${id}` });
    for (const item of layout) {
      if (typeof item === "string") surface.append(p(item));
      else {
        const group = document.createElement("div");
        group.className = GROUP_CLASS;
        group.append(...item.map(p));
        surface.append(group);
      }
    }
    return surface;
  };
  const layoutOf = (surface: HTMLElement) =>
    Array.from(surface.children, (g) => (g.classList.contains(GROUP_CLASS) ? Array.from(g.children, (p) => p.getAttribute("data-para-id")) : g.getAttribute("data-para-id")));

  const cases: Array<[string, number, Array<string[] | string>, Array<string[] | string>]> = [
    ["a loose paragraph joins the group before it", 4, [["a", "b"], "c", ["d"]], [["a", "b", "c"], ["d"]]],
    ["a loose first paragraph joins the group after it", 4, ["a", ["b", "c"]], [["a", "b", "c"]]],
    ["loose paragraphs alone get a group", 4, ["a", "b"], [["a", "b"]]],
    ["a group over the size is cut into near-equal parts", 3, [["a", "b", "c", "d", "e", "f", "g"]], [["a", "b", "c"], ["d", "e", "f"], ["g"]]],
    ["an empty group goes", 4, [["a"], [], ["b", "c"]], [["a"], ["b", "c"]]],
    ["a small group joins its smaller neighbour when both fit", 8, [["a", "b", "c", "d", "e"], ["f"], ["g", "h", "i"]], [["a", "b", "c", "d", "e"], ["f", "g", "h", "i"]]],
    ["a small group stays when no neighbour has room", 4, [["a", "b", "c", "d"], ["e"], ["f", "g", "h", "i"]], [["a", "b", "c", "d"], ["e"], ["f", "g", "h", "i"]]],
  ];
  for (const [name, size, before, after] of cases) {
    test(`balancing: ${name}`, () => {
      const surface = surfaceOf(before);
      const order = readSurface(surface, []).map((p) => p.id);
      balanceGroups(surface, size);
      assert.deepEqual(layoutOf(surface), after);
      assert.deepEqual(readSurface(surface, []).map((p) => p.id), order);
    });
  }

  test("the caret stays on its letter and its part of a cut group stays in place", () => {
    const surface = surfaceOf([["a", "b", "c", "d", "e", "f"]]);
    const group = surface.firstElementChild!;
    const text = surface.querySelector('[data-para-id="e"]')!.firstChild!;
    getSelection()!.collapse(text, 2);
    balanceGroups(surface, 2);
    assert.deepEqual(layoutOf(surface), [["a", "b"], ["c", "d"], ["e", "f"]]);
    assert.equal(surface.lastElementChild, group);
    assert.deepEqual([getSelection()!.anchorNode, getSelection()!.anchorOffset], [text, 2]);
  });

  test("order and neighbours across group edges", () => {
    const surface = surfaceOf([["a", "b"], ["c"], "d", ["e"]]);
    const el = (id: string) => surface.querySelector<HTMLElement>(`[data-para-id="${id}"]`)!;
    assert.deepEqual(["a", "b", "c", "d", "e"].map((id) => paragraphIndex(surface, el(id))), [0, 1, 2, 3, 4]);
    assert.deepEqual(["a", "b", "c", "d", "e"].map((id) => previousParagraph(surface, el(id))?.getAttribute("data-para-id")), [undefined, "a", "b", "c", "d"]);
    assert.deepEqual(["a", "b", "c", "d", "e"].map((id) => nextParagraph(surface, el(id))?.getAttribute("data-para-id")), ["b", "c", "d", "e", undefined]);
    assert.equal(paragraphElementOf(surface, el("c").firstChild), el("c"));
    assert.equal(paragraphElementOf(surface, surface.firstElementChild), undefined);
    showInGroups(surface, ["a", "b", "c", "d", "e"].map(el), 2);
    assert.deepEqual(layoutOf(surface), [["a", "b"], ["c", "d"], ["e"]]);
  });

  test("the groups at the selection's ends, their neighbours and the last group are marked open, and no others", () => {
    const surface = surfaceOf([["a"], ["b"], ["c"], ["d"], ["e"], ["f"], ["g"], ["h"]]);
    const el = (id: string) => surface.querySelector<HTMLElement>(`[data-para-id="${id}"]`)!;
    const open = () => Array.from(surface.children, (g, i) => (g.classList.contains(OPEN_GROUP_CLASS) ? i : -1)).filter((i) => i >= 0);
    const first = openGroupsAround(surface, [el("a").firstChild, el("f").firstChild], new Set());
    assert.deepEqual(open(), [0, 1, 4, 5, 6, 7]);
    const second = openGroupsAround(surface, [el("c"), null], first);
    assert.deepEqual(open(), [1, 2, 3, 7]);
    // A point between a group's paragraphs stands on the group itself.
    const third = openGroupsAround(surface, [surface.lastElementChild], second);
    assert.deepEqual(open(), [6, 7]);
    // A group added at the end takes over: the one before it is no longer the last.
    const added = document.createElement("div");
    added.className = GROUP_CLASS;
    added.append(renderParagraphDom({ id: "i", styleId: "", text: "t-i" }));
    surface.append(added);
    openGroupsAround(surface, [el("b")], third);
    assert.deepEqual(open(), [0, 1, 2, 8]);
    // A paragraph left directly on the surface after the groups marks no group as the last.
    surface.append(el("i"));
    added.remove();
    const fourth = openGroupsAround(surface, [el("b")], new Set(surface.querySelectorAll(`.${OPEN_GROUP_CLASS}`)));
    assert.deepEqual(open(), [0, 1, 2]);
    // With the selection elsewhere the marks stay, and the last group (once more at the end) joins them.
    surface.append(added);
    added.append(el("i"));
    const kept = openLastGroup(surface, fourth);
    assert.deepEqual(open(), [0, 1, 2, 8]);
    openGroupsAround(surface, [el("e")], kept);
    assert.deepEqual(open(), [3, 4, 5, 8]);
  });

  test("stray text in a group becomes a paragraph in that group; a group pasted into a group gives its content", () => {
    const surface = surfaceOf([["a"], ["b"]]);
    surface.firstElementChild!.append("typed");
    const nested = document.createElement("div");
    nested.className = GROUP_CLASS;
    nested.append(renderParagraphDom({ id: "c", styleId: "", text: "copied" }));
    surface.lastElementChild!.append(nested);
    assert.ok(adoptStrayContent(surface, () => "n1"));
    assert.deepEqual(layoutOf(surface), [["a", "n1"], ["b", "c"]]);
    assert.deepEqual(readSurface(surface, []).map((p) => p.text), ["t-a", "typed", "t-b", "copied"]);
  });
});
