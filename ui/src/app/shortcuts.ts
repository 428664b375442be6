// The keyboard shortcuts as data, tried in order; the first row that matches
// takes the key. A key matches by its physical code, its key text, or the
// letter the standard Hebrew layout puts on it, so the shortcuts work on
// either layout. Meta counts as Ctrl. The keys reach the rest of the page
// only through their host, which the controller's wiring builds.
import { zoomStepIn, zoomStepOut } from "../canvas/zoom.ts";
import type { ViewMode } from "../ui/topSystemBar.ts";

export type ShortcutCondition = "findBarShown" | "storyShown" | "notEditing";

export interface ShortcutRow {
  /** Physical codes, key texts and Hebrew-layout letters, any of which matches. */
  keys: readonly string[];
  ctrl: boolean;
  /** Rows without Ctrl act with any modifiers. Shift true: required; false: refused; absent: either. */
  shift?: boolean;
  alt?: boolean;
  when?: ShortcutCondition;
  /** A system action, or one of the controller's own commands below. */
  action: string;
}

export const SHORTCUTS: readonly ShortcutRow[] = [
  { keys: ["Escape"], ctrl: false, when: "findBarShown", action: "hide-find" },
  { keys: ["F6"], ctrl: false, when: "storyShown", action: "switch-focus" },
  { keys: ["F2"], ctrl: false, action: "rename-document" },
  { keys: ["KeyF", "f", "כ"], ctrl: true, shift: false, action: "find" },
  { keys: ["KeyH", "h", "י"], ctrl: true, shift: false, action: "replace" },
  { keys: ["KeyP", "p", "פ"], ctrl: true, shift: true, action: "open-projects" },
  { keys: ["KeyS", "s", "ד"], ctrl: true, shift: true, action: "save-as" },
  { keys: ["KeyS", "s", "ד"], ctrl: true, shift: false, action: "save-document" },
  { keys: ["KeyC", "c", "ב"], ctrl: true, shift: true, action: "open-text-cleanup" },
  { keys: ["KeyN", "n", "מ"], ctrl: true, shift: true, action: "normalize-hebrew" },
  { keys: ["KeyJ", "j", "ח"], ctrl: true, alt: true, action: "apply-justification" },
  { keys: ["KeyW", "w"], ctrl: true, shift: false, action: "close-document" },
  { keys: ["KeyQ", "q", "/"], ctrl: true, shift: false, action: "quit-app" },
  { keys: ["KeyN", "n", "מ"], ctrl: true, shift: false, action: "new-document" },
  { keys: ["KeyO", "o", "ם"], ctrl: true, shift: false, action: "open-document" },
  { keys: ["KeyI", "i", "ן"], ctrl: true, shift: false, when: "notEditing", action: "import-document" },
  { keys: ["KeyE", "e", "ק", "KeyP", "p", "פ"], ctrl: true, shift: false, action: "export-pdf" },
  { keys: ["Comma", ",", "ת"], ctrl: true, action: "open-settings" },
  { keys: ["KeyZ", "z", "ז"], ctrl: true, when: "notEditing", action: "undo" },
  { keys: ["KeyY", "y", "ט"], ctrl: true, when: "notEditing", action: "redo" },
  { keys: ["Digit1", "1"], ctrl: true, when: "notEditing", action: "view-canvas" },
  { keys: ["Digit2", "2"], ctrl: true, when: "notEditing", action: "view-split" },
  { keys: ["Digit3", "3"], ctrl: true, when: "notEditing", action: "view-story" },
  { keys: ["Equal", "=", "+"], ctrl: true, when: "notEditing", action: "zoom-in" },
  { keys: ["Minus", "-"], ctrl: true, when: "notEditing", action: "zoom-out" },
  { keys: ["Digit0", "0"], ctrl: true, when: "notEditing", action: "zoom-fit" },
  { keys: ["Enter"], ctrl: true, when: "notEditing", action: "add-page" },
];

