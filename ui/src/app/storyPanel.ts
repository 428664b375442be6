// The story panel around the story editor: its toolbar, the find and replace
// bar, the divider between story and canvas, the editor's font size, and the
// wiring that keeps the page document in step with the editor and the active
// flow. The controller hands in what the panel needs of it as `StoryPanelHost`.
import { sliceByCodePoints } from "../document/codePoints.ts";
import { canonicalFlowId, CUSTOM_FLOW_PREFIX, HOST_MAIN_FLOW, MAIN_FLOW } from "../document/flowIds.ts";
import { flowDisplayName } from "../document/flowNames.ts";
import { getAvailableFonts } from "../document/templates/fontRegistry.ts";
import type { FlowEntry } from "../document/templates/templateFlows.ts";
import { DEFAULT_FONT_FAMILY, paragraphStyle } from "../document/defaultStyles.ts";
import { resolveParagraphStyle } from "../document/styleSheet.ts";
import type { CustomFlowMeta, DocumentState, ParagraphAlignment, StoryParagraph, StorySpanFormat, StyleRecord } from "../document/types.ts";
import type { StoryEditor, ToggleProperty } from "../editor/storyEditor.ts";
import { t, tf } from "../i18n/i18n.ts";
import { el, icon } from "../ui/kit.ts";
import type { StoryPanel as StoryPanelHook } from "./storyHooks.ts";

export const STORY_FONT_MIN_PX = 13;
export const STORY_FONT_MAX_PX = 32;
export const STORY_FONT_START_PX = 19;
export const STORY_PANEL_MIN_PX = 320;
// The canvas keeps at least this much of the workbench beside the panel.
export const CANVAS_KEEP_PX = 520;
export const DIVIDER_KEY_STEP_PX = 24;
// Layout delays of the layout loop: typing and other edits, formatting.
export const EDIT_LAYOUT_MS = 150;
// The performance mark of the last key typed into the editor: the start of
// the interval that ends when the spread shows its layout.
export const KEYSTROKE_MARK = "vmr-story-keystroke";

const ERROR_COLOR = "var(--vmr-status-error, #ef4444)";
const HIGHLIGHT = "var(--vmr-bg-surface-hover)";

// What the story panel needs of the controller.
export interface StoryPanelHost {
  readonly editor: StoryEditor;
  getDocument(): DocumentState;
  getActiveFlowId(): string | undefined;
  setActiveFlowId(flowId: string): void;
  markDirty(): void;
  scheduleWordCount(): void;
  scheduleLayout(delayMs: number): void;
  // A layout right away with the statistics reset (a new flow).
  layoutNow(): void;
  // The formatting state refresh and a layout after a formatting change.
  syncAndScheduleRepaginate(): void;
  toast(message: string, kind?: "info" | "error"): void;
  // The words of the active flow, from the cached paragraph counts.
  storyWordCount(): number;
  // The structure bar's panel and its flows.
  isStructurePanelOpen(): boolean;
  structureTab(): string;
  setStructurePanelOpen(open: boolean): void;
  showStructureTab(tab: "flows"): void;
  structureFlows(): FlowEntry[];
  addStructureFlow(entry: FlowEntry & { placement?: string }): void;
  addStructureStyle(style: { id: string; name: string; fontFamily: string; fontSizePt: number; fontWeight: number; lineHeightPt?: number; flowId: string }): void;
  showFlow(flowId: string): void;
  setHistoryState(canUndo: boolean, canRedo: boolean): void;
  // Canvas view, scrolled to the active page.
  showOnPage(): void;
  // The canvas re-centres its active page without animation.
  recentreCanvas(): void;
  workbenchWidth(): number;
  isRtl(): boolean;
  openTextCleanupWizard(): void;
  // The text inspector for the selection, when there is one and it is shown.
  showTextInspector?(values: TextInspectorValues): void;
  clock?(): number;
}

export interface TextInspectorValues {
  fontFamily: string;
  fontSizePt: number;
  fontWeight: number;
  lineHeightPt: number;
  alignment: string;
  styleTokenId: string;
  styleTokenName: string;
  isOverride: boolean;
}

