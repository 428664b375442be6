// Colours between the page's CSS texts and the model's tagged colours.
import { isObject, type ColorJson } from "./types.ts";

const HEX6 = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/;
const HEX3 = /^#([0-9a-f])([0-9a-f])([0-9a-f])$/;
const RGB = /^rgb\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*\)$/;
const RGBA = /^rgba\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(?:\d+(?:\.\d*)?|\.\d+)\s*\)$/;

function channels(text: string): [number, number, number] | undefined {
  let m = HEX6.exec(text);
  if (m) return [parseInt(m[1]!, 16), parseInt(m[2]!, 16), parseInt(m[3]!, 16)];
  m = HEX3.exec(text);
  if (m) return [parseInt(m[1]! + m[1]!, 16), parseInt(m[2]! + m[2]!, 16), parseInt(m[3]! + m[3]!, 16)];
  m = RGB.exec(text) ?? RGBA.exec(text);
  if (m) return [m[1]!, m[2]!, m[3]!].map((v) => Math.min(255, Number(v))) as [number, number, number];
  return undefined;
}

// A document repeats a few colour texts on thousands of spans; parse each
// once, keeping the channels as the fractions that are sent.
interface ParsedColor {
  black: boolean;
  r: number;
  g: number;
  b: number;
  /** The colour as sent, made once and shared (see `sharedColorJson`). */
  json?: ColorJson;
}
const parsedTexts = new Map<string, ParsedColor | null>();
const PARSED_LIMIT = 1024;

// Spans in a row mostly share one colour: the last text asked for skips the map.
let lastText: string | undefined;
let lastParsed: ParsedColor | null = null;

function parsedColor(css: string): ParsedColor | null {
  if (css === lastText) return lastParsed;
  let parsed = parsedTexts.get(css);
  if (parsed === undefined) parsed = parseColor(css);
  lastText = css;
  lastParsed = parsed;
  return parsed;
}

function parseColor(css: string): ParsedColor | null {
  const text = css.trim().toLowerCase();
  const rgb = text === "" ? undefined : channels(text);
  let parsed: ParsedColor | null = null;
  if (rgb) {
    const [r, g, b] = rgb.map((v) => v / 255) as [number, number, number];
    parsed = { black: r <= 0.0001 && g <= 0.0001 && b <= 0.0001, r, g, b };
  }
  if (parsedTexts.size >= PARSED_LIMIT) parsedTexts.clear();
  parsedTexts.set(css, parsed);
  return parsed;
}

function colorJsonOf(parsed: ParsedColor): ColorJson {
  // Black is sent as plain black ink, not as a mix.
  if (parsed.black) return { DeviceCmyk: { c: 0, m: 0, y: 0, k: 1 } };
  return { Rgb: { r: parsed.r, g: parsed.g, b: parsed.b } };
}

export function cssColorToColorJson(css: string | undefined | null): ColorJson | undefined {
  if (typeof css !== "string") return undefined;
  const parsed = parsedColor(css);
  return parsed === null ? undefined : colorJsonOf(parsed);
}

/**
 * The same colour as `cssColorToColorJson`, as one frozen object per colour
 * text: the conversion to the root puts it on every span of that colour, so a
 * root of thousands of coloured spans holds a handful of colour objects.
 */
export function sharedColorJson(css: string): ColorJson | undefined {
  const parsed = parsedColor(css);
  if (parsed === null) return undefined;
  if (parsed.json === undefined) {
    const json = colorJsonOf(parsed);
    for (const value of Object.values(json)) Object.freeze(value);
    parsed.json = Object.freeze(json);
  }
  return parsed.json;
}

function unit(value: unknown): number {
  const n = typeof value === "number" && Number.isFinite(value) ? value : 0;
  return Math.min(1, Math.max(0, n));
}

function cmykToRgb(c: number, m: number, y: number, k: number): [number, number, number] {
  return [Math.round((1 - c) * (1 - k) * 255), Math.round((1 - m) * (1 - k) * 255), Math.round((1 - y) * (1 - k) * 255)];
}

export function colorJsonToCss(color: unknown): string | undefined {
  if (!isObject(color)) return undefined;
  let rgb: [number, number, number] | undefined;
  const cmyk = color["DeviceCmyk"];
  const plain = color["Rgb"];
  const spot = color["Spot"];
  if (isObject(cmyk)) {
    rgb = cmykToRgb(unit(cmyk["c"]), unit(cmyk["m"]), unit(cmyk["y"]), unit(cmyk["k"]));
  } else if (isObject(plain)) {
    rgb = [unit(plain["r"]), unit(plain["g"]), unit(plain["b"])].map((v) => Math.round(v * 255)) as [number, number, number];
  } else if (isObject(spot)) {
    const tint = unit(spot["tint"]);
    const fallback = Array.isArray(spot["fallback_cmyk"]) ? spot["fallback_cmyk"] : [];
    const [c, m, y, k] = [0, 1, 2, 3].map((i) => unit(unit(fallback[i]) * tint)) as [number, number, number, number];
    rgb = cmykToRgb(c, m, y, k);
  }
  return rgb ? `rgb(${rgb[0]}, ${rgb[1]}, ${rgb[2]})` : undefined;
}
