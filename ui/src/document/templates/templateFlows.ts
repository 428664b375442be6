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

type FlowRow = readonly [id: string, name: string, role: string];

const DEFAULT_ROWS: readonly FlowRow[] = [
  ["gemara", "גמרא (ראשי)", "מרכז העמוד"],
  ["rashi", RASHI_ABBREVIATION, "פירוש פנימי"],
  ["tosafot", "תוספות", "פירוש חיצוני"],
  ["notes", "הערות שוליים", "תחתית העמוד"],
];

const TEMPLATE_ROWS: Readonly<Record<string, readonly FlowRow[]>> = {
  mikraot: [
    ["gemara", "מקרא (חומש)", "מרכז העמוד"],
    ["rashi", RASHI_ABBREVIATION, "פירוש עיקרי"],
    ["tosafot", "תרגום אונקלוס", "עמודת תרגום"],
    ["notes", RAMBAN_ABBREVIATION + " ומפרשים", "תחתית העמוד"],
  ],
  notes: [
    ["gemara", "טקסט ראשי", "גוף הספר"],
    ["notes", "הערות שוליים", "תחתית העמוד"],
  ],
  bulletin: [
    ["gemara", "מאמר ראשי", "עמודה ראשית"],
    ["rashi", "טור משני", "עמודה שניה"],
    ["notes", "מסגרת והודעות", "תחתית העלון"],
  ],
  prose: [["gemara", "טקסט הספר", "רציף"]],
  blank: [["gemara", "דף ראשי", "טקסט"]],
};

/** The template's flows, only the first active; "gemara" and unknown ids get the Talmud page's four. */
export function getFlowsForTemplate(template: string): FlowEntry[] {
  const rows = Object.hasOwn(TEMPLATE_ROWS, template) ? TEMPLATE_ROWS[template]! : DEFAULT_ROWS;
  return rows.map(([id, name, role], index) => ({ id, name, color: FLOW_COLORS[id]!, role, wordCount: 0, isActive: index === 0 }));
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