/** A patch's or style's alignment as the interface names it. */
export function interfaceAlignment(value: string | undefined): string {
  if (value === "Justified" || value === undefined) return "justify";
  return value.toLowerCase();
}

/** An interface alignment as written into a paragraph's patch. */
export function patchAlignment(value: string): ParagraphAlignment {
  if (value === "justify") return "Justified";
  if (value === "center") return "Center";
  if (value === "left") return "Left";
  return "Right";
}

/** The story panel's width for a wanted basis: at least the minimum, which wins over the canvas's share. */
export function clampPanelWidth(wanted: number, workbenchWidth: number): number {
  return Math.max(STORY_PANEL_MIN_PX, Math.min(wanted, workbenchWidth - CANVAS_KEEP_PX));
}

// The panel's fixed texts again in the interface's language, from the keys each element carries:
// a tooltip that is also the spoken label, a tooltip alone, a spoken label, a placeholder, a text.
function relabel(root: HTMLElement): void {
  for (const e of Array.from(root.querySelectorAll<HTMLElement>("[data-title-key], [data-title-only-key], [data-aria-key], [data-placeholder-key], [data-text-key]"))) {
    const { titleKey, titleOnlyKey, ariaKey, placeholderKey, textKey } = e.dataset;
    if (titleKey) {
      e.title = t(titleKey);
      e.setAttribute("aria-label", t(titleKey));
    }
    if (titleOnlyKey) e.title = t(titleOnlyKey);
    if (ariaKey) e.setAttribute("aria-label", t(ariaKey));
    if (placeholderKey) e.setAttribute("placeholder", t(placeholderKey));
    if (textKey) e.textContent = t(textKey);
  }
}

function divider(): HTMLElement {
  return el("span", "vmr-toolbar-divider", { "aria-hidden": "true" });
}

// `titleKey` names the tooltip (also the spoken label) and `textKey` the button's glyph when it
// has no icon; both are set again when the interface's language changes.
function toolButton(text: string, titleKey: string, onClick: () => void, iconName?: string, textKey?: string): HTMLButtonElement {
  const b = el("button", "vmr-icon-btn", { type: "button", title: t(titleKey), "aria-label": t(titleKey), "data-title-key": titleKey });
  if (iconName) b.append(icon(iconName, 16));
  else if (textKey) {
    b.textContent = t(textKey);
    b.dataset["textKey"] = textKey;
  } else b.textContent = text;
  b.addEventListener("click", onClick);
  return b;
}

export class StoryPanel {
  readonly element: HTMLElement;
  readonly toolbar: HTMLElement;
  readonly findBar: HTMLElement;
  readonly scroll: HTMLElement;
  private storyFontPx = STORY_FONT_START_PX;
  private ignoreMarks = true;
  private chip!: HTMLButtonElement;
  private undoButton!: HTMLButtonElement;
  private redoButton!: HTMLButtonElement;
  private formatButtons = new Map<ToggleProperty, HTMLButtonElement>();
  private fontSelect!: HTMLSelectElement;
  private wordCount!: HTMLElement;
  private findInput!: HTMLInputElement;
  private replaceInput!: HTMLInputElement;
  private badge!: HTMLElement;
  private ignoreToggle!: HTMLButtonElement;
  private dividerElement: HTMLElement | undefined;
  private panelWidth: number | undefined;

  constructor(private readonly host: StoryPanelHost) {
    const heading = el("h2", "vmr-visually-hidden", { id: "vmr-story-title" }, t("appStoryEditorTitle"));
    this.toolbar = this.buildStoryToolbar();
    this.findBar = this.buildFindReplaceBar();
    this.scroll = el("div", "vmr-story-scroll");
    this.element = el("section", "vmr-story-panel", { "aria-labelledby": "vmr-story-title" });
    this.element.append(heading, this.toolbar, this.findBar, this.scroll);
  }

