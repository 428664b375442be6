// The keyboard and focus behaviour every dialog shares: Escape closes, Tab
// stays inside, an optional backdrop press closes, focus moves in on opening
// and back on closing, and survives a rebuild of the dialog's content.
//
// Open dialogs form one page-wide stack. Only the dialog opened last handles
// Escape, Tab and backdrop presses, whatever order the controllers were made
// in, so a dialog opened from another never lets a key reach the one beneath.

export interface ModalOptions {
  closeOnBackdrop?: boolean;
}

const FOCUSABLE =
  "button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [href], [tabindex]";

let titleCounter = 0;
const openStack: ModalController[] = [];
let listening = false;

function topController(): ModalController | undefined {
  return openStack[openStack.length - 1];
}

function listenOnce(): void {
  if (listening || typeof document === "undefined") return;
  listening = true;
  document.addEventListener("keydown", (event) => {
    const top = topController();
    if (top && !event.defaultPrevented) top.handleKey(event);
  });
  document.addEventListener("mousedown", (event) => {
    const top = topController();
    if (top) top.handleBackdrop(event);
  });
}

function isRendered(element: HTMLElement): boolean {
  if (element === document.activeElement) return true;
  return element.getClientRects().length > 0;
}

export class ModalController {
  readonly overlay: HTMLElement;
  private readonly requestClose: () => void;
  private readonly closeOnBackdrop: boolean;
  private open = false;
  private previousFocus: HTMLElement | null = null;

  constructor(overlay: HTMLElement, requestClose: () => void, options: ModalOptions = {}) {
    this.overlay = overlay;
    this.requestClose = requestClose;
    this.closeOnBackdrop = options.closeOnBackdrop === true;
    overlay.setAttribute("role", "dialog");
    overlay.setAttribute("aria-modal", "true");
    listenOnce();
  }

  isOpen(): boolean {
    return this.open;
  }

  opened(): void {
    if (this.open) return;
    const active = document.activeElement;
    this.previousFocus = active instanceof HTMLElement && active !== document.body ? active : null;
    this.open = true;
    openStack.push(this);
    if (!this.overlay.contains(document.activeElement)) this.focusFirst();
  }

  closed(): void {
    if (!this.open) return;
    this.open = false;
    const index = openStack.indexOf(this);
    if (index >= 0) openStack.splice(index, 1);
    const previous = this.previousFocus;
    this.previousFocus = null;
    if (previous && previous.isConnected) previous.focus();
  }

  captureFocus(): string | null {
    const active = document.activeElement;
    if (!(active instanceof HTMLElement) || !this.overlay.contains(active)) return null;
    return active.getAttribute("data-focus-key");
  }

  afterRender(focusKey: string | null): void {
    const title = this.overlay.querySelector<HTMLElement>("[data-modal-title]");
    if (title) {
      if (!title.id) title.id = `vmr-modal-title-${titleCounter++}`;
      this.overlay.setAttribute("aria-labelledby", title.id);
    }
    if (!this.open) return;
    const keyed =
      focusKey !== null
        ? Array.from(this.overlay.querySelectorAll<HTMLElement>("[data-focus-key]")).find(
            (candidate) => candidate.getAttribute("data-focus-key") === focusKey,
          )
        : undefined;
    if (keyed) keyed.focus();
    else if (!this.overlay.contains(document.activeElement)) this.focusFirst();
  }

  focusableElements(): HTMLElement[] {
    return Array.from(this.overlay.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
      (element) => element.getAttribute("tabindex") !== "-1" && isRendered(element),
    );
  }

  private focusFirst(): void {
    const auto = this.overlay.querySelector<HTMLElement>("[data-autofocus]");
    if (auto) {
      auto.focus();
      return;
    }
    const title = this.overlay.querySelector<HTMLElement>("[data-modal-title]");
    if (title) {
      title.setAttribute("tabindex", "-1");
      title.focus();
      return;
    }
    this.focusableElements()[0]?.focus();
  }

  handleKey(event: KeyboardEvent): void {
    if (event.key === "Escape") {
      event.preventDefault();
      this.requestClose();
    } else if (event.key === "Tab") {
      event.preventDefault();
      this.cycleFocus(event.shiftKey);
    }
  }

  handleBackdrop(event: MouseEvent): void {
    if (this.closeOnBackdrop && event.target === this.overlay) this.requestClose();
  }

  private cycleFocus(backwards: boolean): void {
    const items = this.focusableElements();
    if (items.length === 0) return;
    const active = document.activeElement;
    const i = items.findIndex((item) => item === active);
    const last = items.length - 1;
    const next = backwards ? (i <= 0 ? last : i - 1) : i < 0 || i === last ? 0 : i + 1;
    items[next]!.focus();
  }
}
