// The application controller in Chromium against the stand-in host: start,
// the document lifecycle, the layout loop, views, zoom, toasts and keys.
// A small fake desktop answers the document commands: it keeps the files the
// page saved, refuses a create-only save over one of them, and can hold
// typeset answers until the test lets them go.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import type { Page } from "playwright-core";
import { useBrowserSession } from "../support/browserSession.ts";
import type { StandInCase } from "../support/standInHost.ts";

const PROJECTS = "/home/u/Velmora";

interface FakeDesktop {
  projectsDir?: string;
  files?: string[];
  openable?: Record<string, unknown>;
  saveAnswer?: unknown;
  saveDialogAnswer?: string | null;
  typeset?: "hold" | "reject" | { answer: unknown };
  /** Answers of vmr_read_import_file by path. */
  importable?: Record<string, unknown>;
  /** Keep the draft question away (true) or let it be asked (false). */
  testEnv?: boolean;
}

// Runs in the page before its scripts: wraps the stand-in's shell as it is installed.
function installFakeDesktop(config: FakeDesktop): void {
  const w = window as any;
  if (config.testEnv !== false) w.__VMR_TEST_ENV__ = true;
  const files = new Set<string>(config.files ?? []);
  const held: Array<{ resolve: (v: unknown) => void; reject: (e: unknown) => void }> = [];
  // What each saved file holds, so that a file saved can be opened again.
  const documents = new Map<string, unknown>(Object.entries(config.openable ?? {}));
  w.__FAKE__ = { files, documents, held, confirms: [] as string[], confirmAnswer: true };
  w.confirm = (text: string) => {
    w.__FAKE__.confirms.push(text);
    return w.__FAKE__.confirmAnswer;
  };
  const handlers: Record<string, (args: any) => unknown> = {
    vmr_get_projects_dir: () => config.projectsDir ?? "",
    vmr_save_document: (args) => {
      const path = args.payload.filePath;
      if (args.createNew && files.has(path)) return Promise.reject("TARGET_EXISTS");
      if (config.saveAnswer !== undefined) return config.saveAnswer;
      files.add(path);
      documents.set(path, args.payload.document);
      return { success: true, filePath: path };
    },
    vmr_rename_document_file: (args) => {
      const { oldPath, newPath } = args.payload;
      if (files.has(newPath)) return { success: false, error: "TARGET_EXISTS" };
      files.delete(oldPath);
      files.add(newPath);
      documents.set(newPath, documents.get(oldPath));
      documents.delete(oldPath);
      return { success: true, filePath: newPath };
    },
    vmr_show_save_dialog: () => config.saveDialogAnswer ?? null,
    vmr_read_import_file: (args) => {
      const answer = config.importable?.[args.filePath];
      return answer === undefined ? Promise.reject(`Import file does not exist: ${args.filePath}`) : answer;
    },
    vmr_open_document: (args) => {
      const root = documents.get(args.filePath);
      return root === undefined ? Promise.reject(`File does not exist: ${args.filePath}`) : root;
    },
    vmr_typeset_document: () => {
      const mode = config.typeset;
      if (mode === "hold") return new Promise((resolve, reject) => held.push({ resolve, reject }));
      if (mode === "reject") return Promise.reject("engine down");
      return mode ? mode.answer : { success: true, pages: [] };
    },
  };
  let shell: any;
  Object.defineProperty(window, "__VMR_SHELL__", {
    configurable: true,
    get: () => shell,
    set(original: any) {
      shell = {
        ...original,
        invoke(command: string, args: any) {
          const recorded = original.invoke(command, args);
          const handler = handlers[command];
          if (!handler) return recorded;
          recorded.catch(() => {});
          return Promise.resolve().then(() => handler(args));
        },
      };
    },
  });
}

const session = useBrowserSession();

async function open(desktop: FakeDesktop, testCase: StandInCase = { bootstrap: {} }): Promise<Page> {
  const page = await session.browser.newPage();
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  (page as unknown as { errors: string[] }).errors = errors;
  await page.addInitScript(installFakeDesktop, desktop);
  await page.goto(session.server.origin + session.server.addCase(testCase));
  await page.waitForFunction(() => (window as any).vmrApp !== undefined);
  return page;
}

const calls = (page: Page, command: string) =>
  page.evaluate((c) => window.__VMR_TEST__!.calls.filter((call) => call.command === c).map((call) => call.args as any), command);
const toastText = (page: Page) => page.evaluate(() => Array.from(document.querySelectorAll(".vmr-toast")).map((t) => ({ text: t.textContent, error: t.classList.contains("vmr-toast-error") })));
const newDocument = (page: Page, template: string) => page.evaluate((t) => (window as any).vmrApp.files.handleTemplateSelect(t), template);
const typeset = (page: Page) => calls(page, "vmr_typeset_document");

function ctrlKey(page: Page, code: string, key: string, target = "body", shift = false): Promise<void> {
  return page.evaluate(
    ([c, k, sel, s]) => {
      document.querySelector(sel as string)!.dispatchEvent(new KeyboardEvent("keydown", { code: c as string, key: k as string, ctrlKey: true, shiftKey: s as boolean, bubbles: true, cancelable: true }));
    },
    [code, key, target, shift] as const,
  );
}