/** What the keys need of the page: the state their rows ask about and the commands they run. */
export interface ShortcutHost {
  isFindBarShown(): boolean;
  /** The story editor is on screen (split or story view). */
  isStoryShown(): boolean;
  /** One of the system actions, as the menus run it. */
  runAction(action: string): void;
  showFindBar(withReplace: boolean): void;
  hideFindBar(): void;
  /** The focus from the story editor to the pages, or back. */
  switchEditorFocus(): void;
  showStartScreen(): void;
  closeDocument(): void;
  undoOrRedo(redo: boolean): void;
  switchView(mode: ViewMode): void;
  getZoom(): number;
  setZoom(percent: number): void;
  fitToWindow(): void;
  addPage(): void;
}

// The commands only keys reach; every other action is a system action.
const COMMANDS: Readonly<Record<string, (host: ShortcutHost, event: KeyLike) => void>> = {
  "hide-find": (host) => host.hideFindBar(),
  "switch-focus": (host) => host.switchEditorFocus(),
  find: (host) => host.showFindBar(false),
  replace: (host) => host.showFindBar(true),
  "open-projects": (host) => host.showStartScreen(),
  "close-document": (host) => host.closeDocument(),
  // Ctrl+Shift+Z redoes, as Ctrl+Y does.
  undo: (host, event) => host.undoOrRedo(event.shiftKey),
  redo: (host) => host.undoOrRedo(true),
  "view-canvas": (host) => host.switchView("canvas"),
  "view-split": (host) => host.switchView("split"),
  "view-story": (host) => host.switchView("story"),
  "zoom-in": (host) => host.setZoom(zoomStepIn(host.getZoom())),
  "zoom-out": (host) => host.setZoom(zoomStepOut(host.getZoom())),
  "zoom-fit": (host) => host.fitToWindow(),
  "add-page": (host) => host.addPage(),
};

export interface KeyLike {
  code: string;
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  target: EventTarget | null;
}

/** An input, a text area, an editable element, or anything inside the story scroller. */
export function isEditingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement) return true;
  if (target instanceof HTMLElement && target.isContentEditable) return true;
  return target.closest(".vmr-story-scroll") !== null;
}

export interface ShortcutState {
  findBarShown: boolean;
  storyShown: boolean;
  editing: boolean;
}

export function findShortcut(event: KeyLike, state: ShortcutState): ShortcutRow | undefined {
  const ctrl = event.ctrlKey || event.metaKey;
  const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  return SHORTCUTS.find((row) => {
    if (row.ctrl && !ctrl) return false;
    if (row.shift !== undefined && row.shift !== event.shiftKey) return false;
    if (row.alt !== undefined && row.alt !== event.altKey) return false;
    if (!row.keys.includes(event.code) && !row.keys.includes(key)) return false;
    if (row.when === "findBarShown") return state.findBarShown;
    if (row.when === "storyShown") return state.storyShown;
    if (row.when === "notEditing") return !state.editing;
    return true;
  });
}

/** A key press, anywhere in the window: the first matching row's command runs, and the key goes no further. */
export function handleShortcutKey(host: ShortcutHost, event: KeyLike & { preventDefault(): void }): void {
  const row = findShortcut(event, {
    findBarShown: host.isFindBarShown(),
    storyShown: host.isStoryShown(),
    editing: isEditingTarget(event.target),
  });
  if (!row) return;
  event.preventDefault();
  const command = Object.hasOwn(COMMANDS, row.action) ? COMMANDS[row.action] : undefined;
  if (command) command(host, event);
  else host.runAction(row.action);
}

/** The window's key listener of the shortcuts; the returned function removes it. */
export function listenForShortcuts(target: Pick<Window, "addEventListener" | "removeEventListener">, host: ShortcutHost): () => void {
  const onKeyDown = (event: KeyboardEvent): void => handleShortcutKey(host, event);
  target.addEventListener("keydown", onKeyDown);
  return () => target.removeEventListener("keydown", onKeyDown);
}
