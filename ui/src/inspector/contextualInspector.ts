// The properties panel at the end side of the work area. What it shows
// follows the selection: the document's page settings with nothing selected,
// a frame's geometry and flow, the paragraph's typography while text is
// edited, or alignment for several frames. It edits copies it holds and
// reports each change through its callbacks; the controller owns the
// document. Every render rebuilds the content from the held state.
import { frameRecord, type FrameRecord } from "../canvas/frameRecord.ts";
import { canonicalFlowId, MAIN_FLOW, STANDARD_FLOWS } from "../document/flowIds.ts";
import { flowNameKey } from "../document/flowNames.ts";
import { DEFAULT_FONT_ENTRY, getAvailableFonts, type FontRegistryEntry } from "../document/templates/fontRegistry.ts";
import { standardFlowColor } from "../document/templates/templateFlows.ts";
import { isObject, type DocumentSettings, type GrepRuleJson, type PageApparatusEntry } from "../document/types.ts";
import { getI18n, t, tf } from "../i18n/i18n.ts";
import { button, el, icon, iconButton, segmented, selectField, switchRow } from "../ui/kit.ts";
import { renderApparatusCard } from "./apparatusCard.ts";
import { inspectorCard } from "./card.ts";
import { preflightRows, preflightStateOf, renderCheckCard, type PreflightReportJson } from "./checkCard.ts";
import { mergeGrepRules, renderGrepCard } from "./grepCard.ts";
import { createScrubber } from "./scrubber.ts";

// A typography change made with a text frame selected: the frame's flow and what it showed before.
export interface TypographyFrameContext {
  flowId: string;
  before: TypographySettings;
}

export type InspectorMode = "zero" | "text-frame" | "text-edit" | "multi";

export interface JustificationSettings {
  tier1WordSpacingMin: number;
  tier1WordSpacingMax: number;
  tier2OheltaremEnabled: boolean;
  tier2OheltaremMaxStretch: number;
  tier2OheltaremLetters: string[];
  tier3MicroTrackingRange: number;
}

export type TextAlignment = "right" | "center" | "left" | "justify";

export interface TypographySettings {
  fontFamily: string;
  fontSizePt: number;
  fontWeight: number;
  lineHeightPt: number;
  paragraphSpacingPt: number;
  firstLineIndentMm: number;
  alignment: TextAlignment;
  styleTokenId: string;
  styleTokenName: string;
  isOverride: boolean;
  columnSpan?: "SingleColumn" | "SpanAllColumns";
  justification: JustificationSettings;
  knuthPlassEnabled: boolean;
  normalizeNiqqud: boolean;
  shieldDivineNames: boolean;
  keepLinesTogether: number;
}

export interface InspectorFrame extends FrameRecord {
  nextFrameId: string;
}

export interface InspectorFlow {
  id: string;
  name: string;
  color?: string;
}

export interface InspectorCallbacks {
  onDocumentChange: (partial: Partial<DocumentSettings>) => void;
  /** Always carries the frame's id beside the changed keys. */
  onFrameChange: (partial: Partial<InspectorFrame> & { id: string }) => void;
  // In frame mode `frame` names the frame's flow and the values the frame showed before the change.
  onTypographyChange: (partial: Partial<TypographySettings>, frame?: TypographyFrameContext) => void;
  onSyncStyleToken: () => void;
  onNormalizeNiqqud: () => void;
  onOpenTextCleanup: () => void;
  onAlignFrames: (action: string) => void;
  onGrepRulesChange: (rules: GrepRuleJson[]) => void;
  onFootnoteApparatusesChange: (entries: PageApparatusEntry[]) => void;
  onOpenSettings?: () => void;
  onOpenWhatsNew?: () => void;
  onToggleCollapse?: (collapsed: boolean) => void;
}

/** Builds a what's-new bell whose click calls `onClick`. */
export type BellFactory = (onClick: () => void, size: number) => HTMLElement;

export interface InspectorServices {
  getAvailableFonts?: () => readonly FontRegistryEntry[];
  flows?: readonly InspectorFlow[];
  bellFactory?: BellFactory;
}

export const HEBREW_STRETCH_LETTERS: readonly string[] = ["א", "ה", "ל", "ת", "ר", "ם"];

