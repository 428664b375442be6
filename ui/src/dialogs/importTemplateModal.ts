// Asks for the layout template an imported or new document is placed in.
import type { ImportResult } from "../document/types.ts";
import { t, tf } from "../i18n/i18n.ts";
import { button, el, icon } from "../ui/kit.ts";
import { dialogHead, OverlayDialog } from "./dialogParts.ts";

export const IMPORT_TEMPLATE_CHOICES: ReadonlyArray<{ id: string; title: string; desc: string; badge?: string }> = [
  { id: "prose", title: "templateProse", desc: "templateProseDesc", badge: "מומלץ" },
  { id: "notes", title: "templateNotes", desc: "templateNotesDesc" },
  { id: "gemara", title: "templateGemara", desc: "templateGemaraDesc" },
  { id: "mikraot", title: "templateMikraot", desc: "templateMikraotDesc" },
  { id: "bulletin", title: "templateBulletin", desc: "templateBulletinDesc" },
];

export class ImportTemplateModal {
  private readonly dialog: OverlayDialog;
  // What the question names of the import: its title and paragraph count, not
  // the import itself, which would stay held after the document was made of it.
  private named: Pick<ImportResult, "title" | "paragraphCount"> | null = null;
  private isNewDocument = false;

  constructor(
    private readonly onSelect: (templateId: string) => void,
    private readonly onCancel: () => void,
  ) {
    this.dialog = new OverlayDialog("vmr-overlay vmr-import-template-overlay", () => this.cancel(), (overlay) => this.draw(overlay), { closeOnBackdrop: true });
  }

  get element(): HTMLElement {
    return this.dialog.overlay;
  }

  show(result: ImportResult | null, options: { isNewDocument?: boolean } = {}): void {
    this.named = result ? { title: result.title, paragraphCount: result.paragraphCount } : null;
    this.isNewDocument = options.isNewDocument === true;
    this.dialog.open();
  }

  hide(): void {
    this.dialog.close();
  }

  cancel(): void {
    this.hide();
    this.onCancel();
  }

  private choose(id: string): void {
    this.hide();
    try {
      this.onSelect(id);
    } catch (error) {
      console.error("[VMR] Error applying template:", error);
    }
  }

  private draw(overlay: HTMLElement): void {
    const card = el("div", "vmr-dialog vmr-import-template-card");
    card.style.cssText = "width:580px;max-width:100%";
    const title = this.isNewDocument ? t("newDocChooseTemplateTitle") : tf("importChooseTemplateTitle", { title: this.named?.title ?? "" });
    const sub = this.isNewDocument ? t("newDocChooseTemplateSub") : tf("importChooseTemplateSub", { count: this.named?.paragraphCount ?? 0 });
    card.append(dialogHead(title, sub, t("paletteHintClose"), () => this.cancel()));
    const list = el("div", "vmr-dialog-body");
    list.style.cssText = "display:flex;flex-direction:column;gap:8px";
    for (const choice of IMPORT_TEMPLATE_CHOICES) {
      const b = el("button", "vmr-template-card vmr-import-template-choice", { type: "button", "data-template": choice.id, "data-focus-key": `template-${choice.id}` });
      b.style.flexDirection = "row";
      const textBox = el("span", "vmr-template-text");
      textBox.style.flex = "1";
      const head = el("span", "vmr-template-title", undefined, t(choice.title));
      if (choice.badge !== undefined) {
        const badge = el("span", "vmr-badge", undefined, choice.badge);
        badge.style.cssText = "background:#10B981;color:#fff;margin-inline-start:8px";
        head.append(badge);
      }
      textBox.append(head, el("span", "vmr-template-desc", undefined, t(choice.desc)));
      const arrow = icon("arrowForward", 16);
      arrow.classList.add("vmr-flip-rtl");
      b.append(textBox, arrow);
      b.addEventListener("click", () => this.choose(choice.id));
      list.append(b);
    }
    const foot = el("div", "vmr-dialog-foot");
    foot.append(button(t("paletteHintClose"), { attrs: { "data-action": "import-template-cancel" }, onClick: () => this.cancel() }));
    card.append(list, foot);
    overlay.append(card);
  }
}
