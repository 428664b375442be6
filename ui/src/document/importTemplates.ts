// Which book template the user chose for each imported file, so that the
// same file offers it first next time.
import { getSettingsStore } from "../host/settingsStore.ts";
import { isObject } from "./types.ts";

export const IMPORT_TEMPLATES_KEY = "vmr_import_templates";
export const IMPORT_TEMPLATES_LIMIT = 100;
const RECALLED = new Set(["prose", "notes", "gemara", "mikraot", "bulletin"]);

export interface TextSettings {
  get(key: string): string | null;
  set(key: string, value: unknown): void;
}

export function readImportTemplates(store: TextSettings = getSettingsStore()): Record<string, string> {
  try {
    const text = store.get(IMPORT_TEMPLATES_KEY);
    if (text === null || text === undefined) return {};
    const value: unknown = JSON.parse(text);
    return isObject(value) ? (value as Record<string, string>) : {};
  } catch {
    return {};
  }
}

export function rememberImportTemplate(path: string, templateId: string, store: TextSettings = getSettingsStore()): void {
  if (typeof path !== "string" || path === "") return;
  try {
    const entries = new Map(Object.entries(readImportTemplates(store)));
    entries.set(path, templateId);
    const kept = [...entries].slice(Math.max(0, entries.size - IMPORT_TEMPLATES_LIMIT));
    store.set(IMPORT_TEMPLATES_KEY, JSON.stringify(Object.fromEntries(kept)));
  } catch (error) {
    console.error("[VMR] Failed to remember import template:", error);
  }
}

export function recallImportTemplate(path: string, store: TextSettings = getSettingsStore()): string | undefined {
  if (typeof path !== "string" || path === "") return undefined;
  const templates = readImportTemplates(store);
  const id = Object.hasOwn(templates, path) ? templates[path] : undefined;
  return typeof id === "string" && RECALLED.has(id) ? id : undefined;
}
