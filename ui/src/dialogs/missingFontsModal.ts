// Offers a substitute for each font family an imported document names that
// the page does not have, and installs a TrueType font for a family.
import { getHostBridge } from "../host/getHostBridge.ts";
import { t, tf } from "../i18n/i18n.ts";
import { getAvailableFonts, registerFontFamily } from "../document/templates/fontRegistry.ts";
import { getPageFonts, type PageFontLoader, type PageFontSource } from "../fonts/pageFonts.ts";
import { button, el, iconButton } from "../ui/kit.ts";
import { OverlayDialog } from "./dialogParts.ts";

export interface FontRegistryEntry {
  family: string;
  label?: string;
}

// The page's font registry, as this dialog uses it; tests hand in their own.
export interface FontRegistry {
  getAvailableFonts(): readonly FontRegistryEntry[];
  registerFontFamily(name: string, label?: string): unknown;
}

export interface MissingFontsDependencies {
  registry?: FontRegistry;
  fonts?: PageFontLoader;
}

export const FALLBACK_SUBSTITUTE = "Frank Ruhl Libre";
const TTF_FILTER = { name: "TrueType Fonts (.ttf)", extensions: ["ttf"] };

export function missingFamilies(names: readonly unknown[]): string[] {
  const out: string[] = [];
  for (const name of names) {
    const family = typeof name === "string" ? name.trim() : "";
    if (family !== "" && !out.includes(family)) out.push(family);
  }
  return out;
}

interface InstallNote {
  ok: boolean;
  text: string;
}

interface InstallAnswer {
  success?: unknown;
  report?: { family_name?: unknown } | null;
  message?: unknown;
  error?: unknown;
  assetUrl?: unknown;
  base64Data?: unknown;
}

