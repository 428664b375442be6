// A paragraph's style as the page sends it and as the interface shows it:
// one answer for the conversion, the style list and the inspector.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { resolveParagraphStyle, styleListEntries, undefinedStyle } from "../../src/document/styleSheet.ts";
import { documentStateToDocumentRoot } from "../../src/document/toRoot.ts";
import type { DocumentState, StyleRecord } from "../../src/document/types.ts";

function book(template: string, styleId: string, styles?: Record<string, StyleRecord>): DocumentState {
  return { title: "t", templateType: template, flows: { gemara: [{ id: "p", styleId, text: "פרק ראשון" }] }, ...(styles ? { styles } : {}) };
}

// The style the host is given for the book's one paragraph.
function sent(state: DocumentState): Record<string, unknown> {
  const root = documentStateToDocumentRoot(state) as any;
  const id = root.sections[0].flows[0].paragraphs[0].style_id;
  return root.paragraph_styles.find((style: { id: string }) => style.id === id);
}

describe("paragraph styles", () => {
  // [what, template, style id, stored styles, sent id, weight, size]
  const cases: Array<[string, string, string, Record<string, StyleRecord> | undefined, string, number, number]> = [
    ["a Talmud page's chapter heading", "gemara", "style-gemara-heading", undefined, "style-gemara-heading", 700, 20],
    ["an import's first heading takes the Talmud page's chapter heading", "gemara", "heading-1", undefined, "style-gemara-heading", 700, 20],
    ["its second heading is defined from the main text", "gemara", "heading-2", undefined, "heading-2", 700, 17.55],
    ["a prose book's first heading", "prose", "heading-1", undefined, "heading-1", 700, 17.6],
    ["a quotation keeps the body's size", "prose", "blockquote", undefined, "blockquote", 400, 11],
    ["a style of the user's own wins", "prose", "heading-1", { "heading-1": { id: "heading-1", name: "שלי", fontSizePt: 30, fontWeight: 400 } }, "heading-1", 400, 30],
    // A book saved by an earlier version holds the placeholder it was sent: the template's style is taken instead.
    ["a saved placeholder of a template's style", "gemara", "style-gemara-heading", { "style-gemara-heading": undefinedStyle("style-gemara-heading") as unknown as StyleRecord }, "style-gemara-heading", 700, 20],
    ["a saved placeholder of an import's role", "prose", "heading-2", { "heading-2": undefinedStyle("heading-2") as unknown as StyleRecord }, "heading-2", 700, 14.3],
    ["a name nothing defines stays a placeholder", "prose", "my-style", undefined, "my-style", 400, 11],
  ];
  for (const [what, template, styleId, styles, sentId, weight, size] of cases) {
    test(what, () => {
      const state = book(template, styleId, styles);
      const host = sent(state);
      assert.deepEqual([host["id"], host["font_weight"], host["font_size_pt"]], [sentId, weight, size]);
      const shown = resolveParagraphStyle(state, styleId, "gemara");
      assert.deepEqual([shown.id, shown.font_weight, shown.font_size_pt, shown.line_height_pt], [sentId, weight, size, host["line_height_pt"]]);
      const row = styleListEntries(state).find((entry) => entry.id === sentId);
      assert.deepEqual(row && [row.fontWeight, row.fontSizePt, row.lineHeightPt], [weight, size, host["line_height_pt"]]);
    });
  }

  test("a quotation is indented from both sides, a list item from its start", () => {
    const quote = sent(book("prose", "blockquote"));
    assert.deepEqual([quote["indent_start_pt"], quote["indent_end_pt"]], [18, 18]);
    const item = sent(book("notes", "list-item"));
    assert.deepEqual([item["indent_start_pt"], item["indent_end_pt"]], [14, undefined]);
  });

  test("a paragraph without a style shows its flow's default", () => {
    assert.equal(resolveParagraphStyle({ templateType: "prose" }, undefined, "gemara").id, "normal");
    assert.equal(resolveParagraphStyle({ templateType: "gemara" }, undefined, "gemara").id, "style-gemara-main");
    assert.equal(resolveParagraphStyle({ templateType: "gemara" }, "", "rashi").font_family, "Noto Rashi Hebrew");
  });
});
