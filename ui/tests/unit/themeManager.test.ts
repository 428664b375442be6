import { setGlobals } from "../support/dom.ts";
import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";
import { getSettingsStore } from "../../src/host/settingsStore.ts";
import { ThemeManager, localizedPresetName, sanitizeThemeSettings, DEFAULT_THEME_SETTINGS } from "../../src/ui/themeManager.ts";

const root = (): HTMLElement => document.documentElement;
const prop = (name: string): string => root().style.getPropertyValue(name);

function manager(stored?: object | string): ThemeManager {
  localStorage.clear();
  root().removeAttribute("style");
  root().className = "";
  setGlobals({});
  getSettingsStore().resetForTesting();
  if (stored !== undefined) localStorage.setItem("vmr_theme_settings", typeof stored === "string" ? stored : JSON.stringify(stored));
  return new ThemeManager();
}

beforeEach(() => setGlobals({}));

describe("stored settings", () => {
  test("bad members take their defaults, good ones stay", () => {
    const s = sanitizeThemeSettings({ paletteId: "system", fontScale: 115, density: "roomy", accentColor: "#abc", canvasTone: "red", highContrast: "yes", version: 9 }, DEFAULT_THEME_SETTINGS);
    assert.deepEqual(s, { ...DEFAULT_THEME_SETTINGS, paletteId: "system", accentColor: "#abc" });
    assert.deepEqual(sanitizeThemeSettings([1], DEFAULT_THEME_SETTINGS), DEFAULT_THEME_SETTINGS);
  });
  test("invalid JSON keeps the defaults with a warning", () => {
    const saved = console.warn;
    const warnings: unknown[] = [];
    console.warn = (m: unknown) => warnings.push(m);
    try {
      assert.deepEqual(manager("{oops").getSettings(), DEFAULT_THEME_SETTINGS);
    } finally {
      console.warn = saved;
    }
    assert.deepEqual(warnings, ["[THEME] Failed to load saved theme settings:"]);
  });
});

describe("applying", () => {
  test("light ink, dark ink, and a colour outside the presets", () => {
    const m = manager();
    assert.equal(prop("--vmr-accent-text"), "#1E4A9E");
    assert.equal(root().getAttribute("data-theme"), "light");
    m.setPalette("dark");
    assert.equal(prop("--vmr-accent-text"), "#9DBDFF");
    assert.equal(prop("--vmr-bg-surface-3"), "#2A2C31");
    m.setAccentColor("#ABC");
    assert.equal(prop("--vmr-accent-primary"), "#ABC");
    assert.equal(prop("--vmr-accent-hover"), "#ABC");
    assert.equal(prop("--vmr-accent-soft"), "transparent");
  });
  test("parchment brings amber, light afterwards keeps it; unknown ids are ignored", () => {
    const m = manager();
    m.setPalette("parchment");
    assert.equal(m.getSettings().accentColor, "#B45309");
    m.setPalette("light");
    assert.equal(m.getSettings().accentColor, "#B45309");
    m.setPalette("sepia");
    assert.equal(m.getSettings().paletteId, "light");
    assert.deepEqual(JSON.parse(localStorage.getItem("vmr_theme_settings")!).version, 2);
  });
  test("high contrast on a light palette: dark, black desk, yellow accent, selection follows the accent", () => {
    const m = manager({ canvasTone: "#BDBAB2" });
    m.setHighContrast(true);
    assert.equal(root().getAttribute("data-theme"), "dark");
    assert.equal(prop("--vmr-bg-canvas"), "#000000");
    assert.equal(prop("--vmr-accent-primary"), "#FFE600");
    assert.equal(prop("--vmr-selection-frame"), "#1E4A9E");
    m.setHighContrast(false);
    assert.equal(prop("--vmr-bg-canvas"), "#BDBAB2");
  });
  test("scale, density, motion, focus and the legible font", () => {
    const m = manager({ fontScale: 120, density: "compact", reducedMotion: true, accessibleFont: true });
    assert.equal(parseFloat(root().style.fontSize), 15.6);
    assert.equal(prop("--vmr-top-bar-height"), "44px");
    assert.equal(root().getAttribute("data-density"), "compact");
    assert.ok(root().classList.contains("vmr-reduced-motion"));
    assert.match(prop("--vmr-font-system"), /^Assistant/);
    m.setAccessibleFont(false);
    m.setReducedMotion(false);
    m.setEnhancedFocus(true);
    assert.equal(prop("--vmr-font-system"), "");
    assert.ok(!root().classList.contains("vmr-reduced-motion"));
    assert.ok(root().classList.contains("vmr-enhanced-focus"));
  });
  test("listeners get copies after every change", () => {
    const m = manager();
    const seen: string[] = [];
    const remove = m.onChange((s) => {
      seen.push(s.density);
      s.density = "spacious";
    });
    m.setDensity("compact");
    remove();
    m.setDensity("comfortable");
    assert.deepEqual(seen, ["compact"]);
    assert.equal(m.getSettings().density, "comfortable");
  });
});

test("localizedPresetName", () => {
  assert.equal(localizedPresetName("פחם (Charcoal)", "en"), "Charcoal");
  assert.equal(localizedPresetName("פחם (Charcoal)", "he"), "פחם");
  assert.equal(localizedPresetName(" Plain ", "en"), "Plain");
  assert.equal(localizedPresetName(" (Only)", "he"), "(Only)");
});