  /**
   * Wires the editor built in the panel's scroller (`scroll`): its changes go
   * into the page document, its history into the undo buttons, Ctrl+F inside
   * it opens the find bar, and each key typed is marked.
   */
  attachEditor(): void {
    const editor = this.host.editor;
    if (!this.scroll.contains(editor.getElement())) this.scroll.append(editor.getElement());
    editor.setFontSize(this.storyFontPx);
    // Each edit's one notice puts the editor's paragraphs (shared, frozen) into the document at once.
    editor.onChange((change) => this.syncStoryToDocument(change.paragraphs));
    editor.onHistoryChange((canUndo, canRedo) => this.setHistoryButtons(canUndo, canRedo));
    editor.getElement().addEventListener("keydown", (event) => {
      if (!event.ctrlKey && !event.metaKey && (event.key.length === 1 || event.key === "Backspace" || event.key === "Delete" || event.key === "Enter")) {
        performance.clearMarks(KEYSTROKE_MARK);
        performance.mark(KEYSTROKE_MARK);
      }
      if ((event.ctrlKey || event.metaKey) && !event.altKey && (event.key === "f" || event.key === "F")) {
        event.preventDefault();
        event.stopPropagation();
        this.toggleFindReplaceBar(true);
      }
    });
    editor.getElement().ownerDocument.addEventListener("selectionchange", () => this.updateFormattingToolbarState());
  }

  /** The active flow's paragraphs become the editor's; the word count and a layout follow in every case. */
  syncStoryToDocument(paragraphs?: StoryParagraph[]): void {
    const flowId = this.host.getActiveFlowId();
    if (flowId !== undefined) {
      this.host.getDocument().flows[flowId] = paragraphs ?? this.host.editor.getStory();
      this.host.markDirty();
    }
    this.host.scheduleWordCount();
    this.host.scheduleLayout(EDIT_LAYOUT_MS);
  }

  private setHistoryButtons(canUndo: boolean, canRedo: boolean): void {
    for (const [b, on] of [
      [this.undoButton, canUndo],
      [this.redoButton, canRedo],
    ] as const) {
      b.disabled = !on;
      b.style.opacity = on ? "1" : "0.4";
    }
    this.host.setHistoryState(canUndo, canRedo);
  }

  private buildStoryToolbar(): HTMLElement {
    const bar = el("div", "vmr-story-toolbar", { role: "toolbar", "aria-label": t("storyToolbar") });
    this.chip = el("button", "vmr-chip-select", { type: "button", title: t("structureFlowsTitle") });
    this.chip.addEventListener("click", () => {
      if (this.host.isStructurePanelOpen() && this.host.structureTab() === "flows") this.host.setStructurePanelOpen(false);
      else this.host.showStructureTab("flows");
      this.updateStoryToolbar();
    });
    this.undoButton = toolButton("", "storyUndo", () => this.runEditCommand("undo"), "undo");
    this.redoButton = toolButton("", "storyRedo", () => this.runEditCommand("redo"), "redo");
    for (const b of [this.undoButton, this.redoButton]) {
      b.disabled = true;
      b.style.opacity = "0.4";
    }
    const formats: Array<[ToggleProperty, string, string]> = [
      ["bold", "B", "storyBold"],
      ["italic", "I", "storyItalic"],
      ["underline", "U", "storyUnderline"],
    ];
    const formatGroup = formats.map(([property, text, title]) => {
      const b = toolButton(text, title, () => this.formatChange(() => this.host.editor.toggleFormatSelection(property)));
      b.setAttribute("aria-pressed", "false");
      this.formatButtons.set(property, b);
      return b;
    });
    const clear = toolButton("Tx", "storyClearFormat", () => this.formatChange(() => this.host.editor.clearFormattingSelection()));
    this.fontSelect = el("select", "vmr-select", { "aria-label": t("storyFontSelect"), title: t("storyFontSelect"), "data-title-key": "storyFontSelect" });
    this.fillFontList();
    this.fontSelect.addEventListener("change", () => this.applyFontFamily(this.fontSelect.value));
    const alignments: Array<[string, string, string]> = [
      ["right", "storyAlignRight", "alignRight"],
      ["center", "storyAlignCenter", "alignCenter"],
      ["left", "storyAlignLeft", "alignLeft"],
      ["justify", "storyAlignJustify", "alignJustify"],
    ];
    const alignGroup = alignments.map(([value, title, iconName]) => toolButton("", title, () => this.applyAlignment(value), iconName));
    const outdent = toolButton("⇥", "storyOutdent", () => this.indent(-1));
    const indent = toolButton("⇤", "storyIndent", () => this.indent(1));
    const find = toolButton("", "storyFindReplace", () => this.toggleFindReplaceBar(), "search");
    const cleanup = toolButton("", "storyCleanupWizard", () => this.host.openTextCleanupWizard(), "sparkle");
    const smaller = toolButton("", "storySmallerText", () => this.setStoryFont(this.storyFontPx - 1), undefined, "storySmallerGlyph");
    const larger = toolButton("", "storyLargerText", () => this.setStoryFont(this.storyFontPx + 1), undefined, "storyLargerGlyph");
    this.wordCount = el("span", "vmr-story-words", { "aria-live": "polite" });
    const showOnPage = el("button", "vmr-btn vmr-story-show-on-page", { type: "button" }, t("storyShowOnPage"));
    showOnPage.addEventListener("click", () => this.host.showOnPage());
    bar.append(
      this.chip,
      divider(),
      this.undoButton,
      this.redoButton,
      divider(),
      ...formatGroup,
      clear,
      divider(),
      this.fontSelect,
      divider(),
      ...alignGroup,
      outdent,
      indent,
      divider(),
      find,
      cleanup,
      divider(),
      smaller,
      larger,
      el("span", "vmr-spacer", { style: "flex:1" }),
      this.wordCount,
      showOnPage,
    );
    return bar;
  }

