// The colour palettes, accent presets, desk colours and densities of the
// appearance settings.
export interface PaletteColours {
  appBg: string;
  surface1: string;
  surface2: string;
  surfaceHover: string;
  elevated: string;
  canvas: string;
  borderSubtle: string;
  borderStrong: string;
  textPrimary: string;
  textSecondary: string;
  textMuted: string;
  segBg: string;
  segActive: string;
  kbdBg: string;
  switchOff: string;
}

export interface PaletteShared {
  segShadow: string;
  success: string;
  successSoft: string;
  warning: string;
  warningSoft: string;
  error: string;
  errorSoft: string;
  scrim: string;
  shadowPage: string;
  shadowFloat: string;
  shadowModal: string;
}

export interface Palette extends PaletteColours, PaletteShared {
  id: string;
  name: string;
  desc: string;
  dark: boolean;
  defaultAccent: string;
}

const DARK_SHARED: PaletteShared = {
  segShadow: "0 1px 2px rgba(0, 0, 0, 0.4)",
  success: "#5BC48A",
  successSoft: "#1D3328",
  warning: "#E8B45A",
  warningSoft: "#3A2E1A",
  error: "#F28B82",
  errorSoft: "#3D1F1D",
  scrim: "rgba(0, 0, 0, 0.58)",
  shadowPage: "0 2px 4px rgba(0, 0, 0, 0.4), 0 16px 48px rgba(0, 0, 0, 0.55)",
  shadowFloat: "0 6px 20px rgba(0, 0, 0, 0.45)",
  shadowModal: "0 24px 64px rgba(0, 0, 0, 0.65)",
};

// Fifteen colours in the order of PaletteColours' fields.
function colours(list: readonly string[]): PaletteColours {
  const [appBg, surface1, surface2, surfaceHover, elevated, canvas, borderSubtle, borderStrong, textPrimary, textSecondary, textMuted, segBg, segActive, kbdBg, switchOff] =
    list as [string, string, string, string, string, string, string, string, string, string, string, string, string, string, string];
  return { appBg, surface1, surface2, surfaceHover, elevated, canvas, borderSubtle, borderStrong, textPrimary, textSecondary, textMuted, segBg, segActive, kbdBg, switchOff };
}

export function darkPalette(id: string, name: string, desc: string, defaultAccent: string, list: readonly string[]): Palette {
  return { id, name, desc, dark: true, defaultAccent, ...colours(list), ...DARK_SHARED };
}

export const LIGHT_PALETTE: Palette = {
  id: "light",
  name: "בהיר (Light)",
  desc: "גוונים חמימים ושקטים, כמו נייר בבית דפוס",
  dark: false,
  defaultAccent: "ink",
  ...colours(["#F4F3EF", "#FFFFFF", "#F8F7F4", "#EEECE7", "#FFFFFF", "#E4E2DB", "#DDDAD2", "#C9C5BB", "#1B1A17", "#57534B", "#6B675E", "#EAE8E2", "#FFFFFF", "#ECEAE4", "#8F897D"]),
  segShadow: "0 1px 2px rgba(27, 26, 23, 0.12)",
  success: "#1D6B45",
  successSoft: "#E6F2EA",
  warning: "#8A5300",
  warningSoft: "#FBF0DC",
  error: "#B42318",
  errorSoft: "#FDECEA",
  scrim: "rgba(27, 26, 23, 0.42)",
  shadowPage: "0 1px 2px rgba(27, 26, 23, 0.10), 0 12px 32px rgba(40, 32, 16, 0.16)",
  shadowFloat: "0 4px 16px rgba(27, 26, 23, 0.12)",
  shadowModal: "0 24px 64px rgba(27, 26, 23, 0.30)",
};

export const PALETTES: readonly Palette[] = [
  LIGHT_PALETTE,
  darkPalette("dark", "כהה (Dark)", "גרפיט רגוע לעבודה ממושכת, הדף נשאר בצבע נייר", "ink", ["#18191C", "#1F2024", "#18191C", "#2A2C31", "#26272C", "#111214", "#2E3036", "#3D4047", "#EDEDEF", "#B4B5BC", "#8E909A", "#141518", "#2C2E34", "#2A2C31", "#5A5D66"]),
  darkPalette("navy", "כחול לילה (Deep Navy)", "כחול לילה עמוק עם ניגודיות מלוטשת", "ink", ["#0B132B", "#0F172A", "#0B132B", "#1E293B", "#1E293B", "#060B18", "#1E293B", "#334155", "#F8FAFC", "#A3B1C6", "#8A9AB0", "#0B132B", "#1E293B", "#1E293B", "#475569"]),
  darkPalette("parchment", "קלף עברי (Warm Parchment)", "השראת דפוסי וילנא: ספיה, עץ וקלף חמים", "amber", ["#231F1A", "#2D2822", "#231F1A", "#3C352E", "#342E27", "#181512", "#453D35", "#64584C", "#FAF5EF", "#D1C7BD", "#A99D90", "#1C1915", "#3C352E", "#3C352E", "#6E6255"]),
  darkPalette("graphite", "גרפיט (Graphite)", "סטודיו מודרני: פחם עמוק עם נגיעות חמות", "amber", ["#18181B", "#27272A", "#18181B", "#3F3F46", "#2D2D32", "#09090B", "#2E2E33", "#52525B", "#FAFAFA", "#B4B4BB", "#93939B", "#18181B", "#3F3F46", "#3F3F46", "#5B5B63"]),
  darkPalette("indigo", "אינדיגו (Royal Indigo)", "אינדיגו עמוק עם נגיעות ירוקות", "green", ["#1E1B4B", "#2E285F", "#1E1B4B", "#3B347A", "#352D70", "#0F0D2B", "#3730A3", "#6366F1", "#EEF2FF", "#C7D2FE", "#A5B4FC", "#1E1B4B", "#3B347A", "#3B347A", "#5B57A6"]),
];