export function defaultInspectorSettings(): DocumentSettings {
  return {
    title: t("inspUntitledDocument"),
    pageSize: "17x24",
    pageWidthMm: 170,
    pageHeightMm: 240,
    marginTopMm: 18,
    marginBottomMm: 22,
    marginInsideMm: 20,
    marginOutsideMm: 15,
    columns: 2,
    columnGapMm: 5,
    baselineGridPt: 13,
    baselineOffsetPt: 48,
    gematriaFormat: "talmudic",
    preflightStatus: "clean",
  };
}

export function defaultInspectorFrame(): InspectorFrame {
  // The canvas's own defaults for a frame's other members, at the inspector's starting place and size.
  const frame = frameRecord({ id: "frame-1", flowId: MAIN_FLOW, x: 0, y: 0, w: 0, h: 0 });
  return { ...frame, xMm: 35, yMm: 45, widthMm: 100, heightMm: 140, nextFrameId: "" };
}

export function defaultTypography(): TypographySettings {
  return {
    fontFamily: DEFAULT_FONT_ENTRY.family,
    fontSizePt: 15,
    fontWeight: 700,
    lineHeightPt: 19,
    paragraphSpacingPt: 8,
    firstLineIndentMm: 0,
    alignment: "justify",
    styleTokenId: "main-text",
    styleTokenName: t("inspDefaultStyleName"),
    isOverride: false,
    justification: {
      tier1WordSpacingMin: 85,
      tier1WordSpacingMax: 125,
      tier2OheltaremEnabled: true,
      tier2OheltaremMaxStretch: 120,
      tier2OheltaremLetters: [...HEBREW_STRETCH_LETTERS],
      tier3MicroTrackingRange: 2,
    },
    knuthPlassEnabled: true,
    normalizeNiqqud: true,
    shieldDivineNames: true,
    keepLinesTogether: 2,
  };
}

export const PAGE_SIZE_PRESETS: ReadonlyArray<{ id: string; key: string; widthMm: number; heightMm: number }> = [
  { id: "17x24", key: "inspPresetSefer", widthMm: 170, heightMm: 240 },
  { id: "Crown", key: "inspPresetCrown", widthMm: 165, heightMm: 235 },
  { id: "A4", key: "inspPresetA4", widthMm: 210, heightMm: 297 },
  { id: "B5", key: "inspPresetB5", widthMm: 176, heightMm: 250 },
];

/** A flow's name: the main flow's aliases read as the main flow; a known flow's own name; a standard flow's message; else the id. */
export function flowName(flowId: string, flows: readonly InspectorFlow[]): string {
  const id = canonicalFlowId(flowId);
  const known = flows.find((flow) => flow.id === id);
  if (known) return known.name;
  const key = flowNameKey(id);
  return key === undefined ? id : t(key);
}

const ALIGN_ACTIONS: ReadonlyArray<[action: string, key: string]> = [
  ["align-right", "inspAlignRight"],
  ["align-center", "inspAlignCenter"],
  ["align-left", "inspAlignLeft"],
  ["align-top", "inspAlignTop"],
  ["align-middle", "inspAlignMiddle"],
  ["align-bottom", "inspAlignBottom"],
];

const MODE_ICONS: Readonly<Record<InspectorMode, string>> = { zero: "pages", "text-frame": "ruler", "text-edit": "typography", multi: "pages" };

interface ScrubberField {
  key: string;
  labelKey: string;
  unit: string;
  min: number;
  max: number;
}

const mm = (key: string, labelKey: string, min: number, max: number): ScrubberField => ({ key, labelKey, unit: t("unitMm"), min, max });
const pt = (key: string, labelKey: string, min: number, max: number): ScrubberField => ({ key, labelKey, unit: "pt", min, max });
const percent = (key: string, labelKey: string, min: number, max: number): ScrubberField => ({ key, labelKey, unit: "%", min, max });

const numberOr = (value: unknown, fallback: number): number => (typeof value === "number" && Number.isFinite(value) ? value : fallback);

export class ContextualInspector {
  readonly element: HTMLElement;
  private mode: InspectorMode = "zero";
  private collapsed = false;
  private settings: DocumentSettings = defaultInspectorSettings();
  private frame: InspectorFrame = defaultInspectorFrame();
  private typography: TypographySettings = defaultTypography();
  private selectionCount: number | undefined;
  private grepRules: GrepRuleJson[] = mergeGrepRules([]);
  private apparatuses: PageApparatusEntry[] = [];
  private report: PreflightReportJson | null = null;
  private flows: InspectorFlow[];
  private readonly fonts: () => readonly FontRegistryEntry[];
  private readonly bells: { top?: HTMLElement; footer?: HTMLElement } = {};

