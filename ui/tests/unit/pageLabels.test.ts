// Page names: leaves and sides in a tractate, the page number alone in any other book.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { pageHead, pageLabel, pageNumberingOf, sideOfPage } from "../../src/document/pageNumbering.ts";
import type { DocumentState } from "../../src/document/types.ts";

type Numbered = Pick<DocumentState, "templateType" | "settings">;
const settings = (extra: Record<string, unknown>) => ({ title: "t", ...extra }) as unknown as DocumentState["settings"];

const talmud: Numbered = { templateType: "gemara" };
const fromDafBet: Numbered = { templateType: "gemara", settings: settings({ pageNumberStart: 2 }) };
const proseAsDaf: Numbered = { templateType: "prose", settings: settings({ pageNumbering: { TorahDafAmud: "StandardPunctuation" } }) };
const talmudNumbered: Numbered = { templateType: "gemara", settings: settings({ pageNumbering: "HebrewGematria" }) };

describe("page labels", () => {
  // [what, document, page index, label, side in a description, head]
  const cases: Array<[string, Numbered, number, string, string | undefined, string]> = [
    ["a tractate's first page", talmud, 0, "א׳ ע״א", "ע״א", "דף א׳ ע״א"],
    ["its second page is the back of the first leaf", talmud, 1, "א׳ ע״ב", "ע״ב", "דף א׳ ע״ב"],
    ["its third page opens the second leaf", talmud, 2, "ב׳ ע״א", "ע״א", "דף ב׳ ע״א"],
    ["a leaf past ten", talmud, 21, "י״א ע״ב", "ע״ב", "דף י״א ע״ב"],
    ["a tractate from daf ב׳ counts from there", fromDafBet, 0, "ב׳ ע״א", "ע״א", "דף ב׳ ע״א"],
    ["and its third page is ג׳ ע״א", fromDafBet, 2, "ג׳ ע״א", "ע״א", "דף ג׳ ע״א"],
    ["a prose book numbered by leaves", proseAsDaf, 3, "ב׳ ע״ב", "ע״ב", "דף ב׳ ע״ב"],
    ["a Talmud page numbered by pages", talmudNumbered, 1, "ב׳", undefined, "ב׳"],
    ["a prose book's second page", { templateType: "prose" }, 1, "ב׳", undefined, "ב׳"],
    ["a notes book's page", { templateType: "notes" }, 14, "ט״ו", undefined, "ט״ו"],
    ["a Bible page is numbered by pages", { templateType: "mikraot" }, 2, "ג׳", undefined, "ג׳"],
    ["a bulletin", { templateType: "bulletin" }, 0, "א׳", undefined, "א׳"],
    ["a bad index counts as the first page", talmud, Number.NaN, "א׳ ע״א", "ע״א", "דף א׳ ע״א"],
  ];
  for (const [what, state, index, label, side, head] of cases) {
    test(what, () => {
      const numbering = pageNumberingOf(state);
      assert.equal(pageLabel(index, numbering), label);
      assert.equal(sideOfPage(index, numbering), side);
      assert.equal(pageHead(index, numbering), head);
    });
  }

  test("a plain book's label is the page's own number where it has one", () => {
    assert.equal(pageLabel(4, pageNumberingOf({ templateType: "prose" }), "ז׳"), "ז׳");
  });

  test("a start that is not a whole leaf number is ignored", () => {
    for (const start of [0, -3, 2.5, "ב", Number.POSITIVE_INFINITY])
      assert.equal(pageLabel(0, pageNumberingOf({ templateType: "gemara", settings: settings({ pageNumberStart: start }) })), "א׳ ע״א", String(start));
  });
});
