// Which released versions the user has seen, and which major-release
// announcements were dismissed, over the embedded changelog.
import { getSettingsStore } from "../host/settingsStore.ts";
import { CHANGELOG, type ChangelogEntry } from "./changelog.ts";

export const UPDATES_STATE_KEY = "vmr_updates_state_v1";

export interface UpdatesState {
  lastSeenVersion: string;
  lastSeenMajorVersion: string;
  dismissedVersions: string[];
  lastCheckedTime?: number;
}

export interface FilterOptions {
  importance?: string;
  category?: string;
  searchQuery?: string;
}

export interface StateStore {
  get(key: string): string | null;
  set(key: string, value: string): void;
}

export type StateListener = (state: UpdatesState) => void;

function stripV(version: string): string {
  const trimmed = version.trim();
  return trimmed.startsWith("v") || trimmed.startsWith("V") ? trimmed.slice(1).trim() : trimmed;
}

// A version text as the host reads one: trimmed, every leading "v" dropped,
// build data (after "+") ignored; the core before the first "-", the pre-release after it.
function versionPieces(version: string): { core: number[]; preRelease: string } {
  const text = String(version).trim().replace(/^[vV]+/, "").split("+")[0]!;
  const dash = text.indexOf("-");
  const core = dash < 0 ? text : text.slice(0, dash);
  return {
    core: core.split(".").map((part) => {
      const digits = /^\d+/.exec(part);
      return digits ? Number.parseInt(digits[0], 10) : 0;
    }),
    preRelease: dash < 0 ? "" : text.slice(dash + 1),
  };
}

const sign = (n: number): number => (n > 0 ? 1 : n < 0 ? -1 : 0);
const isNumber = (s: string): boolean => /^\d+$/.test(s);
const compareText = (x: string, y: string): number => (x === y ? 0 : x < y ? -1 : 1);

// Numbers of any length: without their leading zeros, the longer is larger.
function compareNumbers(x: string, y: string): number {
  const a = x.replace(/^0+(?=\d)/, "");
  const b = y.replace(/^0+(?=\d)/, "");
  return a.length !== b.length ? sign(a.length - b.length) : compareText(a, b);
}

// "" is the release itself, newer than any of its pre-releases; identifiers
// compare as numbers by value, below words, words in character order, a shorter list first.
function comparePreReleases(a: string, b: string): number {
  if (a === "" || b === "") return a === b ? 0 : a === "" ? 1 : -1;
  const left = a.split(".");
  const right = b.split(".");
  for (let i = 0; i < Math.min(left.length, right.length); i++) {
    const x = left[i]!;
    const y = right[i]!;
    const order = isNumber(x) && isNumber(y) ? compareNumbers(x, y) : isNumber(x) !== isNumber(y) ? (isNumber(x) ? -1 : 1) : compareText(x, y);
    if (order !== 0) return order;
  }
  return sign(left.length - right.length);
}

// Cores part by part (a missing part is 0, a part counts by its leading digits);
// at an equal core a pre-release is older than its release: 2.0.1-rc.3 before 2.0.1.
export function compareSemver(a: string, b: string): number {
  const left = versionPieces(a);
  const right = versionPieces(b);
  for (let i = 0; i < Math.max(left.core.length, right.core.length); i++) {
    const x = left.core[i] ?? 0;
    const y = right.core[i] ?? 0;
    if (x !== y) return x > y ? 1 : -1;
  }
  return comparePreReleases(left.preRelease, right.preRelease);
}

const DEFAULT_VERSION = "0.0.0";

export function readUpdatesState(text: string | null): UpdatesState {
  const state: UpdatesState = { lastSeenVersion: DEFAULT_VERSION, lastSeenMajorVersion: DEFAULT_VERSION, dismissedVersions: [] };
  if (text === null || text === "") return state;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    console.warn("[UPDATES] Failed to load updates state:", error);
    return state;
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) {
    console.warn("[UPDATES] Failed to load updates state:", "not an object");
    return state;
  }
  const record = parsed as Record<string, unknown>;
  if (typeof record["lastSeenVersion"] === "string") state.lastSeenVersion = record["lastSeenVersion"];
  if (typeof record["lastSeenMajorVersion"] === "string") state.lastSeenMajorVersion = record["lastSeenMajorVersion"];
  const dismissed = record["dismissedVersions"];
  if (Array.isArray(dismissed) && dismissed.every((v) => typeof v === "string")) state.dismissedVersions = [...dismissed];
  if (typeof record["lastCheckedTime"] === "number" && Number.isFinite(record["lastCheckedTime"])) state.lastCheckedTime = record["lastCheckedTime"];
  return state;
}

const copyState = (state: UpdatesState): UpdatesState => ({ ...state, dismissedVersions: [...state.dismissedVersions] });

function localized(text: { he: string; en: string } | undefined, language: string): string {
  if (!text) return "";
  return (language === "en" ? text.en : text.he) || text.en || "";
}

// The lower-cased texts a search looks through, per entry and language: the
// title in the language, in English and in Hebrew, the summary in the
// language, the version, and each change in the three. Made once, since the
// drawer filters again on every key typed.
const searchTextCache = new WeakMap<ChangelogEntry, Map<string, readonly string[]>>();