describe("start", () => {
  test("a page without #app logs the error and builds nothing", async () => {
    const page = await session.browser.newPage();
    const logged: string[] = [];
    page.on("console", (message) => message.type() === "error" && logged.push(message.text()));
    await page.route("**/index.html*", async (route) => {
      const response = await route.fetch();
      await route.fulfill({ response, body: (await response.text()).replace('id="app"', 'id="elsewhere"') });
    });
    await page.goto(session.server.origin + session.server.addCase({ bootstrap: {} }));
    await page.waitForFunction(() => document.readyState === "complete");
    assert.ok(logged.includes("Missing #app container"), logged.join("\n"));
    assert.equal(await page.evaluate(() => "vmrApp" in window), false);
    await page.close();
  });

  const root = { id: "01HZZZZZZZZZZZZZZZZZZZZZZZ", metadata: { title: "ספר פתוח" }, flows: [] };
  const cases: Array<[string, StandInCase, { opened: string[]; asked: number; startScreen: boolean }]> = [
    ["a start-up file in the bootstrap opens once, unasked", { bootstrap: { startupFile: "/p/book.vmr" }, answers: { vmr_get_startup_file: { result: "/p/other.vmr" } } }, { opened: ["/p/book.vmr"], asked: 0, startScreen: false }],
    ["without one the start screen shows and a late start-up file opens", { bootstrap: {}, answers: { vmr_get_startup_file: { result: "/p/book.vmr" } } }, { opened: ["/p/book.vmr"], asked: 1, startScreen: false }],
    ["without any the start screen stays", { bootstrap: {} }, { opened: [], asked: 1, startScreen: true }],
  ];
  for (const [name, testCase, expected] of cases) {
    test(name, async () => {
      const page = await open({ openable: { "/p/book.vmr": root } }, testCase);
      if (expected.opened.length > 0) await page.waitForFunction(() => (window as any).vmrApp.hasOpenDocument);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
      assert.deepEqual((await calls(page, "vmr_open_document")).map((a) => a.filePath), expected.opened);
      assert.equal((await calls(page, "vmr_get_startup_file")).length, expected.asked);
      assert.equal(await page.evaluate(() => !!document.querySelector(".vmr-welcome-overlay.vmr-open")), expected.startScreen);
      assert.deepEqual((page as unknown as { errors: string[] }).errors, []);
      await page.close();
    });
  }
});

