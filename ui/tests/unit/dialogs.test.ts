import "../support/dom.ts";
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { clampPage, defaultExportFileName, exportFileName, reportStatus, setRangeEnd } from "../../src/dialogs/exportDialog.ts";
import { customFlowDefinition } from "../../src/dialogs/customFlowModal.ts";
import { missingFamilies } from "../../src/dialogs/missingFontsModal.ts";
import {
  addRecentProject,
  formatProjectTimestamp,
  getRecentProjects,
  isDemoProject,
  purgeAllDemoProjects,
  RECENT_PROJECTS_KEY,
  removeRecentProject,
  renameRecentProject,
  updateProjectClosedTime,
  updateRecentProjectFacts,
  type TextSettings,
} from "../../src/dialogs/recentProjects.ts";
import { droppedFilePath } from "../../src/dialogs/welcomeModal.ts";
import { cssString, isFontAssetUrl } from "../../src/fonts/pageFonts.ts";

function memoryStore(initial?: string): TextSettings & { text: string | null; writes: number } {
  const s = {
    text: initial ?? null,
    writes: 0,
    get: (key: string) => (key === RECENT_PROJECTS_KEY ? s.text : null),
    set: (_key: string, value: unknown) => {
      s.text = String(value);
      s.writes++;
    },
  };
  return s;
}

const stored = (s: { text: string | null }): Array<Record<string, unknown>> => JSON.parse(s.text ?? "[]");

describe("the demonstration test", () => {
  const cases: Array<[name: unknown, path: unknown, demo: boolean]> = [
    [undefined, undefined, true],
    ["My Book.vmr", undefined, true],
    ["My Book.vmr", "My Book.vmr", true],
    ["My Book.vmr", "My Book", true],
    ["My Book.vmr", "/home/u/Books/My Book.vmr", false],
    ["My Book.vmr", "C:\\Books\\My Book.vmr", false],
    [" מסכת ברכות.vmr ", "/home/u/x.vmr", true],
    ["מסכת ברכות", "/home/u/x.vmr", true],
    ["דמו — מסכת ברכות.vmr", "/home/u/x.vmr", true],
    ["דמותי.vmr", "/home/u/x.vmr", true],
    ["My Demo.vmr", "/home/u/x.vmr", true],
    ["תבנית שלי.vmr", "/home/u/x.vmr", true],
    ["Book.vmr", "/home/u/Samples/Book.vmr", true],
    ["Book.vmr", "/opt/vmr_demo/Book.vmr", true],
    ["ברכות פרק א.vmr", "/home/u/ברכות פרק א.vmr", false],
  ];
  for (const [name, path, demo] of cases) {
    test(`${String(name)} at ${String(path)} → ${demo}`, () => assert.equal(isDemoProject(name, path), demo));
  }
});

describe("timestamps", () => {
  const now = new Date(2026, 11, 27, 15, 4);
  const cases: Array<[value: unknown, lang: string, text: string]> = [
    [undefined, "he", "27/12/2026 15:04"],
    ["זה עתה", "en", "27/12/2026 15:04"],
    ["not a date", "he", "not a date"],
    [new Date(2026, 11, 27, 9, 5).toISOString(), "he", "היום 09:05"],
    [new Date(2026, 11, 27, 9, 5).toISOString(), "en", "Today 09:05"],
    [new Date(2025, 0, 3, 23, 59).toISOString(), "en", "03/01/2025 23:59"],
  ];
  for (const [value, lang, text] of cases) {
    test(`${String(value)} (${lang})`, () => assert.equal(formatProjectTimestamp(value, lang, now), text));
  }
});

