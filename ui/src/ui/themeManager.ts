// The user's appearance and accessibility choices, checked on reading, kept in
// the settings store and written onto the root element as custom properties,
// attributes and classes.
import { getI18n } from "../i18n/i18n.ts";
import { getSettingsStore } from "../host/settingsStore.ts";
import {
  ACCENT_PRESETS,
  DENSITIES,
  isDensity,
  FURTHER_DARK_IDS,
  HIGH_CONTRAST,
  LIGHT_PALETTE,
  PALETTE_IDS,
  PALETTES,
  type AccentPreset,
  type Density,
  type Palette,
  type PaletteColours,
} from "./palettes.ts";

export interface ThemeSettings {
  paletteId: string;
  accentColor: string;
  canvasTone: string;
  density: Density;
  highContrast: boolean;
  fontScale: number;
  reducedMotion: boolean;
  enhancedFocus: boolean;
  accessibleFont: boolean;
}

export const THEME_KEY = "vmr_theme_settings";
const SETTINGS_VERSION = 2;
const FONT_SCALES = [100, 110, 120, 130];
const HEX_COLOUR = /^#[0-9a-fA-F]{3,8}$/;
const ACCESSIBLE_FONT = "Assistant, 'IBM Plex Sans Hebrew', 'Segoe UI', Arial, sans-serif";

export const DEFAULT_THEME_SETTINGS: Readonly<ThemeSettings> = Object.freeze({
  paletteId: "light",
  accentColor: ACCENT_PRESETS[0]!.value,
  canvasTone: "",
  density: "comfortable",
  highContrast: false,
  fontScale: 100,
  reducedMotion: false,
  enhancedFocus: false,
  accessibleFont: false,
});

export function sanitizeThemeSettings(value: unknown, base: Readonly<ThemeSettings>): ThemeSettings {
  const out: ThemeSettings = { ...base };
  if (typeof value !== "object" || value === null || Array.isArray(value)) return out;
  const v = value as Record<string, unknown>;
  if (typeof v["paletteId"] === "string" && PALETTE_IDS.includes(v["paletteId"])) out.paletteId = v["paletteId"];
  if (typeof v["accentColor"] === "string" && HEX_COLOUR.test(v["accentColor"])) out.accentColor = v["accentColor"];
  if (typeof v["canvasTone"] === "string" && (v["canvasTone"] === "" || HEX_COLOUR.test(v["canvasTone"]))) {
    out.canvasTone = v["canvasTone"];
  }
  if (isDensity(v["density"])) out.density = v["density"];
  if (typeof v["fontScale"] === "number" && FONT_SCALES.includes(v["fontScale"])) out.fontScale = v["fontScale"];
  for (const flag of ["highContrast", "reducedMotion", "enhancedFocus", "accessibleFont"] as const) {
    if (typeof v[flag] === "boolean") out[flag] = v[flag];
  }
  return out;
}

const DARK_QUERY = "(prefers-color-scheme: dark)";

export function systemPrefersDark(): boolean {
  try {
    if (typeof window === "undefined" || typeof window.matchMedia !== "function") return false;
    return window.matchMedia(DARK_QUERY).matches === true;
  } catch {
    return false;
  }
}

export function findAccentPreset(colour: string): AccentPreset | undefined {
  const wanted = colour.toLowerCase();
  return ACCENT_PRESETS.find((preset) => preset.value.toLowerCase() === wanted);
}

export function localizedPresetName(name: string, language: string = getI18n().getLanguage()): string {
  const match = /^(.*)\s\(([^()]*)\)\s*$/.exec(name);
  if (!match) return name.trim();
  const part = (language === "en" ? match[2]! : match[1]!).trim();
  return part === "" ? name.trim() : part;
}

