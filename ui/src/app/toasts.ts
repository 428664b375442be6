// One toast at a time at the foot of the page; errors are alerts.
import { getI18n } from "../i18n/i18n.ts";
import { icon } from "../ui/kit.ts";

export const TOAST_SHOWN_MS = 3200;
export const TOAST_FADE_MS = 250;

export function showToast(text: string, isError = false): void {
  for (const old of Array.from(document.querySelectorAll(".vmr-toast"))) old.remove();
  const toast = document.createElement("div");
  toast.className = isError ? "vmr-toast vmr-toast-error" : "vmr-toast";
  toast.setAttribute("role", isError ? "alert" : "status");
  toast.dir = getI18n().getDirection();
  const label = document.createElement("span");
  label.textContent = text;
  toast.append(icon(isError ? "warning" : "check", 15), label);
  document.body.append(toast);
  setTimeout(() => {
    toast.classList.add("vmr-toast-out");
    setTimeout(() => toast.remove(), TOAST_FADE_MS);
  }, TOAST_SHOWN_MS);
}
