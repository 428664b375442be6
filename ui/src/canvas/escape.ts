// Escaping of every data text written into page HTML, as text or attribute.
const ENTITIES: Readonly<Record<string, string>> = {
  "&": "&amp;",
  "<": "&lt;",
  ">": "&gt;",
  '"': "&quot;",
  "'": "&#039;",
};

export function escapeHtml(text: unknown): string {
  return String(text ?? "").replace(/[&<>"']/g, (c) => ENTITIES[c]!);
}

export const escapeText = escapeHtml;

/** A number in points with two decimals, for inline styles. */
export const pt = (value: number): string => `${value.toFixed(2)}pt`;
