// The flows each book template offers, and the file name a new document of it gets.

export interface FlowEntry {
  id: string;
  name: string;
  /** CSS colour. */
  color: string;
  role: string;
  wordCount: number;
  isActive: boolean;
}

export const RASHI_ABBREVIATION = 'רש"י';
export const RAMBAN_ABBREVIATION = 'רמב"ן';

// The same colour per flow id in every template.
const FLOW_COLORS: Readonly<Record<string, string>> = {
  gemara: "#1E4A9E",
  rashi: "#B45309",
  tosafot: "#15803D",
  notes: "#7C3AED",
};

/** The colour of one of the standard flows, or nothing for another flow. */
export const standardFlowColor = (flowId: string): string | undefined => (Object.hasOwn(FLOW_COLORS, flowId) ? FLOW_COLORS[flowId] : undefined);

// Each flow's name in Hebrew and in English, and its role.
type FlowRow = readonly [id: string, name: string, englishName: string, role: string];

const DEFAULT_ROWS: readonly FlowRow[] = [
  ["gemara", "גמרא (ראשי)", "Gemara (main)", "מרכז העמוד"],
  ["rashi", RASHI_ABBREVIATION, "Rashi", "פירוש פנימי"],
  ["tosafot", "תוספות", "Tosafot", "פירוש חיצוני"],
  ["notes", "הערות שוליים", "Footnotes", "תחתית העמוד"],
];

const TEMPLATE_ROWS: Readonly<Record<string, readonly FlowRow[]>> = {
  mikraot: [
    ["gemara", "מקרא (חומש)", "Scripture (Chumash)", "מרכז העמוד"],
    ["rashi", RASHI_ABBREVIATION, "Rashi", "פירוש עיקרי"],
    ["tosafot", "תרגום אונקלוס", "Targum Onkelos", "עמודת תרגום"],
    ["notes", RAMBAN_ABBREVIATION + " ומפרשים", "Ramban and commentators", "תחתית העמוד"],
  ],
  notes: [
    ["gemara", "טקסט ראשי", "Main text", "גוף הספר"],
    ["notes", "הערות שוליים", "Footnotes", "תחתית העמוד"],
  ],
  bulletin: [
    ["gemara", "מאמר ראשי", "Main article", "עמודה ראשית"],
    ["rashi", "טור משני", "Second column", "עמודה שניה"],
    ["notes", "מסגרת והודעות", "Box and notices", "תחתית העלון"],
  ],
  prose: [["gemara", "טקסט הספר", "Book text", "רציף"]],
  blank: [["gemara", "דף ראשי", "Main page", "טקסט"]],
};

const rowsOf = (template: string): readonly FlowRow[] => (Object.hasOwn(TEMPLATE_ROWS, template) ? TEMPLATE_ROWS[template]! : DEFAULT_ROWS);

/** The template's flows, only the first active; "gemara" and unknown ids get the Talmud page's four. */
export function getFlowsForTemplate(template: string): FlowEntry[] {
  return rowsOf(template).map(([id, name, , role], index) => ({ id, name, color: FLOW_COLORS[id]!, role, wordCount: 0, isActive: index === 0 }));
}

/** Whether the template names its flows itself (the Talmud page and unknown templates take the standard names). */
export const namesItsFlows = (template: string): boolean => Object.hasOwn(TEMPLATE_ROWS, template);

/**
 * What the template calls one of its flows, in Hebrew or (for any other
 * interface language) in English; nothing for a flow the template lacks.
 * "main" and "primary" are the main flow's other names.
 */
export function templateFlowName(template: string, flowId: string, language: string): string | undefined {
  const id = flowId === "main" || flowId === "primary" ? "gemara" : flowId;
  const row = rowsOf(template).find(([rowId]) => rowId === id);
  if (!row) return undefined;
  return language === "he" ? row[1] : row[2];
}

const FILE_NAMES: Readonly<Record<string, string>> = {
  gemara: "פרויקט דף גמרא.vmr",
  mikraot: "פרויקט מקראות גדולות.vmr",
  prose: "ספר קריאה וטקסט רציף.vmr",
  notes: "ספר עם הערות שוליים.vmr",
  bulletin: "עלון וקונטרס.vmr",
};

export function defaultFileNameForTemplate(template: string): string {
  return Object.hasOwn(FILE_NAMES, template) ? FILE_NAMES[template]! : "מסמך ריק.vmr";
}
