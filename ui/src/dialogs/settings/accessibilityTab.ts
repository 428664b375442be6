// Contrast, motion, focus ring, legible font and interface text size.
import { onOff, t } from "../../i18n/i18n.ts";
import { el, group, segmented, switchRow } from "../../ui/kit.ts";
import { getThemeManager, type ThemeSettings } from "../../ui/themeManager.ts";
import type { TabContext } from "./tabContext.ts";

type Flag = "highContrast" | "reducedMotion" | "enhancedFocus" | "accessibleFont";

const SWITCHES: ReadonlyArray<readonly [flag: Flag, labelKey: string, focusKey: string]> = [
  ["highContrast", "accessHighContrast", "a11y-contrast"],
  ["reducedMotion", "accessReducedMotion", "a11y-motion"],
  ["enhancedFocus", "accessEnhancedFocus", "a11y-focus"],
  ["accessibleFont", "accessDyslexicFont", "a11y-font"],
];

const SCALES = [100, 110, 120, 130];

function setFlag(flag: Flag, on: boolean): void {
  const themes = getThemeManager();
  const setters: Record<Flag, (value: boolean) => void> = {
    highContrast: (v) => themes.setHighContrast(v),
    reducedMotion: (v) => themes.setReducedMotion(v),
    enhancedFocus: (v) => themes.setEnhancedFocus(v),
    accessibleFont: (v) => themes.setAccessibleFont(v),
  };
  setters[flag](on);
}

export function drawAccessibilityTab(ctx: TabContext): HTMLElement[] {
  const settings: ThemeSettings = getThemeManager().getSettings();
  const card = el("div", "vmr-card");
  for (const [flag, key, focusKey] of SWITCHES) {
    card.append(switchRow(t(key), settings[flag], (on) => {
      setFlag(flag, on);
      ctx.notify(t(key), onOff(on));
    }, { description: t(`${key}Desc`), focusKey }));
  }
  const scale = segmented(t("accessFontScale"), SCALES.map((s) => ({ id: String(s), label: `${s}%` })), String(settings.fontScale), (id) => {
    getThemeManager().setFontScale(Number(id));
    ctx.notify(t("accessFontScale"), `${id}%`);
  }, { focusPrefix: "scale" });
  return [el("h2", undefined, undefined, t("settingsTabAccessibility")), card, group(t("accessFontScale"), scale, t("accessFontScaleDesc"))];
}