  constructor(
    private readonly callbacks: InspectorCallbacks,
    private readonly services: InspectorServices = {},
  ) {
    this.fonts = services.getAvailableFonts ?? getAvailableFonts;
    this.flows = (services.flows ?? []).map((flow) => ({ ...flow }));
    this.element = el("aside", "vmr-inspector-bar", { "data-inspector": "" });
    this.applyLanguage();
    getI18n().onChange(() => {
      this.applyLanguage();
      this.render();
    });
    this.render();
  }

  // ---- operations ----

  setMode(mode: InspectorMode, frame?: Partial<InspectorFrame>, typography?: Partial<TypographySettings>, selectionCount?: number): void {
    this.mode = mode;
    if (frame) this.frame = { ...this.frame, ...frame };
    if (typography) {
      const given = structuredClone(typography);
      // A partial justification record updates the held one rather than replacing it.
      const justification = { ...this.typography.justification, ...given.justification };
      this.typography = { ...this.typography, ...given, justification };
    }
    if (selectionCount !== undefined) this.selectionCount = selectionCount;
    this.render();
  }

  getMode(): InspectorMode {
    return this.mode;
  }

  getDocumentSettings(): DocumentSettings {
    return structuredClone(this.settings);
  }

  setDocumentSettings(partial: Partial<DocumentSettings>): void {
    this.settings = { ...this.settings, ...structuredClone(partial) };
    this.renderIn("zero");
  }

  setDocumentTitle(title: string): void {
    const trimmed = typeof title === "string" ? title.trim() : "";
    if (trimmed === "" || trimmed === this.settings.title) return;
    this.settings.title = trimmed;
    this.renderIn("zero");
  }

  setPreflightReport(report: PreflightReportJson | null): void {
    this.report = report ? structuredClone(report) : null;
    this.settings.preflightStatus = preflightStateOf(this.report);
    this.renderIn("zero");
  }

  setFlows(flows: readonly InspectorFlow[]): void {
    this.flows = flows.map((flow) => ({ ...flow }));
    this.renderIn("text-frame", "text-edit");
  }

  setGrepRules(rules: readonly unknown[] | null | undefined): void {
    this.grepRules = mergeGrepRules(rules);
    this.render();
  }

  getGrepRules(): GrepRuleJson[] {
    return structuredClone(this.grepRules);
  }

  setFootnoteApparatuses(entries: readonly PageApparatusEntry[]): void {
    // Entries come from the document file: anything but a record is left out rather than shown broken.
    this.apparatuses = Array.isArray(entries) ? structuredClone(entries.filter((entry) => isObject(entry) && typeof entry.id === "string")) : [];
    this.render();
  }

  getFootnoteApparatuses(): PageApparatusEntry[] {
    return structuredClone(this.apparatuses);
  }

  toggleCollapse(): void {
    this.setCollapsed(!this.collapsed);
  }

  setCollapsed(collapsed: boolean): void {
    if (collapsed === this.collapsed) return;
    this.collapsed = collapsed;
    this.callbacks.onToggleCollapse?.(collapsed);
    this.render();
  }

  isInspectorCollapsed(): boolean {
    return this.collapsed;
  }

  // ---- the frame ----

  private direction(): "rtl" | "ltr" {
    return getI18n().getDirection();
  }

  private applyLanguage(): void {
    this.element.dir = this.direction();
    this.element.setAttribute("aria-label", t("inspAriaLabel"));
  }

  private renderIn(...modes: InspectorMode[]): void {
    if (modes.includes(this.mode)) this.render();
  }

  render(): void {
    const active = document.activeElement;
    const focusKey = active && this.element.contains(active) ? active.getAttribute("data-focus-key") : null;
    this.element.classList.toggle("vmr-collapsed", this.collapsed);
    if (this.collapsed) this.element.replaceChildren(this.collapsedTopBar(), this.collapsedStrip(), this.collapsedFooter());
    else {
      const parts: HTMLElement[] = [this.topBar(), this.body()];
      if (this.callbacks.onOpenSettings) parts.push(this.footer());
      this.element.replaceChildren(...parts);
    }
    if (focusKey !== null) {
      for (const candidate of this.element.querySelectorAll<HTMLElement>("[data-focus-key]")) {
        if (candidate.getAttribute("data-focus-key") === focusKey) {
          candidate.focus();
          break;
        }
      }
    }
  }

