// The export dialog's print check: its rows in the interface's language, the
// font row's notes of characters no face had and of the computer's fonts the
// book depends on, and a book with glyph 0 never called ready for print. The
// report is the host's own answer for text with a character no face has
// (tests/fixtures/preflight/glyph-zero-report.json, from `vmr-probe preflight`).
import "../support/dom.ts";
import assert from "node:assert/strict";
import { afterEach, describe, test } from "node:test";
import { ExportDialog, type ExportContext } from "../../src/dialogs/exportDialog.ts";
import { getI18n } from "../../src/i18n/i18n.ts";
import glyphZero from "../fixtures/preflight/glyph-zero-report.json";

type Report = NonNullable<ExportContext["preflightReport"]>;

function shown(report: Report): HTMLElement {
  const dialog = new ExportDialog(() => {});
  dialog.show({ documentTitle: "ספר.vmr", pageCount: 2, spreadLabels: ["א"], preflightStatus: "clean", preflightReport: report });
  return dialog.element;
}

function rows(element: HTMLElement): Map<string, string> {
  const out = new Map<string, string>();
  for (const li of element.querySelectorAll<HTMLElement>("[data-check-id]")) out.set(li.dataset.checkId!, li.textContent ?? "");
  return out;
}

// Each row's title and summary, apart.
function parts(element: HTMLElement): Map<string, [string, string]> {
  const out = new Map<string, [string, string]>();
  for (const li of element.querySelectorAll<HTMLElement>("[data-check-id]"))
    out.set(li.dataset.checkId!, [li.querySelector("b")?.textContent ?? "", li.querySelector(".vmr-dialog-note")?.textContent ?? ""]);
  return out;
}

// What reads right to left starts with a Hebrew letter, after any digits.
const STARTS_HEBREW = /^[^A-Za-z\u05d0-\u05ea]*[\u05d0-\u05ea]/;

const HEBREW = /[\u05d0-\u05ea]/;

describe("the export dialog's print check", () => {
  afterEach(() => getI18n().setLanguage("he"));

  test("every row is in the interface's language, the font row with its notes", () => {
    for (const language of ["he", "en"] as const) {
      getI18n().setLanguage(language);
      const element = shown(glyphZero as Report);
      const r = rows(element);
      assert.deepEqual([...r.keys()], ["fonts", "color", "geometry", "images", "columns", "pagination"], language);
      for (const [id, [title, summary]] of parts(element)) {
        for (const text of [title, summary]) {
          if (language === "he") assert.match(text, STARTS_HEBREW, `${id}: ${text}`);
          else assert.doesNotMatch(text, HEBREW, `${id}: ${text}`);
        }
      }
      const fonts = r.get("fonts")!;
      assert.match(fonts, language === "he" ? /גליפים שאינם בשום גופן/ : /glyph\(s\) in no face/);
      assert.match(fonts, language === "he" ? /134 תווים סודרו בגופן חלופי/ : /134 character\(s\) set in a fallback face/);
      assert.match(fonts, /U\+0378/);
      const system = (glyphZero as { fallback_faces: { face: string; system?: boolean }[] }).fallback_faces.filter((f) => f.system);
      for (const f of system) assert.ok(fonts.includes(f.face), `${language}: names ${f.face}`);
      element.remove();
    }
  });

  test("glyph 0 keeps the book from being called ready for print", () => {
    getI18n().setLanguage("he");
    const ready = getI18n().t("inspReadyForPrint");
    const badge = (report: Report) => shown(report).querySelector("[data-check-badge]")!;
    assert.equal(badge(glyphZero as Report).getAttribute("data-check-badge"), "warning");
    assert.notEqual(badge(glyphZero as Report).textContent, ready);
    // Even a report that calls itself clean says otherwise when glyph 0 is in it.
    const claimsClean = { ...(glyphZero as Report), overall_status: "Pass" };
    assert.notEqual(badge(claimsClean).textContent, ready);
    const clean = { overall_status: "Pass", checks: [{ id: "fonts", status: "Pass", title: "Font Embedding & Hebrew Coverage", summary: "All referenced fonts embedded & licensed (TrueType glyf)" }] };
    assert.equal(badge(clean).textContent, ready);
  });

  test("a summary the page does not know is shown as the host wrote it", () => {
    getI18n().setLanguage("he");
    const r = rows(shown({ overall_status: "Warning", checks: [{ id: "other", status: "Warning", title: "Something new", summary: "3 things" }] }));
    assert.equal(r.get("other"), "Something new3 things");
  });
});