  private fillFontList(): void {
    this.fontSelect.replaceChildren(...getAvailableFonts().map((f) => el("option", undefined, { value: f.family }, f.label)));
  }

  /** The chip shows the active flow; the word count the active story's words. */
  updateStoryToolbar(): void {
    const flowId = this.host.getActiveFlowId() ?? MAIN_FLOW;
    const entry = this.host.structureFlows().find((f) => f.id === flowId);
    const meta: CustomFlowMeta | undefined = this.host.getDocument().customFlowMetadata?.[flowId];
    const name = flowDisplayName(flowId, entry?.name ?? meta?.name ?? flowId, this.host.getDocument().templateType);
    const swatch = el("span", "vmr-flow-swatch", { "aria-hidden": "true" });
    swatch.style.cssText = `display:inline-block;width:8px;height:8px;border-radius:2px;background:${entry?.color || "var(--vmr-accent-text)"}`;
    const parts: Node[] = [swatch, el("span", undefined, undefined, name)];
    if (!(this.host.isStructurePanelOpen() && this.host.structureTab() === "flows")) parts.push(icon("chevronDown", 14));
    this.chip.replaceChildren(...parts);
    this.chip.setAttribute("aria-label", tf("storyFlowChip", { name }));
    this.wordCount.textContent = tf("storyWordsCount", { n: this.host.storyWordCount().toLocaleString() });
  }

  /** The toolbar's format buttons and font list follow the selection; the text inspector too. */
  updateFormattingToolbarState(): void {
    if (this.formatButtons.size < 3) return;
    const editor = this.host.editor;
    const selection = editor.getStorySelection();
    const format: StorySpanFormat = selection ? editor.getSelectionFormat() : {};
    const paragraph = selection ? editor.getParagraph(selection.paraId) : undefined;
    const patch = paragraph?.patch ?? {};
    const pressed: Record<ToggleProperty, boolean> = { bold: (format.fontWeight ?? 0) >= 600, italic: format.italic === true, underline: format.underline === true };
    for (const [property, b] of this.formatButtons) {
      b.style.background = pressed[property] ? HIGHLIGHT : "";
      b.setAttribute("aria-pressed", String(pressed[property]));
    }
    // The values the page sets the paragraph in: its style, its patch over it, the selection's format over both.
    const flowId = this.host.getActiveFlowId() ?? MAIN_FLOW;
    const style = resolveParagraphStyle(this.host.getDocument(), paragraph?.styleId, canonicalFlowId(flowId));
    const family = format.fontFamily ?? patch.fontFamily ?? style.font_family;
    if (![...this.fontSelect.options].some((o) => o.value === family)) this.fontSelect.append(el("option", undefined, { value: family }, family));
    this.fontSelect.value = family;
    if (!selection || !this.host.showTextInspector) return;
    const weight = format.fontWeight ?? patch.fontWeight ?? style.font_weight;
    this.host.showTextInspector({
      fontFamily: family,
      fontSizePt: format.fontSizePt ?? patch.fontSizePt ?? style.font_size_pt,
      fontWeight: weight >= 600 ? 700 : 400,
      lineHeightPt: patch.lineHeightPt ?? style.line_height_pt,
      alignment: interfaceAlignment(patch.alignment ?? style.alignment),
      styleTokenId: style.id,
      styleTokenName: style.name,
      isOverride: Object.keys(patch).length > 0,
    });
  }