describe("saving", () => {
  test("a new prose document saved with Ctrl+S goes to the projects folder, create-only", async () => {
    const page = await open({ projectsDir: PROJECTS });
    await newDocument(page, "prose");
    await ctrlKey(page, "KeyS", "ד");
    await page.waitForFunction(() => (window as any).__FAKE__.files.size === 1);
    const [save] = await calls(page, "vmr_save_document");
    assert.equal(save.payload.filePath, `${PROJECTS}/ספר קריאה וטקסט רציף.vmr`);
    assert.equal(save.createNew, true);
    await page.close();
  });

  test("each new document is on disk when it is made, under a name no other project has; save-as asks with the vmr filter alone", async () => {
    const page = await open({ projectsDir: PROJECTS, saveDialogAnswer: null });
    const title = "ספר קריאה וטקסט רציף";
    const made = [`${PROJECTS}/${title}.vmr`, `${PROJECTS}/${title} (2).vmr`, `${PROJECTS}/${title} (3).vmr`];
    for (let i = 0; i < 3; i++) {
      await newDocument(page, "prose");
      assert.deepEqual(await page.evaluate(() => [...(window as any).__FAKE__.files]), made.slice(0, i + 1));
      assert.equal(await page.evaluate(() => (window as any).vmrApp.currentFilePath), made[i]);
      assert.equal(await page.evaluate(() => (window as any).vmrApp.isDirty), false);
    }
    // An edit autosaved and an explicit save go to the document's own file.
    await page.evaluate(async () => {
      const app = (window as any).vmrApp;
      app.files.setDirty(true);
      await app.drafts.triggerAutosave();
    });
    assert.equal(await page.evaluate(() => (window as any).vmrApp.system.handleSystemAction("save-document")), true);
    assert.equal((await page.evaluate(() => (window as any).__FAKE__.files.size)), 3);
    assert.equal((await calls(page, "vmr_show_save_dialog")).length, 0);
    assert.equal(await page.evaluate(() => (window as any).vmrApp.system.handleSystemAction("save-as")), false);
    const dialogs = await calls(page, "vmr_show_save_dialog");
    assert.deepEqual(dialogs.map((a) => a.options.filters), [[{ name: "Velmora Document", extensions: ["vmr"] }]]);
    await page.close();
  });

  test("the recent list after a restart holds the projects imports became, renamed, with their templates, and opening one makes no copy", async () => {
    const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
    const para = (text: string) => `<w:p><w:r><w:t xml:space="preserve">${text}</w:t></w:r></w:p>`;
    const b64 = (text: string) => Buffer.from(text).toString("base64");
    const sources = { docx: "/home/u/in/commentary.docx", md: "/home/u/in/chapter.md", txt: "/home/u/in/notes.txt" };
    const importable = {
      [sources.docx]: { fileName: "commentary.docx", isBinary: true, docxXml: `<w:document ${W}><w:body>${para("רש״י על התורה")}${para("בראשית — דרשני")}</w:body></w:document>`, dataBase64: null, text: null },
      [sources.md]: { fileName: "chapter.md", isBinary: false, dataBase64: b64("# פרק ראשון\n\nבראשית ברא אלהים"), text: null },
      [sources.txt]: { fileName: "notes.txt", isBinary: false, dataBase64: b64("הערה ראשונה\n\nהערה שנייה"), text: null },
    };
    const desktop = { projectsDir: PROJECTS, importable };
    let page = await open(desktop, { bootstrap: { settings: {} } });
    const run = (script: string, arg?: unknown) => page.evaluate(new Function("arg", `return (async () => { const app = window.vmrApp; ${script} })()`) as (arg: unknown) => Promise<any>, arg);
    const importAs = (path: string, template: string) =>
      run("await app.files.promptAndImportDocument(arg.path); if (app.files.flags.pendingImport) await app.files.chooseImportTemplate(arg.template); await app.drafts.triggerAutosave(); return app.currentFilePath;", { path, template });
    // Each kind becomes a project of its own, under its title.
    assert.equal(await importAs(sources.docx, "gemara"), `${PROJECTS}/commentary.vmr`);
    assert.equal(await importAs(sources.md, "notes"), `${PROJECTS}/פרק ראשון.vmr`);
    assert.equal(await importAs(sources.txt, "prose"), `${PROJECTS}/notes.vmr`);
    // The same source again is a second project; its template is remembered for the source.
    assert.equal(await importAs(sources.md, "bulletin"), `${PROJECTS}/פרק ראשון (2).vmr`);
    await run("await app.files.renameDocument('פרק ראשון, עותק שני');");
    const recentText = async () => (await calls(page, "vmr_set_setting")).filter((a) => a.key === "vmr_recent_projects").at(-1)?.value as string;
    const stored = await recentText();
    const files = await page.evaluate(() => [...(window as any).__FAKE__.documents]);
    await page.close();

    // The next start.
    page = await open({ projectsDir: PROJECTS, files: files.map(([path]) => path), openable: Object.fromEntries(files) }, { bootstrap: { settings: { vmr_recent_projects: stored } } });
    await run("app.dialogs.showStartScreen();");
    const rows = await page.evaluate(() => [...document.querySelectorAll(".vmr-recent-row")].map((row) => (row as HTMLElement).dataset["recent"]));
    assert.deepEqual(rows, [`${PROJECTS}/פרק ראשון, עותק שני.vmr`, `${PROJECTS}/notes.vmr`, `${PROJECTS}/פרק ראשון.vmr`, `${PROJECTS}/commentary.vmr`]);
    const entries = JSON.parse(stored) as Array<{ path: string; template: number; pages: number }>;
    assert.deepEqual(entries.map((e) => e.template), [3, 2, 3, 0], "notes (remembered for the source), prose, notes, gemara");
    assert.ok(entries.every((e) => e.pages >= 1));
    const before = files.length;
    await page.evaluate((path) => (document.querySelector(`.vmr-recent-row[data-recent="${path}"]`) as HTMLElement).click(), `${PROJECTS}/commentary.vmr`);
    await page.waitForFunction(() => (window as any).vmrApp.hasOpenDocument);
    assert.equal(await run("app.files.setDirty(true); await app.drafts.triggerAutosave(); return app.currentFilePath;"), `${PROJECTS}/commentary.vmr`);
    assert.equal(await page.evaluate(() => (window as any).__FAKE__.files.size), before, "no copy was made");
    assert.equal((await calls(page, "vmr_save_document")).at(-1).payload.filePath, `${PROJECTS}/commentary.vmr`);
    await page.close();
  });

  test("a save the host answers as failed keeps the document dirty and shows the host's error", async () => {
    const page = await open({ projectsDir: PROJECTS, saveAnswer: { success: false, error: "disk full" } });
    await newDocument(page, "prose");
    await page.evaluate(() => (window as any).vmrApp.files.setDirty(true));
    assert.equal(await page.evaluate(() => (window as any).vmrApp.system.handleSystemAction("save-document")), false);
    assert.equal(await page.evaluate(() => (window as any).vmrApp.isDirty), true);
    const toasts = await toastText(page);
    assert.equal(toasts.length, 1);
    assert.ok(toasts[0]!.error && toasts[0]!.text!.includes("disk full"), JSON.stringify(toasts));
    await page.close();
  });

  test("renaming onto an existing file keeps the old title and says so", async () => {
    const path = `${PROJECTS}/ישן.vmr`;
    const page = await open({ projectsDir: PROJECTS, files: [path, `${PROJECTS}/חדש.vmr`], openable: { [path]: { metadata: { title: "ישן" }, flows: [] } } });
    await page.evaluate((p) => (window as any).vmrApp.files.openProjectFile(p), path);
    await page.evaluate(() => (window as any).vmrApp.files.renameDocument("חדש"));
    assert.equal(await page.evaluate(() => (window as any).vmrApp.documentTitle), "ישן");
    assert.deepEqual(await toastText(page), [{ text: "קובץ בשם זה כבר קיים", error: true }]);
    assert.deepEqual(await page.evaluate(() => [...(window as any).__FAKE__.files].sort()), [`${PROJECTS}/חדש.vmr`, path].sort());
    await page.close();
  });

  test("exporting to a bare name writes into the projects folder", async () => {
    const page = await open({ projectsDir: PROJECTS });
    await newDocument(page, "prose");
    await page.evaluate(() => {
      const app = (window as any).vmrApp;
      return app.output.runExport({ format: "PDF/X-4", range: "all", fromPage: 1, toPage: 1, bleed: false, cropMarks: false, registrationMarks: false, colorProfile: "FOGRA39", fileName: "out.pdf" });
    });
    const [render] = await calls(page, "vmr_render_pdf");
    assert.equal(render.payload.outputPath, `${PROJECTS}/out.pdf`);
    assert.equal(render.payload.document.id, (await typeset(page)).at(-1).payload.document.id);
    await page.close();
  });
});

