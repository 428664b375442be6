// Pieces the dialogs share: the overlay in the interface direction, the head
// with its title, key hint and close button, and the open/close of an overlay
// under its ModalController.
import { getI18n } from "../i18n/i18n.ts";
import { el, iconButton, kbd } from "../ui/kit.ts";
import { ModalController, type ModalOptions } from "../ui/modalController.ts";

export function interfaceDirection(): "rtl" | "ltr" {
  return getI18n().getDirection();
}

export function dialogHead(title: string, subtitle: string | undefined, closeLabel: string, onClose: () => void): HTMLElement {
  const head = el("div", "vmr-dialog-head");
  const text = el("div", "vmr-dialog-head-text");
  text.append(el("h2", undefined, { "data-modal-title": true }, title));
  if (subtitle !== undefined) text.append(el("p", undefined, undefined, subtitle));
  head.append(text, kbd("Esc"), iconButton("close", closeLabel, () => onClose()));
  return head;
}

// An overlay on the page body that opens and closes with `vmr-open`, redraws
// on a change of language, and keeps the focused control across a redraw.
export class OverlayDialog {
  readonly overlay: HTMLElement;
  readonly modal: ModalController;

  constructor(className: string, requestClose: () => void, private readonly draw: (overlay: HTMLElement) => void, options: ModalOptions = {}) {
    this.overlay = el("div", className);
    document.body.append(this.overlay);
    this.modal = new ModalController(this.overlay, requestClose, options);
    getI18n().onChange(() => {
      if (this.isOpen()) this.render();
    });
  }

  isOpen(): boolean {
    return this.overlay.classList.contains("vmr-open");
  }

  render(): void {
    const focusKey = this.modal.captureFocus();
    this.overlay.setAttribute("dir", interfaceDirection());
    this.overlay.replaceChildren();
    this.draw(this.overlay);
    this.modal.afterRender(focusKey);
  }

  open(): void {
    this.overlay.classList.add("vmr-open");
    this.render();
    this.modal.opened();
  }

  close(): void {
    if (!this.isOpen()) return;
    this.overlay.classList.remove("vmr-open");
    this.modal.closed();
  }
}
