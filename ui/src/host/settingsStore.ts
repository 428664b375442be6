// The one store of the page's preferences: `vmr_` keys with text values, read
// synchronously, kept by the host on the desktop, mirrored into local storage,
// and held in memory where the page has no storage. No method throws or
// rejects for a storage or host failure; each is logged and swallowed.
import { isPlainObject, textEntries } from "./bootstrap.ts";
import type { HostBridge } from "./bridge.ts";
import { getHostBridge } from "./getHostBridge.ts";

// Keys that older versions kept only in local storage, moved to the host once.
export const MIGRATION_KEYS = [
  "vmr_lang",
  "vmr_theme_settings",
  "vmr_canvas_zoom",
  "vmr_canvas_guides",
  "vmr_recent_projects",
  "vmr_autosave_enabled",
  "vmr_log_retention",
  "vmr_updates_state_v1",
  "vmr_import_templates",
] as const;

function warn(message: string, ...detail: unknown[]): void {
  console.warn(message, ...detail);
}

export function getSafeLocalStorage(): Storage | null {
  try {
    if (typeof localStorage === "undefined" || localStorage === null) return null;
    return localStorage;
  } catch {
    return null;
  }
}

export function canUseBrowserMemoryFallback(): boolean {
  return typeof window !== "undefined" && typeof document !== "undefined";
}

// Starts a host write in the background; both a throw and a rejection are logged.
function background(run: () => Promise<unknown>, message: string): void {
  try {
    run().then(undefined, (error) => warn(message, error));
  } catch (error) {
    warn(message, error);
  }
}

export class HostSettingsStore {
  private hostCache = new Map<string, string>();
  private memoryFallback = new Map<string, string>();
  private initializedFromBootstrap = false;

  constructor() {
    this.hydrateFromBootstrap();
  }

  private bridge(): HostBridge {
    return getHostBridge();
  }

  isHostPersisted(): boolean {
    const bridge = this.bridge();
    return bridge.isDesktop && (bridge.has("setSetting") || this.initializedFromBootstrap);
  }

  hydrateFromBootstrap(): void {
    const settings = this.bridge().getBootstrap().settings;
    if (!isPlainObject(settings)) return;
    for (const [key, value] of Object.entries(textEntries(settings))) this.hostCache.set(key, value);
    this.initializedFromBootstrap = true;
  }

  get(key: string): string | null {
    const storage = getSafeLocalStorage();
    if (this.isHostPersisted()) {
      const cached = this.hostCache.get(key);
      if (cached !== undefined) return cached;
      if (storage) {
        try {
          const legacy = storage.getItem(key);
          if (legacy !== null) {
            const text = String(legacy);
            this.hostCache.set(key, text);
            const bridge = this.bridge();
            if (bridge.has("setSetting")) {
              background(() => bridge.setSetting(key, text), "[SETTINGS] Host migration write failed:");
            }
            return text;
          }
        } catch (error) {
          warn("[SETTINGS] Failed to read legacy localStorage key:", error);
        }
      }
      return null;
    }
    if (storage) {
      try {
        return storage.getItem(key);
      } catch (error) {
        warn("[SETTINGS] Failed to read localStorage:", error);
      }
    }
    return canUseBrowserMemoryFallback() ? (this.memoryFallback.get(key) ?? null) : null;
  }

  set(key: string, value: unknown): void {
    const text = String(value);
    const storage = getSafeLocalStorage();
    if (storage) {
      try {
        storage.setItem(key, text);
      } catch (error) {
        warn("[SETTINGS] Failed to mirror setting to localStorage:", error);
      }
    } else if (canUseBrowserMemoryFallback()) {
      this.memoryFallback.set(key, text);
    }
    if (this.isHostPersisted()) {
      this.hostCache.set(key, text);
      const bridge = this.bridge();
      if (bridge.has("setSetting")) background(() => bridge.setSetting(key, text), "[SETTINGS] Host persist failed:");
    }
  }

  remove(key: string): void {
    const storage = getSafeLocalStorage();
    if (storage) {
      try {
        storage.removeItem(key);
      } catch (error) {
        warn("[SETTINGS] Failed to remove localStorage key:", error);
      }
    } else if (canUseBrowserMemoryFallback()) {
      this.memoryFallback.delete(key);
    }
    if (this.isHostPersisted()) {
      this.hostCache.delete(key);
      const bridge = this.bridge();
      if (bridge.has("removeSetting")) background(() => bridge.removeSetting(key), "[SETTINGS] Host remove failed:");
    }
  }

  async syncAndMigrate(): Promise<string[]> {
    const bridge = this.bridge();
    if (!bridge.isDesktop) return [];
    if (bridge.has("readSettings") && !this.initializedFromBootstrap) {
      try {
        const answer = await bridge.readSettings();
        if (isPlainObject(answer)) {
          for (const [key, value] of Object.entries(textEntries(answer))) this.hostCache.set(key, value);
          this.initializedFromBootstrap = true;
        }
      } catch (error) {
        warn("[SETTINGS] Failed to read host settings:", error);
      }
    }
    const storage = getSafeLocalStorage();
    if (!storage) return [];
    const moved: Record<string, string> = {};
    const keys: string[] = [];
    for (const key of MIGRATION_KEYS) {
      if (this.hostCache.has(key)) continue;
      try {
        const legacy = storage.getItem(key);
        if (legacy === null) continue;
        const text = String(legacy);
        this.hostCache.set(key, text);
        moved[key] = text;
        keys.push(key);
      } catch (error) {
        warn("[SETTINGS] Failed reading legacy localStorage key during migration:", key, error);
      }
    }
    if (keys.length === 0) return [];
    try {
      if (bridge.has("setSettings")) {
        await bridge.setSettings(moved);
      } else if (bridge.has("setSetting")) {
        for (const key of keys) await bridge.setSetting(key, moved[key]!);
      }
    } catch (error) {
      warn("[SETTINGS] Failed writing migrated settings to host:", error);
    }
    return keys;
  }

  resetForTesting(): void {
    this.hostCache.clear();
    this.memoryFallback.clear();
    this.initializedFromBootstrap = false;
    this.hydrateFromBootstrap();
  }
}

let store: HostSettingsStore | null = null;

// The page's one store, created on first use (the start code creates it first).
export function getSettingsStore(): HostSettingsStore {
  if (!store) store = new HostSettingsStore();
  return store;
}