describe("the export's road", () => {
  const OPTIONS = { format: "PDF/X-4", range: "all", fromPage: 1, toPage: 1, bleed: false, cropMarks: false, registrationMarks: false, colorProfile: "FOGRA39", fileName: "דף.pdf" };
  const REFUSAL = "Access denied for path: /home/u/Velmora/דף.pdf";
  // What one export did: the render's arguments, the commands that came as bytes, the toasts,
  // and the main flow's first text before and after (reading the document must not copy the story).
  const exportOnce = async (bytesRoad: boolean, refused: boolean) => {
    const page = await open({ projectsDir: PROJECTS }, { bootstrap: {}, bytesRoad, answers: refused ? { vmr_render_pdf: { reject: REFUSAL } } : {} });
    await newDocument(page, "gemara");
    const read = await page.evaluate(async (options) => {
      const app = (window as any).vmrApp;
      // The editor ahead of the document, as between a keystroke and its layout.
      app.storyEditor.loadStory([{ id: "p-road", styleId: "style-gemara-main", text: "אמר רבא הלכתא כוותיה" }], true);
      const before = app.getDocumentState().flows.gemara[0].text;
      await app.output.runExport(options);
      return { before, after: app.getDocumentState().flows.gemara[0].text };
    }, OPTIONS);
    const [render] = await calls(page, "vmr_render_pdf");
    const messages = await page.evaluate(() => window.__VMR_TEST__!.messages.map((m) => m.command));
    const toasts = await toastText(page);
    await page.close();
    return { read, render, messages, toasts };
  };

  for (const refused of [false, true]) {
    test(refused ? "a refused export says the host's text on either road" : "an export sends the editor's story, as bytes where the shell takes them", async () => {
      const script = await exportOnce(false, refused);
      const bytes = await exportOnce(true, refused);
      for (const road of [script, bytes]) {
        assert.notEqual(road.read.before, "אמר רבא הלכתא כוותיה");
        assert.equal(road.read.after, "אמר רבא הלכתא כוותיה");
        assert.ok(JSON.stringify(road.render.payload.document).includes("אמר רבא הלכתא כוותיה"));
        assert.equal(road.render.payload.outputPath, `${PROJECTS}/דף.pdf`);
      }
      assert.equal(script.messages.includes("vmr_render_pdf"), false);
      assert.equal(bytes.messages.includes("vmr_render_pdf"), true);
      // Each page makes its own ids and times; beyond them both send the same.
      const unstamped = (value: unknown) => JSON.stringify(value).replace(/"[0-9A-HJKMNP-TV-Z]{26}"/g, '"id"').replace(/\d{4}-\d\d-\d\dT[\d:.]+Z/g, "time");
      assert.equal(unstamped(bytes.render), unstamped(script.render));
      assert.deepEqual(bytes.toasts, script.toasts);
      const last = bytes.toasts.at(-1)!;
      assert.equal(last.error, refused);
      if (refused) assert.ok(last.text!.includes(REFUSAL), JSON.stringify(bytes.toasts));
    });
  }
});

