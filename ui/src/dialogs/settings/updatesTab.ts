// Checking the release feed, the download inside the program with its
// progress and checksum, launching the installer, and offline installers
// from removable drives or a chosen file.
import { getHostBridge } from "../../host/getHostBridge.ts";
import { t, tf } from "../../i18n/i18n.ts";
import { button, el, icon } from "../../ui/kit.ts";
import { errorText, type TabContext } from "./tabContext.ts";

type Rec = Record<string, unknown>;
const asRecord = (value: unknown): Rec => (typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Rec) : {});
const str = (value: unknown): string => (typeof value === "string" ? value : "");
const num = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);

export const INSTALLER_FILTERS = [
  { name: "Velmora Installer (*.AppImage, *.deb)", extensions: ["AppImage", "deb"] },
  { name: "All Files (*.*)", extensions: ["*"] },
];

const MIB = 1048576;
export const mebibytes = (bytes: number): string => (bytes / MIB).toFixed(1);

export function downloadAmounts(transferredBytes: number, totalBytes: number): string {
  return `${mebibytes(transferredBytes)} MB / ${totalBytes > 0 ? mebibytes(totalBytes) : "?"} MB`;
}

// The speed text, or nothing when there is no speed to show.
export function downloadSpeed(bytesPerSecond: number): string | null {
  return bytesPerSecond > 0 ? `${mebibytes(bytesPerSecond)} MB/s` : null;
}

function statusLine(iconName: string, text: string, colour: string): HTMLElement {
  const line = el("div", "vmr-updates-status-line");
  line.style.cssText = `display:flex;gap:8px;align-items:center;color:var(${colour})`;
  line.append(icon(iconName, 16), el("span", undefined, undefined, text));
  return line;
}

const coloured = (text: string, colour: string): HTMLElement => {
  const p = el("p", "vmr-updates-result-text", undefined, text);
  p.style.color = `var(${colour})`;
  return p;
};

