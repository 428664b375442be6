// The text clean-up wizard under happy-dom: its live summary follows every
// option, its scope and its language, and Apply hands over a copy of the options.
import "../support/dom.ts";
import assert from "node:assert/strict";
import { afterEach, describe, test } from "node:test";
import type { CleanupOptions } from "../../src/document/hebrew/cleanup.ts";
import type { StoryParagraph } from "../../src/document/types.ts";
import { cleanStoryInEditor, TextCleanupModal, type CleanableEditor } from "../../src/dialogs/textCleanupModal.ts";
import { getI18n, t, tf } from "../../src/i18n/i18n.ts";

const para = (id: string, text: string, extra: Partial<StoryParagraph> = {}): StoryParagraph => ({ id, styleId: "", text, ...extra });

// The active flow: one double space, one quote, one colon without a blank, opening words, and two empty paragraphs in a row.
const ACTIVE = [para("a", 'דבור  המתחיל. צה"ל'), para("b", ""), para("c", ""), para("d", "אמר:כך")];
// Another flow adds one more space before a comma.
const OTHER = [para("x", "שלום ,עולם")];

function wizard() {
  const applied: CleanupOptions[] = [];
  let closes = 0;
  const scopes: string[] = [];
  const modal = new TextCleanupModal(
    (options) => applied.push(options),
    () => closes++,
  );
  const context = {
    activeFlowId: "gemara",
    activeFlowDisplayName: "גמרא",
    getParagraphs: (scope: string) => {
      scopes.push(scope);
      return scope === "allFlows" ? [...ACTIVE, ...OTHER] : ACTIVE;
    },
  };
  const root = modal.element;
  const summary = () => root.querySelector("[data-cleanup-summary]")?.textContent ?? null;
  const switchOf = (label: string) => {
    const row = Array.from(root.querySelectorAll(".vmr-switch-row")).find((r) => r.querySelector(".vmr-switch-text > span")?.textContent === t(label));
    return row?.querySelector<HTMLButtonElement>("[role=switch]") ?? null;
  };
  return { modal, context, root, summary, switchOf, applied, scopes, closes: () => closes };
}

const summaryOf = (count: number, doubles: number, quotes: number, dibur: number) =>
  `${tf("textCleanupSummary", { count })} (${t("textCleanupDoubleSpaces")}: ${doubles}, ${t("textCleanupQuotes")}: ${quotes}, ${t("textCleanupDiburTitle")}: ${dibur})`;

afterEach(() => {
  getI18n().setLanguage("he");
  document.body.replaceChildren();
});

