// How long log files stay, the logs folder, deleting old logs and the newest lines.
import { getHostBridge } from "../../host/getHostBridge.ts";
import { getSettingsStore } from "../../host/settingsStore.ts";
import { t, tf } from "../../i18n/i18n.ts";
import { button, el, group, selectField } from "../../ui/kit.ts";
import { errorText, type TabContext } from "./tabContext.ts";

export const LOG_RETENTION_KEY = "vmr_log_retention";
const DEFAULT_RETENTION = 14;
const BASE_CHOICES = [3, 7, 14, 30, 60];

// A whole number of days from 1 to 365, else the default.
export function parseRetention(stored: string | null): number {
  const text = (stored ?? "").trim();
  if (!/^\d+$/.test(text)) return DEFAULT_RETENTION;
  const days = Number(text);
  return days >= 1 && days <= 365 ? days : DEFAULT_RETENTION;
}

export function retentionChoices(current: number): number[] {
  return BASE_CHOICES.includes(current) ? [...BASE_CHOICES] : [...BASE_CHOICES, current].sort((a, b) => a - b);
}

export function readRetention(): number {
  try {
    return parseRetention(getSettingsStore().get(LOG_RETENTION_KEY));
  } catch (error) {
    console.warn("[SETTINGS] Failed to read log retention preference:", error);
    return DEFAULT_RETENTION;
  }
}

export function drawLogsTab(ctx: TabContext): HTMLElement[] {
  const bridge = getHostBridge();
  const current = ctx.logRetentionDays;
  const retention = selectField(t("logsRetentionLabel"), retentionChoices(current).map((d) => ({ value: String(d), label: `${d} ${t("logsRetentionDays")}` })), String(current), async (value) => {
    const days = Number(value);
    ctx.setLogRetentionDays(days);
    try {
      getSettingsStore().set(LOG_RETENTION_KEY, String(days));
    } catch (error) {
      console.warn("[SETTINGS] Failed to persist log retention preference:", error);
    }
    if (bridge.has("setLogRetention")) {
      try {
        await bridge.setLogRetention(days);
      } catch (error) {
        console.warn("[SETTINGS] setLogRetention failed:", errorText(error));
      }
    }
    ctx.toast(tf("logsRetentionUpdated", { n: days }));
  }, { "data-focus-key": "log-retention" });
  retention.style.width = "160px";
  const row = el("div", "vmr-card vmr-card-row");
  row.append(el("span", undefined, undefined, t("logsRetentionLabel")), retention);

  const failed = (error: unknown) => ctx.fail(`${t("actionFailed")}: ${errorText(error)}`);
  const buttons = el("div", "vmr-logs-actions");
  buttons.append(
    button(t("logsOpenFolder"), {
      icon: "folder",
      attrs: { "data-focus-key": "logs-folder" },
      onClick: async () => {
        if (!bridge.has("openLogsFolder")) {
          ctx.fail(t("desktopOnlyFeature"));
          return;
        }
        try {
          await bridge.openLogsFolder();
        } catch (error) {
          failed(error);
        }
      },
    }),
    button(t("logsCleanNow"), {
      icon: "trash",
      attrs: { "data-focus-key": "logs-clean" },
      onClick: async () => {
        if (!bridge.has("cleanOldLogs")) {
          ctx.toast(t("logsCleaned"));
          return;
        }
        try {
          const answer = Number(await bridge.cleanOldLogs(ctx.logRetentionDays));
          ctx.toast(tf("logsCleanedCount", { n: Number.isFinite(answer) ? answer : 0 }));
        } catch (error) {
          failed(error);
        }
        if (ctx.isShowing("logs")) ctx.rebuild();
      },
    }),
  );

  const box = el("pre", "vmr-log-box", { dir: "ltr", tabindex: 0, role: "log", "aria-label": t("logsRecentTitle") }, t("logsLoading"));
  if (bridge.has("getRecentLogs")) {
    bridge.getRecentLogs().then(
      (lines) => {
        box.textContent = Array.isArray(lines) && lines.length > 0 ? lines.map(String).join("\n") : t("logsEmpty");
      },
      (error) => {
        box.textContent = `[${t("logsLoadFailed")}: ${errorText(error)}]`;
      },
    );
  } else {
    const now = new Date().toISOString();
    box.textContent = [`[${now}] [INFO] Velmora Desktop Publishing Platform.`, `[${now}] [INFO] Knuth-Plass Hebrew Breaker and Pre-press pipeline active.`].join("\n");
  }
  return [el("h2", undefined, undefined, t("settingsTabLogs")), row, buttons, group(t("logsRecentTitle"), box)];
}