  // A change of formatting from the toolbar: state, then the layout.
  private formatChange(change: () => void): void {
    change();
    this.updateFormattingToolbarState();
    this.host.syncAndScheduleRepaginate();
  }

  private selectedParagraphId(): string | undefined {
    return this.host.editor.getStorySelection()?.paraId;
  }

  private applyFontFamily(family: string): void {
    const selection = this.host.editor.getStorySelection();
    if (!selection) return;
    this.formatChange(() => {
      if (selection.isCollapsed) this.host.editor.setParagraphPatch(selection.paraId, { fontFamily: family });
      else this.host.editor.formatSelection({ fontFamily: family });
    });
  }

  private applyAlignment(value: string): void {
    const paraId = this.selectedParagraphId();
    if (paraId === undefined) return;
    this.formatChange(() => this.host.editor.setParagraphPatch(paraId, { alignment: patchAlignment(value) }));
  }

  private indent(direction: 1 | -1): void {
    const paraId = this.selectedParagraphId();
    if (paraId === undefined) return;
    this.formatChange(() => (direction > 0 ? this.host.editor.indentParagraph(paraId) : this.host.editor.outdentParagraph(paraId)));
  }

  /** The editor's text size, kept within its bounds. */
  setStoryFont(px: number): void {
    this.storyFontPx = Math.min(STORY_FONT_MAX_PX, Math.max(STORY_FONT_MIN_PX, Math.round(px)));
    this.host.editor.setFontSize(this.storyFontPx);
  }

  getStoryFont(): number {
    return this.storyFontPx;
  }

  runEditCommand(command: "undo" | "redo"): void {
    if (command === "undo") this.host.editor.undo();
    else this.host.editor.redo();
    this.updateFormattingToolbarState();
    this.host.scheduleWordCount();
    this.host.scheduleLayout(EDIT_LAYOUT_MS);
  }

  private buildFindReplaceBar(): HTMLElement {
    const bar = el("div", "vmr-story-find-bar", { role: "search" });
    bar.hidden = true;
    this.findInput = el("input", "vmr-input", { type: "search", "aria-label": t("findSearchLabel"), placeholder: t("findSearchPlaceholder"), "data-aria-key": "findSearchLabel", "data-placeholder-key": "findSearchPlaceholder" });
    this.badge = el("span", "vmr-find-badge", { "aria-live": "polite" });
    this.ignoreToggle = el("button", "vmr-btn vmr-btn-primary", { type: "button", title: t("findIgnoreMarksTitle"), "aria-pressed": "true", "data-title-only-key": "findIgnoreMarksTitle", "data-text-key": "findIgnoreMarks" }, t("findIgnoreMarks"));
    this.ignoreToggle.addEventListener("click", () => {
      this.ignoreMarks = !this.ignoreMarks;
      this.ignoreToggle.className = this.ignoreMarks ? "vmr-btn vmr-btn-primary" : "vmr-btn";
      this.ignoreToggle.setAttribute("aria-pressed", String(this.ignoreMarks));
      this.refreshBadge();
    });
    const prev = el("button", "vmr-btn", { type: "button", title: t("findPrevious"), "data-title-only-key": "findPrevious", "data-text-key": "findPreviousButton" }, t("findPreviousButton"));
    prev.addEventListener("click", () => this.findStep(-1));
    const next = el("button", "vmr-btn", { type: "button", title: t("findNext"), "data-title-only-key": "findNext", "data-text-key": "findNextButton" }, t("findNextButton"));
    next.addEventListener("click", () => this.findStep(1));
    this.replaceInput = el("input", "vmr-input", { type: "text", "aria-label": t("findReplaceLabel"), placeholder: t("findReplacePlaceholder"), "data-aria-key": "findReplaceLabel", "data-placeholder-key": "findReplacePlaceholder" });
    const replaceOne = el("button", "vmr-btn", { type: "button", title: t("findReplaceOneTitle"), "data-title-only-key": "findReplaceOneTitle", "data-text-key": "findReplaceOne" }, t("findReplaceOne"));
    replaceOne.addEventListener("click", () => this.replaceNext());
    const replaceAll = el("button", "vmr-btn", { type: "button", title: t("findReplaceAllTitle"), "data-title-only-key": "findReplaceAllTitle", "data-text-key": "findReplaceAll" }, t("findReplaceAll"));
    replaceAll.addEventListener("click", () => this.replaceAll());
    const close = el("button", "vmr-icon-btn", { type: "button", title: t("findClose"), "aria-label": t("findClose"), "data-title-key": "findClose" });
    close.append(icon("close", 16));
    close.addEventListener("click", () => this.toggleFindReplaceBar(false));

    this.findInput.addEventListener("input", () => this.refreshBadge());
    this.findInput.addEventListener("keydown", (event) => {
      if (event.key === "Enter") {
        event.preventDefault();
        this.findStep(event.shiftKey ? -1 : 1);
      } else if (event.key === "Escape") {
        event.preventDefault();
        this.toggleFindReplaceBar(false);
      }
    });
    this.replaceInput.addEventListener("keydown", (event) => {
      if (event.key === "Enter") {
        event.preventDefault();
        this.replaceNext();
      } else if (event.key === "Escape") {
        event.preventDefault();
        this.toggleFindReplaceBar(false);
      }
    });
    bar.append(this.findInput, this.badge, this.ignoreToggle, prev, next, divider(), this.replaceInput, replaceOne, replaceAll, el("span", "vmr-spacer", { style: "flex:1" }), close);
    return bar;
  }

