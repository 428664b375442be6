// Lists: the numbering part's levels, counters shared by every instance of
// one abstract list for the whole import, and the markers they print.
import { attribute, children, descendants, firstDescendant, rootOf, scanXml } from "./xmlScan.ts";
import { decodeXmlEntities } from "./xmlEntities.ts";
import { firstChild, number, round1 } from "./docxProperties.ts";

export interface NumberingLevel {
  ilvl: number;
  start: number;
  numFmt: string;
  lvlText: string;
  indentPt?: number;
}

export interface DocxNumbering {
  /** abstractNumId → level → definition */
  abstracts: Map<string, Map<number, NumberingLevel>>;
  /** numId → abstractNumId */
  instances: Map<string, string>;
}

const LEVELS = 10;
// The highest start a word processor lets a list take. A larger number from a
// file would make markers of millions of letters (and fail building them).
const MAX_START = 32767;

function levelOf(value: string | undefined): number {
  const n = number(value);
  return n === undefined ? 0 : Math.max(0, Math.min(LEVELS - 1, Math.floor(n)));
}

function val(el: Parameters<typeof firstChild>[0], name: string): string | undefined {
  const child = firstChild(el, name);
  const v = child ? attribute(child, "w:val") : undefined;
  return v === undefined ? undefined : decodeXmlEntities(v);
}

export function parseDocxNumberingXml(xml: string | undefined): DocxNumbering {
  const numbering: DocxNumbering = { abstracts: new Map(), instances: new Map() };
  if (!xml) return numbering;
  const root = rootOf(scanXml(xml));
  for (const abstract of descendants(root, "w:abstractNum")) {
    const id = attribute(abstract, "w:abstractNumId");
    if (id === undefined) continue;
    const levels = new Map<number, NumberingLevel>();
    for (const lvl of children(abstract, "w:lvl")) {
      const ilvl = levelOf(attribute(lvl, "w:ilvl"));
      const start = number(val(lvl, "w:start"));
      const level: NumberingLevel = {
        ilvl,
        start: start === undefined || start === 0 ? 1 : Math.min(start, MAX_START),
        numFmt: val(lvl, "w:numFmt") ?? "decimal",
        lvlText: val(lvl, "w:lvlText") ?? `%${ilvl + 1}.`,
      };
      const ind = firstDescendant(lvl, "w:ind");
      if (ind) {
        for (const name of ["w:left", "w:start", "w:right"]) {
          const n = number(attribute(ind, name));
          if (n !== undefined) {
            level.indentPt = round1(n / 20);
            break;
          }
        }
      }
      levels.set(ilvl, level);
    }
    numbering.abstracts.set(id, levels);
  }
  for (const num of descendants(root, "w:num")) {
    const numId = attribute(num, "w:numId");
    const abstractId = val(num, "w:abstractNumId");
    if (numId !== undefined && abstractId !== undefined) numbering.instances.set(numId, abstractId);
  }
  return numbering;
}

const HUNDREDS = ["", "ק", "ר", "ש"];
const TENS = ["", "י", "כ", "ל", "מ", "נ", "ס", "ע", "פ", "צ"];
const UNITS = ["", "א", "ב", "ג", "ד", "ה", "ו", "ז", "ח", "ט"];

/** List letters: plain letter values, 15 and 16 as טו and טז, no geresh. */
export function toHebrewListMarker(value: number): string {
  if (!Number.isFinite(value) || value <= 0) return "א";
  let n = Math.floor(value);
  if (n <= 0) return "א";
  let out = "ת".repeat(Math.floor(n / 400));
  n %= 400;
  out += HUNDREDS[Math.floor(n / 100)]!;
  n %= 100;
  if (n === 15) return out + "טו";
  if (n === 16) return out + "טז";
  return out + TENS[Math.floor(n / 10)]! + UNITS[n % 10]!;
}

const ROMAN: readonly [number, string][] = [
  [1000, "M"], [900, "CM"], [500, "D"], [400, "CD"], [100, "C"], [90, "XC"],
  [50, "L"], [40, "XL"], [10, "X"], [9, "IX"], [5, "V"], [4, "IV"], [1, "I"],
];

function roman(value: number): string {
  let n = Math.max(1, Math.min(3999, Math.floor(value)));
  let out = "";
  for (const [v, s] of ROMAN) {
    while (n >= v) {
      out += s;
      n -= v;
    }
  }
  return out;
}

function letter(value: number): string {
  const n = Math.max(1, Math.floor(value));
  return String.fromCharCode(0x61 + ((n - 1) % 26));
}

export function formatSingleLevelCounter(value: number, format: string): string {
  const f = format.toLowerCase();
  if (f === "bullet") return "•";
  if (f.includes("hebrew")) return toHebrewListMarker(value);
  if (f === "lowerletter") return letter(value);
  if (f === "upperletter") return letter(value).toUpperCase();
  if (f === "lowerroman") return roman(value).toLowerCase();
  if (f === "upperroman") return roman(value);
  return String(value);
}

/** Counters of the whole import, ten levels per abstract list. */
export class ListCounters {
  private readonly counters = new Map<string, number[]>();

  constructor(private readonly numbering: DocxNumbering) {}

  /** Advances level `ilvl` of list instance `numId` and answers its marker and indent. */
  advanceAndFormatListMarker(numId: string, ilvl: number): { marker: string; indentPt: number } {
    const level = Math.max(0, Math.min(LEVELS - 1, Math.floor(ilvl)));
    const abstractId = this.numbering.instances.get(numId);
    const levels = abstractId !== undefined ? this.numbering.abstracts.get(abstractId) : undefined;
    const key = abstractId !== undefined ? `a:${abstractId}` : `n:${numId}`;
    let counters = this.counters.get(key);
    if (!counters) {
      counters = new Array<number>(LEVELS).fill(0);
      this.counters.set(key, counters);
    }
    const startOf = (l: number) => levels?.get(l)?.start ?? 1;
    for (let l = 0; l < level; l++) if (counters[l] === 0) counters[l] = startOf(l);
    counters[level] = counters[level] === 0 ? startOf(level) : counters[level]! + 1;
    for (let l = level + 1; l < LEVELS; l++) counters[l] = 0;

    const current = levels?.get(level);
    const indentPt = current?.indentPt ?? (level + 1) * 18;
    const currentFormat = current?.numFmt ?? "decimal";
    if (currentFormat.toLowerCase() === "bullet") return { marker: "•", indentPt };
    const text = current?.lvlText ?? (level === 0 ? "%1." : Array.from({ length: level + 1 }, (_, k) => `%${k + 1}`).join(".") + ".");
    let marker = text.replace(/%([1-9])/g, (_, digit: string) => {
      const l = Number(digit) - 1;
      const value = counters![l] === 0 || counters![l] === undefined ? 1 : counters![l]!;
      return formatSingleLevelCounter(value, levels?.get(l)?.numFmt ?? currentFormat);
    });
    if (marker.trim() === "") marker = formatSingleLevelCounter(counters[level]!, currentFormat) + ".";
    return { marker: marker.trim(), indentPt };
  }
}
