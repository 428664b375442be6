// The user's plugins: safe mode, the folder, reload, and one card per plugin
// with the permissions it really holds and its switch.
import { onOff, t } from "../../i18n/i18n.ts";
import { button, el, icon } from "../../ui/kit.ts";
import { effectivePermissions, type PluginEntry } from "../../plugins/pluginEntry.ts";
import { errorText, type SettingsPluginEngine, type TabContext } from "./tabContext.ts";

// Until the engine is there: no plugins, and nothing to switch.
export function emptyPluginEngine(): SettingsPluginEngine {
  return {
    getPlugins: () => [],
    isActivated: () => false,
    togglePlugin: async () => false,
    setSafeMode: async () => false,
    getIsSafeMode: () => false,
    getIsSaferActive: () => false,
    openPluginsFolder: async () => false,
    loadPlugins: async () => [],
  };
}

const PERMISSION_LABELS: Readonly<Record<string, string>> = {
  "document:read": "pluginsPermDocRead",
  "document:write": "pluginsPermDocWrite",
  "ui:commands": "pluginsPermCommands",
  "ui:notifications": "pluginsPermNotifications",
  "ui:modals": "pluginsPermModals",
  "canvas:read": "pluginsPermCanvas",
  "canvas:navigate": "pluginsPermCanvas",
  "network:fetch": "pluginsPermNetwork",
};

export function permissionLabel(permission: string): string {
  const key = PERMISSION_LABELS[permission];
  return key ? t(key) : permission;
}

// What the plugin may do: a declared list as declared, an empty one as the
// wide grant it stands for, so a plugin that declares nothing shows its rights.
export function shownPermissions(entry: Pick<PluginEntry, "permissions">): string[] {
  const list = entry.permissions.length > 0 ? entry.permissions : effectivePermissions(entry);
  return [...new Set(list)];
}

const isOn = (plugin: PluginEntry): boolean => plugin.enabled && !plugin.safeModeBlocked;
// "Enabled" is said only of a plugin that runs: switched on, not held by safe mode, and loaded.
const runs = (plugin: PluginEntry): boolean => isOn(plugin) && plugin.error === undefined;

function pluginCard(ctx: TabContext, engine: SettingsPluginEngine, plugin: PluginEntry): HTMLElement {
  const card = el("div", "vmr-card vmr-plugin-card", { "data-plugin": plugin.id });
  const main = el("div", "vmr-plugin-main");
  const nameLine = el("div", "vmr-plugin-name");
  nameLine.append(el("span", undefined, undefined, plugin.name), el("span", "vmr-tag", undefined, plugin.sourceType.toUpperCase()), el("span", "vmr-plugin-version", { dir: "ltr" }, `v${plugin.version}`));
  if (plugin.safeModeBlocked) nameLine.append(el("span", "vmr-tag vmr-tag-warning", undefined, t("pluginsBlockedBySafeMode")));
  main.append(nameLine, el("p", "vmr-plugin-desc", undefined, plugin.description));
  const permissions = shownPermissions(plugin);
  if (permissions.length > 0) {
    const row = el("div", "vmr-plugin-perms");
    row.append(...permissions.map((p) => el("span", "vmr-tag vmr-tag-sm", { "data-permission": p }, permissionLabel(p))));
    main.append(row);
  }
  if (plugin.error !== undefined) main.append(el("div", "vmr-plugin-error", undefined, `${t("pluginsLoadError")}: ${plugin.error}`));
  const state = el("span", "vmr-plugin-state", undefined, t(runs(plugin) ? "pluginsEnabled" : "pluginsDisabled"));
  const toggle = el("button", "vmr-switch", {
    type: "button",
    role: "switch",
    "aria-checked": isOn(plugin) ? "true" : "false",
    "aria-label": plugin.name,
    "data-focus-key": `plugin-${plugin.id}`,
    disabled: plugin.error !== undefined || plugin.safeModeBlocked,
  });
  toggle.addEventListener("click", async () => {
    const next = toggle.getAttribute("aria-checked") !== "true";
    toggle.disabled = true;
    try {
      await engine.togglePlugin(plugin.id, next);
      toggle.setAttribute("aria-checked", next ? "true" : "false");
      state.textContent = t(next ? "pluginsEnabled" : "pluginsDisabled");
      ctx.toast(`${plugin.name}: ${onOff(next)}`);
    } catch (error) {
      ctx.fail(`${t("actionFailed")}: ${errorText(error)}`);
    } finally {
      toggle.disabled = false;
    }
  });
  card.append(main, state, toggle);
  return card;
}

