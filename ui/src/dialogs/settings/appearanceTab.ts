// Language, theme, accent, desk colour, density, page view and autosave.
import { getSettingsStore } from "../../host/settingsStore.ts";
import { getI18n, onOff, t, type Language } from "../../i18n/i18n.ts";
import { el, group, segmented, selectField, switchRow } from "../../ui/kit.ts";
import { ACCENT_PRESETS, DESK_PRESETS, FURTHER_DARK_IDS, LIGHT_PALETTE, PALETTES, type Density, type Palette } from "../../ui/palettes.ts";
import { appMiniature, findAccentPreset, getThemeManager, localizedPresetName } from "../../ui/themeManager.ts";
import type { TabContext } from "./tabContext.ts";

export const AUTOSAVE_KEY = "vmr_autosave_enabled";
const ZOOM_CHOICES = [50, 75, 100, 125, 150, 200];

export function autosaveEnabled(stored: string | null): boolean {
  return stored !== "false";
}

function themeCard(id: string, name: string, checked: boolean, preview: HTMLElement, onPick: () => void, title?: string): HTMLButtonElement {
  const card = el("button", "vmr-radio-card vmr-theme-card", { type: "button", role: "radio", "aria-checked": checked ? "true" : "false", "data-focus-key": `theme-${id}`, title });
  const label = el("span", "vmr-theme-card-label");
  label.append(el("span", "vmr-radio-dot"), el("span", undefined, undefined, name));
  card.append(preview, label);
  card.addEventListener("click", onPick);
  return card;
}

function preview(...items: HTMLElement[]): HTMLElement {
  const box = el("div", "vmr-theme-preview");
  box.append(...items);
  return box;
}

