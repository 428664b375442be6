// The recent-project list behind the start screen: newest first, at most 50
// entries, kept as JSON in the settings store. Demonstration projects and
// entries without a real path are kept out of it; a project file this program
// wrote is never taken for one, whatever its title. Every function catches
// its own failures, logs them and leaves the list as it was.
import { isObject } from "../document/types.ts";
import { getSettingsStore } from "../host/settingsStore.ts";
import { getI18n } from "../i18n/i18n.ts";

export const RECENT_PROJECTS_KEY = "vmr_recent_projects";
export const RECENT_PROJECTS_LIMIT = 50;

export interface RecentProject {
  name: string;
  path: string;
  lastSavedAt: string;
  lastClosedAt?: string;
  time: string;
  pages: number;
  template: number;
  /** Set when the entry's file is a project this program wrote (a save or an autosave). */
  saved?: true;
}

export interface RecentProjectInput {
  name: string;
  path: string;
  lastSavedAt?: string;
  lastClosedAt?: string;
  pages?: number;
  template?: number;
  saved?: boolean;
}

export interface TextSettings {
  get(key: string): string | null;
  set(key: string, value: unknown): void;
}

const DEMO_NAMES = new Set([
  "מסכת ברכות — מהדורת מופת",
  "מסכת ברכות — צורת הדף",
  "מסכת ברכות",
  "ספר תהילים עם פירוש המילות",
  "ספר תהילים",
  "עלון שבת קודש — גיליון ק״מ",
  "עלון שבת קודש",
  "דמו — מסכת ברכות",
  "דמו — מקראות גדולות",
  "דמו — ספר קריאה וטקסט רציף",
  "דמו — ספר עם הערות שוליים",
  "דמו — עלון וקונטרס",
  "פרויקט דף גמרא",
  "דף גמרא",
  "פרויקט מקראות גדולות",
  "מקראות גדולות",
  "מקראות גדולות — בראשית",
  "ספר קריאה וטקסט רציף",
  "ספר קריאה — מהדורה ראשונה",
  "ספר עם הערות שוליים",
  "ספר עם הערות — חלק א׳",
  "עלון וקונטרס",
  "מסמך ריק",
]);
const DEMO_NAME_PARTS = ["דמו —", "דמו -", "דמו:", "demo", "דוגמה", "דוגמא", "sample", "תבנית"];
const DEMO_PATH_PARTS = ["vmr_demo", "demo", "sample"];

const present = (value: unknown): value is string => typeof value === "string" && value !== "";

/** The name rules alone: a sample's or a template's own title. */
export function isDemoName(name: unknown): boolean {
  if (!present(name)) return false;
  const trimmed = name.trim();
  if (DEMO_NAMES.has(trimmed) || DEMO_NAMES.has(trimmed.replace(/\.vmr$/, ""))) return true;
  const lower = name.toLowerCase();
  return lower.startsWith("דמו") || DEMO_NAME_PARTS.some((part) => lower.includes(part));
}

export function isDemoProject(name: unknown, path: unknown): boolean {
  if (!present(name) && !present(path)) return true;
  // A bare name is never a real project.
  if (!present(path) || path === name || !/[\\/]/.test(path)) return true;
  if (isDemoName(name)) return true;
  const lowerPath = path.toLowerCase();
  return DEMO_PATH_PARTS.some((part) => lowerPath.includes(part));
}

const two = (n: number): string => String(n).padStart(2, "0");
const clock = (d: Date): string => `${two(d.getHours())}:${two(d.getMinutes())}`;
const dayMonthYear = (d: Date): string => `${two(d.getDate())}/${two(d.getMonth() + 1)}/${d.getFullYear()}`;

export function formatProjectTimestamp(value: unknown, lang: string = getI18n().getLanguage(), now: Date = new Date()): string {
  if (value === undefined || value === null || value === "" || value === "זה עתה") return `${dayMonthYear(now)} ${clock(now)}`;
  if (typeof value !== "string") return String(value);
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return value;
  if (dayMonthYear(date) === dayMonthYear(now)) return `${lang === "en" ? "Today" : "היום"} ${clock(date)}`;
  return `${dayMonthYear(date)} ${clock(date)}`;
}

function isWellFormed(entry: unknown): entry is RecentProject {
  return isObject(entry) && typeof entry["name"] === "string" && typeof entry["path"] === "string";
}

/** A project file the program wrote: its own save, so never a demonstration. */
function isWrittenProject(entry: { path?: unknown; saved?: unknown }): boolean {
  return entry.saved === true && present(entry.path) && /[\\/]/.test(entry.path) && /\.vmr$/i.test(entry.path);
}

