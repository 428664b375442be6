// The start screen: a blank document, an import, the recent projects with
// rename and remove, a drop zone for project files, and the guide, settings
// and about links.
import { fillAppVersion } from "../host/appVersion.ts";
import { getI18n, t, tf } from "../i18n/i18n.ts";
import { button, el, icon, iconButton } from "../ui/kit.ts";
import { confirmDialog } from "./confirmDialog.ts";
import { OverlayDialog } from "./dialogParts.ts";
import { getRecentProjects, removeRecentProject, renameRecentProject, type RecentProject } from "./recentProjects.ts";

export type ArtRect = readonly [top: number, right: number, width: number, height: number, kind: string];

export interface StartTemplate {
  id: string;
  title: string;
  desc: string;
  meta: string;
  art: readonly ArtRect[];
}

export const START_TEMPLATES: readonly StartTemplate[] = [
  { id: "gemara", title: "templateGemara", desc: "templateGemaraDesc", meta: "templateMetaGemara", art: [[6, 8, 84, 0, "tr"], [10, 8, 24, 84, "tl"], [10, 36, 28, 48, "tg"], [10, 68, 24, 84, "tl"], [61, 36, 56, 33, "tl"]] },
  { id: "mikraot", title: "templateMikraot", desc: "templateMikraotDesc", meta: "templateMetaMikraot", art: [[6, 8, 84, 0, "tr"], [10, 8, 58, 22, "tg"], [10, 70, 22, 22, "tl"], [35, 8, 41, 58, "tl"], [35, 51, 41, 27, "tl"], [66, 51, 41, 27, "tl"]] },
  { id: "prose", title: "templateProse", desc: "templateProseDesc", meta: "templateMetaProse", art: [[14, 32, 36, 3, "th"], [20, 42, 16, 0, "tr"], [26, 14, 72, 62, "tg2"]] },
  { id: "notes", title: "templateNotes", desc: "templateNotesDesc", meta: "templateMetaNotes", art: [[10, 14, 72, 60, "tg2"], [75, 58, 28, 0, "tr"], [78, 14, 72, 12, "tl"]] },
  { id: "bulletin", title: "templateBulletin", desc: "templateBulletinDesc", meta: "templateMetaBulletin", art: [[9, 10, 80, 6, "th"], [18, 26, 48, 2, "th2"], [25, 10, 38, 64, "tg2"], [25, 52, 38, 64, "tg2"]] },
];

export const VISIBLE_RECENT_ROWS = 6;

export function pageArt(rects: readonly ArtRect[], width: number, height: number): HTMLElement {
  const page = el("div", "vmr-page-art", { "aria-hidden": "true" });
  page.style.cssText = `position:relative;width:${width}px;height:${height}px`;
  for (const [top, right, w, h, kind] of rects) {
    const mark = el("i", kind);
    mark.style.cssText = `position:absolute;top:${top}%;right:${right}%;width:${w}%;${kind === "tr" ? "" : `height:${h}%;`}`;
    page.append(mark);
  }
  return page;
}

type Bilingual = { he: string; en: string };
const TEXT = {
  returnToDocument: { en: "Return to Document", he: "חזרה למסמך" },
  exitApplication: { en: "Exit Application", he: "יציאה מהתוכנה" },
  viewAll: { en: "View all ({n})", he: "הצג את כל הפרויקטים ({n})" },
  showLess: { en: "Show less", he: "הצג פחות" },
  rename: { en: "Rename", he: "שינוי שם" },
  remove: { en: "Remove from history", he: "מחיקה מההיסטוריה" },
  removeMessage: { en: 'Remove "{name}" from recent projects?', he: 'להסיר את "{name}" מרשימת הפרויקטים?' },
  removeDetail: { en: "Only the list entry is removed. The file itself is not deleted.", he: "רק הרשומה מהרשימה תוסר. הקובץ עצמו לא יימחק." },
  removeConfirm: { en: "Remove", he: "הסרה" },
  cancel: { en: "Cancel", he: "ביטול" },
  guide: { en: "User Guide", he: "מדריך למשתמש" },
} satisfies Record<string, Bilingual>;

function say(key: keyof typeof TEXT, params: Record<string, unknown> = {}): string {
  return TEXT[key][getI18n().getLanguage()].replace(/\{(\w+)\}/g, (_, name: string) => String(params[name] ?? ""));
}

export interface WelcomeCallbacks {
  onSelectTemplate: (templateId: string) => void;
  onImportDocument: () => void;
  onOpenProject: (path: string) => void;
  onClose: () => void;
  onExitApp?: () => void;
  onOpenGuide?: () => void;
  onOpenSettings?: () => void;
  onOpenAbout?: () => void;
}

// A dropped file's full path, when the platform gives one. A bare name is
// refused by the host's path policy; on this host the shell hands dropped
// paths over itself.
export function droppedFilePath(file: unknown): string | null {
  const path = (file as { path?: unknown } | null)?.path;
  return typeof path === "string" && /[\\/]/.test(path) ? path : null;
}