describe("drafts, quitting and files handed over", () => {
  test("without a projects folder an autosave keeps a draft, and the document stays dirty", async () => {
    const page = await open({});
    await newDocument(page, "prose");
    await page.evaluate(async () => {
      const app = (window as any).vmrApp;
      app.documentTitle = "המחברת שלי";
      app.files.setDirty(true);
      await app.drafts.triggerAutosave();
    });
    const [draft] = await calls(page, "vmr_save_draft_recovery");
    assert.equal(draft.snapshot.filePath, "");
    assert.equal(draft.snapshot.title, "המחברת שלי");
    assert.equal(await page.evaluate(() => (window as any).vmrApp.isDirty), true);
    assert.match(await page.title(), /^• המחברת שלי - Velmora$/);
    await page.close();
  });

  // A draft holds typing that is nowhere else, under whatever title: a template's
  // default title too (a sample's name) is the user's new project.
  for (const title of ["המחברת שלי", "פרויקט דף גמרא"]) {
    test(`a draft of a document never saved is offered at the next start (${title})`, async () => {
      const snapshot = { savedAt: new Date().toISOString(), title, templateType: "prose", filePath: "", document: { metadata: { title }, flows: [] } };
      const page = await open({ testEnv: false }, { bootstrap: {}, answers: { vmr_load_draft_recovery: { result: snapshot } } });
      await page.waitForFunction(() => (window as any).__FAKE__.confirms.length > 0);
      assert.match(await page.evaluate(() => (window as any).__FAKE__.confirms[0]), /נמצאה טיוטה/);
      await page.waitForFunction(() => (window as any).vmrApp.hasOpenDocument);
      assert.equal(await page.evaluate(() => (window as any).vmrApp.documentTitle), title);
      assert.equal((await calls(page, "vmr_clear_draft_recovery")).length, 0);
      await page.close();
    });
  }

  // [dirty, the user's answer, quit sent, the handed-over file opened]
  const cases: Array<[boolean, boolean, boolean]> = [
    [true, false, false],
    [true, true, true],
    [false, false, true],
  ];
  for (const [dirty, consent, goes] of cases) {
    test(`${dirty ? "dirty" : "clean"}, ${consent ? "consenting" : "refusing"}: quit ${goes ? "sent" : "not sent"}, a handed-over file ${goes ? "opened" : "left"}`, async () => {
      const page = await open({ openable: { "/p/b.vmr": { metadata: { title: "b" }, flows: [] } } });
      await newDocument(page, "prose");
      await page.evaluate(([d, c]) => {
        (window as any).vmrApp.files.setDirty(d);
        (window as any).__FAKE__.confirmAnswer = c;
      }, [dirty, consent] as const);
      await ctrlKey(page, "KeyQ", "/");
      await page.evaluate(() => window.__VMR_TEST__!.emit("vmr:open-file", "/p/b.vmr"));
      // Where the file opens, wait for it; where nothing should happen, give it a moment to.
      if (goes) await page.waitForFunction(() => window.__VMR_TEST__!.calls.some((c) => c.command === "vmr_open_document") && window.__VMR_TEST__!.calls.some((c) => c.command === "vmr_quit_app"));
      else await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
      assert.equal((await calls(page, "vmr_quit_app")).length, goes ? 1 : 0);
      assert.equal((await calls(page, "vmr_open_document")).length, goes ? 1 : 0);
      assert.equal(await page.evaluate(() => (window as any).__FAKE__.confirms.length), dirty ? 2 : 0);
      await page.close();
    });
  }

  test("an RTF path is opened as a project, never imported", async () => {
    const page = await open({});
    await page.evaluate(() => (window as any).vmrApp.files.openProjectFile("/p/a.rtf"));
    assert.equal((await calls(page, "vmr_open_document")).length, 1);
    assert.equal((await calls(page, "vmr_read_import_file")).length, 0);
    const [toast] = await toastText(page);
    assert.ok(toast!.error && toast!.text!.includes("File does not exist"));
    await page.close();
  });
});

const enginePages = (n: number) => ({ success: true, pages: Array.from({ length: n }, (_, i) => ({ page_index: i, dimensions: { width: 480, height: 678 }, frames: [] })) });

