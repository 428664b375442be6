// The sparkle button with the number of versions the user has not seen yet.
import { getI18n, t } from "../i18n/i18n.ts";
import { el, icon } from "../ui/kit.ts";
import { UpdatesStateManager } from "./updatesState.ts";

export interface UpdatesBellOptions {
  onClick?: () => void;
  className?: string;
  size?: number;
}

export function unreadBadgeText(count: number): string {
  return count > 99 ? "99+" : String(count);
}

export class UpdatesBellButton {
  readonly element: HTMLButtonElement;
  private readonly dot: HTMLElement;
  private readonly unsubscribe: () => void;
  private readonly unlisten: () => void;

  constructor(options: UpdatesBellOptions = {}, private readonly manager: UpdatesStateManager = UpdatesStateManager.getInstance()) {
    this.element = el("button", options.className ?? "vmr-btn vmr-btn-ghost vmr-btn-icon vmr-updates-bell-btn", { type: "button" });
    this.dot = el("span", "vmr-updates-unread-dot", { "aria-hidden": "true" });
    this.element.append(icon("sparkle", options.size ?? 18), this.dot);
    this.element.addEventListener("click", () => options.onClick?.());
    this.unsubscribe = manager.subscribe(() => this.updateStatus());
    // The count stays in the label across a change of language.
    this.unlisten = getI18n().onChange(() => this.updateStatus());
    this.updateStatus();
  }

  updateStatus(): void {
    const count = this.manager.getUnreadCount();
    const unread = count > 0;
    this.dot.classList.toggle("vmr-visible", unread);
    this.dot.textContent = unread ? unreadBadgeText(count) : "";
    this.element.classList.toggle("vmr-has-unread", unread);
    this.setLabel(unread ? `${t("whatsNewTitle")} (${count} ${t("whatsNewUnreadAria")})` : t("whatsNewTitle"));
  }

  destroy(): void {
    this.unsubscribe();
    this.unlisten();
  }

  private setLabel(label: string): void {
    this.element.setAttribute("aria-label", label);
    this.element.setAttribute("title", t("whatsNewTitle"));
  }
}