// A small picture of the window in a palette's colours, for the theme cards.
export function appMiniature(palette: Palette, width: number): HTMLElement {
  const box = (style: string): HTMLElement => {
    const d = document.createElement("div");
    d.setAttribute("style", style);
    return d;
  };
  const root = box(`width:${width}px;height:92px;display:flex;flex-direction:column;overflow:hidden;background:${palette.appBg}`);
  root.setAttribute("aria-hidden", "true");
  const title = box(`height:11px;flex:none;display:flex;align-items:center;gap:4px;padding:0 4px;border-bottom:1px solid ${palette.borderSubtle}`);
  title.append(
    box(`width:6px;height:6px;border-radius:2px;background:${palette.dark ? "#3D6FD6" : "#1E4A9E"}`),
    box(`width:22px;height:3px;border-radius:2px;background:${palette.borderStrong}`),
  );
  const row = box("flex:1;display:flex");
  const desk = box(`flex:1;display:flex;align-items:center;justify-content:center;background:${palette.canvas}`);
  desk.append(box("width:44%;height:72%;background:#FFFEFB;box-shadow:0 1px 3px rgba(0,0,0,0.18)"));
  row.append(
    box(`width:12%;background:${palette.appBg};border-left:1px solid ${palette.borderSubtle}`),
    box(`width:20%;background:${palette.surface1};border-left:1px solid ${palette.borderSubtle}`),
    desk,
    box(`width:24%;background:${palette.surface1};border-right:1px solid ${palette.borderSubtle}`),
  );
  root.append(title, row);
  return root;
}

// The colours that high contrast replaces as a whole.
type RootColours = PaletteColours & {
  accentFill: string;
  accentHover: string;
  accentText: string;
  accentSoft: string;
  onAccent: string;
  focus: string;
  surfaceAlias: string;
  textAlias: string;
};

function colourProperties(c: RootColours): Record<string, string> {
  return {
    "--vmr-bg-app": c.appBg,
    "--vmr-bg-surface-1": c.surface1,
    "--vmr-bg-surface-2": c.surface2,
    "--vmr-bg-surface-3": c.surfaceHover,
    "--vmr-bg-surface-hover": c.surfaceHover,
    "--vmr-bg-elevated": c.elevated,
    "--vmr-bg-canvas": c.canvas,
    "--vmr-border-subtle": c.borderSubtle,
    "--vmr-border-strong": c.borderStrong,
    "--vmr-text-primary": c.textPrimary,
    "--vmr-text-secondary": c.textSecondary,
    "--vmr-text-muted": c.textMuted,
    "--vmr-accent-primary": c.accentFill,
    "--vmr-accent-hover": c.accentHover,
    "--vmr-accent-text": c.accentText,
    "--vmr-accent-soft": c.accentSoft,
    "--vmr-on-accent": c.onAccent,
    "--vmr-border-focus": c.focus,
    "--vmr-seg-bg": c.segBg,
    "--vmr-seg-active": c.segActive,
    "--vmr-surface-2": c.surfaceAlias,
    "--vmr-text": c.textAlias,
    "--vmr-kbd-bg": c.kbdBg,
    "--vmr-switch-off": c.switchOff,
  };
}

export type ThemeListener = (settings: ThemeSettings) => void;

export class ThemeManager {
  private settings: ThemeSettings = { ...DEFAULT_THEME_SETTINGS };
  private listeners: ThemeListener[] = [];

  constructor() {
    const stored = getSettingsStore().get(THEME_KEY);
    if (typeof stored === "string") {
      try {
        this.settings = sanitizeThemeSettings(JSON.parse(stored), DEFAULT_THEME_SETTINGS);
      } catch (error) {
        console.warn("[THEME] Failed to load saved theme settings:", error);
      }
    }
    this.bindSystemScheme();
    this.applyTheme();
  }

  getSettings(): ThemeSettings {
    return { ...this.settings };
  }

  getResolvedPalette(): Palette {
    if (this.settings.paletteId === "system") {
      return systemPrefersDark() ? PALETTES.find((p) => p.id === "dark")! : LIGHT_PALETTE;
    }
    return PALETTES.find((p) => p.id === this.settings.paletteId) ?? LIGHT_PALETTE;
  }

  setPalette(id: string): void {
    if (!PALETTE_IDS.includes(id)) return;
    this.settings.paletteId = id;
    if (FURTHER_DARK_IDS.includes(id)) {
      const palette = PALETTES.find((p) => p.id === id)!;
      const preset = ACCENT_PRESETS.find((a) => a.id === palette.defaultAccent);
      if (preset) this.settings.accentColor = preset.value;
    }
    this.commit();
  }

  setAccentColor(value: string): void {
    this.update({ accentColor: value });
  }
  setCanvasTone(value: string): void {
    this.update({ canvasTone: value });
  }
  setDensity(value: Density): void {
    this.update({ density: value });
  }
  setHighContrast(value: boolean): void {
    this.update({ highContrast: value });
  }
  setFontScale(value: number): void {
    this.update({ fontScale: value });
  }
  setReducedMotion(value: boolean): void {
    this.update({ reducedMotion: value });
  }
  setEnhancedFocus(value: boolean): void {
    this.update({ enhancedFocus: value });
  }
  setAccessibleFont(value: boolean): void {
    this.update({ accessibleFont: value });
  }