  private findOptions(): { query: string; ignoreNiqqud: boolean } {
    return { query: this.findInput.value, ignoreNiqqud: this.ignoreMarks };
  }

  private refreshBadge(): void {
    const options = this.findOptions();
    if (options.query === "") {
      this.badge.textContent = "";
      this.badge.style.color = "";
      return;
    }
    const count = this.host.editor.findAll(options).length;
    this.badge.textContent = `${count} נמצאו`;
    this.badge.style.color = count === 0 ? ERROR_COLOR : "";
  }

  private findStep(direction: 1 | -1): void {
    const options = this.findOptions();
    if (options.query === "") return;
    if (direction > 0) this.host.editor.findNext(options);
    else this.host.editor.findPrev(options);
  }

  private afterReplace(): void {
    this.updateFormattingToolbarState();
    this.refreshBadge();
    this.host.scheduleLayout(EDIT_LAYOUT_MS);
  }

  private replaceNext(): void {
    const options = this.findOptions();
    if (options.query === "") return;
    if (this.host.editor.replaceNext(this.replaceInput.value, options)) this.host.toast(t("toastReplacedOne"));
    this.afterReplace();
  }

  private replaceAll(): void {
    const options = this.findOptions();
    if (options.query === "") return;
    const count = this.host.editor.replaceAll(this.replaceInput.value, options);
    this.host.toast(`הוחלפו ${count} מופעים`);
    this.afterReplace();
  }

  focusReplaceField(): void {
    this.replaceInput.focus();
    this.replaceInput.select();
  }

  isFindBarOpen(): boolean {
    return !this.findBar.hidden;
  }

  /** Shows, hides or toggles the find bar; shown, it takes the selected text and the focus. */
  toggleFindReplaceBar(show?: boolean): void {
    const open = show ?? this.findBar.hidden;
    if (!open) {
      const wasOpen = !this.findBar.hidden;
      this.findBar.hidden = true;
      if (wasOpen) this.host.editor.getElement().focus();
      return;
    }
    const selection = this.host.editor.getStorySelection();
    if (selection && !selection.isCollapsed && selection.anchorParaId === selection.focusParaId) {
      const paragraph = this.host.editor.getParagraph(selection.paraId);
      if (paragraph) this.findInput.value = sliceByCodePoints(paragraph.text, selection.start, selection.end);
    }
    this.findBar.hidden = false;
    this.findInput.focus();
    this.findInput.select();
    this.refreshBadge();
  }