describe("the recent-project list", () => {
  const entry = (i: number) => ({ name: `Book ${i}.vmr`, path: `/home/u/Book ${i}.vmr`, lastSavedAt: new Date(2026, 0, 1, 0, i).toISOString() });

  test("an entry goes first with its defaults; a bare file name as path is not added", () => {
    const s = memoryStore();
    addRecentProject(entry(1), s);
    addRecentProject({ name: "Loose.vmr", path: "Loose.vmr" }, s);
    addRecentProject(entry(2), s);
    const list = stored(s);
    assert.deepEqual(list.map((e) => e["name"]), ["Book 2.vmr", "Book 1.vmr"]);
    assert.equal(list[0]!["pages"], 1);
    assert.equal(list[0]!["template"], 0);
    assert.equal(list[0]!["lastSavedAt"], entry(2).lastSavedAt);
  });

  test("a 51st project drops the oldest", () => {
    const s = memoryStore();
    for (let i = 0; i < 51; i++) addRecentProject(entry(i), s);
    const list = stored(s);
    assert.equal(list.length, 50);
    assert.equal(list[0]!["name"], "Book 50.vmr");
    assert.equal(list[49]!["name"], "Book 1.vmr");
  });

  test("the same name with another path, or the same path, replaces the entry", () => {
    const s = memoryStore();
    addRecentProject(entry(1), s);
    addRecentProject(entry(2), s);
    addRecentProject({ name: "Book 1.vmr", path: "/elsewhere/Book 1.vmr" }, s);
    addRecentProject({ name: "Renamed.vmr", path: "/home/u/Book 2.vmr" }, s);
    assert.deepEqual(stored(s).map((e) => e["path"]), ["/home/u/Book 2.vmr", "/elsewhere/Book 1.vmr"]);
  });

  test("reading drops demonstrations and malformed entries and stores the list back", () => {
    const s = memoryStore(JSON.stringify([entry(1), { name: "דמו — מסכת ברכות.vmr", path: "/home/u/b.vmr" }, 7, { name: 3 }]));
    const list = getRecentProjects(s);
    assert.deepEqual(list.map((e) => e.name), ["Book 1.vmr"]);
    assert.equal(stored(s).length, 1);
    const writes = s.writes;
    getRecentProjects(s);
    assert.equal(s.writes, writes, "a clean list is not written again");
  });

  // Each template's default title is also a demonstration name: what the
  // program saved under it is still the user's project.
  const savedUnder: Array<[title: string, template: number]> = [
    ["פרויקט דף גמרא", 0],
    ["פרויקט מקראות גדולות", 1],
    ["ספר קריאה וטקסט רציף", 2],
    ["ספר עם הערות שוליים", 3],
    ["עלון וקונטרס", 4],
  ];
  test("a project the program saved stays listed whatever its title; the same names unsaved are still kept out", () => {
    const s = memoryStore();
    for (const [title, template] of savedUnder) {
      addRecentProject({ name: `${title}.vmr`, path: `/home/u/Documents/Velmora/${title}.vmr`, template, pages: 12, saved: true }, s);
      addRecentProject({ name: `${title}.vmr`, path: `/opt/samples/${title}.vmr`, template }, s);
    }
    // A sample entry found in a list of an older version is dropped as before.
    const older = JSON.parse(s.text!);
    older.push({ name: "דף גמרא.vmr", path: "/home/u/דף גמרא.vmr", pages: 1, template: 0 });
    s.text = JSON.stringify(older);
    const listed = getRecentProjects(s);
    assert.deepEqual(listed.map((e) => [e.name, e.template, e.pages]), savedUnder.map(([title, template]) => [`${title}.vmr`, template, 12]).reverse());
    // The next start reads what this one stored.
    assert.deepEqual(getRecentProjects(memoryStore(s.text!)).map((e) => e.path), listed.map((e) => e.path));
    // A saved mark on a bare name or a file that is not a project makes nothing a project.
    addRecentProject({ name: "פרויקט דף גמרא.vmr", path: "פרויקט דף גמרא.vmr", saved: true }, s);
    addRecentProject({ name: "chapter.md", path: "/home/u/sample/chapter.md", saved: true }, s);
    assert.equal(getRecentProjects(s).length, savedUnder.length);
  });

  test("the page count and template after a layout reach the entry of that path only, and only when they changed", () => {
    const s = memoryStore();
    addRecentProject({ ...entry(1), saved: true }, s);
    addRecentProject(entry(2), s);
    updateRecentProjectFacts("/home/u/Book 1.vmr", { pages: 571, template: 3 }, s);
    assert.deepEqual(stored(s).map((e) => [e["pages"], e["template"], e["saved"]]), [[1, 0, undefined], [571, 3, true]]);
    const writes = s.writes;
    updateRecentProjectFacts("/home/u/Book 1.vmr", { pages: 571, template: 3 }, s);
    updateRecentProjectFacts("/home/u/Other.vmr", { pages: 2, template: 1 }, s);
    assert.equal(s.writes, writes);
  });

  test("a stored text that is not a JSON list reads as empty and is kept until the next write", () => {
    for (const text of ["{", '{"a":1}', "null"]) {
      const s = memoryStore(text);
      assert.deepEqual(getRecentProjects(s), []);
      assert.equal(s.text, text);
    }
  });

  test("rename, remove, closed time and purge", () => {
    const s = memoryStore();
    addRecentProject(entry(1), s);
    addRecentProject(entry(2), s);
    renameRecentProject("Book 1.vmr", "  New.vmr ", s);
    renameRecentProject("Book 2.vmr", "   ", s);
    assert.deepEqual(stored(s).map((e) => e["name"]), ["Book 2.vmr", "New.vmr"]);
    updateProjectClosedTime("/home/u/Book 2.vmr", s, new Date(Date.UTC(2026, 5, 1)));
    assert.equal(stored(s)[0]!["lastClosedAt"], "2026-06-01T00:00:00.000Z");
    removeRecentProject("", s);
    removeRecentProject("New.vmr", s);
    assert.deepEqual(stored(s).map((e) => e["name"]), ["Book 2.vmr"]);
    s.text = JSON.stringify([...stored(s), { name: "Sample.vmr", path: "/x/Sample.vmr" }]);
    purgeAllDemoProjects(s);
    assert.deepEqual(stored(s).map((e) => e["name"]), ["Book 2.vmr"]);
  });

  test("a store that throws leaves the list as it was", () => {
    const failing: TextSettings = {
      get: () => {
        throw new Error("broken");
      },
      set: () => {
        throw new Error("broken");
      },
    };
    const saved = console.warn;
    const warnings: unknown[][] = [];
    console.warn = (...args: unknown[]) => warnings.push(args);
    try {
      assert.deepEqual(getRecentProjects(failing), []);
      addRecentProject(entry(1), failing);
      removeRecentProject("x", failing);
    } finally {
      console.warn = saved;
    }
    assert.deepEqual(warnings.map((w) => w[0]), ["[WELCOME] Failed to read recent projects:", "[WELCOME] Failed to save recent project:", "[WELCOME] Failed to update recent projects:"]);
  });
});