export class WelcomeModal {
  readonly overlay: HTMLElement;
  private readonly dialog: OverlayDialog;
  private hasOpenDocument = false;
  private showAll = false;
  private dropZone: HTMLElement | null = null;

  constructor(private readonly callbacks: WelcomeCallbacks) {
    this.dialog = new OverlayDialog("vmr-welcome-overlay", () => this.close(), (overlay) => overlay.append(this.top(), this.body(), this.foot()));
    this.overlay = this.dialog.overlay;
    this.overlay.addEventListener("dragenter", (event) => this.dragOver(event));
    this.overlay.addEventListener("dragover", (event) => this.dragOver(event));
    this.overlay.addEventListener("dragleave", (event) => {
      if (event.relatedTarget === null || !this.overlay.contains(event.relatedTarget as Node)) this.dropZone?.classList.remove("vmr-drag");
    });
    this.overlay.addEventListener("drop", (event) => this.drop(event));
  }

  isOpen(): boolean {
    return this.dialog.isOpen();
  }

  show(): void {
    this.dialog.open();
  }

  hide(): void {
    this.dropZone?.classList.remove("vmr-drag");
    this.dialog.close();
  }

  close(): void {
    if (!this.hasOpenDocument) {
      this.callbacks.onExitApp?.();
      return;
    }
    this.hide();
    this.callbacks.onClose();
  }

  setHasOpenDocument(flag: boolean): void {
    this.hasOpenDocument = flag;
    if (this.isOpen()) this.dialog.render();
  }

  private dragOver(event: DragEvent): void {
    if (!event.dataTransfer || !Array.from(event.dataTransfer.types).includes("Files")) return;
    event.preventDefault();
    this.dropZone?.classList.add("vmr-drag");
  }

  private drop(event: DragEvent): void {
    event.preventDefault();
    this.dropZone?.classList.remove("vmr-drag");
    const file = event.dataTransfer?.files[0];
    if (!file) return;
    const path = droppedFilePath(file);
    if (path === null) return;
    this.hide();
    this.callbacks.onOpenProject(path);
  }

  private top(): HTMLElement {
    const top = el("div", "vmr-welcome-top");
    const brand = el("div", "vmr-card-row");
    brand.append(icon("brand", 22), el("b", undefined, undefined, "Velmora"));
    const label = say(this.hasOpenDocument ? "returnToDocument" : "exitApplication");
    const close = iconButton("close", `${label} (Esc)`, () => this.close(), { attrs: { "data-action": "welcome-close", "data-focus-key": "welcome-close" } });
    close.title = label;
    top.append(brand, close);
    return top;
  }

  private body(): HTMLElement {
    const body = el("div", "vmr-welcome-body");
    const card = el("div", "vmr-welcome-card");
    const main = el("div", "vmr-welcome-main");
    main.append(el("h1", undefined, { "data-modal-title": true }, t("welcomeTitle")), el("p", "vmr-lead", undefined, t("welcomeSubtitle")));
    const grid = el("div", "vmr-template-grid");
    grid.style.gridTemplateColumns = "repeat(2, minmax(0, 1fr))";
    const blank = this.startCard("vmr-template-card vmr-template-blank", "blank", "templateBlank", "templateBlankDesc", () => {
      this.hide();
      this.callbacks.onSelectTemplate("blank");
    });
    const importCard = this.startCard("vmr-template-card vmr-template-import", "import", "importDocument", "importDocumentDesc", () => this.callbacks.onImportDocument());
    grid.append(blank, importCard);
    const drop = el("div", "vmr-dropzone", { "data-dropzone": true });
    drop.style.cssText = "margin-top:16px;padding:16px;display:flex;align-items:center;gap:10px";
    drop.append(icon("folder", 20), el("span", undefined, undefined, t("welcomeDropHint")));
    this.dropZone = drop;
    main.append(grid, drop);
    card.append(main, this.recent());
    body.append(card);
    return body;
  }

  private startCard(className: string, key: string, titleKey: string, descKey: string, onClick: () => void): HTMLElement {
    const b = el("button", className, { type: "button", "data-start": key, "data-focus-key": `start-${key}` });
    const art = el("span", "vmr-template-art");
    if (key === "blank") art.append(el("span", "vmr-plus", undefined, "+"));
    else art.append(icon("file", 28));
    const text = el("span", "vmr-template-text");
    text.append(el("span", "vmr-template-title", undefined, t(titleKey)), el("span", "vmr-template-desc", undefined, t(descKey)));
    b.append(art, text);
    b.addEventListener("click", onClick);
    return b;
  }

