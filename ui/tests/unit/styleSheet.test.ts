// The built page's style sheet: every class that components take their look
// from has a rule, and the rules that carry fixed geometry or colours have it.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";

interface Rule {
  selectors: string[];
  declarations: Map<string, string>;
}

function builtSheet(): string {
  const dir = process.env["VMR_UI_BUILD_DIR"];
  if (!dir) throw new Error("VMR_UI_BUILD_DIR is not set");
  const page = fs.readFileSync(path.join(dir, "dist", "index.html"), "utf8");
  const match = /<style>([\s\S]*)<\/style>/.exec(page);
  if (!match) throw new Error("the page has no style element");
  return match[1]!;
}

// Style rules of the sheet, those inside @media and @supports included;
// keyframe steps and font faces are left out.
function parseRules(css: string): Rule[] {
  const rules: Rule[] = [];
  const text = css.replace(/\/\*[\s\S]*?\*\//g, "");
  let at = 0;
  const parseBlock = (skip: boolean): void => {
    while (at < text.length) {
      const open = text.indexOf("{", at);
      const close = text.indexOf("}", at);
      if (close >= 0 && (open < 0 || close < open)) {
        at = close + 1;
        return;
      }
      if (open < 0) return;
      const prelude = text.slice(at, open).trim();
      at = open + 1;
      if (prelude.startsWith("@media") || prelude.startsWith("@supports")) {
        parseBlock(skip);
        continue;
      }
      if (prelude.startsWith("@")) {
        parseBlock(true);
        continue;
      }
      const end = text.indexOf("}", at);
      const body = text.slice(at, end);
      at = end + 1;
      if (skip) continue;
      const declarations = new Map<string, string>();
      for (const part of body.split(";")) {
        const colon = part.indexOf(":");
        if (colon > 0) declarations.set(part.slice(0, colon).trim(), part.slice(colon + 1).trim());
      }
      rules.push({ selectors: prelude.split(",").map((s) => s.trim()), declarations });
    }
  };
  parseBlock(false);
  return rules;
}

const RULES = parseRules(builtSheet());

function usesClass(selector: string, name: string): boolean {
  return new RegExp(`\\.${name}(?![\\w-])`).test(selector);
}

// The declarations of every rule that has exactly this selector, merged in order.
function declared(selector: string): Map<string, string> {
  const out = new Map<string, string>();
  for (const rule of RULES)
    if (rule.selectors.includes(selector)) for (const [k, v] of rule.declarations) out.set(k, v);
  return out;
}

const CLASS_FAMILIES: Record<string, string> = {
  base: "vmr-visually-hidden vmr-enhanced-focus vmr-reduced-motion vmr-flip-rtl vmr-icon-wrap",
  controls:
    "vmr-btn vmr-btn-primary vmr-btn-danger vmr-btn-ghost vmr-btn-block vmr-btn-sm vmr-icon-btn vmr-input vmr-select " +
    "vmr-input-number vmr-field vmr-field-label vmr-field-box vmr-field-unit vmr-field-row vmr-scrub vmr-seg vmr-seg-btn " +
    "vmr-seg-fill vmr-seg-compact vmr-switch vmr-switch-row vmr-switch-text vmr-switch-desc vmr-kbd vmr-badge " +
    "vmr-badge-count vmr-badge-success vmr-badge-warning vmr-badge-error vmr-badge-info vmr-badge-major vmr-badge-card " +
    "vmr-dot vmr-divider-v vmr-chip-select vmr-checkbox vmr-checkbox-label",
  topBar:
    "vmr-top-bar vmr-top-side vmr-top-center vmr-brand-btn vmr-brand-mark vmr-brand-name vmr-doc-title vmr-doc-title-name " +
    "vmr-doc-title-sep vmr-doc-title-page vmr-saved vmr-unsaved vmr-menu-btn vmr-search-pill vmr-window-controls " +
    "vmr-win-btn vmr-win-close vmr-quick-menu vmr-quick-menu-item vmr-quick-menu-sep vmr-doc-title-input",
  workbench:
    "vmr-workbench-main vmr-rail vmr-rail-btn vmr-rail-spacer vmr-structure-bar vmr-structure-body vmr-structure-bottom " +
    "vmr-structure-bottom-toggle vmr-panel-head vmr-panel-collapse-btn vmr-panel-note vmr-grow vmr-spread-card vmr-spread-card-hidden " +
    "vmr-spread-pages vmr-spread-label vmr-thumb vmr-thumb-mini vmr-thumb-empty vmr-list-row vmr-list-main vmr-list-title " +
    "vmr-list-sub vmr-list-meta vmr-swatch",
  canvas:
    "vmr-canvas-shell vmr-canvas-container vmr-zoom-box vmr-spreads-wrapper vmr-spread-row vmr-single vmr-page-sheet " +
    "vmr-page-spine vmr-page-head vmr-page-foot vmr-talmud-grid vmr-interactive-frame vmr-selected vmr-frame-engine " +
    "vmr-frame-text vmr-frame-gemara vmr-frame-comm vmr-frame-notes vmr-frame-label vmr-frame-tag vmr-resize-handle " +
    "vmr-line vmr-line-box vmr-guides-layer vmr-guide-margin-rect vmr-guide-baseline vmr-zoom-pill vmr-zoom-value",
  story: "vmr-story-panel vmr-story-toolbar vmr-story-scroll vmr-story-editor-content vmr-story-group vmr-story-group-hidden vmr-current vmr-split vmr-split-divider",
  inspector:
    "vmr-inspector-bar vmr-inspector-top-bar vmr-inspector-body vmr-inspector-collapsed-strip vmr-inspector-footer " +
    "vmr-inspector-card vmr-inspector-card-header vmr-inspector-sub vmr-insp-toggle vmr-insp-header-title " +
    "vmr-insp-whats-new-btn vmr-insp-mode-indicator vmr-insp-settings-btn vmr-insp-head vmr-insp-eyebrow vmr-insp-title " +
    "vmr-insp-sub vmr-insp-spacer vmr-grep-rule-row vmr-grep-rule-remove vmr-grep-error vmr-status-line vmr-check-card " +
    "vmr-check-head vmr-check-list vmr-ok vmr-warn vmr-err vmr-letter-chips vmr-letter-chip vmr-font-preview vmr-collapsed",
  statusBar:
    "vmr-status-bar vmr-status-btn vmr-status-ok vmr-status-warn vmr-status-err vmr-status-flow-name vmr-status-gap " +
    "vmr-status-busy vmr-status-busy-text vmr-spinner vmr-status-export-btn",
  actionHud: "vmr-action-hud vmr-hud-btn vmr-hud-divider vmr-hud-close vmr-hud-drag-handle vmr-hud-font vmr-hud-size",
  dialogs:
    "vmr-overlay vmr-open vmr-dialog vmr-dialog-head vmr-dialog-head-text vmr-dialog-body vmr-dialog-foot vmr-dialog-note " +
    "vmr-group vmr-group-head vmr-card vmr-card-row vmr-radio-card vmr-radio-dot vmr-settings-nav vmr-settings-nav-btn " +
    "vmr-settings-version vmr-settings-content vmr-settings-scroll vmr-theme-grid vmr-theme-card vmr-theme-card-label " +
    "vmr-theme-preview vmr-swatches vmr-swatch-btn vmr-log-box vmr-plugin-card vmr-plugin-main vmr-plugin-name " +
    "vmr-plugin-desc vmr-plugin-error vmr-tag vmr-palette-overlay vmr-palette-modal vmr-palette-input " +
    "vmr-palette-input-wrap vmr-palette-list vmr-palette-category vmr-palette-item vmr-palette-icon vmr-palette-title " +
    "vmr-palette-sub vmr-palette-enter vmr-palette-empty vmr-palette-foot vmr-palette-gap active vmr-welcome-overlay vmr-welcome-top " +
    "vmr-welcome-body vmr-welcome-card vmr-welcome-main vmr-welcome-foot vmr-lead vmr-template-grid vmr-template-card " +
    "vmr-template-art vmr-template-text vmr-template-title vmr-template-desc vmr-template-meta vmr-template-blank " +
    "vmr-template-import vmr-plus vmr-page-art vmr-first-run vmr-first-run-icon vmr-first-run-text vmr-recent " +
    "vmr-recent-head vmr-recent-row vmr-recent-main vmr-recent-name vmr-recent-sub vmr-recent-when vmr-recent-empty " +
    "vmr-dropzone vmr-drag vmr-link vmr-export-side vmr-export-preview vmr-export-form vmr-format-title vmr-about-body " +
    "vmr-about-meta vmr-toast vmr-toast-out vmr-toast-error",
  updates:
    "vmr-updates-bell-btn vmr-updates-unread-dot vmr-visible vmr-updates-overlay vmr-updates-drawer vmr-drawer-head " +
    "vmr-drawer-head-icon vmr-drawer-foot vmr-updates-filter-bar vmr-updates-filter-chips vmr-filter-chip " +
    "vmr-filter-chip-active vmr-updates-search-wrap vmr-updates-search-input vmr-updates-body vmr-updates-cards-list " +
    "vmr-updates-empty-state vmr-changelog-card vmr-changelog-card-header vmr-changelog-header-right " +
    "vmr-changelog-version-group vmr-changelog-version-tag vmr-changelog-date vmr-changelog-entry-title " +
    "vmr-changelog-entry-summary vmr-changelog-changes-list vmr-changelog-change-item vmr-changelog-change-text " +
    "vmr-changelog-toggle-btn vmr-changelog-major vmr-changelog-minor vmr-update-pill vmr-update-pill-features " +
    "vmr-update-pill-fixes vmr-update-pill-improvements vmr-update-pill-performance vmr-update-pill-typography",
  majorRelease:
    "vmr-major-update-overlay vmr-major-dialog vmr-major-head vmr-major-head-row vmr-major-hero-icon vmr-major-hero-banner " +
    "vmr-major-version-pill vmr-major-main-title vmr-major-summary vmr-major-showcase-grid vmr-major-card " +
    "vmr-major-card-head vmr-major-card-icon vmr-major-card-title-wrap vmr-major-card-title vmr-major-card-desc " +
    "vmr-major-body vmr-major-foot",
};

describe("the page's style sheet", () => {
  test("every class of every family has a rule", () => {
    for (const [family, names] of Object.entries(CLASS_FAMILIES)) {
      const missing = names
        .split(" ")
        .filter((name) => !RULES.some((rule) => rule.selectors.some((s) => usesClass(s, name))));
      assert.deepEqual(missing, [], `${family} classes without a rule`);
    }
  });

  test("fixed geometry and colours", () => {
    const cases: [selector: string, property: string, value: string][] = [
      [".vmr-talmud-grid", "display", "grid"],
      [".vmr-talmud-grid", "grid-template-columns", "1fr 1.3fr 1fr"],
      [".vmr-talmud-grid", "grid-template-rows", "3fr 2fr"],
      [".vmr-talmud-grid", "column-gap", "10px"],
      [".vmr-talmud-grid", "row-gap", "8px"],
      [".vmr-letter-chip", "width", "32px"],
      [".vmr-letter-chip", "height", "30px"],
      [".vmr-check-list .vmr-ok", "color", "var(--vmr-status-success)"],
      [".vmr-check-list .vmr-warn", "color", "var(--vmr-status-warning)"],
      [".vmr-check-list .vmr-err", "color", "var(--vmr-status-error)"],
      [".vmr-frame-engine", "text-align", "start"],
      [".vmr-frame-engine", "text-justify", "auto"],
      [".vmr-frame-text", "font-size", "13.5px"],
      [".vmr-frame-comm", "font-size", "9.6px"],
      [".vmr-line", "white-space", "pre"],
      [".vmr-line", "contain", "layout style"],
      [".vmr-inspector-collapsed-strip", "width", "42px"],
      [".vmr-inspector-bar.vmr-collapsed", "width", "42px"],
      [".vmr-page-sheet", "width", "480px"],
      [".vmr-page-sheet", "height", "678px"],
      [".vmr-page-spine", "pointer-events", "none"],
      [".vmr-thumb", "width", "50px"],
      [".vmr-thumb", "height", "70px"],
      [".vmr-win-btn", "width", "48px"],
    ];
    for (const [selector, property, value] of cases)
      assert.equal(declared(selector).get(property), value, `${selector} { ${property} }`);
  });
});