  onChange(listener: ThemeListener): () => void {
    this.listeners.push(listener);
    return () => {
      this.listeners = this.listeners.filter((l) => l !== listener);
    };
  }

  applyTheme(): void {
    if (typeof document === "undefined" || !document.documentElement) return;
    const root = document.documentElement;
    const s = this.settings;
    const palette = this.getResolvedPalette();
    const preset = findAccentPreset(s.accentColor);
    const accent = preset
      ? palette.dark
        ? preset.dark
        : preset.light
      : { fill: s.accentColor, hover: s.accentColor, text: s.accentColor, soft: "transparent" };
    const hc = s.highContrast;
    const dark = hc || palette.dark;
    const colours: RootColours = hc
      ? { ...HIGH_CONTRAST, surfaceAlias: "#000000", textAlias: "#FFFFFF" }
      : {
          ...palette,
          canvas: s.canvasTone !== "" ? s.canvasTone : palette.canvas,
          accentFill: accent.fill,
          accentHover: accent.hover,
          accentText: accent.text,
          accentSoft: accent.soft,
          onAccent: "#FFFFFF",
          focus: accent.text,
          surfaceAlias: palette.surface2,
          textAlias: palette.textPrimary,
        };
    const props = colourProperties(colours);
    Object.assign(props, {
      "--vmr-seg-shadow": palette.segShadow,
      "--vmr-selection-frame": accent.text,
      "--vmr-status-success": palette.success,
      "--vmr-status-warning": palette.warning,
      "--vmr-status-error": palette.error,
      "--vmr-success-soft": palette.successSoft,
      "--vmr-warning-soft": palette.warningSoft,
      "--vmr-error-soft": palette.errorSoft,
      "--vmr-scrim": palette.scrim,
      "--vmr-shadow-page": palette.shadowPage,
      "--vmr-shadow-float": palette.shadowFloat,
      "--vmr-shadow-modal": palette.shadowModal,
    });
    const density = isDensity(s.density) ? DENSITIES[s.density] : DENSITIES.comfortable;
    Object.assign(props, {
      "--vmr-top-bar-height": `${density.topBar}px`,
      "--vmr-titlebar-height": `${density.topBar}px`,
      "--vmr-input-height": `${density.input}px`,
      "--vmr-structure-width": `${density.structure}px`,
      "--vmr-inspector-width": `${density.inspector}px`,
      "--vmr-row-height": `${density.row}px`,
    });
    for (const [name, value] of Object.entries(props)) root.style.setProperty(name, value);
    const scheme = dark ? "dark" : "light";
    root.setAttribute("data-theme", scheme);
    root.style.colorScheme = scheme;
    root.style.fontSize = `${((13 * s.fontScale) / 100).toFixed(1)}px`;
    root.setAttribute("data-density", s.density);
    root.classList.toggle("vmr-reduced-motion", s.reducedMotion);
    root.classList.toggle("vmr-enhanced-focus", s.enhancedFocus);
    if (s.accessibleFont) root.style.setProperty("--vmr-font-system", ACCESSIBLE_FONT);
    else root.style.removeProperty("--vmr-font-system");
  }

  private update(change: Partial<ThemeSettings>): void {
    Object.assign(this.settings, change);
    this.commit();
  }

  private commit(): void {
    try {
      getSettingsStore().set(THEME_KEY, JSON.stringify({ ...this.settings, version: SETTINGS_VERSION }));
    } catch (error) {
      console.warn("[THEME] Failed to persist theme settings:", error);
    }
    this.applyTheme();
    this.notify();
  }

  private notify(): void {
    const snapshot = this.getSettings();
    for (const listener of [...this.listeners]) listener({ ...snapshot });
  }

  private bindSystemScheme(): void {
    try {
      const query = window.matchMedia(DARK_QUERY);
      const onSchemeChange = (): void => {
        if (this.settings.paletteId !== "system") return;
        this.applyTheme();
        this.notify();
      };
      if (typeof query.addEventListener === "function") query.addEventListener("change", onSchemeChange);
      else query.addListener(onSchemeChange);
    } catch (error) {
      console.warn("[THEME] Failed to bind OS color-scheme listener:", error);
    }
  }
}

let manager: ThemeManager | null = null;

export function getThemeManager(): ThemeManager {
  if (!manager) manager = new ThemeManager();
  return manager;
}
