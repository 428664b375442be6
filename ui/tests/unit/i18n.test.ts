import { fakeShell, setGlobals } from "../support/dom.ts";
import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";
import { getSettingsStore } from "../../src/host/settingsStore.ts";
import { I18nManager, directionOf, fill, lookup } from "../../src/i18n/i18n.ts";
import { MESSAGES } from "../../src/i18n/messages.ts";

function start(bootstrap: object, stored?: string): { manager: I18nManager; shell: ReturnType<typeof fakeShell> } {
  localStorage.clear();
  const shell = fakeShell();
  const settings: Record<string, string> = stored === undefined ? {} : { vmr_lang: stored };
  setGlobals({ shell, bootstrap: { settings, ...bootstrap } });
  getSettingsStore().resetForTesting();
  return { manager: new I18nManager(), shell };
}

describe("message table", () => {
  test("unique keys, no empty text, every Hebrew placeholder also in the English text", () => {
    assert.ok(MESSAGES.length > 0);
    assert.equal(new Set(MESSAGES.map(([k]) => k)).size, MESSAGES.length);
    for (const [key, { he, en }] of MESSAGES) {
      assert.ok(he.trim() !== "" && en.trim() !== "", key);
      for (const name of he.match(/\{[A-Za-z0-9_]+\}/g) ?? []) assert.ok(en.includes(name), `${key}: ${name}`);
    }
  });
  test("the product name and the quoted texts", () => {
    assert.equal(lookup("appName", "he"), "Velmora");
    assert.equal(lookup("appName", "en"), "Velmora");
    assert.equal(lookup("toastFlowCreated", "he"), 'התזרים "{name}" נוסף בהצלחה');
    assert.equal(lookup("stateOn", "en"), "enabled");
  });
});

describe("language choice", () => {
  beforeEach(() => document.documentElement.removeAttribute("lang"));
  const cases: Array<[string, object, string | undefined, string, string | undefined]> = [
    ["install language seeds the first start", { installLanguage: "en" }, undefined, "en", "en"],
    ["a stored he wins over an install en", { installLanguage: "en" }, "he", "he", "he"],
    ["a stored third language is ignored", { installLanguage: "en" }, "fr", "en", "en"],
    ["nothing at all gives Hebrew and stores nothing", {}, undefined, "he", undefined],
  ];
  for (const [name, bootstrap, stored, expected, storedAfter] of cases) {
    test(name, () => {
      const { manager } = start(bootstrap, stored);
      assert.equal(manager.getLanguage(), expected);
      assert.equal(document.documentElement.getAttribute("lang"), expected);
      assert.equal(document.documentElement.getAttribute("dir"), directionOf(expected));
      const kept = getSettingsStore().get("vmr_lang");
      assert.equal(kept === "fr" ? undefined : (kept ?? undefined), storedAfter);
    });
  }
});

describe("switching", () => {
  test("lang and dir change before any listener runs; listeners in order over a copy", () => {
    const { manager } = start({});
    const seen: string[] = [];
    const late = () => seen.push("late");
    manager.onChange((code) => {
      seen.push(`first ${code} ${document.documentElement.getAttribute("lang")} ${document.documentElement.getAttribute("dir")}`);
      manager.onChange(late);
    });
    manager.onChange(() => {
      throw new Error("boom");
    });
    manager.onChange(() => seen.push("third"));
    const errors: unknown[] = [];
    const saved = console.error;
    console.error = (...a: unknown[]) => errors.push(a[0]);
    try {
      manager.setLanguage("en");
    } finally {
      console.error = saved;
    }
    assert.deepEqual(seen, ["first en en ltr", "third"]);
    assert.deepEqual(errors, ["[i18n] language listener failed:"]);
    assert.equal(getSettingsStore().get("vmr_lang"), "en");
  });

  test("setLanguage with the current code calls no listener and writes nothing", () => {
    const { manager, shell } = start({});
    let calls = 0;
    manager.onChange(() => calls++);
    manager.setLanguage("he");
    assert.equal(calls, 0);
    assert.deepEqual(shell.calls, []);
    assert.equal(localStorage.getItem("vmr_lang"), null);
  });

  test("onChange's removal drops every registration of that function", () => {
    const { manager } = start({});
    let calls = 0;
    const listener = () => calls++;
    manager.onChange(listener);
    const remove = manager.onChange(listener);
    remove();
    manager.setLanguage("en");
    assert.equal(calls, 0);
  });
});

describe("lookup and filling", () => {
  test("a missing key shows itself; English falls back to Hebrew only when empty", () => {
    assert.equal(lookup("noSuchKey", "en"), "noSuchKey");
    assert.equal(lookup("topBarSaved", "en"), "Saved");
  });
  test("tf fills known placeholders and keeps the others", () => {
    assert.equal(fill(lookup("appPageStatus", "he"), { page: "ב" }), "דף ב · {index} מתוך {total}");
    assert.equal(fill(lookup("paletteResultsCount", "en"), { n: 3 }), "3 results");
    assert.equal(fill(lookup("paletteResultsCount", "he"), { n: 3 }), "3 תוצאות");
    assert.equal(fill("{a}{a} {b}", { a: "$&", constructor: 1 }), "$&$& {b}");
    assert.equal(fill("{constructor}", {}), "{constructor}");
  });
});