describe("the layout loop", () => {
  test("two edits 50 ms apart give one typeset request", async () => {
    const page = await open({});
    await newDocument(page, "gemara");
    const before = (await typeset(page)).length;
    await page.evaluate(async () => {
      const app = (window as any).vmrApp;
      app.layout.syncAndScheduleRepaginate(false, 150);
      await new Promise((r) => setTimeout(r, 50));
      app.layout.syncAndScheduleRepaginate(false, 150);
    });
    await page.waitForFunction((n) => window.__VMR_TEST__!.calls.filter((c) => c.command === "vmr_typeset_document").length > n, before);
    await page.waitForFunction(() => (window as any).vmrApp.loop.repaginateTimer === null && (window as any).vmrApp.loop.activeTypesetAbortController === null);
    const requests = await typeset(page);
    assert.equal(requests.length, before + 1);
    assert.equal(requests.at(-1).glyphs, "first");
    await page.close();
  });

  test("a long import shows its opening pages first, says what is being done, and never shows the old pages under the new title", async () => {
    // A commentary of some 2.4 million characters: verses, comments and notes.
    const block = "בראשית ברא אלהים את השמים ואת הארץ׃\n\nרש״י: בראשית — אין המקרא הזה אומר אלא דרשני, כמו שדרשוהו רבותינו.\n\nהערה: ראה בראשית רבה א, ו.\n\n";
    const text = block.repeat(Math.ceil(2_400_000 / block.length));
    const path = "/home/u/in/book.txt";
    const page = await open({ typeset: "hold", importable: { [path]: { fileName: "book.txt", isBinary: false, dataBase64: Buffer.from(text).toString("base64"), text: null } } });
    await page.evaluate(() => {
      const app = (window as any).vmrApp;
      const item = document.querySelector(".vmr-status-busy") as HTMLElement;
      const log: string[] = ((window as any).__busy = []);
      new MutationObserver(() => !item.hidden && log.at(-1) !== item.textContent && log.push(item.textContent ?? "")).observe(item, { attributes: true, subtree: true, childList: true, characterData: true });
      // The old document, on the canvas under its own title.
      app.documentTitle = "ספר ישן";
      app.layout.loadDocumentPages([{ pageIndex: 0, gematriaNumber: "א׳", widthPt: 480, heightPt: 678, htmlContent: "<p>old</p>" }]);
    });
    await page.evaluate(async (p) => {
      const app = (window as any).vmrApp;
      await app.files.promptAndImportDocument(p);
      void app.files.chooseImportTemplate("prose");
    }, path);
    await page.waitForFunction(() => (window as any).__FAKE__.held.length === 1);
    // The new title is shown only with the old pages gone.
    assert.deepEqual(await page.evaluate(() => [document.title, (window as any).vmrApp.pages.length]), ["• book - Velmora", 0]);
    const [opening] = (await typeset(page)).map((request) => request.payload);
    // The paragraphs' size as sent.
    const sentChars = (doc: any) => doc.sections.flatMap((section: any) => section.flows.flatMap((flow: any) => flow.paragraphs.map((p: any) => JSON.stringify(p).length))).reduce((a: number, b: number) => a + b, 0);
    assert.equal(opening.withPreflight, false);
    const openingChars = sentChars(opening.document);
    await page.evaluate((answer) => (window as any).__FAKE__.held[0].resolve(answer), enginePages(9));
    await page.waitForFunction(() => (window as any).__FAKE__.held.length === 2);
    // Its first pages stand while the whole book is laid out.
    assert.equal(await page.evaluate(() => (window as any).vmrApp.pages.length), 6);
    const whole = (await typeset(page))[1].payload;
    assert.ok(openingChars * 10 < sentChars(whole.document), `the opening sent ${openingChars} of ${sentChars(whole.document)}`);
    await page.evaluate((answer) => (window as any).__FAKE__.held[1].resolve(answer), enginePages(700));
    await page.waitForFunction(() => (window as any).vmrApp.pages.length === 700 && (window as any).vmrApp.loop.activeTypesetAbortController === null);
    assert.deepEqual((await page.evaluate(() => (window as any).__busy)).slice(0, 4), ["קורא את הקובץ...", "מייבא את המסמך...", "מכין את המסמך המיובא...", "מעמד מחדש..."]);
    await page.close();
  });

  // The newer request goes once the older is answered: only then is it known what the host holds.
  test("an answer overtaken by a newer request is dropped, the newer goes after it, and the busy state waits for the newer one", async () => {
    const page = await open({ typeset: "hold" });
    await page.evaluate(() => {
      const app = (window as any).vmrApp;
      app.hasOpenDocument = true;
      void app.layout.repaginateAndSync(false);
      void app.layout.repaginateAndSync(false);
    });
    await page.waitForFunction(() => (window as any).__FAKE__.held.length === 1);
    await page.evaluate(() => new Promise((r) => setTimeout(r, 20)));
    assert.equal(await page.evaluate(() => (window as any).__FAKE__.held.length), 1);
    const state = () => page.evaluate(() => ({ pages: (window as any).vmrApp.pages.length, busy: (window as any).vmrApp.loop.activeTypesetAbortController !== null }));
    const before = await state();
    await page.evaluate((answer) => (window as any).__FAKE__.held[0].resolve(answer), enginePages(3));
    await page.waitForFunction(() => (window as any).__FAKE__.held.length === 2);
    assert.deepEqual(await state(), { pages: before.pages, busy: true });
    await page.evaluate((answer) => (window as any).__FAKE__.held[1].resolve(answer), enginePages(5));
    await page.waitForFunction(() => (window as any).vmrApp.pages.length === 5);
    assert.deepEqual(await state(), { pages: 5, busy: false });
    await page.close();
  });

  test("answers with a revision: since names the applied one, null pages are the held ones, a dropped answer changes nothing, a page left out asks again for all", async () => {
    const page = await open({ typeset: "hold" });
    const enginePage = (i: number, tag: string) => ({ page_index: i, page_number_gematria: tag, dimensions: { width: 480, height: 678 }, frames: [] });
    const request = () =>
      page.evaluate(() => {
        const app = (window as any).vmrApp;
        app.hasOpenDocument = true;
        void app.layout.repaginateAndSync(false);
      });
    const held = (n: number) => page.waitForFunction((count) => (window as any).__FAKE__.held.length === count, n);
    const answer = (i: number, pages: unknown[], revision: number) =>
      page.evaluate(([k, body]) => (window as any).__FAKE__.held[k as number].resolve(body), [i, { success: true, pages, preflight: null, revision }] as const);
    const applied = (revision: number) => page.waitForFunction((r) => (window as any).vmrApp.loop.heldRevision === r && (window as any).vmrApp.loop.activeTypesetAbortController === null, revision);
    const shown = () => page.evaluate(() => (window as any).vmrApp.pages.map((p: { gematriaNumber: string }) => p.gematriaNumber));
    const since = async () => (await typeset(page)).map((args) => args.since);

    await request();
    await held(1);
    await answer(0, [enginePage(0, "a"), enginePage(1, "b"), enginePage(2, "c")], 5);
    await applied(5);
    await page.evaluate(() => ((window as any).firstDescriptor = (window as any).vmrApp.pages[0]));
    await request();
    await held(2);
    await answer(1, [null, enginePage(1, "B"), null], 6);
    await applied(6);
    assert.deepEqual(await shown(), ["a", "B", "c"]);
    assert.ok(await page.evaluate(() => (window as any).vmrApp.pages[0] === (window as any).firstDescriptor), "the unchanged page keeps its descriptor");

    // The older of two is dropped: it changes neither the pages nor what is held.
    await request();
    await request();
    await held(3);
    await answer(2, [null, null, enginePage(2, "stale")], 7);
    await held(4);
    assert.equal(await page.evaluate(() => (window as any).vmrApp.loop.heldRevision), 6);
    await answer(3, [null, null, null, enginePage(3, "d")], 8);
    await applied(8);
    assert.deepEqual(await shown(), ["a", "B", "c", "d"]);

    // A null page beyond those held: asked again with nothing held, never shown as a hole.
    await request();
    await held(5);
    await answer(4, [null, null, null, null, null], 9);
    await held(6);
    await answer(5, ["a", "b", "c", "d", "e"].map((tag, i) => enginePage(i, tag)), 10);
    await applied(10);
    assert.deepEqual(await shown(), ["a", "b", "c", "d", "e"]);
    assert.deepEqual(await since(), [null, 5, 6, 6, 8, null]);
    assert.equal(await page.evaluate(() => document.querySelector("[data-fallback]")), null);
    await page.close();
  });

  test("a rejected typeset shows the estimated pages and the error toast", async () => {
    const page = await open({ typeset: "reject" });
    await newDocument(page, "gemara");
    await page.waitForFunction(() => document.querySelector("[data-fallback]") !== null);
    const [toast] = await toastText(page);
    assert.ok(toast!.error, JSON.stringify(toast));
    await page.close();
  });

  test("a Warning report sets the status bar to warning", async () => {
    const page = await open({ typeset: { answer: { ...enginePages(2), preflight: { overall_status: "Warning", checks: [] } } } });
    await newDocument(page, "gemara");
    assert.equal(await page.evaluate(() => (window as any).vmrApp.statusBar.getPreflightStatus()), "warning");
    await page.close();
  });

  test("a new page in the tosafot flow gets the commentary style; ids stay the same in every request", async () => {
    const page = await open({});
    await newDocument(page, "gemara");
    await page.evaluate(async () => {
      const app = (window as any).vmrApp;
      app.layout.switchActiveFlow("tosafot");
      await app.layout.addNewPage();
      app.layout.switchActiveFlow("gemara");
      const story = app.storyEditor.getStory(true);
      story[0].text += " א";
      app.storyEditor.loadStory(story, false);
      await app.layout.repaginateAndSync(false);
      story[1].text += " ב";
      app.storyEditor.loadStory(story, false);
      await app.layout.repaginateAndSync(false);
    });
    const tosafot = await page.evaluate(() => (window as any).vmrApp.documentState.flows.tosafot.at(-1).styleId);
    assert.equal(tosafot, "style-rashi-comm");
    // Each request's paragraph ids, by position in their flow; the same paragraph is sent under one id throughout.
    const sent = (await typeset(page)).map((request) => request.payload.document);
    assert.ok(sent.length >= 3);
    assert.equal(new Set(sent.map((doc: any) => doc.id)).size, 1);
    const idsOf = (doc: any) => doc.sections.flatMap((section: any) => section.flows.flatMap((flow: any) => flow.paragraphs.map((p: any) => p.id))).sort();
    const last = idsOf(sent.at(-1));
    for (const doc of sent.slice(1)) assert.deepEqual(idsOf(doc), last);
    // An engine line names a sent id; through the page's one id map each leads back to its paragraph.
    const unmatched = await page.evaluate((ids: string[]) => {
      const app = (window as any).vmrApp;
      const back = new Map<string, string>([...app.idMap].map(([pageId, sentId]: [string, string]) => [sentId, pageId]));
      const known = new Set(Object.values(app.documentState.flows).flatMap((flow: any) => flow.map((p: any) => p.id)));
      return ids.filter((id) => !known.has(back.get(id) ?? id));
    }, last);
    assert.deepEqual(unmatched, []);
    await page.close();
  });
});

