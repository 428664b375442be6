// The program's identity, running version, makers and links.
import { getHostBridge } from "../host/getHostBridge.ts";
import { getAppInfo, type AppInfo } from "../host/appVersion.ts";
import { t } from "../i18n/i18n.ts";
import { button, el, icon, iconButton } from "../ui/kit.ts";
import { aboutConfig, safeProfileUrl, type AboutConfig, type PersonRecord } from "./aboutConfig.ts";
import { OverlayDialog } from "./dialogParts.ts";

export interface AboutCallbacks {
  onClose?: () => void;
  onCheckUpdates?: () => void;
  onOpenWhatsNew?: () => void;
}

export async function openExternalUrl(url: string): Promise<void> {
  try {
    const bridge = getHostBridge();
    if (bridge.has("openExternal")) await bridge.openExternal(url);
  } catch (error) {
    console.warn("[ABOUT] openExternal failed:", error instanceof Error ? error.message : String(error));
  }
}

const IMAGE_DATA_URL = /^data:image\/[a-z0-9.+-]+[;,]/i;

export function avatarEl(person: PersonRecord, size: number): HTMLElement {
  if (IMAGE_DATA_URL.test(person.avatar)) {
    const img = el("img", "vmr-avatar", { src: person.avatar, alt: "", width: size, height: size });
    img.style.cssText = `width:${size}px;height:${size}px;border-radius:50%;object-fit:cover;background:var(--vmr-surface)`;
    return img;
  }
  const letter = (person.name || person.login).trim().charAt(0).toUpperCase();
  const tile = el("span", "vmr-avatar vmr-avatar-initial", { "aria-hidden": "true" }, letter);
  tile.style.cssText = `width:${size}px;height:${size}px;border-radius:50%;display:inline-flex;align-items:center;justify-content:center;font-weight:700;font-size:${Math.round(size * 0.42)}px;background:var(--vmr-accent-soft);color:var(--vmr-accent-text)`;
  return tile;
}

type WhatsNewApp = { dialogs?: { openWhatsNew?: () => void } };

export class AboutModal {
  private readonly dialog: OverlayDialog;
  private info: Readonly<AppInfo> | null = null;
  private config: AboutConfig = aboutConfig("");

  constructor(private readonly callbacks: AboutCallbacks = {}) {
    this.dialog = new OverlayDialog("vmr-overlay vmr-about-overlay", () => this.hide(), (overlay) => this.draw(overlay), { closeOnBackdrop: true });
    void getAppInfo().then((info) => {
      this.info = info;
      this.config = aboutConfig(info.repoUrl);
      if (this.dialog.isOpen()) this.render();
    });
  }

  get element(): HTMLElement {
    return this.dialog.overlay;
  }

  isOpen(): boolean {
    return this.dialog.isOpen();
  }

  show(): void {
    this.dialog.open();
  }

  hide(): void {
    if (!this.dialog.isOpen()) return;
    this.dialog.close();
    this.callbacks.onClose?.();
  }

  render(): void {
    this.dialog.render();
  }

  private openWhatsNew(): void {
    this.hide();
    if (this.callbacks.onOpenWhatsNew) this.callbacks.onOpenWhatsNew();
    else (window as unknown as { vmrApp?: WhatsNewApp }).vmrApp?.dialogs?.openWhatsNew?.();
  }

  private draw(overlay: HTMLElement): void {
    const { mainDeveloper, contributors, repoUrl, serviceHost } = this.config;
    const version = this.info?.version ?? "";
    const card = el("div", "vmr-dialog vmr-about-card");
    card.style.cssText = "width:680px;max-width:100%;max-height:88vh";
    const head = el("div", "vmr-dialog-head");
    head.append(el("h2", undefined, { "data-modal-title": true }, t("aboutTitle")), iconButton("close", t("aboutClose"), () => this.hide(), { attrs: { "data-focus-key": "close" } }));

    const body = el("div", "vmr-dialog-body");
    const identity = el("div", "vmr-card vmr-about-identity");
    const mark = el("div", "vmr-about-mark");
    mark.append(icon("brand", 32));
    const names = el("div");
    names.append(el("h3", undefined, undefined, "Velmora (VMR)"), el("span", "vmr-badge vmr-badge-success vmr-about-version", { dir: "ltr" }, version ? `v${version} ${t("aboutStable")}` : t("aboutStable")), el("p", undefined, undefined, t("aboutAppDesc")));
    identity.append(mark, names);

    const developer = el("div", "vmr-card vmr-about-developer");
    const devText = el("div");
    devText.append(el("span", "vmr-about-caption", undefined, t("aboutDevelopedBy")), el("h3", undefined, undefined, t("aboutMainDevName")), el("p", undefined, undefined, t("aboutMainDevBio")));
    const profile = safeProfileUrl(mainDeveloper.url, serviceHost);
    if (profile) devText.append(button(t("aboutProfileLink"), { className: "vmr-btn vmr-btn-sm", icon: "brand", attrs: { "data-focus-key": "profile" }, onClick: () => void openExternalUrl(profile) }));
    developer.append(avatarEl({ ...mainDeveloper, name: t("aboutMainDevName") }, 76), devText);
    body.append(identity, developer);

    const thanked = contributors.flatMap((person) => {
      const url = safeProfileUrl(person.url, serviceHost);
      return url ? [{ person, url }] : [];
    });
    if (thanked.length > 0) {
      const thanks = el("section", "vmr-about-thanks");
      thanks.append(el("h3", undefined, undefined, t("aboutThanksTitle")), el("p", undefined, undefined, t("aboutThanksSub")));
      const row = el("div", "vmr-about-contributors");
      for (const { person, url } of thanked) {
        const shown = person.name || person.login;
        const b = el("button", "vmr-btn vmr-about-contributor", { type: "button", title: `${shown} (@${person.login})`, "data-focus-key": `contrib-${person.login}` });
        b.append(avatarEl(person, 24), el("span", undefined, undefined, shown));
        b.addEventListener("click", () => void openExternalUrl(url));
        row.append(b);
      }
      thanks.append(row);
      body.append(thanks);
    }

    const foot = el("div", "vmr-dialog-foot");
    const repo = button(t("aboutGithubBtn"), { icon: "brand", attrs: { "data-focus-key": "repo", disabled: repoUrl === "" }, onClick: () => void openExternalUrl(repoUrl) });
    foot.append(
      repo,
      button(t("whatsNewTitle"), { icon: "sparkle", attrs: { "data-focus-key": "whats-new" }, onClick: () => this.openWhatsNew() }),
      el("div", "vmr-spacer"),
      button(t("aboutClose"), { className: "vmr-btn vmr-btn-primary", attrs: { "data-focus-key": "done" }, onClick: () => this.hide() }),
    );
    card.append(head, body, foot);
    overlay.append(card);
  }
}
