// The settings dialog: five tabs, every change stored at once, only Done.
import { getAppVersion } from "../../host/appVersion.ts";
import { getI18n, t, tf } from "../../i18n/i18n.ts";
import { button, el, icon, iconButton, kbd } from "../../ui/kit.ts";
import { ModalController } from "../../ui/modalController.ts";
import { getThemeManager } from "../../ui/themeManager.ts";
import { interfaceDirection } from "../dialogParts.ts";
import { drawAccessibilityTab } from "./accessibilityTab.ts";
import { drawAppearanceTab } from "./appearanceTab.ts";
import { readRetention, drawLogsTab } from "./logsTab.ts";
import { drawPluginsTab } from "./pluginsTab.ts";
import type { SettingsModalOptions, SettingsTabId, TabContext } from "./tabContext.ts";
import { drawUpdatesTab } from "./updatesTab.ts";

export type { SettingsModalOptions, SettingsTabId } from "./tabContext.ts";

export const SETTINGS_TABS: ReadonlyArray<readonly [id: SettingsTabId, labelKey: string, icon: string, draw: (ctx: TabContext) => HTMLElement[]]> = [
  ["appearance", "settingsTabAppearance", "appearance", drawAppearanceTab],
  ["accessibility", "settingsTabAccessibility", "accessibility", drawAccessibilityTab],
  ["plugins", "settingsTabPlugins", "plugin", drawPluginsTab],
  ["updates", "settingsTabUpdates", "refresh", drawUpdatesTab],
  ["logs", "settingsTabLogs", "file", drawLogsTab],
];

const isTab = (id: string): id is SettingsTabId => SETTINGS_TABS.some(([tab]) => tab === id);

export class SettingsModal {
  readonly element: HTMLElement;
  private readonly modal: ModalController;
  private activeTab: SettingsTabId = "appearance";
  private visible = false;
  private logRetentionDays = readRetention();
  private version = "";
  private panel: HTMLElement | null = null;
  private tabButtons: HTMLButtonElement[] = [];
  private readonly context: TabContext;

  constructor(private readonly options: SettingsModalOptions) {
    this.element = el("div", "vmr-overlay vmr-settings-overlay");
    this.modal = new ModalController(this.element, () => this.hide(), { closeOnBackdrop: true });
    const modal = this;
    this.context = {
      options,
      get version() {
        return modal.version;
      },
      get logRetentionDays() {
        return modal.logRetentionDays;
      },
      setLogRetentionDays: (days) => {
        this.logRetentionDays = days;
      },
      toast: (text) => options.showToast(text),
      fail: (text) => options.showToast(text, true),
      notify: (label, value) => options.showToast(`${label}: ${value}`),
      rebuild: () => this.render(),
      redrawPanel: () => this.drawPanel(),
      isShowing: (tab) => this.visible && this.activeTab === tab,
      hide: () => this.hide(),
    };
    getI18n().onChange(() => {
      if (this.visible) this.render();
    });
    getThemeManager().onChange(() => {
      if (this.visible && (this.activeTab === "appearance" || this.activeTab === "accessibility")) this.drawPanel();
    });
    // Only the product lines change, so a pending operation's result stays.
    void getAppVersion().then((version) => {
      this.version = version;
      if (!version) return;
      const nav = this.element.querySelector(".vmr-settings-version");
      if (nav) nav.textContent = this.productLine();
      const tab = this.element.querySelector(".vmr-settings-product strong");
      if (tab) tab.textContent = `Velmora v${version}`;
    });
  }

  getActiveTab(): SettingsTabId {
    return this.activeTab;
  }

  isOpen(): boolean {
    return this.visible;
  }

  // "language" names no tab: the language choice is on the Appearance tab, and the last tab stays.
  show(tab?: string): void {
    if (tab !== undefined && isTab(tab)) this.activeTab = tab;
    this.visible = true;
    this.element.classList.add("vmr-open");
    this.render();
    this.modal.opened();
  }

  hide(): void {
    if (!this.visible) return;
    this.visible = false;
    this.element.classList.remove("vmr-open");
    this.modal.closed();
    this.options.onClose?.();
  }

  render(): void {
    const focusKey = this.modal.captureFocus();
    this.element.setAttribute("dir", interfaceDirection());
    const card = el("div", "vmr-dialog vmr-settings-card");
    card.style.cssText = "width:880px;height:690px;max-width:100%;max-height:100%";
    const head = el("div", "vmr-dialog-head");
    head.append(el("h2", undefined, { "data-modal-title": true }, t("settingsTitle")), kbd("Esc"), iconButton("close", t("aboutClose"), () => this.hide(), { attrs: { "data-focus-key": "close" } }));

    const body = el("div", "vmr-dialog-body");
    const nav = el("div", "vmr-settings-nav", { role: "tablist", "aria-orientation": "vertical", "aria-label": t("settingsCategories") });
    this.tabButtons = SETTINGS_TABS.map(([id, key, iconName]) => {
      const b = el("button", "vmr-settings-nav-btn", { type: "button", role: "tab", "aria-controls": "vmr-settings-panel", "data-focus-key": `tab-${id}`, "data-tab": id });
      b.append(icon(iconName, 17), el("span", undefined, undefined, t(key)));
      b.addEventListener("click", () => this.selectTab(id));
      return b;
    });
    nav.append(...this.tabButtons);
    nav.addEventListener("keydown", (event) => {
      if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
      event.preventDefault();
      const i = SETTINGS_TABS.findIndex(([id]) => id === this.activeTab);
      const next = (i + (event.key === "ArrowDown" ? 1 : -1) + SETTINGS_TABS.length) % SETTINGS_TABS.length;
      this.selectTab(SETTINGS_TABS[next]![0]);
      this.tabButtons[next]?.focus();
    });
    nav.append(el("div", "vmr-settings-version", { dir: "auto" }, this.productLine()));
    this.markTabs();

    const content = el("div", "vmr-settings-content");
    this.panel = el("div", "vmr-settings-scroll", { id: "vmr-settings-panel", role: "tabpanel" });
    const foot = el("div", "vmr-dialog-foot");
    const note = el("span", "vmr-dialog-note");
    note.append(icon("check", 15), el("span", undefined, undefined, t("settingsAutoSaved")));
    foot.append(note, el("div", "vmr-spacer"), button(t("settingsDone"), { className: "vmr-btn vmr-btn-primary", attrs: { "data-focus-key": "done" }, onClick: () => this.hide() }));
    content.append(this.panel, foot);
    body.append(nav, content);
    card.append(head, body);
    this.element.replaceChildren(card);
    this.drawPanel();
    this.modal.afterRender(focusKey);
  }

  private productLine(): string {
    return this.version ? `Velmora · ${tf("welcomeVersion", { v: this.version })}` : "Velmora";
  }

  private selectTab(id: SettingsTabId): void {
    if (id === this.activeTab) return;
    this.activeTab = id;
    this.markTabs();
    this.drawPanel();
  }

  private markTabs(): void {
    SETTINGS_TABS.forEach(([id], i) => {
      const b = this.tabButtons[i];
      if (!b) return;
      b.setAttribute("aria-selected", id === this.activeTab ? "true" : "false");
      b.tabIndex = id === this.activeTab ? 0 : -1;
    });
  }

  private drawPanel(): void {
    const panel = this.panel;
    if (!panel) return;
    const focusKey = this.modal.captureFocus();
    const draw = SETTINGS_TABS.find(([id]) => id === this.activeTab)![3];
    panel.replaceChildren(...draw(this.context));
    if (focusKey !== null) this.modal.afterRender(focusKey);
  }
}
