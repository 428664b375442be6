import "../support/dom.ts";
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { lookup } from "../../src/i18n/i18n.ts";
import { buildCommands, PALETTE_COMMAND_IDS, type PaletteCommandHandlers } from "../../src/ui/paletteCommands.ts";
import {
  highlightParts,
  isEditableTarget,
  isPaletteSlashHotkey,
  isPaletteToggleHotkey,
  matchesPaletteQuery,
  normalizeSearchText,
  type PaletteKey,
} from "../../src/ui/paletteSearch.ts";

describe("normalizeSearchText", () => {
  const cases: Array<[string, string, string]> = [
    ["points and cantillation go", "בְּרֵאשִׁ֖ית", "בראשית"],
    ["the edges of the mark ranges", "א\u0591ב\u05BDג\u05BEד\u05BFה\u05C0ו\u05C1\u05C2ז\u05C3ח\u05C4\u05C5ט\u05C6י\u05C7", "אבג\u05BEדה\u05C0וז\u05C3חט\u05C6י"],
    ["gershayim and curly doubles become straight", "צה״ל “a” ”b“", 'צה"ל "a" "b"'],
    ["geresh and curly singles become the apostrophe", "ג׳ ‘a’", "ג' 'a'"],
    ["white space runs collapse and ends are trimmed", "\t Hello \n  World  ", "hello world"],
    ["lower case", "ÉXPORT", "éxport"],
    ["empty", "", ""],
  ];
  for (const [name, input, want] of cases) test(name, () => assert.equal(normalizeSearchText(input), want));
});

describe("matchesPaletteQuery", () => {
  const item = { title: "שָׁלוֹם עולם", subtitle: "Export «PDF»", category: "Typography", shortcut: "Ctrl+Shift+N" };
  const quoted = { title: "מגן שמות קדושים", subtitle: 'הגנה על שמות הוי"ה', category: "x" };
  const gershayim = { title: "צה״ל", category: "x" };
  const cases: Array<[string, object, string, boolean]> = [
    ["empty query matches", item, "   ", true],
    ["an unpointed query finds a pointed title", item, "שלום", true],
    ["the subtitle is searched", item, "export", true],
    ["the category is searched", item, "typo", true],
    ["the shortcut is searched", item, "ctrl+shift", true],
    ["words in any order", item, "עולם שלום", true],
    ["every word must occur", item, "שלום nothing", false],
    ["fields are joined by a space, not run together", item, "pdf»typography", false],
    ["the curly quote finds gershayim", gershayim, "צה“ל", true],
    ["the straight quote finds gershayim", gershayim, 'צה"ל', true],
    ["the straight quote finds a straight quote", quoted, 'הוי"ה', true],
    ["no subtitle or shortcut is fine", gershayim, "x", true],
  ];
  for (const [name, it, query, want] of cases) {
    test(name, () => assert.equal(matchesPaletteQuery(it as never, query), want));
  }
});

describe("highlightParts", () => {
  const cases: Array<[string, string, string, Array<[string, boolean]>]> = [
    ["every occurrence, joined runs", "Export Export", "exp", [["Exp", true], ["ort ", false], ["Exp", true], ["ort", false]]],
    ["no words: one unmatched part", "Export", "  ", [["Export", false]]],
    ["overlapping words join", "abcdef", "abc cde", [["abcde", true], ["f", false]]],
    ["one word does not overlap itself", "aaaa", "aa", [["aaaa", true]]],
    ["a pointed title gets no highlight from an unpointed query", "שָׁלוֹם", "שלום", [["שָׁלוֹם", false]]],
    ["a match only in the shortcut highlights nothing", "Save", "ctrl", [["Save", false]]],
    ["a query with points highlights the same pointed word", "שָׁלוֹם x", "x", [["שָׁלוֹם ", false], ["x", true]]],
    ["the whole title", "Zoom", "ZOOM", [["Zoom", true]]],
    ["an empty title", "", "a", [["", false]]],
  ];
  for (const [name, title, query, want] of cases) test(name, () => assert.deepEqual(highlightParts(title, query), want));
});