export const PALETTE_IDS: readonly string[] = [...PALETTES.map((p) => p.id), "system"];
export const FURTHER_DARK_IDS: readonly string[] = ["navy", "parchment", "graphite", "indigo"];

export interface AccentVariant {
  fill: string;
  hover: string;
  text: string;
  soft: string;
}

export interface AccentPreset {
  id: string;
  name: string;
  value: string;
  light: AccentVariant;
  dark: AccentVariant;
}

function accent(id: string, name: string, value: string, l: readonly string[], d: readonly string[]): AccentPreset {
  const variant = (v: readonly string[]): AccentVariant => ({ fill: v[0]!, hover: v[1]!, text: v[2]!, soft: v[3]! });
  return { id, name, value, light: variant(l), dark: variant(d) };
}

export const ACCENT_PRESETS: readonly AccentPreset[] = [
  accent("ink", "כחול דיו (Ink Blue)", "#1E4A9E", ["#1E4A9E", "#163A7D", "#1E4A9E", "#E8EEF8"], ["#3D6FD6", "#4F7FE0", "#9DBDFF", "#243149"]),
  accent("indigo", "אינדיגו (Indigo)", "#4338CA", ["#4338CA", "#3730A3", "#4338CA", "#EEEDFB"], ["#5B50E0", "#6B61E8", "#B4AEFC", "#2B2A4F"]),
  accent("teal", "טורקיז (Teal)", "#0E7490", ["#0E7490", "#0B5E75", "#0E7490", "#E3F3F6"], ["#0B7A90", "#0E8AA2", "#67D3E6", "#173539"]),
  accent("green", "ירוק (Green)", "#15803D", ["#15803D", "#116A32", "#15803D", "#E6F4EA"], ["#1A7A3E", "#1F8A47", "#6FD394", "#1A3324"]),
  accent("violet", "סגול (Violet)", "#6D28D9", ["#6D28D9", "#5B21B6", "#6D28D9", "#F1EAFD"], ["#7C3AED", "#8B5CF6", "#C4B5FD", "#2E2347"]),
  accent("burgundy", "בורדו (Burgundy)", "#9F1239", ["#9F1239", "#82102F", "#9F1239", "#FBE8ED"], ["#B5174A", "#C42257", "#F7A1B8", "#3D1A24"]),
  accent("amber", "ענבר (Amber)", "#B45309", ["#B45309", "#934407", "#9A4708", "#FBEFDF"], ["#A44C08", "#B45309", "#F2B66B", "#3A2A17"]),
];

export interface DeskPreset {
  id: string;
  name: string;
  value: string;
}

export const DESK_PRESETS: readonly DeskPreset[] = [
  { id: "theme", name: "לפי ערכת הנושא (Theme default)", value: "" },
  { id: "stone", name: "אבן בהירה (Light Stone)", value: "#E4E2DB" },
  { id: "gray", name: "אפור (Gray)", value: "#BDBAB2" },
  { id: "navy", name: "כחול לילה (Deep Navy)", value: "#0B132B" },
  { id: "charcoal", name: "פחם (Charcoal)", value: "#121212" },
  { id: "zinc", name: "אבץ כהה (Dark Zinc)", value: "#18181B" },
];

export type Density = "spacious" | "comfortable" | "compact";

export const DENSITIES: Readonly<Record<Density, { topBar: number; input: number; structure: number; inspector: number; row: number }>> = {
  spacious: { topBar: 56, input: 36, structure: 256, inspector: 316, row: 40 },
  comfortable: { topBar: 52, input: 32, structure: 236, inspector: 300, row: 36 },
  compact: { topBar: 44, input: 28, structure: 216, inspector: 280, row: 30 },
};

// Only the table's own names count: "toString" or "__proto__" are not densities.
export function isDensity(value: unknown): value is Density {
  return typeof value === "string" && Object.prototype.hasOwnProperty.call(DENSITIES, value);
}

// The high-contrast colours stand in for the palette's and the accent's.
export const HIGH_CONTRAST = {
  appBg: "#000000",
  surface1: "#050505",
  surface2: "#000000",
  surfaceHover: "#222222",
  elevated: "#0A0A0A",
  canvas: "#000000",
  borderSubtle: "#8A8A8A",
  borderStrong: "#FFFFFF",
  textPrimary: "#FFFFFF",
  textSecondary: "#F0F0F0",
  textMuted: "#E0E0E0",
  accentFill: "#FFE600",
  accentHover: "#FFF27A",
  accentText: "#FFE600",
  accentSoft: "#3A3500",
  onAccent: "#000000",
  focus: "#FFE600",
  segBg: "#000000",
  segActive: "#333333",
  kbdBg: "#222222",
  switchOff: "#8A8A8A",
} as const;
