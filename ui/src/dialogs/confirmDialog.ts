// A yes-or-no question in the front end's own dialog style. One question is
// open at a time: a new one first answers the open one with false.
import { button, el } from "../ui/kit.ts";
import { interfaceDirection } from "./dialogParts.ts";

export interface ConfirmOptions {
  title: string;
  message: string;
  detail?: string;
  confirmLabel: string;
  cancelLabel: string;
  danger?: boolean;
}

interface OpenQuestion {
  finish(result: boolean): void;
  restoreTo: HTMLElement | null;
}

let counter = 0;
let current: OpenQuestion | null = null;

export function confirmDialog(options: ConfirmOptions): Promise<boolean> {
  // The focus to return to is the one from before the first of a chain of
  // questions, not a button of the question being replaced.
  const inherited = current ? current.restoreTo : undefined;
  current?.finish(false);
  const active = document.activeElement;
  const restoreTo = inherited !== undefined ? inherited : active instanceof HTMLElement && active !== document.body ? active : null;

  const id = counter++;
  const overlay = el("div", "vmr-overlay vmr-open vmr-confirm-overlay", {
    role: "alertdialog",
    "aria-modal": "true",
    "aria-labelledby": `vmr-confirm-title-${id}`,
    "aria-describedby": `vmr-confirm-msg-${id}`,
    dir: interfaceDirection(),
  });
  const card = el("div", "vmr-dialog vmr-confirm-card");
  card.style.width = "460px";
  card.style.maxWidth = "calc(100vw - 48px)";
  const body = el("div", "vmr-dialog-body");
  body.append(el("h2", undefined, { id: `vmr-confirm-title-${id}` }, options.title));
  body.append(el("p", undefined, { id: `vmr-confirm-msg-${id}` }, options.message));
  if (options.detail !== undefined) body.append(el("p", "vmr-dialog-note", undefined, options.detail));
  const foot = el("div", "vmr-dialog-foot");
  const cancel = button(options.cancelLabel, { className: "vmr-btn", attrs: { "data-action": "confirm-cancel" } });
  const confirm = button(options.confirmLabel, {
    className: options.danger ? "vmr-btn vmr-btn-danger" : "vmr-btn vmr-btn-primary",
    attrs: { "data-action": "confirm-ok" },
  });
  foot.append(cancel, confirm);
  card.append(body, foot);
  overlay.append(card);

  return new Promise<boolean>((resolve) => {
    let done = false;
    const onKey = (event: KeyboardEvent): void => {
      if (event.key === "Escape") {
        event.preventDefault();
        event.stopImmediatePropagation();
        question.finish(false);
      } else if (event.key === "Tab") {
        event.preventDefault();
        event.stopImmediatePropagation();
        (document.activeElement === cancel ? confirm : cancel).focus();
      }
    };
    const question: OpenQuestion = {
      restoreTo,
      finish(result) {
        if (done) return;
        done = true;
        if (current === question) current = null;
        document.removeEventListener("keydown", onKey, true);
        overlay.classList.remove("vmr-open");
        setTimeout(() => overlay.remove(), 260);
        if (restoreTo && restoreTo.isConnected) restoreTo.focus();
        resolve(result);
      },
    };
    current = question;
    document.addEventListener("keydown", onKey, true);
    overlay.addEventListener("mousedown", (event) => {
      if (event.target === overlay) question.finish(false);
    });
    cancel.addEventListener("click", () => question.finish(false));
    confirm.addEventListener("click", () => question.finish(true));
    document.body.append(overlay);
    cancel.focus();
  });
}
