// Hebrew numerals with geresh and gershayim.
import assert from "node:assert/strict";
import { test } from "node:test";
import { toHebrewGematria } from "../../src/document/hebrew/gematria.ts";

const cases: Array<[unknown, string]> = [
  [1, "א׳"],
  [11, "י״א"],
  [15, "ט״ו"],
  [16, "ט״ז"],
  [115, "קט״ו"],
  [270, "ע״ר"],
  [304, "ד״ש"],
  [344, "שד״מ"],
  [400, "ת׳"],
  [499, "תצ״ט"],
  [800, "ת״ת"],
  [1000, "א׳"],
  [1015, "א׳ט״ו"],
  [2024, "ב׳כ״ד"],
  [5784, "ה׳תשפ״ד"],
  [12.9, "י״ב"],
  [0, ""],
  [-3, ""],
  [Number.NaN, ""],
  [Number.POSITIVE_INFINITY, ""],
  ["12", ""],
];
for (const [value, expected] of cases) test(`toHebrewGematria(${String(value)})`, () => assert.equal(toHebrewGematria(value), expected));
