// The font families every chooser offers: the typesetting faces (the first is
// the default), the system faces, and the families registered while the page
// lives (user-installed fonts, substitutes from the missing-fonts dialog).
// Labels are given in the interface's language when the list is read: the
// Hebrew name with the family in English, the family alone in English.
import { getI18n, t } from "../../i18n/i18n.ts";

export interface FontRegistryEntry {
  family: string;
  label: string;
  isCustom: boolean;
}

export const FONT_WEIGHT_REGULAR = 400;
export const FONT_WEIGHT_BOLD = 700;

const builtIn = (family: string, label: string): FontRegistryEntry => ({ family, label, isCustom: false });

const TYPESETTING_FACES: readonly FontRegistryEntry[] = [
  builtIn("Frank Ruhl Libre", "פרנק רוהל (Frank Ruhl Libre)"),
  builtIn("Noto Rashi Hebrew", 'כתב רש"י (Noto Rashi Hebrew)'),
  builtIn("David Libre", "דוד (David Libre)"),
  builtIn("Noto Serif Hebrew", "נוטו סריף, טעמים (Noto Serif Hebrew)"),
];

// Faces of another desktop, mostly absent here; the engine falls back for a family it cannot find.
const SYSTEM_FACES: readonly FontRegistryEntry[] = [
  builtIn("Arial", "אריאל (Arial)"),
  builtIn("Times New Roman", "טיימס ניו רומן (Times New Roman)"),
  builtIn("Segoe UI", "סגו יו איי (Segoe UI)"),
  builtIn("Tahoma", "טהומה (Tahoma)"),
  builtIn("Calibri", "קליברי (Calibri)"),
  builtIn("Georgia", "ג׳ורג׳יה (Georgia)"),
  builtIn("David", "דוד מערכת (David)"),
  builtIn("Miriam", "מרים (Miriam)"),
  builtIn("Narkisim", "נרקיסים (Narkisim)"),
  builtIn("Hadassah Friedlaender", "הדסה (Hadassah Friedlaender)"),
  builtIn("Keter YG", "כתר ארם צובא (Keter YG)"),
  builtIn("SBL Hebrew", "שב״ל עברית (SBL Hebrew)"),
  builtIn("Ezra SIL", "עזרא סיל (Ezra SIL)"),
];

export const DEFAULT_FONT_ENTRY: FontRegistryEntry = TYPESETTING_FACES[0]!;

// A registered family without a label of its own is labelled as custom in the language of the moment.
interface CustomEntry {
  family: string;
  label?: string;
}

const shown = (entry: FontRegistryEntry): FontRegistryEntry =>
  getI18n().getLanguage() === "en" && !entry.isCustom ? { ...entry, label: entry.family } : { ...entry };

const customEntry = (entry: CustomEntry): FontRegistryEntry => ({ family: entry.family, label: entry.label ?? `${entry.family} (${t("fontCustomLabel")})`, isCustom: true });

export class FontRegistry {
  private readonly custom: CustomEntry[] = [];

  /** One entry per family, in order; a later entry of a family replaces the earlier one in its place. */
  getAvailableFonts(): FontRegistryEntry[] {
    const byFamily = new Map<string, FontRegistryEntry>();
    for (const entry of [...TYPESETTING_FACES, ...SYSTEM_FACES]) byFamily.set(entry.family, shown(entry));
    for (const entry of this.custom) byFamily.set(entry.family, customEntry(entry));
    return [...byFamily.values()];
  }

  registerFontFamily(name: string, label?: string): FontRegistryEntry {
    const family = typeof name === "string" ? name.trim() : "";
    if (family === "") return { ...DEFAULT_FONT_ENTRY };
    const key = family.toLowerCase();
    const known = this.getAvailableFonts().find((entry) => entry.family.toLowerCase() === key);
    if (known) return known;
    const entry: CustomEntry = label && label.trim() !== "" ? { family, label } : { family };
    this.custom.push(entry);
    return customEntry(entry);
  }
}

const pageRegistry = new FontRegistry();

/** The page's registry, living as long as the page. */
export function getAvailableFonts(): FontRegistryEntry[] {
  return pageRegistry.getAvailableFonts();
}

export function registerFontFamily(name: string, label?: string): FontRegistryEntry {
  return pageRegistry.registerFontFamily(name, label);
}