describe("the palette's keys", () => {
  const key = (k: string, extra: Partial<PaletteKey> = {}): PaletteKey => ({ key: k, ...extra });
  const toggle: Array<[string, PaletteKey, boolean]> = [
    ["Ctrl+K", key("k", { ctrlKey: true }), true],
    ["Meta+K", key("k", { metaKey: true }), true],
    ["Ctrl+Shift+K", key("K", { ctrlKey: true, shiftKey: true }), true],
    ["Ctrl and the K key under a Hebrew layout", key("ל", { code: "KeyK", ctrlKey: true }), true],
    ["Ctrl+Alt+K", key("k", { ctrlKey: true, altKey: true }), false],
    ["K alone", key("k", { code: "KeyK" }), false],
    ["Ctrl+L", key("l", { code: "KeyL", ctrlKey: true }), false],
  ];
  for (const [name, event, want] of toggle) test(`toggle: ${name}`, () => assert.equal(isPaletteToggleHotkey(event), want));

  const editable = document.createElement("div");
  editable.contentEditable = "true";
  document.body.append(editable);
  const targets: Array<[string, unknown, boolean]> = [
    ["input", document.createElement("input"), true],
    ["textarea", document.createElement("textarea"), true],
    ["select", document.createElement("select"), true],
    ["content-editable element", editable, true],
    ["a button", document.createElement("button"), false],
    ["the body", document.body, false],
    ["null", null, false],
    ["a text", "INPUT", false],
  ];
  for (const [name, target, want] of targets) test(`editable: ${name}`, () => assert.equal(isEditableTarget(target), want));

  const slash: Array<[string, PaletteKey, unknown, boolean]> = [
    ["on the page", key("/"), document.body, true],
    ["with Shift (a layout that needs it)", key("/", { shiftKey: true }), document.body, true],
    ["in a field", key("/"), document.createElement("input"), false],
    ["in editable text", key("/"), editable, false],
    ["with Ctrl", key("/", { ctrlKey: true }), document.body, false],
    ["with Meta", key("/", { metaKey: true }), document.body, false],
    ["with Alt", key("/", { altKey: true }), document.body, false],
    ["another key", key("."), document.body, false],
  ];
  for (const [name, event, target, want] of slash) test(`slash: ${name}`, () => assert.equal(isPaletteSlashHotkey(event, target), want));
});

describe("buildCommands", () => {
  const ran: string[] = [];
  const handlers = Object.fromEntries(PALETTE_COMMAND_IDS.map((id) => [id, () => ran.push(id)])) as unknown as PaletteCommandHandlers;
  const items = buildCommands(handlers, (k) => lookup(k, "en"));

  test("the 19 entries in order, each running its own handler", () => {
    assert.equal(items.length, 19);
    for (const item of items) item.action();
    assert.deepEqual(ran, items.map((i) => i.id));
    assert.equal(items[0]!.id, "cmd-whats-new");
    assert.equal(items[18]!.id, "cmd-view-story");
  });

  test("every text follows the language", () => {
    const byId = new Map(items.map((i) => [i.id, i]));
    assert.deepEqual(
      { ...byId.get("cmd-close-document"), action: undefined },
      { id: "cmd-close-document", icon: "close", category: "Projects & Documents", title: "Close document", subtitle: "Close the open document and return to the start screen", shortcut: "Ctrl+W", action: undefined },
    );
    assert.equal(byId.get("cmd-change-template")!.title, "Change book layout…");
    assert.equal(byId.get("cmd-change-template")!.subtitle, "Change the page layout and the book's flows");
    assert.equal(byId.get("cmd-quit-app")!.subtitle, "Quit the program safely");
  });

  test("shortcut labels; zoom 100% shows none, since Ctrl+0 fits the window", () => {
    const shortcuts = Object.fromEntries(items.filter((i) => i.shortcut).map((i) => [i.id, i.shortcut]));
    assert.deepEqual(shortcuts, {
      "cmd-full-justify": "Ctrl+Alt+J",
      "cmd-text-cleanup": "Ctrl+Shift+C",
      "cmd-norm-niqqud": "Ctrl+Shift+N",
      "cmd-export-pdf": "Ctrl+E",
      "cmd-import-doc": "Ctrl+I",
      "cmd-close-document": "Ctrl+W",
      "cmd-quit-app": "Ctrl+Q",
      "cmd-new-page": "Ctrl+Enter",
    });
  });
});
