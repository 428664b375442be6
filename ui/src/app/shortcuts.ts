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
  run: (app: VelmoraApp, event: KeyLike) => void;
}

const action = (name: string) => (app: VelmoraApp) => void app.handleSystemAction(name);
const view = (mode: "canvas" | "split" | "story") => (app: VelmoraApp) => app.switchView(mode);

export const SHORTCUTS: readonly ShortcutRow[] = [
  { keys: ["Escape"], ctrl: false, when: "findBarShown", run: (app) => app.story.panel.hideFindBar() },
  { keys: ["F6"], ctrl: false, when: "storyShown", run: (app) => app.toggleEditorFocus() },
  { keys: ["F2"], ctrl: false, run: (app) => app.topBar.startRenaming() },
  { keys: ["KeyF", "f", "כ"], ctrl: true, shift: false, run: (app) => app.story.panel.showFindBar(false) },
  { keys: ["KeyH", "h", "י"], ctrl: true, shift: false, run: (app) => app.story.panel.showFindBar(true) },
  { keys: ["KeyP", "p", "פ"], ctrl: true, shift: true, run: (app) => app.showStartScreen() },
  { keys: ["KeyS", "s", "ד"], ctrl: true, shift: true, run: action("save-as") },
  { keys: ["KeyS", "s", "ד"], ctrl: true, shift: false, run: action("save-document") },
  { keys: ["KeyC", "c", "ב"], ctrl: true, shift: true, run: action("open-text-cleanup") },
  { keys: ["KeyN", "n", "מ"], ctrl: true, shift: true, run: action("normalize-hebrew") },
  { keys: ["KeyJ", "j", "ח"], ctrl: true, alt: true, run: action("apply-justification") },
  { keys: ["KeyW", "w"], ctrl: true, shift: false, run: (app) => void app.closeDocument() },
  { keys: ["KeyQ", "q", "/"], ctrl: true, shift: false, run: action("quit-app") },
  { keys: ["KeyN", "n", "מ"], ctrl: true, shift: false, run: action("new-document") },
  { keys: ["KeyO", "o", "ם"], ctrl: true, shift: false, run: action("open-document") },
  { keys: ["KeyI", "i", "ן"], ctrl: true, shift: false, when: "notEditing", run: action("import-document") },
  { keys: ["KeyE", "e", "ק", "KeyP", "p", "פ"], ctrl: true, shift: false, run: action("export-pdf") },
  { keys: ["Comma", ",", "ת"], ctrl: true, run: (app) => app.openSettings() },
  { keys: ["KeyZ", "z", "ז"], ctrl: true, when: "notEditing", run: (app, event) => app.undoOrRedo(event.shiftKey) },
  { keys: ["KeyY", "y", "ט"], ctrl: true, when: "notEditing", run: (app) => app.undoOrRedo(true) },
  { keys: ["Digit1", "1"], ctrl: true, when: "notEditing", run: view("canvas") },
  { keys: ["Digit2", "2"], ctrl: true, when: "notEditing", run: view("split") },
  { keys: ["Digit3", "3"], ctrl: true, when: "notEditing", run: view("story") },
  { keys: ["Equal", "=", "+"], ctrl: true, when: "notEditing", run: (app) => app.setZoom(zoomStepIn(app.canvas.getZoom())) },
  { keys: ["Minus", "-"], ctrl: true, when: "notEditing", run: (app) => app.setZoom(zoomStepOut(app.canvas.getZoom())) },
  { keys: ["Digit0", "0"], ctrl: true, when: "notEditing", run: (app) => app.canvas.fitToWindow() },
  { keys: ["Enter"], ctrl: true, when: "notEditing", run: (app) => app.addNewPage() },
];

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
  row.run(app, event);
}