describe("views, zoom, toasts and keys", () => {
  test("entering split view closes the structure panel and leaving restores it", async () => {
    const page = await open({});
    const panel = () => page.evaluate(() => (window as any).vmrApp.structureBar.isPanelOpen());
    assert.equal(await panel(), true);
    await page.evaluate(() => (window as any).vmrApp.views.switchView("split"));
    assert.equal(await panel(), false);
    assert.equal(await page.evaluate(() => (window as any).vmrApp.workbench.classList.contains("vmr-split")), true);
    await page.evaluate(() => (window as any).vmrApp.views.switchView("story"));
    assert.equal(await panel(), true);
    await page.evaluate(() => (window as any).vmrApp.views.switchView("canvas"));
    assert.equal(await panel(), true);
    await page.close();
  });

  test("zooming in from 280 % stops at 300 %; a stored zoom of 400 is kept", async () => {
    const page = await open({}, { bootstrap: { settings: { vmr_canvas_zoom: "400" } } });
    assert.equal(await page.evaluate(() => (window as any).vmrApp.canvas.getZoom()), 400);
    await page.evaluate(() => (window as any).vmrApp.views.setZoom(280));
    await ctrlKey(page, "Equal", "=");
    assert.equal(await page.evaluate(() => (window as any).vmrApp.canvas.getZoom()), 300);
    await ctrlKey(page, "Equal", "=");
    assert.equal(await page.evaluate(() => (window as any).vmrApp.canvas.getZoom()), 300);
    await page.close();
  });

  test("two toasts leave one", async () => {
    const page = await open({});
    await page.evaluate(() => {
      (window as any).vmrApp.showToast("ראשון");
      (window as any).vmrApp.showToast("שני", true);
    });
    assert.deepEqual(await toastText(page), [{ text: "שני", error: true }]);
    assert.equal(await page.evaluate(() => document.querySelector(".vmr-toast")!.getAttribute("role")), "alert");
    await page.close();
  });

  test("Ctrl with ן imports outside the editor and makes italic inside it", async () => {
    const page = await open({});
    await newDocument(page, "gemara");
    await ctrlKey(page, "KeyI", "ן");
    await page.waitForFunction(() => window.__VMR_TEST__!.calls.some((c) => c.command === "vmr_show_import_dialog"));
    await page.evaluate(() => {
      const app = (window as any).vmrApp;
      app.views.switchView("split");
      const first = app.storyEditor.getStory()[0];
      app.storyEditor.setStorySelection({ paraId: first.id, start: 0, end: 3, isCollapsed: false });
    });
    const importsBefore = (await calls(page, "vmr_show_import_dialog")).length;
    await ctrlKey(page, "KeyI", "ן", ".vmr-story-editor-content");
    assert.equal((await calls(page, "vmr_show_import_dialog")).length, importsBefore);
    const italic = await page.evaluate(() => (window as any).vmrApp.storyEditor.getStory(true)[0].spans?.some((s: any) => s.format?.italic));
    assert.equal(italic, true);
    await page.close();
  });
});