  private toggleButton(): HTMLButtonElement {
    // The chevron points the way the panel moves: outwards to collapse, inwards to expand.
    const outwards = this.direction() === "rtl" ? "chevronLeft" : "chevronRight";
    const inwards = outwards === "chevronLeft" ? "chevronRight" : "chevronLeft";
    return iconButton(this.collapsed ? inwards : outwards, t(this.collapsed ? "inspExpand" : "inspCollapse"), () => this.toggleCollapse(), {
      className: "vmr-insp-toggle",
      attrs: { "data-focus-key": "insp-toggle", "aria-expanded": this.collapsed ? "false" : "true" },
    });
  }

  // One bell for each place, built once: a bell listens to the updates state for as long as it lives.
  private bell(place: "top" | "footer"): HTMLElement | undefined {
    const { bellFactory } = this.services;
    const open = this.callbacks.onOpenWhatsNew;
    if (!bellFactory || !open) return undefined;
    this.bells[place] ??= bellFactory(() => open(), 16);
    return this.bells[place];
  }

  private topBar(): HTMLElement {
    const bar = el("div", "vmr-inspector-top-bar");
    const title = el("div", "vmr-insp-header-title");
    title.append(icon(MODE_ICONS[this.mode], 16), el("span", undefined, undefined, t("inspInspectorTitle")));
    bar.append(this.toggleButton(), title, this.bell("top") ?? el("span", "vmr-insp-bell-spacer", { "aria-hidden": "true" }));
    return bar;
  }

  private settingsButton(labelled: boolean): HTMLElement {
    const open = () => this.callbacks.onOpenSettings?.();
    if (labelled) return button(t("sidebarSettings"), { className: "vmr-insp-settings-btn vmr-insp-settings-labelled", icon: "settings", onClick: open });
    return iconButton("settings", t("sidebarSettings"), open, { className: "vmr-insp-settings-btn" });
  }

  private footer(): HTMLElement {
    const footer = el("div", "vmr-inspector-footer");
    footer.append(this.settingsButton(true));
    return footer;
  }

  private collapsedTopBar(): HTMLElement {
    const bar = el("div", "vmr-inspector-top-bar");
    bar.append(this.toggleButton());
    return bar;
  }

  private collapsedStrip(): HTMLElement {
    const strip = el("div", "vmr-inspector-collapsed-strip", { role: "button", tabindex: 0, "aria-label": t("inspExpand"), title: t("inspExpand"), "data-focus-key": "insp-strip" });
    strip.append(icon(MODE_ICONS[this.mode], 18));
    strip.addEventListener("click", () => this.setCollapsed(false));
    strip.addEventListener("keydown", (event) => {
      if (event.key !== "Enter" && event.key !== " ") return;
      event.preventDefault();
      this.setCollapsed(false);
    });
    return strip;
  }

  private collapsedFooter(): HTMLElement {
    const footer = el("div", "vmr-inspector-footer vmr-inspector-footer-collapsed");
    const bell = this.bell("footer");
    if (bell) footer.append(bell);
    if (this.callbacks.onOpenSettings) footer.append(this.settingsButton(false));
    return footer;
  }

  private body(): HTMLElement {
    const body = el("div", "vmr-inspector-body", { "data-mode": this.mode });
    switch (this.mode) {
      case "zero":
        body.append(...this.documentCards());
        break;
      case "text-frame":
        body.append(...this.frameCards());
        break;
      case "text-edit":
        body.append(...this.textCards());
        break;
      case "multi":
        body.append(...this.multiCards());
        break;
    }
    return body;
  }

  // ---- shared pieces ----

  private header(eyebrow: string, title: string, subtitle: string, swatch?: string): HTMLElement {
    const head = el("div", "vmr-insp-head");
    if (swatch !== undefined) {
      const dot = el("span", "vmr-dot vmr-insp-swatch", { "aria-hidden": "true" });
      dot.style.color = swatch;
      head.append(dot);
    }
    const text = el("div");
    text.append(el("div", "vmr-insp-eyebrow", undefined, eyebrow), el("div", "vmr-insp-title", undefined, title), el("div", "vmr-insp-sub", undefined, subtitle));
    head.append(text);
    return head;
  }