describe("dropped files", () => {
  const cases: Array<[file: unknown, path: string | null]> = [
    [{ name: "a.vmr" }, null],
    [{ name: "a.vmr", path: "a.vmr" }, null],
    [{ name: "a.vmr", path: "/home/u/a.vmr" }, "/home/u/a.vmr"],
    [{ name: "a.vmr", path: "C:\\u\\a.vmr" }, "C:\\u\\a.vmr"],
    [null, null],
  ];
  for (const [file, path] of cases) test(JSON.stringify(file), () => assert.equal(droppedFilePath(file), path));
});

describe("the export's default name, file name and page range", () => {
  const names: Array<[title: string, name: string]> = [
    ["ספר: שני — שלישי.vmr", "ספר-שני-שלישי.pdf"],
    ["Book.VMR", "Book.pdf"],
    [' --- ', "Velmora.pdf"],
    ['\\/:*?"<>|', "Velmora.pdf"],
    ["a – b\t-c", "a-b-c.pdf"],
    ["a.vmr.vmr", "a.vmr.pdf"],
  ];
  for (const [title, name] of names) test(`default for ${JSON.stringify(title)}`, () => assert.equal(defaultExportFileName(title), name));

  const typed: Array<[typed: string, sent: string]> = [
    ["Book.PDF", "Book.PDF"],
    ["Book", "Book.pdf"],
    ["  ", "My-Title.pdf"],
    ["/home/u/out.pdf", "/home/u/out.pdf"],
  ];
  for (const [text, sent] of typed) test(`typed ${JSON.stringify(text)}`, () => assert.equal(exportFileName(text, "My Title.vmr"), sent));

  const clamps: Array<[value: unknown, pages: number, page: number]> = [
    ["9", 6, 6],
    ["0", 6, 1],
    ["-3", 6, 1],
    ["abc", 6, 1],
    ["", 6, 1],
    [4, 0, 1],
    ["3.7", 6, 3],
  ];
  for (const [value, pages, page] of clamps) test(`page ${JSON.stringify(value)} of ${pages}`, () => assert.equal(clampPage(value, pages), page));

  test("a from-page above the to-page raises it; a to-page below the from-page lowers it", () => {
    let range = setRangeEnd({ fromPage: 1, toPage: 3 }, "from", "9", 6);
    assert.deepEqual(range, { fromPage: 6, toPage: 6 });
    range = setRangeEnd(range, "to", "4", 6);
    assert.deepEqual(range, { fromPage: 4, toPage: 4 });
    assert.deepEqual(setRangeEnd(range, "from", "0", 6), { fromPage: 1, toPage: 4 });
  });

  test("the print check's status comes from the report, else from the status bar", () => {
    assert.equal(reportStatus({ overall_status: "Fail" }, "clean"), "error");
    assert.equal(reportStatus({ overall_status: "Warning" }, "clean"), "warning");
    assert.equal(reportStatus({ overall_status: "Pass" }, "error"), "clean");
    assert.equal(reportStatus(null, "warning"), "warning");
  });
});

