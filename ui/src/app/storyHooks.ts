// Where the story side attaches to the controller: the story panel (toolbar,
// find bar, split divider), the formatting routes of the inspector, the HUD
// and the structure bar, and the document-wide Hebrew actions. The controller
// builds the editor inside the panel's scroller and calls these; each part is
// made once, where the page is built, by the factories of its own file.
import type { CustomFlowDefinition } from "../dialogs/customFlowModal.ts";
import type { InspectorCallbacks } from "../inspector/contextualInspector.ts";
import type { ActionHudCallbacks } from "../ui/actionHud.ts";

export interface StoryPanel {
  /** The panel beside the canvas, hidden in canvas view. */
  readonly element: HTMLElement;
  /** The scroller the editor is built in (its class is `vmr-story-scroll`). */
  readonly editorHost: HTMLElement;
  /** The split divider, shown in split view only. */
  readonly divider: HTMLElement;
  /** Called once the editor exists (the host's \`editor\` answers with it). */
  attachEditor(): void;
  refreshToolbar(): void;
  showFindBar(focusReplace: boolean): void;
  hideFindBar(): void;
  isFindBarShown(): boolean;
  applyLanguage(): void;
}

/** The inspector callbacks the story side answers (the rest are the controller's). */
export type InspectorFormattingCallbacks = Pick<
  InspectorCallbacks,
  | "onDocumentChange"
  | "onFrameChange"
  | "onTypographyChange"
  | "onSyncStyleToken"
  | "onAlignFrames"
  | "onGrepRulesChange"
  | "onFootnoteApparatusesChange"
>;

export interface FormattingRoutes {
  readonly inspector: InspectorFormattingCallbacks;
  readonly hud: Omit<ActionHudCallbacks, "onDismiss">;
  /** A paragraph style chosen in the structure bar. */
  applyStyle(styleId: string): void;
  /** A frame chosen on the canvas: its flow into the editor, the paragraph in view. */
  selectFrame(flowId: string, paragraphId?: string): void;
  switchActiveFlow(flowId: string): void;
  addCustomFlow(definition: CustomFlowDefinition): void;
}

/** The actions "open-text-cleanup", "normalize-hebrew", "shield-divine-names" and "apply-justification". */
export interface HebrewActions {
  /** Runs the action and answers true, or answers false when it is not one of these. */
  run(action: string): boolean;
}

/** The story side as the page holds it: the panel, the routes, the Hebrew actions and the editor's history. */
export interface StorySide {
  readonly panel: StoryPanel;
  readonly routes: FormattingRoutes;
  readonly hebrew: HebrewActions;
  /** One step back in the editor's history, or forward. */
  undoOrRedo(redo: boolean): void;
}