export function drawPluginsTab(ctx: TabContext): HTMLElement[] {
  const engine = ctx.options.pluginEngine;
  const blocks: HTMLElement[] = [el("h2", undefined, undefined, t("pluginsInstalled"))];
  if (engine.getIsSaferActive()) {
    const safer = el("div", "vmr-card vmr-card-tinted vmr-plugins-safer");
    const text = el("div");
    text.append(el("strong", undefined, undefined, t("pluginsSaferActive")), el("p", undefined, undefined, t("pluginsSaferActiveDesc")));
    safer.append(icon("lock", 20), text);
    blocks.push(safer);
  }

  const safe = el("div", "vmr-card vmr-plugins-safe-mode");
  const safeText = el("div");
  safeText.append(el("strong", undefined, undefined, t("pluginsSafeMode")), el("p", undefined, undefined, t("pluginsSafeModeDesc")));
  const safeSwitch = el("button", "vmr-switch", { type: "button", role: "switch", "aria-checked": engine.getIsSafeMode() ? "true" : "false", "aria-label": t("pluginsSafeMode"), "data-focus-key": "plugins-safe-mode" });
  safeSwitch.addEventListener("click", async () => {
    const next = !engine.getIsSafeMode();
    safeSwitch.disabled = true;
    try {
      await engine.setSafeMode(next);
      safeSwitch.setAttribute("aria-checked", next ? "true" : "false");
      ctx.toast(`${t("pluginsSafeMode")}: ${onOff(next)}`);
      if (ctx.isShowing("plugins")) ctx.rebuild();
    } catch (error) {
      ctx.fail(`${t("actionFailed")}: ${errorText(error)}`);
    } finally {
      safeSwitch.disabled = false;
    }
  });
  safe.append(safeText, safeSwitch);
  blocks.push(safe);

  const openFolder = async () => {
    try {
      await engine.openPluginsFolder();
    } catch (error) {
      ctx.fail(`${t("actionFailed")}: ${errorText(error)}`);
    }
  };
  const plugins = engine.getPlugins();
  const actions = el("div", "vmr-plugins-actions");
  const reload = button(t("pluginsReload"), { icon: "refresh", attrs: { "data-focus-key": "plugins-reload" } });
  reload.addEventListener("click", async () => {
    reload.disabled = true;
    try {
      await engine.loadPlugins();
      ctx.toast(t("pluginsReloaded"));
    } catch (error) {
      ctx.fail(`${t("actionFailed")}: ${errorText(error)}`);
    }
    if (ctx.isShowing("plugins")) ctx.rebuild();
    else reload.disabled = false;
  });
  const disableAll = button(t("pluginsDisableAll"), { className: "vmr-btn vmr-btn-ghost vmr-btn-sm", attrs: { "data-focus-key": "plugins-disable-all" } });
  disableAll.addEventListener("click", async () => {
    disableAll.disabled = true;
    try {
      for (const plugin of plugins) if (plugin.enabled) await engine.togglePlugin(plugin.id, false);
      ctx.toast(t("pluginsAllDisabled"));
    } catch (error) {
      // The ones after the failure are not tried; say so rather than stay silent.
      ctx.fail(`${t("actionFailed")}: ${errorText(error)}`);
    }
    if (ctx.isShowing("plugins")) ctx.rebuild();
    else disableAll.disabled = false;
  });
  actions.append(button(t("pluginsOpenFolder"), { icon: "folder", attrs: { "data-focus-key": "plugins-folder" }, onClick: () => void openFolder() }), reload, disableAll);
  blocks.push(actions);

  if (plugins.length === 0) {
    const empty = el("div", "vmr-card vmr-plugins-empty");
    empty.style.textAlign = "center";
    empty.append(
      icon("plugin", 32),
      el("strong", undefined, undefined, t("pluginsNoPlugins")),
      el("p", undefined, undefined, t("pluginsEmptyDesc")),
      button(t("pluginsOpenFolder"), { className: "vmr-btn vmr-btn-primary vmr-btn-sm", attrs: { "data-focus-key": "plugins-folder-empty" }, onClick: () => void openFolder() }),
    );
    blocks.push(empty);
    return blocks;
  }
  blocks.push(...plugins.map((plugin) => pluginCard(ctx, engine, plugin)));
  return blocks;
}