function isKept(entry: unknown): entry is RecentProject {
  return isWellFormed(entry) && (isWrittenProject(entry) || !isDemoProject(entry.name, entry.path));
}

// The stored list as it is; text that is not a JSON list reads as empty.
function readStored(store: TextSettings): unknown[] {
  const text = store.get(RECENT_PROJECTS_KEY);
  if (text === null || text === undefined || text === "") return [];
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? value : [];
  } catch {
    return [];
  }
}

function store(list: readonly unknown[], settings: TextSettings): void {
  settings.set(RECENT_PROJECTS_KEY, JSON.stringify(list));
}

export function purgeAllDemoProjects(settings: TextSettings = getSettingsStore()): void {
  try {
    const stored = readStored(settings);
    const kept = stored.filter(isKept);
    if (kept.length !== stored.length) store(kept, settings);
  } catch (error) {
    console.warn("[WELCOME] Failed to prune demo recent projects:", error);
  }
}

export function getRecentProjects(settings: TextSettings = getSettingsStore()): RecentProject[] {
  try {
    const stored = readStored(settings);
    const kept = stored.filter(isKept);
    if (kept.length !== stored.length) store(kept, settings);
    return kept.map((entry) => ({ ...entry, time: formatProjectTimestamp(entry.lastSavedAt || entry.lastClosedAt || entry.time) }));
  } catch (error) {
    console.warn("[WELCOME] Failed to read recent projects:", error);
    return [];
  }
}

export function addRecentProject(entry: RecentProjectInput, settings: TextSettings = getSettingsStore(), now: Date = new Date()): void {
  try {
    const written = isWrittenProject(entry);
    if (!written && isDemoProject(entry.name, entry.path)) return;
    const time = entry.lastSavedAt || now.toISOString();
    const others = readStored(settings).filter((e) => !isWellFormed(e) || (e.name !== entry.name && e.path !== entry.path));
    const added: RecentProject = {
      name: entry.name,
      path: entry.path,
      lastSavedAt: time,
      ...(entry.lastClosedAt !== undefined ? { lastClosedAt: entry.lastClosedAt } : {}),
      time: formatProjectTimestamp(time, undefined, now),
      pages: typeof entry.pages === "number" ? entry.pages : 1,
      template: typeof entry.template === "number" ? entry.template : 0,
      ...(written ? { saved: true as const } : {}),
    };
    store([added, ...others].slice(0, RECENT_PROJECTS_LIMIT), settings);
  } catch (error) {
    console.warn("[WELCOME] Failed to save recent project:", error);
  }
}

function updateStored(settings: TextSettings, change: (list: unknown[]) => unknown[] | null): void {
  try {
    const next = change(readStored(settings));
    if (next) store(next, settings);
  } catch (error) {
    console.warn("[WELCOME] Failed to update recent projects:", error);
  }
}

const matches = (entry: unknown, value: string): boolean => isWellFormed(entry) && (entry.name === value || entry.path === value);

export function updateProjectClosedTime(nameOrPath: string, settings: TextSettings = getSettingsStore(), now: Date = new Date()): void {
  updateStored(settings, (list) => {
    const index = list.findIndex((entry) => matches(entry, nameOrPath));
    if (index < 0) return null;
    list[index] = { ...(list[index] as RecentProject), lastClosedAt: now.toISOString() };
    return list;
  });
}

/** The entry of a path gets the page count and template its document has now; nothing is stored when they are the same. */
export function updateRecentProjectFacts(path: string, facts: { pages: number; template: number }, settings: TextSettings = getSettingsStore()): void {
  if (path === "") return;
  updateStored(settings, (list) => {
    const index = list.findIndex((entry) => isWellFormed(entry) && entry.path === path);
    const entry = index < 0 ? undefined : (list[index] as RecentProject);
    if (!entry || (entry.pages === facts.pages && entry.template === facts.template)) return null;
    list[index] = { ...entry, pages: facts.pages, template: facts.template };
    return list;
  });
}

export function removeRecentProject(nameOrPath: string, settings: TextSettings = getSettingsStore()): void {
  if (typeof nameOrPath !== "string" || nameOrPath === "") return;
  updateStored(settings, (list) => list.filter((entry) => !matches(entry, nameOrPath)));
}

export function renameRecentProject(oldName: string, newName: string, settings: TextSettings = getSettingsStore()): void {
  const name = typeof newName === "string" ? newName.trim() : "";
  if (name === "") return;
  updateStored(settings, (list) => list.map((entry) => (isWellFormed(entry) && entry.name === oldName ? { ...entry, name } : entry)));
}
