// One version of the changelog as a card, and the badges and pills the
// what's-new screens share.
import { getI18n, t } from "../i18n/i18n.ts";
import { el, icon } from "../ui/kit.ts";
import type { ChangelogEntry, LocalizedText } from "./changelog.ts";

const CATEGORIES: Readonly<Record<string, readonly [icon: string, labelKey: string]>> = {
  features: ["sparkle", "whatsNewCatFeatures"],
  typography: ["typography", "whatsNewCatTypography"],
  improvements: ["zap", "whatsNewCatImprovements"],
  fixes: ["check", "whatsNewCatFixes"],
  performance: ["zap", "whatsNewCatPerformance"],
};

const IMPORTANCE_BADGES: Readonly<Record<string, readonly [className: string, labelKey: string]>> = {
  major: ["vmr-badge vmr-badge-major", "whatsNewBadgeMajor"],
  minor: ["vmr-badge vmr-badge-info", "whatsNewBadgeMinor"],
  patch: ["vmr-badge vmr-badge-neutral", "whatsNewBadgePatch"],
};

const LIFECYCLE_TEXTS = new Set(["גרסה נוכחית", "גרסה קודמת", "current version", "previous version"]);

// A record's text in the interface language, falling back to its English text.
export function localText(text: LocalizedText | undefined, language: string = getI18n().getLanguage()): string {
  if (!text) return "";
  return (language === "he" ? text.he : text.en) || text.en || "";
}

export const getCategoryIcon = (category: string): string => CATEGORIES[category]?.[0] ?? "sparkle";
export const getCategoryLabel = (category: string): string => {
  const known = CATEGORIES[category];
  return known ? t(known[1]) : category;
};

export function createCategoryPill(category: string, tag?: LocalizedText): HTMLElement {
  const pill = el("span", `vmr-update-pill vmr-update-pill-${category}`);
  pill.append(icon(getCategoryIcon(category), 12), el("span", undefined, undefined, tag ? localText(tag) : getCategoryLabel(category)));
  return pill;
}

export function createVersionBadge(importance: string, badge?: LocalizedText): HTMLElement {
  const [className, key] = IMPORTANCE_BADGES[importance] ?? IMPORTANCE_BADGES["patch"]!;
  return el("span", className, undefined, badge ? localText(badge) : t(key));
}

export function isLifecycleBadge(badge: LocalizedText | undefined): boolean {
  if (!badge) return false;
  return LIFECYCLE_TEXTS.has((badge.he ?? "").trim()) || LIFECYCLE_TEXTS.has((badge.en ?? "").trim().toLowerCase());
}

export interface CardOptions {
  isCurrent?: boolean;
  defaultExpanded?: boolean;
}

export class ChangelogEntryCard {
  readonly element: HTMLElement;
  private expanded: boolean;
  private readonly isCurrent: boolean;

  constructor(private readonly entry: ChangelogEntry, options: CardOptions = {}) {
    this.isCurrent = options.isCurrent === true;
    this.expanded = options.defaultExpanded ?? this.isCurrent;
    this.element = el("article", undefined, { "data-version": entry.version });
    this.render();
  }

  isExpanded(): boolean {
    return this.expanded;
  }

  toggle(): void {
    this.expanded = !this.expanded;
    this.render();
  }

  updateLanguage(): void {
    this.render();
  }

  render(): void {
    const he = getI18n().getLanguage() === "he";
    const entry = this.entry;
    this.element.className = `vmr-changelog-card vmr-changelog-${entry.importance} ${this.expanded ? "vmr-changelog-expanded" : "vmr-changelog-collapsed"}`;
    const header = el("div", "vmr-changelog-card-header");
    header.addEventListener("click", () => this.toggle());
    const versionGroup = el("div", "vmr-changelog-version");
    versionGroup.append(el("h3", undefined, { dir: "ltr" }, `v${entry.version}`));
    if (this.isCurrent) versionGroup.append(el("span", "vmr-badge vmr-badge-success", undefined, he ? "גרסה נוכחית" : "Current Version"));
    if (entry.badge && !isLifecycleBadge(entry.badge)) versionGroup.append(createVersionBadge(entry.importance, entry.badge));
    const side = el("div", "vmr-changelog-card-side");
    side.append(el("time", "vmr-changelog-date", { datetime: entry.releaseDate, dir: "ltr" }, entry.releaseDate));
    const toggle = el("button", "vmr-btn vmr-btn-ghost vmr-btn-sm vmr-changelog-toggle", {
      type: "button",
      "aria-expanded": this.expanded ? "true" : "false",
      title: this.expanded ? (he ? "צמצם פירוט" : "Collapse details") : he ? "הצג פירוט" : "Show details",
      "data-focus-key": `card-${entry.version}`,
    });
    toggle.append(icon(this.expanded ? "chevronUp" : "chevronDown", 13), el("span", undefined, undefined, this.expanded ? (he ? "צמצם" : "Collapse") : he ? "פירוט השינויים" : "Details"));
    toggle.addEventListener("click", (event) => {
      event.stopPropagation();
      this.toggle();
    });
    side.append(toggle);
    header.append(versionGroup, side);
    const children: HTMLElement[] = [header, el("h4", "vmr-changelog-title", undefined, localText(entry.title)), el("p", "vmr-changelog-summary", undefined, localText(entry.summary))];
    if (this.expanded && entry.changes.length > 0) {
      const list = el("ul", "vmr-changelog-changes");
      for (const c of entry.changes) {
        const item = el("li", "vmr-changelog-change");
        item.append(createCategoryPill(c.category, c.tag), el("span", undefined, undefined, localText(c.text)));
        list.append(item);
      }
      children.push(list);
    }
    this.element.replaceChildren(...children);
  }
}
