// The dialogs, each made on first use and kept for the life of the page. The
// settings, about, updates-drawer and major-release dialogs come through the
// seams; until one is provided, opening it is logged as an unknown action.
import { CustomFlowModal } from "../dialogs/customFlowModal.ts";
import { ExportDialog } from "../dialogs/exportDialog.ts";
import { ImportTemplateModal } from "../dialogs/importTemplateModal.ts";
import { MissingFontsModal } from "../dialogs/missingFontsModal.ts";
import { TextStatsModal } from "../dialogs/textStatsModal.ts";
import { UserGuideModal } from "../dialogs/userGuideModal.ts";
import { WelcomeModal } from "../dialogs/welcomeModal.ts";
import { t, tf } from "../i18n/i18n.ts";
import { getSeams, type InfoDialogDeps, type PluginEngineLike, type ShownDialog } from "./seams.ts";
import type { ExportOptions } from "../dialogs/exportDialog.ts";
import type { CustomFlowDefinition } from "../dialogs/customFlowModal.ts";
import type { SpreadCanvas } from "../canvas/spreadCanvas.ts";
import { logUnknownAction } from "./systemActions.ts";
import { showToast } from "./toasts.ts";

/** What the dialogs' callbacks reach: the page's open-document flag and the other parts' operations. */
export interface DialogsHost {
  readonly hasOpenDocument: boolean;
  readonly pluginEngine: PluginEngineLike | null;
  readonly canvas: Pick<SpreadCanvas, "getGuides" | "toggleMarginsGuide" | "toggleBaselineGuide" | "getZoom">;
  runAction(action: string, data?: unknown): void;
  promptNewDocumentTemplate(): void;
  handleTemplateSelect(template: string): Promise<void>;
  chooseImportTemplate(template: string): Promise<void>;
  cancelImportTemplate(): void;
  applyFontSubstitutions(map: Record<string, string>): void;
  addCustomFlow(definition: CustomFlowDefinition): void;
  runExport(options: ExportOptions): Promise<void>;
  setZoom(percent: number): void;
}

export class AppDialogs {
  private welcome?: WelcomeModal;
  private guide?: UserGuideModal;
  private stats?: TextStatsModal;
  private customFlow?: CustomFlowModal;
  private importTemplate?: ImportTemplateModal;
  private missingFonts?: MissingFontsModal;
  private exportDialog?: ExportDialog;
  private settings?: ShownDialog;
  private about?: ShownDialog;
  private drawer?: ShownDialog;
  private major?: ShownDialog;

  constructor(private readonly host: DialogsHost) {}

  showStartScreen(): void {
    const welcome = this.welcomeModal();
    welcome.setHasOpenDocument(this.host.hasOpenDocument);
    welcome.show();
  }

  showStartScreenIfNoDocument(): void {
    if (!this.host.hasOpenDocument) this.showStartScreen();
  }

  openWelcome(): void {
    this.showStartScreen();
  }

  openSettings(tab?: string): void {
    this.showOrLog(this.settingsModal(), "open-settings", tab);
  }

  openAbout(): void {
    this.showOrLog(this.aboutModal(), "open-about");
  }

  openWhatsNew(version?: string): void {
    this.showOrLog(this.updatesDrawer(), "open-whats-new", version);
  }

  openMajorUpdate(version: string): void {
    this.showOrLog(this.majorUpdateModal(), "open-major-update", version);
  }

  welcomeModal(): WelcomeModal {
    const host = this.host;
    this.welcome ??= new WelcomeModal({
      onSelectTemplate: (template) => (template === "blank" ? host.promptNewDocumentTemplate() : void host.handleTemplateSelect(template)),
      onOpenProject: (path) => host.runAction("open-document", path),
      onImportDocument: () => host.runAction("import-document"),
      onClose: () => this.welcome?.hide(),
      onOpenSettings: () => this.openSettings(),
      onOpenAbout: () => this.openAbout(),
      onOpenGuide: () => this.userGuideModal().show(),
      onExitApp: () => host.runAction("quit-app"),
    });
    return this.welcome;
  }

  userGuideModal(): UserGuideModal {
    this.guide ??= new UserGuideModal(() => this.showStartScreenIfNoDocument());
    return this.guide;
  }

  textStatsModal(): TextStatsModal {
    this.stats ??= new TextStatsModal(() => {});
    return this.stats;
  }

  customFlowModal(): CustomFlowModal {
    this.customFlow ??= new CustomFlowModal((definition) => this.host.addCustomFlow(definition), () => {});
    return this.customFlow;
  }

  importTemplateModal(): ImportTemplateModal {
    this.importTemplate ??= new ImportTemplateModal(
      (template) => void this.host.chooseImportTemplate(template),
      () => this.host.cancelImportTemplate(),
    );
    return this.importTemplate;
  }

  missingFontsModal(): MissingFontsModal {
    this.missingFonts ??= new MissingFontsModal((map) => this.host.applyFontSubstitutions(map), undefined);
    return this.missingFonts;
  }

  exportDialogModal(): ExportDialog {
    this.exportDialog ??= new ExportDialog((options) => void this.host.runExport(options));
    return this.exportDialog;
  }

  settingsModal(): ShownDialog | undefined {
    const factory = getSeams().settingsModal;
    const host = this.host;
    if (!this.settings && factory) {
      this.settings = factory({
        pluginEngine: host.pluginEngine,
        showToast: (text, isError) => showToast(text, isError),
        onLanguageChanged: (language) => showToast(tf("toastLangUpdated", { lang: t(language === "en" ? "appLangEnglish" : "appLangHebrew") })),
        onClose: () => this.showStartScreenIfNoDocument(),
        getGuides: () => host.canvas.getGuides(),
        setGuide: (kind, on) => {
          if (host.canvas.getGuides()[kind] === on) return;
          if (kind === "margins") host.canvas.toggleMarginsGuide();
          else host.canvas.toggleBaselineGuide();
        },
        getZoom: () => host.canvas.getZoom(),
        setZoom: (percent) => host.setZoom(percent),
        openWhatsNew: () => this.openWhatsNew(),
      });
    }
    return this.settings;
  }

  aboutModal(): ShownDialog | undefined {
    this.about ??= getSeams().aboutModal?.(this.infoDeps());
    return this.about;
  }

  updatesDrawer(): ShownDialog | undefined {
    this.drawer ??= getSeams().updatesDrawer?.(this.infoDeps());
    return this.drawer;
  }

  majorUpdateModal(): ShownDialog | undefined {
    this.major ??= getSeams().majorUpdateModal?.(this.infoDeps());
    return this.major;
  }

  /** Shows a seam's dialog, or logs the action that would have opened it. */
  showOrLog(dialog: ShownDialog | undefined, action: string, target?: string): void {
    if (dialog) dialog.show(target);
    else logUnknownAction(action);
  }

  private infoDeps(): InfoDialogDeps {
    return {
      onClose: () => this.showStartScreenIfNoDocument(),
      openSettingsUpdates: () => this.openSettings("updates"),
      openWhatsNew: (version) => this.openWhatsNew(version),
    };
  }
}
