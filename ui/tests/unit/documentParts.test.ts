// The system actions and autosave, each on a host that notes what it is asked:
// which actions ask about unsaved changes first and what a refusal leaves
// undone, and where an autosave writes the document.
import "../support/dom.ts";
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { Drafts, type DraftsHost } from "../../src/app/autosave.ts";
import type { SaveOptions, SaveOutcome } from "../../src/app/lifecycle.ts";
import { createSystemActions, type SystemActionsHost } from "../../src/app/systemActions.ts";
import { ParagraphNodeCache } from "../../src/document/toRoot.ts";
import type { HostBridge } from "../../src/host/bridge.ts";

describe("the system actions through their host", () => {
  const recordingHost = (consent: boolean) => {
    const calls: string[] = [];
    const note = (name: string, answer?: unknown) => (...args: unknown[]) => {
      calls.push([name, ...args.map(String)].join(" "));
      return answer;
    };
    const host: SystemActionsHost = {
      requestCloseOrExit: note("requestCloseOrExit", Promise.resolve(true)) as SystemActionsHost["requestCloseOrExit"],
      closeDocument: note("closeDocument", Promise.resolve(true)) as SystemActionsHost["closeDocument"],
      confirmDiscardUnsaved: note("confirmDiscardUnsaved", Promise.resolve(consent)) as SystemActionsHost["confirmDiscardUnsaved"],
      markProjectClosed: note("markProjectClosed"),
      promptNewDocumentTemplate: note("promptNewDocumentTemplate"),
      showStartScreen: note("showStartScreen"),
      openSettings: note("openSettings"),
      openAbout: note("openAbout"),
      openWhatsNew: note("openWhatsNew"),
      openAnyFile: note("openAnyFile", Promise.resolve()) as SystemActionsHost["openAnyFile"],
      openWithDialog: note("openWithDialog", Promise.resolve()) as SystemActionsHost["openWithDialog"],
      promptAndImportDocument: note("promptAndImportDocument", Promise.resolve()) as SystemActionsHost["promptAndImportDocument"],
      saveDocument: note("saveDocument", Promise.resolve(true)) as SystemActionsHost["saveDocument"],
      saveDocumentAs: note("saveDocumentAs", Promise.resolve(false)) as SystemActionsHost["saveDocumentAs"],
      openExportDialog: note("openExportDialog"),
      startRenaming: note("startRenaming"),
      recalculateGematria: note("recalculateGematria"),
      runHebrewAction: (action) => {
        calls.push(`runHebrewAction ${action}`);
        return action === "normalize-hebrew";
      },
    };
    return { host, calls };
  };

  // [action, data, the user's answer to the unsaved-changes question, the calls]
  const cases: Array<[string, unknown, boolean, string[]]> = [
    ["new-document", undefined, true, ["confirmDiscardUnsaved", "markProjectClosed", "promptNewDocumentTemplate"]],
    ["new-document", undefined, false, ["confirmDiscardUnsaved"]],
    ["open-document", "/books/ברכות.vmr", true, ["confirmDiscardUnsaved", "openAnyFile /books/ברכות.vmr"]],
    ["open-document", "", true, ["confirmDiscardUnsaved", "openWithDialog"]],
    ["open-document", "/books/ברכות.vmr", false, ["confirmDiscardUnsaved"]],
    ["open-file-at-path", "/books/תהילים.docx", true, ["confirmDiscardUnsaved", "openAnyFile /books/תהילים.docx"]],
    ["open-file-at-path", "", true, []],
    ["import-document", 7, true, ["confirmDiscardUnsaved", "promptAndImportDocument undefined"]],
    ["import-document", "/in/פירוש.md", false, ["confirmDiscardUnsaved"]],
    ["open-projects", undefined, false, ["markProjectClosed", "showStartScreen"]],
    ["quit-app", undefined, false, ["requestCloseOrExit quit"]],
    ["exit", undefined, false, ["requestCloseOrExit quit"]],
    ["close-window", undefined, false, ["requestCloseOrExit close"]],
    ["close-document", undefined, false, ["closeDocument"]],
    ["rename-document", undefined, false, ["startRenaming"]],
    ["normalize-hebrew", undefined, false, ["runHebrewAction normalize-hebrew"]],
  ];
  for (const [action, data, consent, expected] of cases) {
    test(`${action} (${JSON.stringify(data) ?? "no data"}, ${consent ? "consent" : "refusal"})`, async () => {
      const { host, calls } = recordingHost(consent);
      await createSystemActions(host).handleSystemAction(action, data);
      assert.deepEqual(calls, expected);
    });
  }

  test("the saves answer their outcome; an unknown action is only logged", async () => {
    const { host, calls } = recordingHost(true);
    const actions = createSystemActions(host);
    assert.equal(await actions.handleSystemAction("save-document"), true);
    assert.equal(await actions.handleSystemAction("save-as"), false);
    const logged: unknown[][] = [];
    const log = console.log;
    console.log = (...args: unknown[]) => void logged.push(args);
    try {
      assert.equal(actions.handleSystemAction("toString"), undefined);
    } finally {
      console.log = log;
    }
    assert.deepEqual(calls, ["saveDocument", "saveDocumentAs", "runHebrewAction toString"]);
    assert.deepEqual(logged, [["[VMR] Action:", "toString"]]);
  });
});