export function drawUpdatesTab(ctx: TabContext): HTMLElement[] {
  const bridge = getHostBridge();
  const failed = (error: unknown) => `${t("actionFailed")}: ${errorText(error)}`;

  // Launching an installer: its answer, and after a success the program's quit.
  const apply = async (path: string): Promise<void> => {
    try {
      const answer = asRecord(await bridge.applyUpdate(path));
      if (answer["success"] !== true) {
        ctx.fail(str(answer["error"]) || t("actionFailed"));
        return;
      }
      ctx.options.onUpdateLaunched?.();
    } catch (error) {
      ctx.fail(failed(error));
    }
  };

  const product = el("div", "vmr-settings-product");
  const productName = el("strong", undefined, { dir: "ltr" }, ctx.version ? `Velmora v${ctx.version}` : "Velmora");
  product.append(productName, el("p", undefined, undefined, t("updatesCurrentChannel")));
  const check = button(t("updatesCheckNow"), { className: "vmr-btn vmr-btn-primary", icon: "refresh", attrs: { "data-focus-key": "check-updates" } });
  const checkLabel = check.querySelector(".vmr-btn-label")!;
  const row = el("div", "vmr-card vmr-card-row");
  row.append(product, check);

  const status = el("div", "vmr-card vmr-updates-status", { "aria-live": "polite" });
  status.textContent = t("updatesHint");

  const latestLine = (version: string) => statusLine("check", version ? `${t("updatesStatusLatest")} (v${version})` : t("updatesStatusLatest"), "--vmr-success");

  const startDownload = (downloadButton: HTMLButtonElement, url: string) => async () => {
    downloadButton.disabled = true;
    const panel = el("div", "vmr-updates-progress");
    const head = el("div", "vmr-updates-progress-head");
    const label = el("span", undefined, undefined, t("updatesDownloading"));
    const speed = el("span", "vmr-updates-speed", { dir: "ltr" });
    speed.style.fontFamily = "monospace";
    head.append(label, speed);
    const track = el("div", "vmr-updates-track");
    track.style.cssText = "height:6px;border-radius:3px;background:var(--vmr-seg-bg);overflow:hidden";
    const bar = el("div", "vmr-updates-bar");
    bar.style.cssText = "height:100%;width:0%;background:var(--vmr-accent);transition:width 0.2s";
    track.append(bar);
    const foot = el("div", "vmr-updates-progress-foot");
    const amounts = el("span", "vmr-updates-amounts", { dir: "ltr" });
    const eta = el("span", "vmr-updates-eta");
    foot.append(amounts, eta);
    panel.append(head, track, foot);
    status.append(panel);

    let unsubscribe: () => void = () => {};
    if (bridge.has("onUpdateDownloadProgress")) {
      unsubscribe = bridge.onUpdateDownloadProgress((payload) => {
        const p = asRecord(payload);
        const percent = num(p["percent"]);
        bar.style.width = `${percent}%`;
        label.textContent = `${t("updatesDownloading")} ${percent}%`;
        amounts.textContent = downloadAmounts(num(p["transferredBytes"]), num(p["totalBytes"]));
        const rate = downloadSpeed(num(p["speedBytesPerSec"]));
        if (rate !== null) speed.textContent = rate;
        if (num(p["etaSeconds"]) > 0) eta.textContent = tf("updatesEta", { sec: num(p["etaSeconds"]) });
      });
    }
    const giveUp = (message: string) => {
      unsubscribe();
      downloadButton.disabled = false;
      panel.remove();
      ctx.fail(message);
    };
    let answer: Rec;
    try {
      answer = asRecord(await bridge.downloadUpdate(url));
    } catch (error) {
      giveUp(failed(error));
      return;
    }
    unsubscribe();
    const filePath = str(answer["filePath"]);
    if (answer["success"] !== true || filePath === "") {
      giveUp(str(answer["error"]) || t("actionFailed"));
      return;
    }
    const done = el("div", "vmr-updates-downloaded");
    done.style.cssText = "border:1px solid var(--vmr-success);border-radius:8px;padding:12px";
    done.append(el("p", undefined, undefined, t("updatesDownloadSuccess")));
    const sha = str(answer["sha256"]);
    if (sha) {
      const line = el("p", "vmr-updates-sha");
      const code = el("code", undefined, { dir: "ltr" }, sha);
      code.style.cssText = "font-family:monospace;word-break:break-all";
      line.append(`${t("updatesSha256")}: `, code);
      done.append(line);
    }
    const applyButton = button(t("updatesApplyNow"), { className: "vmr-btn vmr-btn-primary vmr-btn-sm", icon: "check", attrs: { "data-focus-key": "apply-update" } });
    applyButton.addEventListener("click", async () => {
      applyButton.disabled = true;
      await apply(filePath);
      applyButton.disabled = false;
    });
    done.append(applyButton);
    panel.replaceWith(done);
  };

  const showCheckAnswer = (value: unknown) => {
    const answer = asRecord(value);
    const error = str(answer["error"]);
    if (error) {
      status.textContent = `${t("updatesCheckFailed")}: ${error}`;
      return;
    }
    if (answer["hasUpdate"] !== true) {
      status.replaceChildren(latestLine(str(answer["currentVersion"]) || ctx.version));
      return;
    }
    const notes = el("pre", "vmr-updates-notes", undefined, str(answer["releaseNotes"]));
    notes.style.cssText = "max-height:160px;overflow:auto;white-space:pre-wrap";
    const actions = el("div", "vmr-updates-actions");
    const downloadUrl = str(answer["downloadUrl"]);
    if (bridge.has("downloadUpdate") && downloadUrl) {
      const inApp = button(t("updatesDownloadInApp"), { className: "vmr-btn vmr-btn-primary vmr-btn-sm", icon: "download", attrs: { "data-focus-key": "download-in-app" } });
      inApp.addEventListener("click", startDownload(inApp, downloadUrl));
      actions.append(inApp);
    }
    const pageUrl = downloadUrl || str(answer["releaseUrl"]);
    actions.append(button(t("updatesDownload"), {
      className: "vmr-btn vmr-btn-sm",
      icon: "link",
      attrs: { "data-focus-key": "download-page" },
      onClick: async () => {
        try {
          await bridge.openReleaseUrl(pageUrl);
        } catch (err) {
          ctx.fail(`${t("updatesCheckFailed")}: ${errorText(err)}`);
        }
      },
    }));
    status.replaceChildren(statusLine("sparkle", `${t("updatesStatusAvailable")} (v${str(answer["latestVersion"])})`, "--vmr-success"), notes, actions);
  };

  check.addEventListener("click", async () => {
    if (check.disabled) return;
    check.disabled = true;
    checkLabel.textContent = t("updatesStatusChecking");
    if (!bridge.has("checkForUpdates")) {
      await new Promise((resolve) => setTimeout(resolve, 300));
      status.replaceChildren(latestLine(ctx.version));
    } else {
      try {
        showCheckAnswer(await bridge.checkForUpdates());
      } catch (error) {
        status.textContent = `${t("updatesCheckFailed")}: ${errorText(error)}`;
      }
    }
    check.disabled = false;
    checkLabel.textContent = t("updatesCheckNow");
  });

  const whatsNew = el("div", "vmr-card vmr-card-row");
  const whatsNewText = el("div");
  whatsNewText.append(el("strong", undefined, undefined, t("whatsNewTitle")), el("p", undefined, undefined, t("whatsNewSubtitle")));
  whatsNew.append(whatsNewText, button(t("whatsNewViewHistory"), {
    icon: "sparkle",
    attrs: { "data-focus-key": "open-whats-new-tab" },
    onClick: () => {
      ctx.hide();
      if (ctx.options.onOpenWhatsNew) ctx.options.onOpenWhatsNew();
      else (window as unknown as { vmrApp?: { dialogs?: { openWhatsNew?: () => void } } }).vmrApp?.dialogs?.openWhatsNew?.();
    },
  }));

  return [el("h2", undefined, undefined, t("settingsTabUpdates")), row, status, whatsNew, offlineCard(ctx, apply)];
}