  private scrubber(field: ScrubberField, value: number, commit: (value: number) => void): HTMLElement {
    return createScrubber({
      label: t(field.labelKey),
      value,
      unit: field.unit,
      min: field.min,
      max: field.max,
      onCommit: commit,
      direction: this.direction(),
      focusKey: `scrub-${field.key}`,
    });
  }

  private row(...children: HTMLElement[]): HTMLElement {
    const row = el("div", "vmr-field-row");
    row.append(...children);
    return row;
  }

  private labelled(labelKey: string, control: HTMLElement): HTMLElement {
    const field = el("div", "vmr-field");
    field.append(el("span", "vmr-field-label", undefined, t(labelKey)), control);
    return field;
  }

  // ---- document mode ----

  private documentField(field: ScrubberField, fallback?: number): HTMLElement {
    const value = numberOr(this.settings[field.key], fallback ?? field.min);
    return this.scrubber(field, value, (next) => {
      this.settings[field.key] = next;
      this.callbacks.onDocumentChange({ [field.key]: next });
    });
  }

  private changeDocument(partial: Partial<DocumentSettings>, render: boolean): void {
    this.settings = { ...this.settings, ...partial };
    this.callbacks.onDocumentChange({ ...partial });
    if (render) this.render();
  }

  private documentCards(): HTMLElement[] {
    const s = this.settings;
    const pageSize = selectField(
      t("inspPageSize"),
      PAGE_SIZE_PRESETS.map((preset) => ({ value: preset.id, label: t(preset.key) })),
      s.pageSize,
      (id) => {
        const preset = PAGE_SIZE_PRESETS.find((p) => p.id === id);
        if (preset) this.changeDocument({ pageSize: preset.id, pageWidthMm: preset.widthMm, pageHeightMm: preset.heightMm }, true);
      },
      { "data-focus-key": "page-size" },
    );
    const columns = numberOr(s.columns, 1);
    const cards = [
      this.header(t("inspNothingSelected"), s.title, `${t("inspDocTitle")} · ${t("inspDocSubtitle")}`),
      inspectorCard(t("inspPageSize"), [
        pageSize,
        this.row(this.documentField(mm("pageWidthMm", "inspWidth", 50, 400)), this.documentField(mm("pageHeightMm", "inspHeight", 50, 500))),
      ]),
      inspectorCard(t("inspGradedMargins"), [
        this.row(this.documentField(mm("marginTopMm", "inspTop", 5, 80)), this.documentField(mm("marginBottomMm", "inspBottom", 5, 80))),
        this.row(this.documentField(mm("marginInsideMm", "inspInside", 5, 80)), this.documentField(mm("marginOutsideMm", "inspOutside", 5, 80))),
      ]),
      inspectorCard(t("inspBaselineGrid"), [
        this.row(this.documentField(pt("baselineGridPt", "inspLineStep", 8, 30)), this.documentField(pt("baselineOffsetPt", "inspTopOffset", 0, 100))),
      ]),
      inspectorCard(t("inspColumnsTitle"), [
        this.labelled(
          "inspColumnsCount",
          segmented(t("inspColumnsCount"), ["1", "2", "3", "4"].map((n) => ({ id: n, label: n })), String(columns), (n) => this.changeDocument({ columns: Number(n) }, true), {
            fill: true,
            focusPrefix: "columns",
          }),
        ),
        this.documentField(mm("columnGapMm", "inspColumnGap", 0, 30), 5),
        this.labelled(
          "inspColumnDist",
          segmented(
            t("inspColumnDist"),
            [
              { id: "balanced", label: t("inspColumnBalanced") },
              { id: "sequential", label: t("inspColumnSequential") },
            ],
            s.columnDistribution ?? "balanced",
            (id) => this.changeDocument({ columnDistribution: id as "balanced" | "sequential" }, false),
            { fill: true, focusPrefix: "column-dist" },
          ),
        ),
        switchRow(t("inspDrawColumnRule"), s.drawColumnRule === true, (on) => this.changeDocument({ drawColumnRule: on }, false), { focusKey: "column-rule" }),
      ]),
      this.apparatusCard(),
      this.grepCard(),
      renderCheckCard(t("inspPreflight"), preflightRows(this.report)),
    ];
    return cards;
  }

