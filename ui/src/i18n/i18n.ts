// The interface language: lookup of texts by key, the root element's `lang`
// and `dir`, and the listeners that rebuild components on a change.
import { getHostBridge } from "../host/getHostBridge.ts";
import { getSettingsStore } from "../host/settingsStore.ts";
import { MESSAGES, type MessageText } from "./messages.ts";

export type Language = "he" | "en";
export type LanguageListener = (language: Language) => void;

const LANG_KEY = "vmr_lang";
const table: ReadonlyMap<string, MessageText> = new Map(MESSAGES);

export function directionOf(language: string): "rtl" | "ltr" {
  return language === "he" ? "rtl" : "ltr";
}

function isLanguage(value: unknown): value is Language {
  return value === "he" || value === "en";
}

export function lookup(key: string, language: string): string {
  const entry = table.get(key);
  if (!entry) return key;
  const text = language === "en" ? entry.en : entry.he;
  return text ? text : entry.he;
}

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

export function fill(text: string, params: Readonly<Record<string, unknown>>): string {
  return text.replace(PLACEHOLDER, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(params, name) ? String(params[name]) : whole,
  );
}

export class I18nManager {
  private language: Language = "he";
  private listeners: LanguageListener[] = [];

  constructor() {
    try {
      const stored = getSettingsStore().get(LANG_KEY);
      if (isLanguage(stored)) {
        this.language = stored;
      } else {
        const install = getHostBridge().getBootstrap().installLanguage;
        if (isLanguage(install)) {
          this.language = install;
          this.persist(install);
        }
      }
    } catch (error) {
      console.warn("[I18N] Failed to read saved language:", error);
    }
    this.applyToDocument();
  }

  getLanguage(): Language {
    return this.language;
  }

  getDirection(): "rtl" | "ltr" {
    return directionOf(this.language);
  }

  applyToDocument(): void {
    if (typeof document === "undefined") return;
    const root = document.documentElement;
    if (!root) return;
    root.setAttribute("lang", this.language);
    root.setAttribute("dir", this.getDirection());
  }

  setLanguage(language: Language): void {
    if (language === this.language) return;
    this.language = language;
    this.persist(language);
    this.applyToDocument();
    for (const listener of [...this.listeners]) {
      try {
        listener(language);
      } catch (error) {
        console.error("[i18n] language listener failed:", error);
      }
    }
  }

  t(key: string): string {
    return lookup(key, this.language);
  }

  onChange(listener: LanguageListener): () => void {
    this.listeners.push(listener);
    return () => {
      this.listeners = this.listeners.filter((l) => l !== listener);
    };
  }

  private persist(language: Language): void {
    try {
      getSettingsStore().set(LANG_KEY, language);
    } catch (error) {
      console.warn("[I18N] Failed to persist language preference:", error);
    }
  }
}

let manager: I18nManager | null = null;

export function getI18n(): I18nManager {
  if (!manager) manager = new I18nManager();
  return manager;
}

export function t(key: string): string {
  return getI18n().t(key);
}

export function tf(key: string, params: Readonly<Record<string, unknown>>): string {
  return fill(t(key), params);
}

export function onOff(flag: boolean): string {
  return t(flag ? "stateOn" : "stateOff");
}