describe("text clean-up wizard", () => {
  test("the summary follows each option it changes", () => {
    const w = wizard();
    w.modal.show(w.context);
    // double 1, after-colon 1, quote 1, empty 1, opening words 2 (both paragraphs)
    assert.equal(w.summary(), summaryOf(6, 1, 1, 2));
    const steps: Array<[string, string]> = [
      ["textCleanupDoubleSpaces", summaryOf(5, 0, 1, 2)],
      ["textCleanupQuotes", summaryOf(4, 0, 0, 2)],
      ["textCleanupEmptyParagraphs", summaryOf(3, 0, 0, 2)],
      ["textCleanupSpacesAfterPunct", summaryOf(2, 0, 0, 2)],
      ["textCleanupDiburTitle", t("textCleanupSummaryZero")],
    ];
    for (const [label, expected] of steps) {
      w.switchOf(label)!.click();
      assert.equal(w.summary(), expected, `after turning off ${label}`);
    }
    // The delimiter list is there only while the opening words are on.
    assert.equal(w.root.querySelector("[data-cleanup-delimiter]"), null);
    w.switchOf("textCleanupDiburTitle")!.click();
    const select = w.root.querySelector<HTMLSelectElement>("[data-cleanup-delimiter]")!;
    assert.deepEqual(Array.from(select.options, (o) => o.value), ["any", "period", "colon", "dash"]);
    select.value = "period";
    select.dispatchEvent(new Event("change"));
    assert.equal(w.summary(), summaryOf(1, 0, 0, 1));
    const redrawn = w.root.querySelector<HTMLSelectElement>("[data-cleanup-delimiter]")!;
    redrawn.value = "dash";
    redrawn.dispatchEvent(new Event("change"));
    assert.equal(w.summary(), t("textCleanupSummaryZero"));
  });

  test("the scope chooses the paragraphs analysed and names the active flow", () => {
    const w = wizard();
    w.modal.show(w.context);
    const radios = Array.from(w.root.querySelectorAll<HTMLButtonElement>("[data-cleanup-scope]"));
    assert.deepEqual(radios.map((r) => [r.dataset["cleanupScope"], r.getAttribute("aria-checked"), r.textContent]), [
      ["activeFlow", "true", `${t("textCleanupScopeActive")} (גמרא)`],
      ["allFlows", "false", t("textCleanupScopeAll")],
    ]);
    radios[1]!.click();
    // The other flow adds a space before punctuation and one missing after it.
    assert.equal(w.summary(), summaryOf(8, 1, 1, 2));
    assert.equal(w.scopes[w.scopes.length - 1], "allFlows");
    assert.equal(w.root.querySelector("[data-cleanup-scope=allFlows]")!.getAttribute("aria-checked"), "true");
  });

  test("Apply hands over a copy of the options and closes; the choices stay for the next opening", () => {
    const w = wizard();
    w.modal.show(w.context);
    w.switchOf("textCleanupDoubleSpaces")!.click();
    w.root.querySelector<HTMLButtonElement>("[data-cleanup-scope=allFlows]")!.click();
    w.root.querySelector<HTMLButtonElement>("[data-action=cleanup-apply]")!.click();
    assert.equal(w.applied.length, 1);
    assert.equal(w.applied[0]!.cleanDoubleSpaces, false);
    assert.equal(w.applied[0]!.scope, "allFlows");
    assert.equal(w.modal.isOpen(), false);
    assert.equal(w.closes(), 1);
    w.applied[0]!.cleanSpacesBeforePunct = false; // the caller's copy is its own
    w.modal.show(w.context);
    assert.equal(w.switchOf("textCleanupDoubleSpaces")!.getAttribute("aria-checked"), "false");
    assert.equal(w.switchOf("textCleanupSpacesBeforePunct")!.getAttribute("aria-checked"), "true");
    w.root.querySelector<HTMLButtonElement>("[data-action=cleanup-cancel]")!.click();
    assert.equal(w.applied.length, 1, "Cancel applies nothing");
    assert.equal(w.closes(), 2);
  });

  test("redrawn in the interface language and direction", () => {
    const w = wizard();
    w.modal.show(w.context);
    assert.equal(w.root.getAttribute("dir"), "rtl");
    assert.ok(w.root.classList.contains("vmr-cleanup-overlay"));
    getI18n().setLanguage("en");
    assert.equal(w.root.getAttribute("dir"), "ltr");
    assert.equal(w.root.querySelector("[data-modal-title]")!.textContent, "Text cleanup wizard");
    assert.equal(w.summary(), summaryOf(6, 1, 1, 2));
  });
});

describe("clean-up in the editor", () => {
  // A stand-in for the editor's transaction and story calls.
  function fakeEditor(story: StoryParagraph[]) {
    const calls: string[] = [];
    const editor: CleanableEditor & { story: StoryParagraph[] } = {
      story,
      getStory: () => structuredClone(editor.story),
      loadStory(paragraphs, clearHistory) {
        calls.push(`load ${clearHistory}`);
        editor.story = structuredClone(paragraphs as StoryParagraph[]);
      },
      executeTransaction(description, change) {
        calls.push(`begin ${description}`);
        change();
        calls.push("end");
      },
    };
    return { editor, calls };
  }

  test("the story is loaded back inside one transaction that keeps the history", () => {
    const { editor, calls } = fakeEditor([para("a", "א ,ב"), para("i", "", { image: { assetPath: "a.png", widthPt: 1, heightPt: 1 } })]);
    const stats = cleanStoryInEditor(editor, {});
    assert.equal(stats.totalModifications, 2);
    assert.deepEqual(calls, [`begin ${t("textCleanupTitle")}`, "load false", "end"]);
    assert.deepEqual(editor.story.map((p) => p.text), ["א, ב", ""]);
    assert.ok(editor.story[1]!.image);
  });

  test("a story left as it was records no step", () => {
    const { editor, calls } = fakeEditor([para("a", "א, ב")]);
    assert.equal(cleanStoryInEditor(editor, {}).totalModifications, 0);
    assert.deepEqual(calls, []);
  });
});