  /** The divider between story and canvas: drag or arrow keys change the panel's width. */
  buildSplitDivider(): HTMLElement {
    if (this.dividerElement) return this.dividerElement;
    const d = el("div", "vmr-split-divider", { role: "separator", "aria-orientation": "vertical", tabindex: "0", "aria-label": t("splitResize") });
    d.append(icon("grip", 14));
    let drag: { pointerId: number; startX: number; startWidth: number } | undefined;
    d.addEventListener("pointerdown", (event) => {
      drag = { pointerId: event.pointerId, startX: event.clientX, startWidth: this.element.getBoundingClientRect().width };
      d.setPointerCapture?.(event.pointerId);
      event.preventDefault();
    });
    d.addEventListener("pointermove", (event) => {
      if (!drag || event.pointerId !== drag.pointerId) return;
      const travel = event.clientX - drag.startX;
      // The panel stands at the start side: in right-to-left layout that is the right.
      this.setPanelWidth(drag.startWidth + (this.host.isRtl() ? -travel : travel));
    });
    const end = (event: PointerEvent): void => {
      if (drag && event.pointerId === drag.pointerId) drag = undefined;
    };
    d.addEventListener("pointerup", end);
    d.addEventListener("pointercancel", end);
    d.addEventListener("keydown", (event) => {
      if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
      event.preventDefault();
      const grows = this.host.isRtl() ? event.key === "ArrowLeft" : event.key === "ArrowRight";
      const width = this.panelWidth ?? this.element.getBoundingClientRect().width;
      this.setPanelWidth(width + (grows ? DIVIDER_KEY_STEP_PX : -DIVIDER_KEY_STEP_PX));
    });
    this.dividerElement = d;
    return d;
  }

  /** The panel's fixed basis, clamped; the canvas then re-centres its page. */
  setPanelWidth(wanted: number): void {
    const width = clampPanelWidth(wanted, this.host.workbenchWidth());
    this.panelWidth = width;
    this.element.style.flex = `0 0 ${width}px`;
    this.element.style.width = `${width}px`;
    this.host.recentreCanvas();
  }

  /** Stores the editor's story, makes the flow active and shows it; "main" and "primary" mean the main text. */
  switchActiveFlow(flowId: string, paragraphId?: string): void {
    const target = canonicalFlowId(flowId);
    const doc = this.host.getDocument();
    const editor = this.host.editor;
    editor.flush();
    const current = this.host.getActiveFlowId();
    if (current !== undefined) doc.flows[current] = editor.getStory();
    if (target === MAIN_FLOW && !(doc.flows[MAIN_FLOW]?.length ?? 0) && (doc.flows[HOST_MAIN_FLOW]?.length ?? 0) > 0) doc.flows[MAIN_FLOW] = doc.flows[HOST_MAIN_FLOW]!;
    doc.flows[target] ??= [];
    this.host.setActiveFlowId(target);
    editor.loadStory(doc.flows[target]!);
    this.host.showFlow(target);
    this.updateStoryToolbar();
    if (paragraphId !== undefined) setTimeout(() => this.markCurrent(paragraphId), 50);
  }

  // The paragraph becomes the only current one and is scrolled to the middle.
  private markCurrent(paragraphId: string): HTMLElement | undefined {
    const surface = this.host.editor.getElement();
    for (const p of surface.querySelectorAll(".vmr-current")) p.classList.remove("vmr-current");
    const target = [...surface.querySelectorAll<HTMLElement>("[data-para-id]")].find((p) => p.getAttribute("data-para-id") === paragraphId);
    if (!target) return undefined;
    target.classList.add("vmr-current");
    this.host.editor.revealParagraph(paragraphId);
    target.scrollIntoView?.({ block: "center", behavior: "smooth" });
    return target;
  }