  private apparatusCard(): HTMLElement {
    return renderApparatusCard({
      entries: () => this.apparatuses,
      change: (entries) => {
        this.apparatuses = entries;
        this.callbacks.onFootnoteApparatusesChange(structuredClone(entries));
        this.render();
      },
    });
  }

  private grepCard(): HTMLElement {
    return renderGrepCard({
      rules: () => this.grepRules,
      change: (rules, render) => {
        this.grepRules = rules;
        this.callbacks.onGrepRulesChange(structuredClone(rules));
        if (render) this.render();
      },
    });
  }

  // ---- frame mode ----

  private changeFrame(partial: Partial<InspectorFrame>, render: boolean): void {
    this.frame = { ...this.frame, ...partial };
    this.callbacks.onFrameChange({ id: this.frame.id, ...partial });
    if (render) this.render();
  }

  private frameField(field: ScrubberField): HTMLElement {
    const key = field.key as keyof InspectorFrame;
    return this.scrubber(field, numberOr(this.frame[key], field.min), (next) => this.changeFrame({ [key]: next }, false));
  }

  private flowChoices(): InspectorFlow[] {
    if (this.flows.length > 0) return this.flows;
    return STANDARD_FLOWS.map((id) => ({ id, name: flowName(id, []) }));
  }

  private frameCards(): HTMLElement[] {
    const f = this.frame;
    const flowId = canonicalFlowId(f.flowId);
    const swatch = standardFlowColor(flowId) ?? this.flows.find((flow) => flow.id === flowId)?.color;
    const lock = button(t(f.isLocked ? "inspUnlockFrame" : "inspLockFrame"), {
      className: f.isLocked ? "vmr-btn vmr-btn-block vmr-btn-warning" : "vmr-btn vmr-btn-block",
      icon: f.isLocked ? "lock" : "unlock",
      attrs: { "data-action": "toggle-frame-lock", "data-focus-key": "frame-lock", "aria-pressed": f.isLocked ? "true" : "false" },
      onClick: () => this.changeFrame({ isLocked: !this.frame.isLocked }, true),
    });
    const flows = selectField(
      t("inspFlowThreading"),
      this.flowChoices().map((flow) => ({ value: flow.id, label: flow.name })),
      flowId,
      (id) => this.changeFrame({ flowId: id }, true),
      { "data-focus-key": "frame-flow" },
    );
    const threading = el("div", "vmr-status-line");
    threading.append(icon("link", 14), el("span", undefined, undefined, `${t("inspThreading")}: ${f.nextFrameId ? f.nextFrameId : t("inspNone")}`));
    const right = this.frameField(mm("insetRightMm", "inspRight", 0, 30));
    const left = this.frameField(mm("insetLeftMm", "inspLeft", 0, 30));
    return [
      this.header(t("inspSelected"), flowName(f.flowId, this.flows), `${t("inspTextFrame")} · ${f.id}`, swatch),
      inspectorCard(t("inspGeometry"), [
        this.row(this.frameField(mm("xMm", "inspPosX", 0, 300)), this.frameField(mm("yMm", "inspPosY", 0, 400))),
        this.row(this.frameField(mm("widthMm", "inspWidthW", 10, 300)), this.frameField(mm("heightMm", "inspHeightH", 10, 400))),
        lock,
      ]),
      inspectorCard(t("inspFlowThreading"), [flows, threading]),
      inspectorCard(t("inspInsets"), [
        this.row(this.frameField(mm("insetTopMm", "inspTop", 0, 30)), this.frameField(mm("insetBottomMm", "inspBottom", 0, 30))),
        this.direction() === "rtl" ? this.row(right, left) : this.row(left, right),
        this.labelled(
          "inspVAlign",
          segmented(
            t("inspVAlign"),
            [
              { id: "top", label: t("inspTop") },
              { id: "center", label: t("inspCenter") },
              { id: "bottom", label: t("inspBottom") },
              { id: "justify", label: t("inspJustify") },
            ],
            f.verticalAlign,
            (id) => this.changeFrame({ verticalAlign: id }, false),
            { fill: true, focusPrefix: "valign" },
          ),
        ),
      ]),
      this.typographyCard(),
      this.alignmentCard(),
    ];
  }

