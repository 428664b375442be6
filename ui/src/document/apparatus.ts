// Footnote apparatus entries: the page's defaults, and the keys the host's
// apparatus record requires, written beside the page's own (the host skips
// keys it does not know, and drops the page's on its way back).
import { EXPLANATIONS_FLOW, NOTES_FLOW } from "./flowIds.ts";
import { isObject, type JsonObject, type PageApparatusEntry } from "./types.ts";

export function getDefaultMultiApparatusConfigs(): PageApparatusEntry[] {
  return [
    {
      id: NOTES_FLOW,
      name: "מדור א׳: מקורות וציונים",
      numbering_style: "HebrewGematria",
      columns: 2,
      column_gap_pt: 12,
      max_height_ratio: 0.25,
      draw_separator_rule: true,
      separator_length_ratio: 0.33,
      font_family: "Frank Ruhl Libre",
      font_size_pt: 8.5,
      line_height_pt: 11.5,
    },
    {
      id: EXPLANATIONS_FLOW,
      name: "מדור ב׳: ביאורים והרחבות",
      numbering_style: "ArabicNumerals",
      columns: 1,
      column_gap_pt: 12,
      max_height_ratio: 0.45,
      draw_separator_rule: true,
      separator_length_ratio: 0.18,
      font_family: "Frank Ruhl Libre",
      font_size_pt: 9.5,
      line_height_pt: 13,
    },
  ];
}

const RULE_WIDTH_PT = 0.5;
const finite = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

/** The entry with the host's required keys filled from the page's (kept where they already agree). */
export function apparatusEntryToHost(entry: unknown): JsonObject | undefined {
  if (!isObject(entry)) return undefined;
  const out: JsonObject = { ...entry };
  const scheme = entry["numbering_scheme"];
  if (entry["numbering_style"] === "HebrewGematria") {
    if (!(isObject(scheme) && "HebrewGematria" in scheme)) out["numbering_scheme"] = { HebrewGematria: "StandardPunctuation" };
  } else if (entry["numbering_style"] === "ArabicNumerals" || scheme === undefined || scheme === null) {
    out["numbering_scheme"] = "Arabic";
  }
  if (finite(entry["max_height_ratio"])) out["max_band_height_ratio"] = entry["max_height_ratio"];
  else if (!finite(entry["max_band_height_ratio"])) out["max_band_height_ratio"] = 0.25;
  const width = entry["separator_rule_width_pt"];
  if (entry["draw_separator_rule"] === false) out["separator_rule_width_pt"] = 0;
  else if (!(finite(width) && width > 0)) out["separator_rule_width_pt"] = entry["draw_separator_rule"] === true || !finite(width) ? RULE_WIDTH_PT : 0;
  out["scope"] ??= "PerPage";
  out["continuous_numbering"] ??= false;
  out["space_above_pt"] ??= 6;
  if (typeof entry["id"] === "string") out["flow_id"] = entry["id"];
  if (typeof entry["name"] === "string") out["title"] = entry["name"];
  return out;
}

/** An entry read from the host, with the page's keys derived where it lacks them. */
export function apparatusEntryFromHost(entry: unknown): JsonObject | undefined {
  if (!isObject(entry)) return undefined;
  const out: JsonObject = { ...entry };
  if (typeof out["id"] !== "string" && typeof entry["flow_id"] === "string") out["id"] = entry["flow_id"];
  if (typeof out["name"] !== "string" && typeof entry["title"] === "string") out["name"] = entry["title"];
  if (out["numbering_style"] === undefined) {
    const scheme = entry["numbering_scheme"];
    if (isObject(scheme) && "HebrewGematria" in scheme) out["numbering_style"] = "HebrewGematria";
    else if (scheme === "Arabic") out["numbering_style"] = "ArabicNumerals";
  }
  if (out["max_height_ratio"] === undefined && finite(entry["max_band_height_ratio"])) out["max_height_ratio"] = entry["max_band_height_ratio"];
  if (out["draw_separator_rule"] === undefined && finite(entry["separator_rule_width_pt"])) out["draw_separator_rule"] = entry["separator_rule_width_pt"] > 0;
  return out;
}