function base64Bytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export class MissingFontsModal {
  private readonly dialog: OverlayDialog;
  private readonly registry: FontRegistry;
  private readonly fonts: PageFontLoader;
  private families: string[] = [];
  private substitutions = new Map<string, string>();
  private notes = new Map<string, InstallNote>();

  constructor(
    private readonly onApplySubstitutions: (map: Record<string, string>) => void,
    private readonly onCancel: (() => void) | undefined,
    dependencies: MissingFontsDependencies = {},
  ) {
    this.registry = dependencies.registry ?? { getAvailableFonts, registerFontFamily };
    this.fonts = dependencies.fonts ?? getPageFonts();
    this.dialog = new OverlayDialog("vmr-overlay vmr-missing-fonts-overlay", () => this.cancel(), (overlay) => this.draw(overlay));
    this.dialog.overlay.setAttribute("data-modal", "missing-fonts");
  }

  get element(): HTMLElement {
    return this.dialog.overlay;
  }

  show(names: readonly unknown[]): void {
    this.families = missingFamilies(names);
    const first = this.registry.getAvailableFonts()[0]?.family ?? FALLBACK_SUBSTITUTE;
    this.substitutions = new Map(this.families.map((family) => [family, first]));
    this.notes.clear();
    this.dialog.open();
  }

  hide(): void {
    this.dialog.close();
  }

  cancel(): void {
    this.hide();
    this.onCancel?.();
  }

  getSubstitutions(): Record<string, string> {
    return Object.fromEntries(this.substitutions);
  }

  private apply(): void {
    this.hide();
    this.onApplySubstitutions(this.getSubstitutions());
  }

  async installTtfForFamily(missing: string): Promise<void> {
    const bridge = getHostBridge();
    if (bridge.has("showOpenDialog") && bridge.has("installFont")) {
      let answer: InstallAnswer | null;
      try {
        const path = await bridge.showOpenDialog({ filters: [TTF_FILTER] });
        if (typeof path !== "string" || path === "") return;
        answer = (await bridge.installFont(path)) as InstallAnswer | null;
      } catch (error) {
        this.note(missing, false, tf("missingFontsRejected", { error: String(error) }));
        return;
      }
      if (!answer || answer.success !== true || !answer.report) {
        const why = [answer?.message, answer?.error].find((v) => typeof v === "string" && v !== "") ?? "Invalid font";
        this.note(missing, false, tf("missingFontsRejected", { error: why }));
        return;
      }
      const named = answer.report.family_name;
      const family = typeof named === "string" && named.trim() !== "" ? named : missing;
      let source: PageFontSource | null = null;
      if (typeof answer.assetUrl === "string") source = { url: answer.assetUrl };
      else if (typeof answer.base64Data === "string") source = { bytes: base64Bytes(answer.base64Data) };
      if (source) void this.fonts.load(family, source);
      this.installed(missing, family);
      return;
    }
    const file = await this.pickPageFile();
    if (!file) return;
    const family = file.name.replace(/\.ttf$/i, "").trim() || missing;
    try {
      void this.fonts.load(family, { bytes: await file.arrayBuffer() });
    } catch (error) {
      this.note(missing, false, tf("missingFontsRejected", { error: String(error) }));
      return;
    }
    this.installed(missing, family);
  }

  private installed(missing: string, family: string): void {
    this.registry.registerFontFamily(family);
    this.substitutions.set(missing, family);
    this.note(missing, true, tf("missingFontsInstalledOk", { family }));
  }

  private note(family: string, ok: boolean, text: string): void {
    this.notes.set(family, { ok, text });
    this.dialog.render();
  }

  private pickPageFile(): Promise<File | null> {
    return new Promise((resolve) => {
      const input = el("input", undefined, { type: "file", accept: ".ttf" });
      input.addEventListener("change", () => resolve(input.files?.[0] ?? null));
      input.addEventListener("cancel", () => resolve(null));
      input.click();
    });
  }

  private draw(overlay: HTMLElement): void {
    const card = el("div", "vmr-dialog vmr-missing-fonts-card");
    card.style.cssText = "width:560px;max-width:100%";
    const head = el("div", "vmr-dialog-head");
    const headText = el("div", "vmr-dialog-head-text");
    headText.append(el("h2", undefined, { "data-modal-title": true }, t("missingFontsTitle")));
    head.append(headText, iconButton("close", t("missingFontsSkip"), () => this.cancel()));
    const body = el("div", "vmr-dialog-body");
    body.append(el("p", "vmr-dialog-note", undefined, t("missingFontsDesc")));
    const available = this.registry.getAvailableFonts();
    for (const family of this.families) {
      const box = el("div", "vmr-card", { "data-missing-font": family });
      const row = el("div", "vmr-card-row");
      const name = el("b", undefined, { dir: "auto" }, family);
      name.style.flex = "1";
      row.append(name, button(t("missingFontsInstallTtf"), { attrs: { "data-install-font-for": family, "data-focus-key": `install-${family}` }, onClick: () => void this.installTtfForFamily(family) }));
      const replace = el("label", "vmr-card-row");
      const select = el("select", "vmr-select", { "data-replace-font-for": family, "data-focus-key": `replace-${family}` });
      const chosen = this.substitutions.get(family);
      const entries = available.some((entry) => entry.family === chosen) || chosen === undefined ? available : [...available, { family: chosen }];
      for (const entry of entries) {
        const option = el("option", undefined, { value: entry.family }, entry.label ?? entry.family);
        if (entry.family === chosen) option.selected = true;
        select.append(option);
      }
      select.addEventListener("change", () => this.substitutions.set(family, select.value));
      replace.append(el("span", undefined, undefined, t("missingFontsReplaceWith")), select);
      box.append(row, replace);
      const note = this.notes.get(family);
      if (note) {
        const line = el("p", note.ok ? "vmr-font-note vmr-ok" : "vmr-font-note vmr-err", { "data-install-note": note.ok ? "ok" : "error" }, note.text);
        line.style.color = note.ok ? "var(--vmr-status-success)" : "var(--vmr-status-error)";
        box.append(line);
      }
      body.append(box);
    }
    const foot = el("div", "vmr-dialog-foot");
    foot.append(
      button(t("missingFontsSkip"), { attrs: { "data-action": "missing-fonts-skip" }, onClick: () => this.cancel() }),
      button(t("missingFontsApply"), { className: "vmr-btn vmr-btn-primary", attrs: { "data-action": "missing-fonts-apply", "data-autofocus": true }, onClick: () => this.apply() }),
    );
    card.append(head, body, foot);
    overlay.append(card);
  }
}
