// The palette's built-in commands as data: id, icon, category, title,
// subtitle and the shortcut shown. The controller gives one handler per entry
// and the message lookup, and registers the items again on a language change.
import type { PaletteItem } from "./paletteSearch.ts";

// A message key, or a fixed text that stays as it is in every language.
type Text = { key: string } | { fixed: string };

interface CommandEntry {
  id: string;
  icon: string;
  category: string;
  title: Text;
  subtitle?: Text;
  shortcut?: string;
}

const key = (k: string): Text => ({ key: k });
const fixed = (text: string): Text => ({ fixed: text });

// `cmd-zoom-100` shows no shortcut: Ctrl+0 fits the pages to the window.
const ENTRIES = [
  { id: "cmd-whats-new", icon: "sparkle", category: "sidebarAbout", title: key("commandPaletteWhatsNew"), subtitle: key("whatsNewSubtitle") },
  { id: "cmd-full-justify", icon: "alignJustify", category: "cmdCatTypography", title: key("cmdJustifyTitle"), subtitle: key("cmdJustifySub"), shortcut: "Ctrl+Alt+J" },
  { id: "cmd-text-cleanup", icon: "sparkle", category: "cmdCatTypography", title: key("cmdTextCleanupTitle"), subtitle: key("cmdTextCleanupSub"), shortcut: "Ctrl+Shift+C" },
  { id: "cmd-norm-niqqud", icon: "sparkle", category: "cmdCatTypography", title: key("cmdNormalizeTitle"), subtitle: key("cmdNormalizeSub"), shortcut: "Ctrl+Shift+N" },
  { id: "cmd-shield-divine", icon: "lock", category: "cmdCatTypography", title: key("cmdShieldTitle"), subtitle: key("cmdShieldSub") },
  { id: "cmd-recalc-gematria", icon: "refresh", category: "cmdCatTypography", title: key("cmdGematriaTitle"), subtitle: key("cmdGematriaSub") },
  { id: "cmd-export-pdf", icon: "export", category: "cmdCatPrint", title: key("cmdExportTitle"), subtitle: key("cmdExportSub"), shortcut: "Ctrl+E" },
  { id: "cmd-import-doc", icon: "file", category: "cmdCatProjects", title: key("importDocument"), subtitle: key("importDocumentDesc"), shortcut: "Ctrl+I" },
  { id: "cmd-change-template", icon: "templateBook", category: "cmdCatPages", title: key("structureChangeTemplate"), subtitle: key("cmdChangeTemplateSub") },
  { id: "cmd-close-document", icon: "close", category: "cmdCatProjects", title: key("cmdCloseDocTitle"), subtitle: key("cmdCloseDocSub"), shortcut: "Ctrl+W" },
  { id: "cmd-quit-app", icon: "close", category: "cmdCatProjects", title: key("menuExit"), subtitle: key("cmdQuitSub"), shortcut: "Ctrl+Q" },
  { id: "cmd-new-page", icon: "pages", category: "cmdCatPages", title: key("cmdNewPageTitle"), shortcut: "Ctrl+Enter" },
  { id: "cmd-toggle-margins", icon: "frame", category: "cmdCatView", title: key("cmdMarginsTitle") },
  { id: "cmd-toggle-baseline", icon: "ruler", category: "cmdCatView", title: key("cmdBaselineTitle") },
  { id: "cmd-zoom-100", icon: "search", category: "cmdCatView", title: key("cmdZoom100Title") },
  { id: "cmd-zoom-fit", icon: "fit", category: "cmdCatView", title: key("canvasFit") },
  { id: "cmd-view-canvas", icon: "canvas", category: "cmdCatView", title: key("topBarViewCanvas") },
  { id: "cmd-view-split", icon: "split", category: "cmdCatView", title: key("topBarViewSplit") },
  { id: "cmd-view-story", icon: "story", category: "cmdCatView", title: key("topBarViewStory") },
] as const satisfies readonly CommandEntry[];

export type PaletteCommandId = (typeof ENTRIES)[number]["id"];
export type PaletteCommandHandlers = Readonly<Record<PaletteCommandId, () => void>>;

export const PALETTE_COMMAND_IDS: readonly PaletteCommandId[] = ENTRIES.map((entry) => entry.id);

export function buildCommands(handlers: PaletteCommandHandlers, t: (key: string) => string): PaletteItem[] {
  const text = (value: Text): string => ("key" in value ? t(value.key) : value.fixed);
  return (ENTRIES as readonly CommandEntry[]).map((entry) => {
    const item: PaletteItem = {
      id: entry.id,
      icon: entry.icon,
      category: t(entry.category),
      title: text(entry.title),
      action: handlers[entry.id as PaletteCommandId],
    };
    if (entry.subtitle) item.subtitle = text(entry.subtitle);
    if (entry.shortcut) item.shortcut = entry.shortcut;
    return item;
  });
}
