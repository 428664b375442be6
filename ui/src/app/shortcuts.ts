// The keyboard shortcuts as data, tried in order; the first row that matches
// takes the key. A key matches by its physical code, its key text, or the
// letter the standard Hebrew layout puts on it, so the shortcuts work on
// either layout. Meta counts as Ctrl.
import { zoomStepIn, zoomStepOut } from "../canvas/zoom.ts";
import type { VelmoraApp } from "./velmoraApp.ts";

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

// The commands only keys reach; every other action is a system action.
const COMMANDS: Readonly<Record<string, (app: VelmoraApp, event: KeyLike) => void>> = {
  "hide-find": (app) => app.story.panel.hideFindBar(),
  "switch-focus": (app) => app.toggleEditorFocus(),
  find: (app) => app.story.panel.showFindBar(false),
  replace: (app) => app.story.panel.showFindBar(true),
  "open-projects": (app) => app.showStartScreen(),
  "close-document": (app) => void app.closeDocument(),
  // Ctrl+Shift+Z redoes, as Ctrl+Y does.
  undo: (app, event) => app.undoOrRedo(event.shiftKey),
  redo: (app) => app.undoOrRedo(true),
  "view-canvas": (app) => app.switchView("canvas"),
  "view-split": (app) => app.switchView("split"),
  "view-story": (app) => app.switchView("story"),
  "zoom-in": (app) => app.setZoom(zoomStepIn(app.canvas.getZoom())),
  "zoom-out": (app) => app.setZoom(zoomStepOut(app.canvas.getZoom())),
  "zoom-fit": (app) => app.canvas.fitToWindow(),
  "add-page": (app) => void app.addNewPage(),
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

export function handleGlobalKeyDown(app: VelmoraApp, event: KeyboardEvent): void {
  const row = findShortcut(event, {
    findBarShown: app.story.panel.isFindBarShown(),
    storyShown: app.currentViewMode !== "canvas",
    editing: isEditingTarget(event.target),
  });
  if (!row) return;
  event.preventDefault();
  const command = Object.hasOwn(COMMANDS, row.action) ? COMMANDS[row.action] : undefined;
  if (command) command(app, event);
  else void app.handleSystemAction(row.action);
}
