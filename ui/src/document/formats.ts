// The page's camelCase formats and the model's snake_case ones, both ways.
import { colorJsonToCss, sharedColorJson } from "./colors.ts";
import { isObject, type CharacterFormatJson, type JsonObject, type ParagraphPatch, type StorySpan, type StorySpanFormat } from "./types.ts";

// camelCase key → snake_case key; colour goes through its own conversion.
const PATCH_KEYS: ReadonlyArray<[keyof ParagraphPatch, string]> = [
  ["fontFamily", "font_family"],
  ["fontSizePt", "font_size_pt"],
  ["fontWeight", "font_weight"],
  ["lineHeightPt", "line_height_pt"],
  ["spaceBeforePt", "space_before_pt"],
  ["spaceAfterPt", "space_after_pt"],
  ["firstLineIndentPt", "first_line_indent_pt"],
  ["indentStartPt", "indent_start_pt"],
  ["indentEndPt", "indent_end_pt"],
  ["alignment", "alignment"],
  ["direction", "direction"],
  ["columnSpan", "column_span"],
];

const FORMAT_KEYS: ReadonlyArray<[keyof StorySpanFormat, string]> = [
  ["characterStyleId", "character_style_id"],
  ["fontFamily", "font_family"],
  ["fontSizePt", "font_size_pt"],
  ["fontScale", "font_scale"],
  ["fontWeight", "font_weight"],
  ["italic", "italic"],
  ["underline", "underline"],
  ["trackingEm", "tracking_em"],
  ["linkUrl", "link_url"],
];

const present = (value: unknown): boolean => value !== undefined && value !== null;

// Lookups by key, so a format walks only the few keys it has.
const toSnakeKey = (keys: ReadonlyArray<readonly [string, string]>) => new Map<string, string>(keys);
const toCamelKey = (keys: ReadonlyArray<readonly [string, string]>) => new Map<string, string>(keys.map(([camel, snake]) => [snake, camel]));
const PATCH_SNAKE = toSnakeKey(PATCH_KEYS);
const PATCH_CAMEL = toCamelKey(PATCH_KEYS);
const FORMAT_SNAKE = toSnakeKey(FORMAT_KEYS);
const FORMAT_CAMEL = toCamelKey(FORMAT_KEYS);

function toSnake(source: JsonObject, keys: ReadonlyMap<string, string>, keep: (v: unknown) => boolean): JsonObject {
  const out: JsonObject = {};
  for (const key in source) {
    if (!Object.hasOwn(source, key)) continue;
    const value = source[key];
    if (!keep(value)) continue;
    if (key === "color") {
      const color = typeof value === "string" ? sharedColorJson(value) : undefined;
      if (color) out["color"] = color;
      continue;
    }
    const snake = keys.get(key);
    if (snake !== undefined) out[snake] = value;
  }
  return out;
}

function toCamel(source: JsonObject, keys: ReadonlyMap<string, string>): JsonObject {
  const out: JsonObject = {};
  for (const key in source) {
    if (!Object.hasOwn(source, key)) continue;
    const value = source[key];
    if (!present(value)) continue;
    if (key === "color") {
      const color = colorJsonToCss(value);
      if (color !== undefined) out["color"] = color;
      continue;
    }
    const camel = keys.get(key);
    if (camel !== undefined) out[camel] = value;
  }
  return out;
}

export function patchToStylePatchJson(patch: ParagraphPatch | undefined | null): JsonObject {
  return isObject(patch) ? toSnake(patch as JsonObject, PATCH_SNAKE, (v) => v !== undefined) : {};
}

export function stylePatchJsonToPatch(json: unknown): ParagraphPatch {
  return isObject(json) ? (toCamel(json, PATCH_CAMEL) as ParagraphPatch) : {};
}

export function formatToFormatJson(format: StorySpanFormat | undefined | null): CharacterFormatJson {
  return isObject(format) ? (toSnake(format as JsonObject, FORMAT_SNAKE, present) as CharacterFormatJson) : {};
}

export function formatJsonToFormat(json: unknown): StorySpanFormat {
  return isObject(json) ? (toCamel(json, FORMAT_CAMEL) as StorySpanFormat) : {};
}

export interface TextSpanJson {
  start: number;
  end: number;
  format: CharacterFormatJson;
}

export function spanToSpanJson(span: StorySpan): TextSpanJson {
  return { start: span.start, end: span.end, format: formatToFormatJson(span.format) };
}

export function spanJsonToSpan(json: unknown): StorySpan {
  const source = isObject(json) ? json : {};
  return { start: source["start"] as number, end: source["end"] as number, format: formatJsonToFormat(source["format"]) };
}
