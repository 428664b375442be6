// The automatic formatting card: a switch per rule, a remove button for the
// user's own rules, and the form that adds one. The built-in rules are never
// lost: a list that lacks one gets it back at its end.
import { getBuiltinGrepRules, grepRuleLabel } from "../document/grepRules.ts";
import type { CharacterFormatJson, GrepRuleJson } from "../document/types.ts";
import { t, tf } from "../i18n/i18n.ts";
import { el, iconButton, selectField, switchRow } from "../ui/kit.ts";
import { inspectorCard } from "./card.ts";

export const CUSTOM_RULE_PREFIX = "grep-custom-";

const isRule = (value: unknown): value is GrepRuleJson =>
  typeof value === "object" && value !== null && !Array.isArray(value) && typeof (value as { id?: unknown }).id === "string";

/** The given rules in order (each a copy), then every built-in rule whose id they lack; none gives the built-ins. */
export function mergeGrepRules(rules: readonly unknown[] | null | undefined): GrepRuleJson[] {
  const given = Array.isArray(rules) ? rules.filter(isRule).map((rule) => structuredClone(rule)) : [];
  const ids = new Set(given.map((rule) => rule.id));
  return [...given, ...getBuiltinGrepRules().filter((rule) => !ids.has(rule.id))];
}

export type GrepFormatChoice = "parens-80" | "bold-700" | "rashi-font";

const FORMATS: ReadonlyArray<[GrepFormatChoice, string, () => CharacterFormatJson]> = [
  ["parens-80", "inspLiveGrepStyleCitation", () => ({ character_style_id: "char-citation-parens", font_scale: 0.8, color: { DeviceCmyk: { c: 0, m: 0, y: 0, k: 0.65 } } })],
  ["bold-700", "inspLiveGrepStyleBold", () => ({ character_style_id: "char-bold", font_weight: 700 })],
  ["rashi-font", "inspLiveGrepStyleRashi", () => ({ character_style_id: "char-rashi", font_family: "Noto Rashi Hebrew", font_weight: 700 })],
];

/** Whether the page can use the pattern: it compiles with the global and Unicode flags. */
export function isValidGrepPattern(pattern: string): boolean {
  try {
    new RegExp(pattern, "gu");
    return true;
  } catch {
    return false;
  }
}

/** A new rule of the user's for a pattern and one of the three formats. */
export function customGrepRule(pattern: string, choice: GrepFormatChoice, now: number = Date.now()): GrepRuleJson {
  const format = (FORMATS.find(([id]) => id === choice) ?? FORMATS[0]!)[2]();
  return {
    id: CUSTOM_RULE_PREFIX + String(now),
    name: tf("inspLiveGrepCustomName", { p: pattern }),
    pattern,
    target_style_id: "char-custom-" + choice,
    format,
    enabled: true,
  };
}

export type AddRuleOutcome = { kind: "empty" } | { kind: "invalid" } | { kind: "added"; rule: GrepRuleJson };

/**
 * What adding the field's text does: nothing for blanks, a refusal for a pattern that does not compile, else a rule.
 * Two rules added within one millisecond still get ids of their own: the later takes the next free millisecond.
 */
export function addGrepRule(text: string, choice: GrepFormatChoice, existing: readonly GrepRuleJson[] = [], now: number = Date.now()): AddRuleOutcome {
  const pattern = text.trim();
  if (pattern === "") return { kind: "empty" };
  if (!isValidGrepPattern(pattern)) return { kind: "invalid" };
  const taken = new Set(existing.map((rule) => rule.id));
  let stamp = now;
  while (taken.has(CUSTOM_RULE_PREFIX + String(stamp))) stamp++;
  return { kind: "added", rule: customGrepRule(pattern, choice, stamp) };
}

export interface GrepCardHost {
  rules: () => GrepRuleJson[];
  /** Replaces the rules, tells the controller, and renders when asked. */
  change: (rules: GrepRuleJson[], render: boolean) => void;
}

export function renderGrepCard(host: GrepCardHost): HTMLElement {
  const rows: HTMLElement[] = [];
  for (const rule of host.rules()) {
    const row = el("div", "vmr-grep-rule-row", { "data-grep-rule-id": rule.id });
    const toggle = switchRow(grepRuleLabel(rule), rule.enabled === true, (on) => {
      host.change(host.rules().map((r) => (r.id === rule.id ? { ...r, enabled: on } : r)), false);
    });
    row.append(toggle);
    if (rule.id.startsWith(CUSTOM_RULE_PREFIX)) {
      row.append(
        iconButton("trash", t("inspLiveGrepRemove"), () => host.change(host.rules().filter((r) => r.id !== rule.id), true), {
          className: "vmr-grep-rule-remove",
          attrs: { "data-action": "remove-grep-rule" },
          size: 15,
        }),
      );
    }
    rows.push(row);
  }

  const form = el("div", "vmr-grep-new-rule");
  const field = el("input", "vmr-input", {
    type: "text",
    dir: "ltr",
    placeholder: t("inspLiveGrepPlaceholder"),
    "aria-label": t("inspLiveGrepNewRule"),
    "data-focus-key": "grep-pattern",
  });
  const error = el("div", "vmr-grep-error", { role: "alert", hidden: true });
  field.addEventListener("input", () => {
    error.hidden = true;
    field.removeAttribute("aria-invalid");
  });
  let choice: GrepFormatChoice = "parens-80";
  const formats = selectField(
    t("inspLiveGrepNewRule"),
    FORMATS.map(([value, key]) => ({ value, label: t(key) })),
    choice,
    (value) => {
      choice = value as GrepFormatChoice;
    },
  );
  const add = el("button", "vmr-btn vmr-btn-primary", { type: "button", "data-action": "add-grep-rule" }, t("inspLiveGrepAddBtn"));
  add.addEventListener("click", () => {
    const outcome = addGrepRule(field.value, choice, host.rules());
    if (outcome.kind === "empty") return;
    if (outcome.kind === "invalid") {
      error.textContent = t("inspLiveGrepInvalid");
      error.hidden = false;
      field.setAttribute("aria-invalid", "true");
      return;
    }
    field.value = "";
    host.change([...host.rules(), outcome.rule], true);
  });
  const line = el("div", "vmr-grep-rule-row");
  line.append(field);
  form.append(
    el("div", "vmr-inspector-sub", undefined, t("inspLiveGrepNewRule")),
    line,
    el("div", "vmr-switch-desc", undefined, t("inspLiveGrepPatternHint")),
    error,
    formats,
    add,
  );
  return inspectorCard(t("inspLiveGrepTitle"), [...rows, form], { note: t("inspLiveGrepSub"), attrs: { "data-card": "grep" } });
}
