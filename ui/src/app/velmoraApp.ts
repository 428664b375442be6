// The controller: one per page. It owns the page document and the pages,
// and holds the workbench's components and the parts that do the work (the
// dialogs, the lifecycle, the drafts, the system actions, the layout loop,
// the output, the views, the story side, the palette), each made in
// construction.ts over a host of its own. This class keeps the fields and
// the parts.
import type { SpreadCanvas } from "../canvas/spreadCanvas.ts";
import type { StructureBar } from "../canvas/structureBar.ts";
import type { PageDescriptor } from "../document/pageDescriptor.ts";
import { emptyFlows } from "../document/flowIds.ts";
import type { IdMap } from "../document/ids.ts";
import { ParagraphNodeCache } from "../document/toRoot.ts";
import type { DocumentState } from "../document/types.ts";
import type { StoryEditor } from "../editor/storyEditor.ts";
import { getHostBridge } from "../host/getHostBridge.ts";
import type { HostBridge } from "../host/bridge.ts";
import type { ContextualInspector } from "../inspector/contextualInspector.ts";
import type { ActionHud } from "../ui/actionHud.ts";
import type { CommandPalette } from "../ui/commandPalette.ts";
import type { StatusBar } from "../ui/statusBar.ts";
import type { TopSystemBar, ViewMode } from "../ui/topSystemBar.ts";
import type { AppDialogs } from "./dialogs.ts";
import { LayoutLoopState, type LayoutLoop } from "./layoutLoop.ts";
import type { Lifecycle } from "./lifecycle.ts";
import type { Drafts } from "./autosave.ts";
import type { Palette } from "./paletteHandlers.ts";
import type { PluginEngineLike } from "./seams.ts";
import type { PageOutput } from "./statistics.ts";
import type { StorySide } from "./storyHooks.ts";
import type { SystemActions } from "./systemActions.ts";
import { showToast } from "./toasts.ts";
import type { Views } from "./viewModes.ts";

export const DEFAULT_STORY_FONT_PX = 19;

export function initialDocumentState(): DocumentState {
  return { title: "ספר קריאה וטקסט רציף.vmr", templateType: "prose", flows: emptyFlows() };
}

export class VelmoraApp {
  readonly bridge: HostBridge = getHostBridge();
  /** The dialogs, each made on first use. */
  dialogs!: AppDialogs;
  /** The document's lifecycle: open, save, import, templates, rename, close, the dirty flag. */
  files!: Lifecycle;
  /** Autosave and the draft kept where no file can be written. */
  drafts!: Drafts;
  /** The one vocabulary of actions. */
  system!: SystemActions;
  pluginEngine: PluginEngineLike | null = null;
  topBar!: TopSystemBar;
  workbench!: HTMLElement;
  structureBar!: StructureBar;
  canvas!: SpreadCanvas;
  storyEditor!: StoryEditor;
  inspector!: ContextualInspector;
  statusBar!: StatusBar;
  actionHud!: ActionHud;
  commandPalette!: CommandPalette;
  /** The story side: panel, formatting routes, Hebrew actions, the editor's history. */
  story!: StorySide;
  /** The layout loop: layouts asked for and applied, the story into the document, the word counts. */
  layout!: LayoutLoop;
  /** Page statistics, miniatures, text statistics, page numbers again, the export. */
  output!: PageOutput;
  /** The three views, the zoom, the language, the flows' display names. */
  views!: Views;
  /** The palette's built-in entries. */
  palette!: Palette;

  storyFontPx = DEFAULT_STORY_FONT_PX;
  panelOpenBeforeSplit: boolean | null = null;
  documentTitle = "";
  currentFilePath: string | null = null;
  hasOpenDocument = false;
  documentState: DocumentState = initialDocumentState();
  /** Page ids to sent ids, for the page's lifetime: every conversion and every line lookup uses it. */
  readonly idMap: IdMap = new Map();
  /** The conversion's paragraph nodes, kept from one conversion to the next under the same id map. */
  readonly paragraphNodes = new ParagraphNodeCache();
  isDirty = false;
  currentViewMode: ViewMode = "canvas";
  pages: PageDescriptor[] = [];
  activePageIndex = 0;
  activeFlowId: string | null = null;
  readonly loop = new LayoutLoopState();

  private readonly onBeforeUnload = (event: BeforeUnloadEvent): void => this.files.handleBeforeUnload(event);
  /** Set where the page is built: the language's and the shortcuts' listeners, stopped by `destroy`. */
  unsubscribeLanguage: () => void = () => {};
  stopShortcuts: () => void = () => {};

  /** The page's state alone; `createVelmoraApp` builds the parts and the workbench and wires them. */
  constructor(readonly root: HTMLElement) {
    window.addEventListener("beforeunload", this.onBeforeUnload);
  }

  showToast(text: string, isError = false): void {
    showToast(text, isError);
  }

  /** The page document as it stands; the editor's latest paragraphs reach it through the layout loop's `copyStoryIntoDocument`. */
  getDocumentState(): DocumentState {
    return this.documentState;
  }

  destroy(): void {
    this.layout.cancelPending();
    this.stopShortcuts();
    window.removeEventListener("beforeunload", this.onBeforeUnload);
    this.unsubscribeLanguage();
    this.storyEditor.destroy();
    this.canvas.destroy();
  }
}