  // ---- typography ----

  private changeTypography(partial: Partial<TypographySettings>, render: boolean): void {
    const before = this.typography;
    this.typography = { ...this.typography, ...partial };
    if (this.mode === "text-frame") this.callbacks.onTypographyChange(structuredClone(partial), { flowId: this.frame.flowId, before: structuredClone(before) });
    else this.callbacks.onTypographyChange(structuredClone(partial));
    if (render) this.render();
  }

  private typographyCard(): HTMLElement {
    const ty = this.typography;
    const fonts = this.fonts();
    const family = fonts.some((font) => font.family === ty.fontFamily) ? ty.fontFamily : DEFAULT_FONT_ENTRY.family;
    const fontSelect = selectField(
      t("hudFont"),
      fonts.map((font) => ({ value: font.family, label: font.label })),
      family,
      (value) => this.changeTypography({ fontFamily: value, isOverride: true }, true),
      { "data-focus-key": "font-family" },
    );
    const weight = segmented(
      t("inspWeight"),
      [
        { id: "400", label: t("inspWeightRegular") },
        { id: "700", label: t("inspWeightBold") },
      ],
      ty.fontWeight >= 600 ? "700" : "400",
      (id) => this.changeTypography({ fontWeight: Number(id), isOverride: true }, true),
      { fill: true, focusPrefix: "weight" },
    );
    const overriding = (key: "fontSizePt" | "lineHeightPt") => (value: number) => this.changeTypography({ [key]: value, isOverride: true }, false);
    return inspectorCard(t("inspFontSpacing"), [
      this.labelled("hudFont", fontSelect),
      this.labelled("inspWeight", weight),
      this.row(
        this.scrubber(pt("fontSizePt", "inspFontSize", 6, 72), numberOr(ty.fontSizePt, 15), overriding("fontSizePt")),
        this.scrubber(pt("lineHeightPt", "inspLeading", 8, 90), numberOr(ty.lineHeightPt, 19), overriding("lineHeightPt")),
      ),
    ]);
  }

  private alignmentCard(): HTMLElement {
    const options: ReadonlyArray<[TextAlignment, string, string]> = [
      ["right", "alignRight", "hudAlignRight"],
      ["center", "alignCenter", "hudAlignCenter"],
      ["left", "alignLeft", "inspAlignLeft"],
      ["justify", "alignJustify", "hudAlignJustify"],
    ];
    return inspectorCard(t("inspAlignTitle"), [
      segmented(
        t("inspAlignTitle"),
        options.map(([id, iconName, key]) => ({ id, icon: iconName, label: t(key) })),
        this.typography.alignment,
        (id) => this.changeTypography({ alignment: id as TextAlignment }, false),
        { fill: true, iconOnly: true, focusPrefix: "align" },
      ),
    ]);
  }

  // ---- text mode ----

  private changeJustification(partial: Partial<JustificationSettings>, render: boolean): void {
    this.changeTypography({ justification: { ...this.typography.justification, ...partial } }, render);
  }

