// Escaping of every data text written into page HTML, as text or attribute,
// and the checks that let a colour or inline markup from the document through.
const ENTITIES: Readonly<Record<string, string>> = {
  "&": "&amp;",
  "<": "&lt;",
  ">": "&gt;",
  '"': "&quot;",
  "'": "&#039;",
};

const SPECIAL = /[&<>"']/;
const SPECIAL_ALL = /[&<>"']/g;
const SPECIAL_IN_QUOTES = /[&<>"]/;
const SPECIAL_IN_QUOTES_ALL = /[&<>"]/g;
const entity = (c: string): string => ENTITIES[c]!;

export function escapeHtml(text: unknown): string {
  // The engine's numbers are written into attributes by the thousand.
  if (typeof text === "number") return String(text);
  const value = typeof text === "string" ? text : String(text ?? "");
  // Most texts hold nothing to escape; they are returned as they are.
  return SPECIAL.test(value) ? value.replace(SPECIAL_ALL, entity) : value;
}

/**
 * For a value written between double quotes only (the page's style
 * attributes, whose font names are quoted with apostrophes).
 */
export function escapeQuotedAttribute(text: string): string {
  return SPECIAL_IN_QUOTES.test(text) ? text.replace(SPECIAL_IN_QUOTES_ALL, entity) : text;
}

/** A number in points with two decimals, for inline styles. */
export const pt = (value: number): string => `${value.toFixed(2)}pt`;

const COLOR_FORMS = [
  /^#[0-9a-f]{3,8}$/i,
  /^rgba?\([0-9\s.,%]*\)$/i,
  /^hsla?\([0-9\s.,%a-z]*\)$/i,
  /^[a-z]{3,20}$/i,
];

/** The colour text when it is one plain colour value, else undefined. */
export function safeCssColor(text: unknown): string | undefined {
  if (typeof text !== "string") return undefined;
  const trimmed = text.trim();
  return COLOR_FORMS.some((form) => form.test(trimmed)) ? trimmed : undefined;
}

const INLINE_TAGS = new Set(["b", "strong", "em", "i", "span", "mark"]);
const TAG = /<(\/?)([a-z][a-z0-9-]*)\b(?:[^<>"']|"[^"]*"|'[^']*')*>/giu;

/**
 * Text that may hold inline markup, rebuilt as inert HTML: the six inline
 * tags come back bare and balanced, any other tag is dropped, and all text is
 * escaped. No attribute survives, so document text can neither style nor
 * cover the interface, nor take its ids and classes.
 */
export function sanitizeInlineMarkup(text: string): string {
  let html = "";
  const open: string[] = [];
  let last = 0;
  for (const match of text.matchAll(TAG)) {
    html += escapeHtml(text.slice(last, match.index));
    last = match.index! + match[0].length;
    const name = match[2]!.toLowerCase();
    if (!INLINE_TAGS.has(name)) continue;
    if (match[1] === "") {
      open.push(name);
      html += `<${name}>`;
    } else if (open.includes(name)) {
      while (open.length > 0) {
        const top = open.pop()!;
        html += `</${top}>`;
        if (top === name) break;
      }
    }
  }
  html += escapeHtml(text.slice(last));
  while (open.length > 0) html += `</${open.pop()}>`;
  return html;
}
