// A Word paragraph style → one of the page's style ids, by words in its id or
// display name; an unknown style passes through.

const RULES: readonly [readonly string[], string, string?][] = [
  [["subtitle"], "heading-2"],
  [["heading 1", "heading1", "כותרת 1", "כותרת1", "title", "כותרת ראשית"], "heading-1", "1"],
  [["heading 2", "heading2", "כותרת 2", "כותרת2", "כותרת משנה"], "heading-2", "2"],
  [["heading 3", "heading3", "כותרת 3", "כותרת3"], "heading-3", "3"],
  [["quote", "ציטוט", "blockquote"], "blockquote"],
  [["footnote", "הערת שוליים", "endnote", "הערת סיום"], "style-footnotes"],
  [["list", "רשימה"], "list-item"],
  [["normal", "body", "רגיל", "גוף הטקסט"], "default-body"],
];

export function mapDocxStyleId(styleId: string, styleName?: string): string {
  const id = styleId.toLowerCase().trim();
  const name = (styleName ?? styleId).toLowerCase().trim();
  for (const [words, target, exactId] of RULES) {
    if (exactId !== undefined && id === exactId) return target;
    if (words.some((w) => id.includes(w) || name.includes(w))) return target;
  }
  return styleId.trim() === "" ? "default-body" : styleId;
}
