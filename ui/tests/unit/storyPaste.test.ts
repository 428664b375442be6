// What a paste brings into the story, and its place at the caret.
import "../support/dom.ts";
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import type { StoryParagraph } from "../../src/document/types.ts";
import { insertParagraphsAt, paragraphsFromMarkup, paragraphsFromText } from "../../src/editor/paste.ts";

const counter = (): (() => string) => {
  let n = 0;
  return () => `n${++n}`;
};
const shape = (paragraphs: StoryParagraph[]) => paragraphs.map((p) => [p.id, p.styleId, p.text, p.spans ?? []]);

describe("pasted content", () => {
  const bold = { fontWeight: 700 };
  const markup: Array<[string, string, unknown[]]> = [
    ["paragraphs with a bold word", "<p>אחת <b>שתיים</b></p>\n<p>שלוש</p>", [["n1", "body", "אחת שתיים", [{ start: 4, end: 9, format: bold }]], ["n2", "body", "שלוש", []]]],
    ["the markup's line ends and no-break spaces are blanks", "<div>a\n   b&nbsp;c</div>", [["n1", "body", "a b c", []]]],
    ["loose text between blocks is a paragraph of its own", "x<p>y</p>z", [["n1", "body", "x", []], ["n2", "body", "y", []], ["n3", "body", "z", []]]],
    ["a br inside a block is a line break", "<p>a<br>b</p>", [["n1", "body", "a\nb", []]]],
    ["blocks inside blocks, empty ones left out", "<ul><li>one</li><li> </li><li>two</li></ul><p><br></p>", [["n1", "body", "one", []], ["n2", "body", "two", []]]],
    ["scripts and styles bring nothing", "<style>p{}</style><p>a<script>alert(1)</script></p>", [["n1", "body", "a", []]]],
    ["a paragraph of this editor keeps its id and style", '<p data-para-id="k" data-style-id="quote">q</p>', [["k", "quote", "q", []]]],
    ["a pre keeps its blanks", "<pre>a  b</pre>", [["n1", "body", "a  b", []]]],
  ];
  for (const [name, html, expected] of markup) test(`markup: ${name}`, () => assert.deepEqual(shape(paragraphsFromMarkup(html, document, "body", counter())), expected));

  test("text: a paragraph a line, blank lines and edge blanks left out, any line end", () => {
    assert.deepEqual(shape(paragraphsFromText("  a\r\nb\r\rc\t d \n\n", "body", counter())), [["n1", "body", "a", []], ["n2", "body", "b", []], ["n3", "body", "c  d", []]]);
  });

  const target: StoryParagraph = { id: "t", styleId: "s", text: "abcd", spans: [{ start: 1, end: 3, format: bold }], patch: { alignment: "Center" } };
  const pasted = (...texts: string[]): StoryParagraph[] => texts.map((text, i) => ({ id: `x${i}`, styleId: "body", text }));
  const insertions: Array<[string, number, StoryParagraph[], unknown[], { paraId: string; offset: number }]> = [
    ["one line in the middle joins the paragraph", 2, pasted("XY"), [["t", "s", "abXYcd", [{ start: 1, end: 2, format: bold }, { start: 4, end: 5, format: bold }]]], { paraId: "t", offset: 4 }],
    ["several: the first after the head, the last before the tail", 2, pasted("X", "Y", "Z"), [["t", "s", "abX", [{ start: 1, end: 2, format: bold }]], ["x1", "body", "Y", []], ["x2", "body", "Zcd", [{ start: 1, end: 2, format: bold }]]], { paraId: "x2", offset: 1 }],
    ["into an empty paragraph: no empty one left", 0, pasted("X", "Y"), [["t", "s", "X", []], ["x1", "body", "Y", []]], { paraId: "x1", offset: 1 }],
  ];
  for (const [name, offset, list, expected, caret] of insertions) {
    test(`insertion: ${name}`, () => {
      const at = offset === 0 ? { ...target, text: "", spans: [] } : target;
      const result = insertParagraphsAt(at, offset, list);
      assert.deepEqual(shape(result.paragraphs), expected);
      assert.deepEqual(result.caret, caret);
      assert.deepEqual(result.paragraphs[0]!.patch, { alignment: "Center" });
    });
  }
});
