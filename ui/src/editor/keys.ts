// The editor's shortcuts with Ctrl or Cmd (and not Alt): recognised by the
// physical key, by the character in lower case, or by the Hebrew-layout letter
// on the same key, so they work whatever keyboard layout is active.
export type ShortcutAction = "undo" | "redo" | "bold" | "italic" | "underline" | "clear";

interface ShortcutKey {
  code: string;
  chars: readonly string[];
  action: ShortcutAction;
}

export const SHORTCUT_KEYS: readonly ShortcutKey[] = [
  { code: "KeyZ", chars: ["z", "ז"], action: "undo" },
  { code: "KeyY", chars: ["y", "ט"], action: "redo" },
  { code: "KeyB", chars: ["b", "נ"], action: "bold" },
  { code: "KeyI", chars: ["i", "ן"], action: "italic" },
  { code: "KeyU", chars: ["u", "ו"], action: "underline" },
  { code: "Backslash", chars: ["\\"], action: "clear" },
];

export interface KeyLike {
  code?: string;
  key?: string;
  ctrlKey?: boolean;
  metaKey?: boolean;
  altKey?: boolean;
  shiftKey?: boolean;
}

/** The shortcut a key press means, or nothing. Shift turns undo into redo. */
export function shortcutFor(event: KeyLike): ShortcutAction | undefined {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return undefined;
  const char = (event.key ?? "").toLowerCase();
  const found = SHORTCUT_KEYS.find((k) => k.code === event.code || k.chars.includes(char));
  if (!found) return undefined;
  return found.action === "undo" && event.shiftKey ? "redo" : found.action;
}