describe("autosave through its host", () => {
  interface Page {
    dirty?: boolean;
    path?: string | null;
    folder?: string | null;
    /** Paths whose file another project already holds. */
    taken?: string[];
  }
  const recordingHost = (page: Page) => {
    const calls: string[] = [];
    const bridge = {
      has: (name: string) => (name === "getProjectsDir" && page.folder !== undefined) || name === "saveDraftRecovery" || name === "clearDraftRecovery",
      getProjectsDir: async () => page.folder,
      saveDraftRecovery: async (snapshot: { title: string; filePath: string }) => void calls.push(`draft ${snapshot.title} "${snapshot.filePath}"`),
      clearDraftRecovery: async () => {},
    };
    let release: () => void = () => {};
    const host: DraftsHost = {
      bridge: bridge as unknown as HostBridge,
      hasOpenDocument: true,
      isDirty: page.dirty ?? true,
      documentTitle: "ברכות: פרק ראשון",
      currentFilePath: page.path ?? "",
      statusBar: { setTemporaryStatus: () => {} },
      documentState: { title: "ברכות", templateType: "gemara", flows: { gemara: [{ id: "g-1", styleId: "default-body", text: "מאימתי קורין את שמע בערבין" }] } },
      idMap: new Map(),
      paragraphNodes: new ParagraphNodeCache(),
      copyStoryIntoDocument: () => void calls.push("copyStory"),
      saveDocumentToFile: async (path: string, options?: SaveOptions): Promise<SaveOutcome> => {
        calls.push(`save ${path}${options?.createNew ? " new" : ""}${options?.silent ? " silent" : ""}`);
        await new Promise<void>((resolve) => (release = resolve));
        return page.taken?.includes(path) ? "exists" : "saved";
      },
      loadDocumentRoot: async () => {},
      setDirty: (dirty) => void calls.push(`setDirty ${dirty}`),
    };
    return { host, calls, release: () => release() };
  };
  // Runs an autosave to its end, releasing each save as it is asked.
  const autosave = async (drafts: Drafts, saved: () => void): Promise<void> => {
    const run = drafts.triggerAutosave();
    const releasing = setInterval(saved, 1);
    try {
      await run;
    } finally {
      clearInterval(releasing);
    }
  };

  // [what, the page, the calls]
  const cases: Array<[string, Page, string[]]> = [
    ["a clean document is left alone", { dirty: false, path: "/p/ברכות.vmr" }, []],
    ["a project file is saved where it is", { path: "/p/ברכות.vmr" }, ["save /p/ברכות.vmr silent"]],
    ["an imported source is never written: a new project in the folder", { path: "/in/ברכות.docx", folder: "/P" }, ["save /P/ברכות_ פרק ראשון.vmr new silent"]],
    ["another project's name is passed over for the next numbered one", { folder: "/P/", taken: ["/P/ברכות_ פרק ראשון.vmr"] },
      ["save /P/ברכות_ פרק ראשון.vmr new silent", "save /P/ברכות_ פרק ראשון (2).vmr new silent"]],
    ["without a projects folder, a draft", { folder: null }, ["copyStory", 'draft ברכות: פרק ראשון ""']],
  ];
  for (const [what, page, expected] of cases) {
    test(what, async () => {
      const { host, calls, release } = recordingHost(page);
      await autosave(new Drafts(host), release);
      assert.deepEqual(calls, expected);
    });
  }

  test("an autosave asked while one runs does nothing", async () => {
    const { host, calls, release } = recordingHost({ path: "/p/ברכות.vmr" });
    const drafts = new Drafts(host);
    const first = drafts.triggerAutosave();
    await drafts.triggerAutosave();
    assert.equal(drafts.isAutosaving, true);
    release();
    await first;
    assert.equal(drafts.isAutosaving, false);
    assert.deepEqual(calls, ["save /p/ברכות.vmr silent"]);
  });
});
