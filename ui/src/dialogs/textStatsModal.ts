// The text and word statistics of the document, as the controller counted them.
import { getI18n } from "../i18n/i18n.ts";
import { button, el } from "../ui/kit.ts";
import { dialogHead, OverlayDialog } from "./dialogParts.ts";

export interface TextStatistics {
  pageWords: number;
  totalWords: number;
  charsWithSpaces: number;
  charsWithoutSpaces: number;
  paragraphs: number;
  linesEstimate: number;
  hebrewChars: number;
  niqqudCount: number;
  pageNumber: string;
}

type Bilingual = { he: string; en: string };
type Count = Exclude<keyof TextStatistics, "pageNumber">;

const BOXES: ReadonlyArray<[Count, Bilingual]> = [
  ["pageWords", { en: "Words on current page", he: "מילים בעמוד הנוכחי" }],
  ["totalWords", { en: "Total document words", he: "סה״כ מילים במסמך" }],
  ["charsWithSpaces", { en: "Characters (with spaces)", he: "תווים כולל רווחים" }],
  ["charsWithoutSpaces", { en: "Characters (no spaces)", he: "תווים ללא רווחים" }],
  ["paragraphs", { en: "Paragraphs", he: "מספר פסקאות" }],
  ["linesEstimate", { en: "Estimated lines", he: "מספר שורות משוער" }],
  ["hebrewChars", { en: "Hebrew letters", he: "אותיות עבריות" }],
  ["niqqudCount", { en: "Niqqud & Cantillation", he: "סימני ניקוד וטעמים" }],
];

const TITLE: Bilingual = { en: "Text & Word Statistics", he: "סטטיסטיקת טקסט ומילים" };
const CLOSE: Bilingual = { en: "Close", he: "סגירה" };
const PAGE: Bilingual = { en: "Page", he: "דף" };

export const EMPTY_STATISTICS: Readonly<TextStatistics> = {
  pageWords: 0,
  totalWords: 0,
  charsWithSpaces: 0,
  charsWithoutSpaces: 0,
  paragraphs: 0,
  linesEstimate: 0,
  hebrewChars: 0,
  niqqudCount: 0,
  pageNumber: "א׳",
};

export class TextStatsModal {
  private readonly dialog: OverlayDialog;
  private stats: TextStatistics = { ...EMPTY_STATISTICS };

  constructor(private readonly onClose: () => void) {
    this.dialog = new OverlayDialog("vmr-overlay vmr-stats-overlay", () => this.hide(), (overlay) => this.draw(overlay), { closeOnBackdrop: true });
  }

  get element(): HTMLElement {
    return this.dialog.overlay;
  }

  show(stats?: TextStatistics | null): void {
    this.stats = stats ? { ...stats } : { ...EMPTY_STATISTICS };
    this.dialog.open();
  }

  hide(): void {
    if (!this.dialog.isOpen()) return;
    this.dialog.close();
    this.onClose();
  }

  private draw(overlay: HTMLElement): void {
    const lang = getI18n().getLanguage();
    const numbers = new Intl.NumberFormat(lang === "en" ? "en-US" : "he-IL");
    const card = el("div", "vmr-dialog vmr-stats-card");
    card.style.width = "460px";
    card.append(dialogHead(TITLE[lang], undefined, CLOSE[lang], () => this.hide()));
    const grid = el("div", "vmr-dialog-body");
    grid.style.cssText = "display:grid;grid-template-columns:1fr 1fr;gap:10px";
    BOXES.forEach(([field, label], index) => {
      const box = el("div", "vmr-card", { "data-stat": field });
      box.append(el("div", "vmr-dialog-note", undefined, label[lang]), el("div", "vmr-stat-value", undefined, numbers.format(Number(this.stats[field]) || 0)));
      if (index === 0) box.append(el("div", "vmr-dialog-note", undefined, `${PAGE[lang]} ${this.stats.pageNumber}`));
      grid.append(box);
    });
    const foot = el("div", "vmr-dialog-foot");
    foot.append(button(CLOSE[lang], { attrs: { "data-action": "stats-close" }, onClick: () => this.hide() }));
    card.append(grid, foot);
    overlay.append(card);
  }
}