  private textCards(): HTMLElement[] {
    const ty = this.typography;
    const j = ty.justification;
    const letters = Array.isArray(j.tier2OheltaremLetters) ? j.tier2OheltaremLetters : [];
    const styleRow = el("div", "vmr-card-row");
    styleRow.append(el("span", "vmr-insp-style-name", undefined, ty.styleTokenName));
    if (ty.isOverride) styleRow.append(el("span", "vmr-badge vmr-badge-warning", undefined, t("inspLocalOverride")));
    const sync = button(t("inspSyncStyle"), {
      className: "vmr-btn vmr-btn-sm vmr-btn-block",
      attrs: { "data-action": "sync-style", "data-focus-key": "sync-style" },
      onClick: () => {
        this.typography = { ...this.typography, isOverride: false };
        this.callbacks.onSyncStyleToken();
        this.render();
      },
    });
    const justify = (key: "tier1WordSpacingMin" | "tier1WordSpacingMax" | "tier2OheltaremMaxStretch" | "tier3MicroTrackingRange") => (value: number) =>
      this.changeJustification({ [key]: value }, false);
    const chips = el("div", "vmr-letter-chips", { role: "group", "aria-label": t("inspTier2") });
    for (const letter of HEBREW_STRETCH_LETTERS) {
      const pressed = letters.includes(letter);
      const chip = el("button", "vmr-letter-chip", { type: "button", "aria-pressed": pressed ? "true" : "false", "data-letter": letter, "data-focus-key": `letter-${letter}` }, letter);
      chip.addEventListener("click", () => {
        const next = letters.includes(letter) ? letters.filter((l) => l !== letter) : [...letters, letter];
        this.changeJustification({ tier2OheltaremLetters: next }, true);
      });
      chips.append(chip);
    }
    return [
      this.header(t("inspSelected"), ty.styleTokenName, t("inspTypography")),
      inspectorCard(t("inspStyleToken"), [styleRow, sync]),
      this.typographyCard(),
      this.alignmentCard(),
      inspectorCard(t("inspColumnsTitle"), [
        switchRow(t("inspSpanAllColumns"), ty.columnSpan === "SpanAllColumns", (on) => this.changeTypography({ columnSpan: on ? "SpanAllColumns" : "SingleColumn" }, false), {
          focusKey: "span-columns",
        }),
      ]),
      inspectorCard(t("inspJustify3"), [
        el("div", "vmr-inspector-sub", undefined, t("inspTier1")),
        this.row(
          this.scrubber(percent("tier1WordSpacingMin", "inspMin", 60, 100), numberOr(j.tier1WordSpacingMin, 85), justify("tier1WordSpacingMin")),
          this.scrubber(percent("tier1WordSpacingMax", "inspMax", 100, 160), numberOr(j.tier1WordSpacingMax, 125), justify("tier1WordSpacingMax")),
        ),
        el("div", "vmr-inspector-sub", undefined, t("inspTier2")),
        switchRow(t("inspEnableStretch"), j.tier2OheltaremEnabled === true, (on) => this.changeJustification({ tier2OheltaremEnabled: on }, false), { focusKey: "stretch" }),
        chips,
        this.scrubber(percent("tier2OheltaremMaxStretch", "inspMaxStretch", 100, 180), numberOr(j.tier2OheltaremMaxStretch, 120), justify("tier2OheltaremMaxStretch")),
        el("div", "vmr-inspector-sub", undefined, t("inspTier3")),
        this.scrubber(percent("tier3MicroTrackingRange", "inspTrackingRange", 0, 5), numberOr(j.tier3MicroTrackingRange, 2), justify("tier3MicroTrackingRange")),
      ]),
      inspectorCard(t("inspSacred"), [
        button(t("menuTextCleanup"), { className: "vmr-btn vmr-btn-block", attrs: { "data-action": "open-text-cleanup" }, onClick: () => this.callbacks.onOpenTextCleanup() }),
        button(t("inspNormalize"), { className: "vmr-btn vmr-btn-block", attrs: { "data-action": "normalize-niqqud" }, onClick: () => this.callbacks.onNormalizeNiqqud() }),
        switchRow(t("inspDivineShield"), ty.shieldDivineNames === true, (on) => this.changeTypography({ shieldDivineNames: on }, false), { focusKey: "divine-shield" }),
      ]),
      this.grepCard(),
      this.apparatusCard(),
    ];
  }

  // ---- several frames ----

  private multiCards(): HTMLElement[] {
    const align = (action: string) => () => this.callbacks.onAlignFrames(action);
    const grid = el("div", "vmr-insp-align-grid");
    for (const [action, key] of ALIGN_ACTIONS) grid.append(button(t(key), { className: "vmr-btn vmr-btn-sm", attrs: { "data-align-action": action }, onClick: align(action) }));
    const subtitle = this.selectionCount !== undefined ? tf("inspMultiCountN", { n: this.selectionCount }) : t("inspMultiCount");
    return [
      this.header(t("inspSelected"), t("inspMulti"), subtitle),
      inspectorCard(t("inspAlignDist"), [
        grid,
        button(t("inspDistribute"), { className: "vmr-btn vmr-btn-primary vmr-btn-block", attrs: { "data-align-action": "distribute-v" }, onClick: align("distribute-v") }),
        button(t("inspDistributeH"), { className: "vmr-btn vmr-btn-block", attrs: { "data-align-action": "distribute-h" }, onClick: align("distribute-h") }),
      ]),
    ];
  }
}