const REFUSAL_KEYS: Readonly<Record<string, string>> = {
  badSignature: "updatesOfflineBadSignature",
  older: "updatesOfflineOlder",
  current: "updatesOfflineCurrent",
  noVersion: "updatesOfflineNoVersion",
};

// The host's verdict on an offline candidate: whether it is offered, the line
// that says what the host found, and, when it is not offered, the reason in
// the interface's language. An answer without a verdict is not offered.
export function offlineVerdict(c: Rec): { installable: boolean; line: string; reason: string | null } {
  const signature = c["signatureVerified"] === true ? "updatesOfflineSigned" : c["signaturePresent"] === true ? "updatesOfflineSignatureInvalid" : "updatesOfflineUnsigned";
  const version = str(c["version"]);
  const parts = [t(signature)];
  if (version) parts.push(tf("updatesOfflineVersion", { ver: version }), t(c["isNewer"] === true ? "updatesOfflineNewer" : c["isCurrent"] === true ? "updatesOfflineCurrent" : "updatesOfflineOlder"));
  const line = parts.join(" · ");
  const verdict = str(c["verdict"]);
  if (c["installable"] === true && verdict === "newer") return { installable: true, line, reason: null };
  const key = REFUSAL_KEYS[verdict] ?? (verdict === "" ? "updatesOfflineBadSignature" : undefined);
  return { installable: false, line, reason: tf("updatesOfflineNotOffered", { reason: key ? t(key) : str(c["refusal"]) }) };
}