function searchTexts(entry: ChangelogEntry, language: string): readonly string[] {
  let byLanguage = searchTextCache.get(entry);
  if (!byLanguage) {
    byLanguage = new Map();
    searchTextCache.set(entry, byLanguage);
  }
  let texts = byLanguage.get(language);
  if (!texts) {
    const three = (text: { he: string; en: string } | undefined): string[] => (text ? [localized(text, language), text.en ?? "", text.he ?? ""] : []);
    texts = [...three(entry.title), localized(entry.summary, language), entry.version, ...entry.changes.flatMap((c) => three(c.text))].map((t) => t.toLowerCase());
    byLanguage.set(language, texts);
  }
  return texts;
}

export function filterEntries(entries: readonly ChangelogEntry[], options: FilterOptions, language = "he"): ChangelogEntry[] {
  const importance = options.importance ?? "all";
  const category = options.category ?? "all";
  const query = (options.searchQuery ?? "").trim().toLowerCase();
  return entries.filter(
    (entry) =>
      (importance === "all" || entry.importance === importance) &&
      (category === "all" || entry.changes.some((c) => c.category === category)) &&
      (query === "" || searchTexts(entry, language).some((text) => text.includes(query))),
  );
}

let shared: UpdatesStateManager | null = null;

export class UpdatesStateManager {
  private readonly entries: ChangelogEntry[];
  private state: UpdatesState;
  private listeners = new Set<StateListener>();

  static getInstance(entries?: readonly ChangelogEntry[]): UpdatesStateManager {
    if (entries) shared = new UpdatesStateManager(entries);
    else if (!shared) shared = new UpdatesStateManager(CHANGELOG);
    return shared;
  }

  static resetInstance(): void {
    shared = null;
  }

  constructor(entries: readonly ChangelogEntry[] = CHANGELOG, private readonly store: StateStore = getSettingsStore()) {
    this.entries = [...entries].sort((a, b) => compareSemver(b.version, a.version));
    let text: string | null = null;
    try {
      text = this.store.get(UPDATES_STATE_KEY);
    } catch (error) {
      console.warn("[UPDATES] Failed to load updates state:", error);
    }
    this.state = readUpdatesState(text);
  }

  subscribe(listener: StateListener): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  getState(): UpdatesState {
    return copyState(this.state);
  }

  getAllEntries(): ChangelogEntry[] {
    return [...this.entries];
  }

  getLatestEntry(): ChangelogEntry | undefined {
    return this.entries[0];
  }

  getLatestMajorEntry(): ChangelogEntry | undefined {
    return this.entries.find((entry) => entry.importance === "major");
  }

  getEntry(version: string): ChangelogEntry | undefined {
    const wanted = stripV(version);
    return this.entries.find((entry) => entry.version === wanted);
  }

  shouldPromptMajorUpdate(version?: string): boolean {
    const v = version ?? this.getLatestEntry()?.version;
    if (!v) return false;
    const entry = this.getEntry(v);
    if (!entry || entry.importance !== "major") return false;
    if (this.state.dismissedVersions.includes(v) || this.state.dismissedVersions.includes(stripV(v))) return false;
    return compareSemver(v, this.state.lastSeenMajorVersion) > 0;
  }

  hasUnreadMinorUpdates(version?: string): boolean {
    const v = version ?? this.getLatestEntry()?.version;
    if (!v) return false;
    const entry = this.getEntry(v);
    if (!entry || entry.importance === "major") return false;
    return compareSemver(v, this.state.lastSeenVersion) > 0;
  }

  hasUnreadUpdates(version?: string): boolean {
    const v = version ?? this.getLatestEntry()?.version;
    return v !== undefined && compareSemver(v, this.state.lastSeenVersion) > 0;
  }

  getUnreadCount(): number {
    return this.entries.filter((entry) => compareSemver(entry.version, this.state.lastSeenVersion) > 0).length;
  }

  markVersionAsSeen(version: string): void {
    const v = stripV(version);
    let changed = false;
    if (compareSemver(v, this.state.lastSeenVersion) > 0) {
      this.state.lastSeenVersion = v;
      changed = true;
    }
    if (this.getEntry(v)?.importance === "major" && compareSemver(v, this.state.lastSeenMajorVersion) > 0) {
      this.state.lastSeenMajorVersion = v;
      changed = true;
    }
    if (changed) this.persist();
  }

  dismissMajorPrompt(version: string): void {
    const v = stripV(version);
    if (!this.state.dismissedVersions.includes(v)) this.state.dismissedVersions.push(v);
    if (compareSemver(v, this.state.lastSeenMajorVersion) > 0) this.state.lastSeenMajorVersion = v;
    if (compareSemver(v, this.state.lastSeenVersion) > 0) this.state.lastSeenVersion = v;
    this.persist();
  }

  markAllAsSeen(): void {
    const latest = this.getLatestEntry();
    if (!latest) return;
    this.state.lastSeenVersion = latest.version;
    const major = this.getLatestMajorEntry();
    if (major) this.state.lastSeenMajorVersion = major.version;
    this.persist();
  }

  filterEntries(options: FilterOptions, language = "he"): ChangelogEntry[] {
    return filterEntries(this.entries, options, language);
  }

  private persist(): void {
    try {
      this.store.set(UPDATES_STATE_KEY, JSON.stringify(this.state));
    } catch (error) {
      console.warn("[UPDATES] Failed to persist updates state:", error);
    }
    for (const listener of [...this.listeners]) {
      try {
        listener(copyState(this.state));
      } catch (error) {
        console.warn("[UPDATES] Listener error:", error);
      }
    }
  }
}
