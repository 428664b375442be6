// The footnote apparatus card: the preset that sets up the two default note
// series, and one row per series with its numbering and column switches.
// Every change hands the whole new list on.
import { getDefaultMultiApparatusConfigs } from "../document/apparatus.ts";
import type { PageApparatusEntry } from "../document/types.ts";
import { t } from "../i18n/i18n.ts";
import { el } from "../ui/kit.ts";
import { inspectorCard } from "./card.ts";

/** A sample of the entry's numbering for its badge. */
export function numberingSample(style: unknown): string {
  if (style === "HebrewGematria") return "א, ב, ג";
  if (style === "ArabicNumerals") return "1, 2, 3";
  return "*";
}

export function apparatusBadge(entry: Pick<PageApparatusEntry, "numbering_style" | "columns">): string {
  return `${numberingSample(entry.numbering_style)} · ${entry.columns} טורים`;
}

/** The entry with two columns made one and anything else made two, as its button reads. */
export const toggleApparatusColumns = (entry: PageApparatusEntry): PageApparatusEntry => ({ ...entry, columns: entry.columns === 2 ? 1 : 2 });

/** The entry with Hebrew letters made digits and anything else made Hebrew letters. */
export const toggleApparatusNumbering = (entry: PageApparatusEntry): PageApparatusEntry => ({
  ...entry,
  numbering_style: entry.numbering_style === "HebrewGematria" ? "ArabicNumerals" : "HebrewGematria",
});

export interface ApparatusCardHost {
  entries: () => PageApparatusEntry[];
  /** Replaces the entries, tells the controller and renders. */
  change: (entries: PageApparatusEntry[]) => void;
}

export function renderApparatusCard(host: ApparatusCardHost): HTMLElement {
  const entries = host.entries();
  const preset = el(
    "button",
    entries.length >= 2 ? "vmr-btn vmr-btn-primary vmr-btn-block" : "vmr-btn vmr-btn-block",
    { type: "button", "data-action": "enable-dual-apparatus", "data-focus-key": "apparatus-dual" },
    t("inspMultiApparatusPresetDual"),
  );
  preset.addEventListener("click", () => host.change(getDefaultMultiApparatusConfigs()));
  const rows: HTMLElement[] = [preset];
  const replace = (id: string, edit: (entry: PageApparatusEntry) => PageApparatusEntry) =>
    host.change(host.entries().map((entry) => (entry.id === id ? edit(entry) : entry)));
  for (const entry of entries) {
    const row = el("div", "vmr-apparatus-row", { "data-apparatus-id": entry.id });
    const cols = el(
      "button",
      "vmr-btn vmr-btn-sm",
      { type: "button", "data-apparatus-cols-toggle": entry.id, "data-focus-key": `apparatus-cols-${entry.id}` },
      entry.columns === 2 ? "2 טורים" : "טור 1",
    );
    cols.addEventListener("click", () => replace(entry.id, toggleApparatusColumns));
    const numbering = el(
      "button",
      "vmr-btn vmr-btn-sm",
      { type: "button", "data-apparatus-num-toggle": entry.id, "data-focus-key": `apparatus-num-${entry.id}` },
      entry.numbering_style === "HebrewGematria" ? "אותיות" : "ספרות",
    );
    numbering.addEventListener("click", () => replace(entry.id, toggleApparatusNumbering));
    const text = el("div", "vmr-apparatus-text");
    text.append(el("span", "vmr-apparatus-name", undefined, String(entry.name ?? entry.id)), el("span", "vmr-badge", undefined, apparatusBadge(entry)));
    const buttons = el("div", "vmr-field-row");
    buttons.append(cols, numbering);
    row.append(text, buttons);
    rows.push(row);
  }
  return inspectorCard(t("inspMultiApparatusTitle"), rows, { note: t("inspMultiApparatusSub"), attrs: { "data-card": "apparatus" } });
}
