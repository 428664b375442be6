// The built-in GREP rules the inspector offers (all off until the user turns one on).
import { t } from "../i18n/i18n.ts";
import type { GrepRuleJson } from "./types.ts";

// The built-in rules' names in the interface's language, by rule id.
const BUILTIN_NAME_KEYS: Readonly<Record<string, string>> = {
  "grep-parens-citations": "grepRuleParensCitations",
  "grep-acronyms-rashi": "grepRuleAcronymsRashi",
  "grep-talmud-opening-words": "grepRuleTalmudOpening",
  "grep-section-markers": "grepRuleSectionMarkers",
  "grep-double-quotes-emphasis": "grepRuleDoubleQuotes",
};

// A rule's name as shown: a built-in rule still carrying its built-in name is
// named in the interface's language; a name the user gave stays as given.
export function grepRuleLabel(rule: Pick<GrepRuleJson, "id" | "name">): string {
  const name = typeof rule.name === "string" ? rule.name : rule.id;
  const key = BUILTIN_NAME_KEYS[rule.id];
  const builtin = key ? getBuiltinGrepRules().find((r) => r.id === rule.id) : undefined;
  return key && builtin && builtin.name === name ? t(key) : name;
}

function rule(id: string, name: string, pattern: string, format: Record<string, unknown> & { character_style_id: string }): GrepRuleJson {
  return { id, name, pattern, target_style_id: format.character_style_id, format, enabled: false };
}

export function getBuiltinGrepRules(): GrepRuleJson[] {
  return [
    rule("grep-parens-citations", "הקטנת מראי מקומות בסוגריים (80% + אפור עדין)", "\\([^()]+\\)", {
      character_style_id: "char-citation-parens",
      font_scale: 0.8,
      color: { DeviceCmyk: { c: 0, m: 0, y: 0, k: 0.65 } },
    }),
    rule("grep-acronyms-rashi", "ראשי תיבות בגרשיים (גופן רש״י / הדגשה)", '[\\u0590-\\u05FF]+["״][\\u0590-\\u05FF]+', {
      character_style_id: "char-acronym",
      font_family: "Noto Rashi Hebrew",
      font_weight: 700,
    }),
    rule(
      "grep-talmud-opening-words",
      "הדגשת מילות פתיחה תלמודיות (אמר רבא, תנו רבנן)",
      "^(?:אמר רבא|אמר אביי|תנו רבנן|תנא|איתמר|בעא מיניה|גמרא|משנה)\\b",
      { character_style_id: "char-opening-talmud", font_weight: 700 },
    ),
    rule(
      "grep-section-markers",
      "הדגשת מספרי סעיפים ואותיות (אות א׳, סעיף ב׳)",
      "(?:אות|סעיף|סימן|הלכה|ענף)\\s+[\\u05D0-\\u05EA]{1,3}['׳\"]?",
      { character_style_id: "char-section-marker", font_weight: 700 },
    ),
    rule("grep-double-quotes-emphasis", "עיצוב מובאות במירכאות כפולות", '״[^״]+״|"[^"\\s][^"]*"', {
      character_style_id: "char-quoted",
      italic: true,
    }),
  ];
}
