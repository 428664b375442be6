// The palette's search: a normalised text in which Hebrew points and
// cantillation marks do not count and the quote characters are alike, the
// match of an item against a query, the highlighted parts of a title, and the
// keys that open the palette.

export interface PaletteItem {
  id: string;
  title: string;
  subtitle?: string;
  category: string;
  shortcut?: string;
  icon?: string;
  action: () => void;
}

// The fields that are searched; a record without its action is enough.
export type PaletteSearchFields = Pick<PaletteItem, "title" | "subtitle" | "category" | "shortcut">;

const MARKS = /[\u0591-\u05BD\u05BF\u05C1\u05C2\u05C4\u05C5\u05C7]/g;
const DOUBLE_QUOTES = /[\u05F4\u201C\u201D]/g;
const SINGLE_QUOTES = /[\u05F3\u2018\u2019]/g;

export function normalizeSearchText(text: string): string {
  return text
    .toLowerCase()
    .replace(MARKS, "")
    .replace(DOUBLE_QUOTES, '"')
    .replace(SINGLE_QUOTES, "'")
    .replace(/\s+/g, " ")
    .trim();
}

function queryWords(query: string): string[] {
  return normalizeSearchText(query).split(" ").filter((word) => word !== "");
}

// The palette filters every item on every key; an item's normalised text is
// kept while its searched fields stay the same.
const haystacks = new WeakMap<object, { joined: string; haystack: string }>();

function haystackOf(item: PaletteSearchFields): string {
  const joined = [item.title, item.subtitle ?? "", item.category, item.shortcut ?? ""].join(" ");
  const cached = haystacks.get(item);
  if (cached && cached.joined === joined) return cached.haystack;
  const haystack = normalizeSearchText(joined);
  haystacks.set(item, { joined, haystack });
  return haystack;
}

export function matchesPaletteQuery(item: PaletteSearchFields, query: string): boolean {
  const words = queryWords(query);
  if (words.length === 0) return true;
  const haystack = haystackOf(item);
  return words.every((word) => haystack.includes(word));
}

export type HighlightPart = [text: string, matched: boolean];

// The title is only lower-cased, never normalised, so the marks stay where
// they are and a pointed word is not highlighted by an unpointed query.
// Lower-casing keeps the length of every text the palette is given except a
// few letters (such as the dotted capital I); those are compared one code
// unit at a time, so a mark can only fall where the letters agree.
export function highlightParts(title: string, query: string): HighlightPart[] {
  const words = queryWords(query);
  if (words.length === 0) return [[title, false]];
  const lower = title.toLowerCase();
  const marked = new Array<boolean>(title.length).fill(false);
  if (lower.length === title.length) {
    for (const word of words) {
      for (let at = lower.indexOf(word); at !== -1; at = lower.indexOf(word, at + word.length)) {
        marked.fill(true, at, at + word.length);
      }
    }
  }
  const parts: HighlightPart[] = [];
  let start = 0;
  for (let i = 1; i <= title.length; i++) {
    if (i === title.length || marked[i] !== marked[start]) {
      parts.push([title.slice(start, i), marked[start]!]);
      start = i;
    }
  }
  return parts.length > 0 ? parts : [[title, false]];
}

// The parts of a key event the palette looks at.
export interface PaletteKey {
  key: string;
  code?: string;
  ctrlKey?: boolean;
  metaKey?: boolean;
  altKey?: boolean;
  shiftKey?: boolean;
}

export function isPaletteToggleHotkey(event: PaletteKey): boolean {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return false;
  return event.code === "KeyK" || event.key === "k" || event.key === "K";
}

export function isEditableTarget(target: unknown): boolean {
  if (typeof target !== "object" || target === null) return false;
  const element = target as { isContentEditable?: unknown; tagName?: unknown };
  if (element.isContentEditable === true) return true;
  return element.tagName === "INPUT" || element.tagName === "TEXTAREA" || element.tagName === "SELECT";
}

export function isPaletteSlashHotkey(event: PaletteKey, target: unknown): boolean {
  if (event.key !== "/" || event.ctrlKey || event.metaKey || event.altKey) return false;
  return !isEditableTarget(target);
}