function offlineCard(ctx: TabContext, apply: (path: string) => Promise<void>): HTMLElement {
  const bridge = getHostBridge();
  const card = el("div", "vmr-card vmr-updates-offline");
  const title = el("div", "vmr-card-title");
  title.append(icon("folder", 16), el("strong", undefined, undefined, t("updatesOfflineTitle")));
  const result = el("div", "vmr-updates-offline-result");
  result.hidden = true;
  const show = (...nodes: HTMLElement[]) => {
    result.hidden = false;
    result.replaceChildren(...nodes);
  };
  const applyButton = (path: string, primary: boolean, key: string) => {
    const b = button(t("updatesOfflineApply"), { className: primary ? "vmr-btn vmr-btn-primary vmr-btn-sm" : "vmr-btn vmr-btn-sm", attrs: { "data-focus-key": key } });
    b.addEventListener("click", async () => {
      b.disabled = true;
      await apply(path);
      b.disabled = false;
    });
    return b;
  };
  const failure = (error: unknown) => coloured(`${t("actionFailed")}: ${errorText(error)}`, "--vmr-error");

  const chooseFile = async () => {
    if (!bridge.has("showOpenDialog")) {
      show(coloured(t("desktopOnlyFeature"), "--vmr-error"));
      return;
    }
    try {
      const path = await bridge.showOpenDialog({ filters: INSTALLER_FILTERS });
      if (typeof path !== "string" || path === "") return;
      show();
      const answer = bridge.has("inspectOfflineUpdate") ? asRecord(await bridge.inspectOfflineUpdate(path)) : {};
      const version = str(answer["version"]);
      if (!version) {
        show(coloured(t("updatesOfflineFileInvalid"), "--vmr-warning"));
        return;
      }
      const panel = el("div", "vmr-updates-offline-file");
      const fileName = str(answer["fileName"]) || path.split(/[\\/]/).pop() || path;
      panel.append(coloured(tf("updatesOfflineSelected", { file: fileName, ver: version }), "--vmr-success"));
      if (num(answer["fileSize"]) > 0) panel.append(el("p", undefined, { dir: "ltr" }, `${mebibytes(num(answer["fileSize"]))} MB`));
      const verdict = offlineVerdict(answer);
      panel.append(el("p", "vmr-updates-verdict", undefined, verdict.line));
      panel.append(verdict.reason === null ? applyButton(path, true, "offline-apply-file") : coloured(verdict.reason, "--vmr-warning"));
      show(panel);
    } catch (error) {
      show(failure(error));
    }
  };

  const scan = async () => {
    if (!bridge.has("scanUsbUpdates")) {
      show(coloured(t("desktopOnlyFeature"), "--vmr-error"));
      return;
    }
    show(coloured(t("updatesStatusChecking"), "--vmr-text-secondary"));
    try {
      const answer = await bridge.scanUsbUpdates();
      const candidates = Array.isArray(answer) ? answer.map(asRecord) : [];
      if (candidates.length === 0) {
        show(el("p", undefined, undefined, t("updatesOfflineNoFilesFound")));
        return;
      }
      show(...candidates.map((c, i) => {
        const rowEl = el("div", "vmr-updates-candidate");
        const head = el("div");
        head.append(el("strong", undefined, undefined, tf("updatesOfflineFoundOnUsb", { ver: str(c["version"]), drive: str(c["driveLetter"]) || "USB" })));
        const verdict = offlineVerdict(c);
        const recommended = c["isRecommended"] === true && verdict.installable;
        if (recommended) head.append(el("span", "vmr-badge vmr-badge-success", undefined, t("updatesOfflineRecommended")));
        let detail = `${str(c["fileName"])} • ${mebibytes(num(c["fileSize"]))} MB`;
        if ("modifiedAt" in c && c["modifiedAt"] !== undefined && c["modifiedAt"] !== null) detail += ` • ${String(c["modifiedAt"])}`;
        rowEl.append(head, el("p", "vmr-updates-candidate-detail", { dir: "ltr" }, detail), el("p", "vmr-updates-verdict", undefined, verdict.line));
        rowEl.append(verdict.reason === null ? applyButton(str(c["filePath"]), recommended, `offline-apply-${i}`) : coloured(verdict.reason, "--vmr-warning"));
        return rowEl;
      }));
    } catch (error) {
      show(failure(error));
    }
  };

  const buttons = el("div", "vmr-updates-offline-actions");
  buttons.append(
    button(t("updatesOfflineSelectFile"), { className: "vmr-btn vmr-btn-sm", icon: "folder", attrs: { "data-focus-key": "offline-file" }, onClick: () => void chooseFile() }),
    button(t("updatesOfflineScanUsb"), { className: "vmr-btn vmr-btn-sm", icon: "refresh", attrs: { "data-focus-key": "offline-scan" }, onClick: () => void scan() }),
  );
  card.append(title, el("p", undefined, undefined, t("updatesOfflineDesc")), buttons, result);
  return card;
}
