// Hebrew numerals: letter values with geresh and gershayim, as page numbers
// and counters of a Hebrew book are written.

export const GERESH = "\u05F3";
export const GERSHAYIM = "\u05F4";

const UNITS = ["", "א", "ב", "ג", "ד", "ה", "ו", "ז", "ח", "ט"];
const TENS = ["", "י", "כ", "ל", "מ", "נ", "ס", "ע", "פ", "צ"];
const HUNDREDS = ["", "ק", "ר", "ש"];

// Groups whose plain letter order spells a word that is avoided.
const EXCEPTIONS: ReadonlyMap<number, string> = new Map([
  [270, "ער"],
  [272, "ערב"],
  [275, "ערה"],
  [298, "חרצ"],
  [304, "דש"],
  [344, "שדמ"],
  [359, "נטש"],
  [698, "תרחצ"],
  [744, "תשדמ"],
]);

// The letters of a group of 1 to 999 (0 gives nothing), unpunctuated.
function groupLetters(value: number): string {
  if (value <= 0) return "";
  const exception = EXCEPTIONS.get(value);
  if (exception !== undefined) return exception;
  let rest = value;
  let out = "ת".repeat(Math.floor(rest / 400));
  rest %= 400;
  out += HUNDREDS[Math.floor(rest / 100)];
  rest %= 100;
  // Fifteen and sixteen are not written with the letters of the divine name.
  if (rest === 15) return out + "טו";
  if (rest === 16) return out + "טז";
  return out + TENS[Math.floor(rest / 10)] + UNITS[rest % 10];
}

function punctuate(letters: string): string {
  const chars = Array.from(letters);
  if (chars.length === 0) return "";
  if (chars.length === 1) return letters + GERESH;
  return chars.slice(0, -1).join("") + GERSHAYIM + chars[chars.length - 1];
}

/** The Hebrew numeral of a number; the empty text below 1 or for a non-number. */
export function toHebrewGematria(value: unknown): string {
  if (typeof value !== "number" || !Number.isFinite(value) || value < 1) return "";
  const whole = Math.floor(value);
  let thousands = Math.floor(whole / 1000);
  const remainder = whole % 1000;
  let out = "";
  if (thousands > 0) {
    while (thousands >= 1000) {
      out += "תתר";
      thousands -= 1000;
    }
    const letters = groupLetters(thousands);
    if (letters !== "") out += letters + GERESH;
  }
  if (remainder > 0) out += punctuate(groupLetters(remainder));
  return out;
}