  /** A frame chosen on the canvas: its flow becomes active, or in the same flow the caret goes to its paragraph. */
  handleCanvasFrameSelect(flowId: string, paragraphId?: string): void {
    const target = canonicalFlowId(flowId);
    if (target !== this.host.getActiveFlowId()) {
      this.switchActiveFlow(target, paragraphId);
      this.host.toast(tf("toastFlowSelected", { name: flowDisplayName(target, this.host.getDocument().customFlowMetadata?.[target]?.name ?? target, this.host.getDocument().templateType) }));
      return;
    }
    if (paragraphId === undefined) return;
    if (!this.markCurrent(paragraphId)) return;
    this.host.editor.setStorySelection({ paraId: paragraphId, start: 0, end: 0, isCollapsed: true, anchorParaId: paragraphId, anchorOffset: 0, focusParaId: paragraphId, focusOffset: 0 });
    this.updateFormattingToolbarState();
  }

  /** A flow of the user's own, with one opening paragraph, made active and laid out at once. */
  handleAddCustomFlow(flow: { name: string; color: string; role: string; placement: string }): string {
    const now = (this.host.clock ?? Date.now)();
    const id = `${CUSTOM_FLOW_PREFIX}${now}`;
    const styleId = `style-${id}`;
    const text = `פסקת פתיחה עבור תזרים ${flow.name}...`;
    const doc = this.host.getDocument();
    const editor = this.host.editor;
    editor.flush();
    const current = this.host.getActiveFlowId();
    if (current !== undefined) doc.flows[current] = editor.getStory();
    doc.flows[id] = [{ id: `p-${now}`, styleId, text }];
    doc.customFlowMetadata = { ...(doc.customFlowMetadata ?? {}), [id]: { name: flow.name, color: flow.color, role: flow.role, placement: flow.placement } };
    this.host.addStructureFlow({ id, name: flow.name, color: flow.color, role: flow.role, wordCount: text.split(" ").length, isActive: true, placement: flow.placement });
    // The flow's style is the document's own, so the page sets it as the style list shows it.
    const bottom = flow.placement === "bottom";
    const style = paragraphStyle(styleId, flow.name, DEFAULT_FONT_FAMILY, 400, bottom ? 10 : 12, bottom ? 13 : 16, 2);
    doc.styles = { ...(doc.styles ?? {}), [styleId]: style as unknown as StyleRecord };
    this.host.addStructureStyle({ id: styleId, name: flow.name, fontFamily: style.font_family, fontSizePt: style.font_size_pt, fontWeight: style.font_weight, lineHeightPt: style.line_height_pt, flowId: id });
    this.host.setActiveFlowId(id);
    editor.loadStory(doc.flows[id]!);
    this.host.showFlow(id);
    this.updateStoryToolbar();
    this.host.markDirty();
    this.host.layoutNow();
    this.host.toast(tf("toastFlowCreated", { name: flow.name }));
    return id;
  }

  /** The texts of the interface language: labels, heading, chip and count. */
  applyLanguage(): void {
    this.element.querySelector("#vmr-story-title")!.textContent = t("appStoryEditorTitle");
    this.toolbar.setAttribute("aria-label", t("storyToolbar"));
    this.chip.title = t("structureFlowsTitle");
    this.toolbar.querySelector(".vmr-story-show-on-page")!.textContent = t("storyShowOnPage");
    this.dividerElement?.setAttribute("aria-label", t("splitResize"));
    relabel(this.element);
    this.refreshFonts();
    this.updateStoryToolbar();
  }

  /** The font list again, after fonts were registered. */
  refreshFonts(): void {
    const value = this.fontSelect.value;
    this.fillFontList();
    this.fontSelect.value = value;
  }
}


/** The page's story panel: hidden until a view shows it, the editor built in its scroller. */
export function createStoryPanel(host: StoryPanelHost): StoryPanelHook & { readonly impl: StoryPanel } {
  const panel = new StoryPanel(host);
  const divider = panel.buildSplitDivider();
  panel.element.style.display = "none";
  divider.style.display = "none";
  return {
    element: panel.element,
    editorHost: panel.scroll,
    divider,
    impl: panel,
    attachEditor: () => panel.attachEditor(),
    refreshToolbar: () => panel.updateStoryToolbar(),
    showFindBar(focusReplace) {
      panel.toggleFindReplaceBar(true);
      if (focusReplace) panel.focusReplaceField();
    },
    hideFindBar: () => panel.toggleFindReplaceBar(false),
    isFindBarShown: () => panel.isFindBarOpen(),
    applyLanguage: () => panel.applyLanguage(),
  };
}