describe("interface text size", () => {
  // Elements of the bars, a dialog, the editor; each one's rendered text size at a given scale.
  const measured = [".vmr-doc-title-name", ".vmr-status-bar", ".vmr-settings-card h2[data-modal-title]", '.vmr-settings-card [data-focus-key="done"]', ".vmr-settings-nav-btn", ".vmr-story-editor-content"];
  async function sizesAt(fontScale: number): Promise<Record<string, number>> {
    const theme = JSON.stringify({ version: 2, fontScale });
    const page = await open({}, { bootstrap: { settings: { vmr_lang: "en", vmr_theme_settings: theme } } });
    await newDocument(page, "prose");
    await page.evaluate(() => (window as any).vmrApp.views.setViewMode("split"));
    await page.evaluate(() => (window as any).vmrApp.dialogs.openSettings("appearance"));
    await page.locator(".vmr-settings-overlay.vmr-open").waitFor();
    const sizes = await page.evaluate((selectors) => {
      const out: Record<string, number> = {};
      for (const s of selectors) {
        const e = document.querySelector(s);
        if (e) out[s] = parseFloat(getComputedStyle(e).fontSize);
      }
      return out;
    }, measured);
    await page.close();
    return sizes;
  }

  test("at 130 % the bars, a dialog's heading and buttons and the editor are 1.3 times their size at 100 %", async () => {
    const [plain, large] = [await sizesAt(100), await sizesAt(130)];
    for (const selector of measured) {
      assert.ok(plain[selector] !== undefined && large[selector] !== undefined, `${selector} is on the page`);
      assert.ok(Math.abs(large[selector]! - plain[selector]! * 1.3) <= 1, `${selector}: ${large[selector]} at 130 %, ${plain[selector]} at 100 %`);
    }
  });
});

describe("dialogs at once", () => {
  test("the palette, the export dialog and the settings are wholly opaque and hold the focus in the first frame after their command", async () => {
    const page = await open({}, { bootstrap: { settings: { vmr_lang: "en" } } });
    await newDocument(page, "gemara");
    const states = await page.evaluate(async () => {
      const app = (window as any).vmrApp;
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined)));
      const cases: Array<[string, () => void, string, string]> = [
        ["palette", () => app.commandPalette.show(), ".vmr-palette-overlay", ".vmr-palette-modal"],
        ["export", () => app.output.openExportDialog(), ".vmr-export-overlay", ".vmr-dialog"],
        ["settings", () => app.dialogs.openSettings("appearance"), ".vmr-settings-overlay", ".vmr-dialog"],
      ];
      const out: Record<string, { opaque: boolean; focused: boolean }> = {};
      for (const [name, command, overlaySelector, cardSelector] of cases) {
        command();
        await frame();
        const overlay = document.querySelector(`${overlaySelector}.vmr-open`)!;
        const card = overlay.querySelector(cardSelector)!;
        let opaque = true;
        for (let e: Element | null = card; e; e = e.parentElement) if (getComputedStyle(e).opacity !== "1") opaque = false;
        out[name] = { opaque, focused: overlay.contains(document.activeElement) };
        document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", code: "Escape", bubbles: true, cancelable: true }));
        await frame();
      }
      return out;
    });
    const all = { opaque: true, focused: true };
    assert.deepEqual(states, { palette: all, export: all, settings: all });
    await page.close();
  });
});
