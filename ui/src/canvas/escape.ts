// Escaping of every data text written into page HTML, as text or attribute.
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
