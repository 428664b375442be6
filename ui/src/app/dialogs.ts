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
import { getSeams, type InfoDialogDeps, type ShownDialog } from "./seams.ts";
import { logUnknownAction } from "./systemActions.ts";
import type { VelmoraApp } from "./velmoraApp.ts";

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

  constructor(private readonly app: VelmoraApp) {}

  welcomeModal(): WelcomeModal {
    const app = this.app;
    this.welcome ??= new WelcomeModal({
      onSelectTemplate: (template) => (template === "blank" ? app.promptNewDocumentTemplate() : void app.handleTemplateSelect(template)),
      onOpenProject: (path) => void app.handleSystemAction("open-document", path),
      onImportDocument: () => void app.handleSystemAction("import-document"),
      onClose: () => this.welcome?.hide(),
      onOpenSettings: () => app.openSettings(),
      onOpenAbout: () => app.openAbout(),
      onOpenGuide: () => this.userGuideModal().show(),
      onExitApp: () => void app.handleSystemAction("quit-app"),
    });
    return this.welcome;
  }

  userGuideModal(): UserGuideModal {
    this.guide ??= new UserGuideModal(() => this.app.showStartScreenIfNoDocument());
    return this.guide;
  }

  textStatsModal(): TextStatsModal {
    this.stats ??= new TextStatsModal(() => {});
    return this.stats;
  }

  customFlowModal(): CustomFlowModal {
    this.customFlow ??= new CustomFlowModal((definition) => this.app.story.routes.addCustomFlow(definition), () => {});
    return this.customFlow;
  }

  importTemplateModal(): ImportTemplateModal {
    this.importTemplate ??= new ImportTemplateModal(
      (template) => void this.app.chooseImportTemplate(template),
      () => this.app.cancelImportTemplate(),
    );
    return this.importTemplate;
  }

  missingFontsModal(): MissingFontsModal {
    this.missingFonts ??= new MissingFontsModal((map) => this.app.applyFontSubstitutions(map), undefined);
    return this.missingFonts;
  }

  exportDialogModal(): ExportDialog {
    this.exportDialog ??= new ExportDialog((options) => void this.app.output.runExport(options));
    return this.exportDialog;
  }

  settingsModal(): ShownDialog | undefined {
    const factory = getSeams().settingsModal;
    const app = this.app;
    if (!this.settings && factory) {
      this.settings = factory({
        pluginEngine: app.pluginEngine,
        showToast: (text, isError) => app.showToast(text, isError),
        onLanguageChanged: (language) => app.showToast(tf("toastLangUpdated", { lang: t(language === "en" ? "appLangEnglish" : "appLangHebrew") })),
        onClose: () => app.showStartScreenIfNoDocument(),
        getGuides: () => app.canvas.getGuides(),
        setGuide: (kind, on) => {
          if (app.canvas.getGuides()[kind] === on) return;
          if (kind === "margins") app.canvas.toggleMarginsGuide();
          else app.canvas.toggleBaselineGuide();
        },
        getZoom: () => app.canvas.getZoom(),
        setZoom: (percent) => app.views.setZoom(percent),
        openWhatsNew: () => app.openWhatsNew(),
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
      onClose: () => this.app.showStartScreenIfNoDocument(),
      openSettingsUpdates: () => this.app.openSettings("updates"),
      openWhatsNew: (version) => this.app.openWhatsNew(version),
    };
  }
}
