// The five named entities and numeric references, each decoded once, so an
// escaped ampersand before "lt;" stays the four characters "&lt;". A number
// outside Unicode or naming a surrogate is not a character: it reads as U+FFFD.

const NAMED: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };
const REFERENCE = /&(amp|lt|gt|quot|apos|#[xX][0-9a-fA-F]+|#[0-9]+);/g;

function fromCodePoint(value: number): string {
  if (!Number.isFinite(value) || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return "\uFFFD";
  return String.fromCodePoint(value);
}

export function decodeXmlEntities(text: string): string {
  if (text.indexOf("&") < 0) return text;
  return text.replace(REFERENCE, (_, body: string) => {
    const named = NAMED[body];
    if (named !== undefined) return named;
    const hex = body[1] === "x" || body[1] === "X";
    return fromCodePoint(hex ? parseInt(body.slice(2), 16) : parseInt(body.slice(1), 10));
  });
}