  private recent(): HTMLElement {
    const box = el("section", "vmr-recent");
    const head = el("div", "vmr-recent-head");
    head.append(el("span", undefined, undefined, t("recentProjects")));
    box.append(head);
    const projects = getRecentProjects();
    if (projects.length === 0) {
      const empty = el("div", "vmr-recent-empty");
      empty.append(icon("history", 28), el("p", undefined, undefined, t("noRecentProjects")), el("p", "vmr-dialog-note", undefined, t("noRecentProjectsSub")));
      box.append(empty);
      return box;
    }
    const shown = this.showAll ? projects : projects.slice(0, VISIBLE_RECENT_ROWS);
    const list = el("div", "vmr-recent-list", { role: "list" });
    for (const project of shown) list.append(this.row(project));
    box.append(list);
    if (projects.length > VISIBLE_RECENT_ROWS) {
      box.append(
        button(this.showAll ? say("showLess") : say("viewAll", { n: projects.length }), {
          className: "vmr-link",
          attrs: { "data-action": "recent-toggle", "data-focus-key": "recent-toggle" },
          onClick: () => {
            this.showAll = !this.showAll;
            this.dialog.render();
          },
        }),
      );
    }
    return box;
  }

  private row(project: RecentProject): HTMLElement {
    const template = START_TEMPLATES[project.template] ?? START_TEMPLATES[0]!;
    const row = el("div", "vmr-recent-row", { role: "listitem", tabindex: 0, "data-recent": project.path, "data-focus-key": `recent-${project.path}` });
    const main = el("div", "vmr-recent-main");
    const name = el("div", "vmr-recent-name", { title: project.name, dir: "auto" }, project.name.replace(/\.vmr$/i, ""));
    main.append(name, el("div", "vmr-recent-sub", undefined, [t(template.title), tf("welcomePagesCount", { n: project.pages })].join(" · ")), el("div", "vmr-recent-when", undefined, project.time));
    const open = (): void => {
      this.hide();
      this.callbacks.onOpenProject(project.path || project.name);
    };
    row.addEventListener("click", open);
    row.addEventListener("keydown", (event) => {
      if (event.key === "Enter" && event.target === row) open();
    });
    const actions = el("div", "vmr-card-row");
    const rename = iconButton("edit", say("rename"), (event) => {
      event.stopPropagation();
      this.startRename(project, name);
    }, { attrs: { "data-action": "recent-rename" } });
    const remove = iconButton("trash", say("remove"), (event) => {
      event.stopPropagation();
      void this.askRemove(project);
    }, { attrs: { "data-action": "recent-remove" } });
    actions.append(rename, remove);
    row.append(pageArt(template.art, 32, 44), main, actions);
    return row;
  }

  private startRename(project: RecentProject, nameElement: HTMLElement): void {
    const current = project.name.replace(/\.vmr$/i, "");
    const input = el("input", "vmr-input", { type: "text", value: current, "data-rename-input": true });
    let finished = false;
    const finish = (save: boolean): void => {
      if (finished) return;
      finished = true;
      const next = input.value.trim();
      if (save && next !== "" && next !== current) renameRecentProject(project.name, `${next}.vmr`);
      this.dialog.render();
    };
    input.addEventListener("click", (event) => event.stopPropagation());
    input.addEventListener("keydown", (event) => {
      event.stopPropagation();
      if (event.key === "Enter") finish(true);
      else if (event.key === "Escape") {
        // Cancels the rename only, not the screen.
        event.preventDefault();
        finish(false);
      }
    });
    input.addEventListener("blur", () => finish(true));
    nameElement.replaceWith(input);
    input.focus();
    input.select();
  }

  private async askRemove(project: RecentProject): Promise<void> {
    const consent = await confirmDialog({
      title: say("remove"),
      message: say("removeMessage", { name: project.name }),
      detail: say("removeDetail"),
      confirmLabel: say("removeConfirm"),
      cancelLabel: say("cancel"),
      danger: true,
    });
    if (!consent) return;
    removeRecentProject(project.name);
    this.dialog.render();
  }

  private foot(): HTMLElement {
    const foot = el("div", "vmr-welcome-foot");
    const left = el("div", "vmr-card-row");
    left.append(button(say("guide"), { icon: "help", className: "vmr-btn vmr-btn-ghost", attrs: { "data-action": "welcome-guide", "data-focus-key": "welcome-guide" }, onClick: () => this.callbacks.onOpenGuide?.() }));
    const version = el("span", "vmr-welcome-version");
    void fillAppVersion(version, (v) => tf("welcomeVersion", { v }));
    const right = el("div", "vmr-card-row");
    right.append(
      version,
      button(t("sidebarSettings"), { icon: "settings", className: "vmr-btn vmr-btn-ghost", attrs: { "data-action": "welcome-settings" }, onClick: () => this.callbacks.onOpenSettings?.() }),
      button(t("sidebarAbout"), { icon: "info", className: "vmr-btn vmr-btn-ghost", attrs: { "data-action": "welcome-about" }, onClick: () => this.callbacks.onOpenAbout?.() }),
    );
    foot.append(left, right);
    return foot;
  }
}