describe("small dialogs' rules", () => {
  test("missing families are trimmed, empty ones and repeats dropped", () => {
    assert.deepEqual(missingFamilies([" X ", "X", "", "  ", 3, "Y"]), ["X", "Y"]);
  });
  test("the custom flow's emptied fields fall back", () => {
    assert.deepEqual(customFlowDefinition("  ", "", "#7C3AED", "free"), { name: "תזרים מותאם", role: "פירוש נוסף", color: "#7C3AED", placement: "free" });
    assert.deepEqual(customFlowDefinition(" a ", " b ", "#059669", "bottom"), { name: "a", role: "b", color: "#059669", placement: "bottom" });
  });
});

describe("page fonts", () => {
  const urls: Array<[url: unknown, ok: boolean]> = [
    ["vmr-asset://localhost/fonts/My_Font.TTF", true],
    ["vmr-asset://localhost/fonts/%D7%90.ttf", true],
    ["vmr-asset://localhost/fonts/", false],
    ["vmr-asset://localhost/fonts/..", false],
    ["vmr-asset://localhost/fonts/a/../../x.ttf", false],
    ["vmr-asset://localhost/fonts/a'.ttf", false],
    ["vmr-asset://localhost/fonts/a).ttf", false],
    ["vmr-asset://localhost/fonts/a%2.ttf", false],
    ["vmr-asset://localhost/other/a.ttf", false],
    ["https://example.invalid/a.ttf", false],
    ["javascript:x", false],
    [42, false],
  ];
  for (const [url, ok] of urls) test(`address ${JSON.stringify(url)}`, () => assert.equal(isFontAssetUrl(url), ok));

  const strings: Array<[text: string, css: string]> = [
    ["Frank Ruhl", '"Frank Ruhl"'],
    ["x\\'); } body { display: none; } /*", '"x\\\\\'); } body { display: none; } /*"'],
    ['a"b', '"a\\"b"'],
    ["a\nb\rc", '"a\\a b\\d c"'],
    ["a\u0000b", '"a\uFFFDb"'],
  ];
  for (const [text, css] of strings) test(`family ${JSON.stringify(text)}`, () => assert.equal(cssString(text), css));
});