export function drawAppearanceTab(ctx: TabContext): HTMLElement[] {
  const themes = getThemeManager();
  const settings = themes.getSettings();
  const i18n = getI18n();
  const paletteName = (p: Palette) => localizedPresetName(p.name);
  const pick = (id: string, name: string) => () => {
    themes.setPalette(id);
    ctx.notify(t("appearanceTheme"), name);
  };
  const blocks: HTMLElement[] = [];

  const languages = segmented(t("appearanceLanguage"), [{ id: "he", label: "עברית" }, { id: "en", label: "English" }], i18n.getLanguage(), (code) => {
    i18n.setLanguage(code as Language);
    ctx.options.onLanguageChange?.(code);
  }, { fill: true, focusPrefix: "language" });
  blocks.push(group(t("appearanceLanguage"), languages));

  const dark = PALETTES.find((p) => p.id === "dark")!;
  const grid = el("div", "vmr-theme-grid", { role: "radiogroup", "aria-label": t("appearanceTheme") });
  for (const palette of [LIGHT_PALETTE, dark]) {
    grid.append(themeCard(palette.id, paletteName(palette), settings.paletteId === palette.id, preview(appMiniature(palette, 150)), pick(palette.id, paletteName(palette))));
  }
  grid.append(themeCard("system", t("themeSystem"), settings.paletteId === "system", preview(appMiniature(LIGHT_PALETTE, 75), appMiniature(dark, 75)), pick("system", t("themeSystem"))));
  blocks.push(group(t("appearanceTheme"), grid));

  const more = el("div", "vmr-theme-grid", { role: "radiogroup", "aria-label": t("appearanceMoreThemes") });
  more.style.cssText = "grid-template-columns:repeat(4,1fr)";
  for (const id of FURTHER_DARK_IDS) {
    const palette = PALETTES.find((p) => p.id === id)!;
    more.append(themeCard(id, paletteName(palette), settings.paletteId === id, preview(appMiniature(palette, 120)), pick(id, paletteName(palette)), t(`themeDesc${id.charAt(0).toUpperCase()}${id.slice(1)}`)));
  }
  blocks.push(group(t("appearanceMoreThemes"), more));

  const chosen = findAccentPreset(settings.accentColor);
  const swatchRow = el("div", "vmr-swatches");
  const swatches = el("div", "vmr-swatches", { role: "radiogroup", "aria-label": t("appearanceAccentColor") });
  for (const preset of ACCENT_PRESETS) {
    const name = localizedPresetName(preset.name);
    const b = el("button", "vmr-swatch-btn", { type: "button", role: "radio", "aria-checked": preset === chosen ? "true" : "false", "aria-label": name, title: name, "data-focus-key": `accent-${preset.id}` });
    b.style.setProperty("--vmr-swatch", preset.value);
    b.style.background = preset.value;
    b.addEventListener("click", () => {
      themes.setAccentColor(preset.value);
      ctx.notify(t("appearanceAccentColor"), name);
    });
    swatches.append(b);
  }
  const accentName = el("span", "vmr-accent-name", undefined, chosen ? localizedPresetName(chosen.name) : settings.accentColor);
  accentName.style.cssText = "font-size:calc(12rem / 13);color:var(--vmr-text-secondary)";
  swatchRow.append(swatches, accentName);
  blocks.push(group(t("appearanceAccentColor"), swatchRow, t("appearanceAccentHint")));

  const pair = el("div", "vmr-settings-pair");
  pair.style.cssText = "display:grid;grid-template-columns:1fr 1fr;gap:24px";
  const desk = DESK_PRESETS.find((p) => p.value !== "" && p.value.toLowerCase() === settings.canvasTone.toLowerCase()) ?? DESK_PRESETS[0]!;
  const deskSelect = selectField(t("appearanceCanvasTone"), DESK_PRESETS.map((p) => ({ value: p.id, label: localizedPresetName(p.name) })), desk.id, (id) => {
    const preset = DESK_PRESETS.find((p) => p.id === id);
    if (!preset) return;
    themes.setCanvasTone(preset.value);
    ctx.notify(t("appearanceCanvasTone"), localizedPresetName(preset.name));
  }, { "data-focus-key": "canvas-tone" });
  const densities: Array<[Density, string]> = [["spacious", "densitySpacious"], ["comfortable", "densityComfortable"], ["compact", "densityCompact"]];
  const density = segmented(t("appearanceDensity"), densities.map(([id, key]) => ({ id, label: t(key) })), settings.density, (id) => {
    themes.setDensity(id as Density);
    ctx.notify(t("appearanceDensity"), t(densities.find(([d]) => d === id)![1]));
  }, { fill: true, focusPrefix: "density" });
  pair.append(group(t("appearanceCanvasTone"), deskSelect), group(t("appearanceDensity"), density));
  blocks.push(pair);

  const view: HTMLElement[] = [];
  const { getZoom, setZoom, getGuides, setGuide } = ctx.options;
  if (getZoom && setZoom) {
    const zoom = selectField(t("appearanceZoom"), ZOOM_CHOICES.map((z) => ({ value: String(z), label: `${z}%` })), String(getZoom()), (value) => {
      setZoom(Number(value));
      ctx.notify(t("appearanceZoom"), `${value}%`);
    }, { "data-focus-key": "appearance-zoom" });
    view.push(group(t("appearanceZoom"), zoom));
  }
  if (getGuides && setGuide) {
    const guides = getGuides();
    view.push(
      switchRow(t("appearanceShowMargins"), guides.margins, (on) => setGuide("margins", on), { focusKey: "guide-margins" }),
      switchRow(t("appearanceShowBaseline"), guides.baseline, (on) => setGuide("baseline", on), { focusKey: "guide-baseline" }),
    );
  }
  if (view.length > 0) blocks.push(group(t("appearancePageView"), view));

  let autosave = true;
  try {
    autosave = autosaveEnabled(getSettingsStore().get(AUTOSAVE_KEY));
  } catch {
    autosave = true;
  }
  blocks.push(group(t("settingsDocAutosave"), switchRow(t("settingsDocAutosaveEnable"), autosave, (on) => {
    getSettingsStore().set(AUTOSAVE_KEY, on ? "true" : "false");
    ctx.notify(t("settingsDocAutosave"), onOff(on));
  }, { description: t("settingsDocAutosaveHelp"), focusKey: "doc-autosave" })));
  return blocks;
}
