// The built-in user guide: a tab per section and the chosen section's blocks
// in the interface language. It reopens on the section shown last.
import { getI18n } from "../i18n/i18n.ts";
import { button, el, icon } from "../ui/kit.ts";
import { dialogHead, OverlayDialog } from "./dialogParts.ts";
import { GUIDE_SECTIONS, type GuideSection } from "./userGuideContent.ts";

const TEXTS = {
  title: { he: "מדריך למשתמש", en: "User Guide" },
  close: { he: "סגירה", en: "Close" },
  foot: { he: "תיעוד רשמי · Velmora", en: "Velmora Documentation" },
} as const;

function text(key: keyof typeof TEXTS): string {
  return TEXTS[key][getI18n().getLanguage()];
}

export class UserGuideModal {
  private readonly dialog: OverlayDialog;
  private current: GuideSection = GUIDE_SECTIONS[0]!;
  private panel: HTMLElement | null = null;

  constructor(private readonly onClose: () => void) {
    this.dialog = new OverlayDialog("vmr-overlay vmr-guide-overlay", () => this.hide(), (overlay) => this.draw(overlay), { closeOnBackdrop: true });
  }

  get element(): HTMLElement {
    return this.dialog.overlay;
  }

  get section(): string {
    return this.current.id;
  }

  show(sectionId?: string): void {
    const named = sectionId !== undefined ? GUIDE_SECTIONS.find((s) => s.id === sectionId) : undefined;
    if (named) this.current = named;
    this.dialog.open();
  }

  hide(): void {
    if (!this.dialog.isOpen()) return;
    this.dialog.close();
    this.onClose();
  }

  private draw(overlay: HTMLElement): void {
    const lang = getI18n().getLanguage();
    const card = el("div", "vmr-dialog vmr-guide-card");
    card.style.cssText = "width:880px;height:680px;max-height:90vh";
    card.append(dialogHead(text("title"), undefined, text("close"), () => this.hide()));
    const body = el("div", "vmr-dialog-body");
    body.style.cssText = "display:flex;gap:16px;padding:0";
    const tabs = el("div", "vmr-settings-nav", { role: "tablist", "aria-orientation": "vertical" });
    tabs.style.width = "240px";
    const panel = el("div", "vmr-settings-scroll", { role: "tabpanel" });
    this.panel = panel;
    for (const section of GUIDE_SECTIONS) {
      const selected = section === this.current;
      const tab = button(section.title[lang], {
        className: "vmr-settings-nav-btn",
        icon: section.icon,
        attrs: { role: "tab", "aria-selected": selected ? "true" : "false", tabindex: selected ? 0 : -1, "data-guide-section": section.id, "data-focus-key": `guide-${section.id}` },
        onClick: () => this.select(section, tabs),
      });
      tabs.append(tab);
    }
    this.fillPanel();
    body.append(tabs, panel);
    const foot = el("div", "vmr-dialog-foot");
    const note = el("span", "vmr-dialog-note", undefined, text("foot"));
    note.style.marginInlineEnd = "auto";
    foot.append(note, button(text("close"), { attrs: { "data-action": "guide-close" }, onClick: () => this.hide() }));
    card.append(body, foot);
    overlay.append(card);
  }

  // A tab change redraws only the content panel.
  private select(section: GuideSection, tabs: HTMLElement): void {
    this.current = section;
    for (const tab of Array.from(tabs.children)) {
      const selected = tab.getAttribute("data-guide-section") === section.id;
      tab.setAttribute("aria-selected", selected ? "true" : "false");
      tab.setAttribute("tabindex", selected ? "0" : "-1");
    }
    this.fillPanel();
  }

  private fillPanel(): void {
    if (!this.panel) return;
    const lang = getI18n().getLanguage();
    const panel = this.panel;
    panel.replaceChildren(el("h2", undefined, undefined, this.current.title[lang]), el("hr"));
    for (const block of this.current.blocks[lang]) {
      if (block.title !== undefined) panel.append(el("h3", undefined, undefined, block.title));
      panel.append(el("p", undefined, undefined, block.body));
      if (block.items) {
        const list = el("ul");
        for (const item of block.items) list.append(el("li", undefined, undefined, item));
        panel.append(list);
      }
      if (block.tip !== undefined) {
        const tip = el("div", "vmr-first-run vmr-guide-tip");
        tip.append(icon("sparkle", 16), el("span", undefined, undefined, block.tip));
        panel.append(tip);
      }
    }
  }
}
