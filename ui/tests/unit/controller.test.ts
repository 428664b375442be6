// The controller's pure rules: the shortcut table on both keyboard layouts,
// and the file names made from titles.
import "../support/dom.ts";
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { findShortcut, handleShortcutKey, listenForShortcuts, type KeyLike, type ShortcutHost, type ShortcutState } from "../../src/app/shortcuts.ts";
import { numberedFileName } from "../../src/app/autosave.ts";
import { extensionOf, joinFolder, nextPaint, titleToFileName, withProjectExtension } from "../../src/app/lifecycle.ts";
import { openingOf, OPENING_THRESHOLD_CHARS } from "../../src/app/layoutLoop.ts";
import type { DocumentState, StoryParagraph } from "../../src/document/types.ts";

type Mods = "" | "ctrl" | "meta" | "ctrl+shift" | "ctrl+alt" | "shift";

function key(code: string, text: string, mods: Mods): KeyLike {
  return {
    code,
    key: text,
    ctrlKey: mods.startsWith("ctrl"),
    metaKey: mods === "meta",
    shiftKey: mods.includes("shift"),
    altKey: mods.includes("alt"),
    target: null,
  };
}

const IDLE: ShortcutState = { findBarShown: false, storyShown: false, editing: false };
const EDITING: ShortcutState = { ...IDLE, editing: true };

describe("the shortcut table", () => {
  // [code, key text as the layout gives it, modifiers, state, expected action or null]
  const cases: Array<[string, string, Mods, ShortcutState, string | null]> = [
    // Hebrew layout: the key text is the Hebrew letter, the code the Latin key.
    ["KeyI", "ן", "ctrl", IDLE, "import-document"],
    ["KeyI", "ן", "ctrl", EDITING, null],
    ["KeyE", "ק", "ctrl", IDLE, "export-pdf"],
    ["KeyS", "ד", "ctrl", IDLE, "save-document"],
    ["KeyS", "ד", "ctrl+shift", IDLE, "save-as"],
    ["KeyN", "מ", "ctrl", IDLE, "new-document"],
    ["KeyN", "מ", "ctrl+shift", IDLE, "normalize-hebrew"],
    ["KeyC", "ב", "ctrl+shift", IDLE, "open-text-cleanup"],
    ["KeyJ", "ח", "ctrl+alt", IDLE, "apply-justification"],
    ["KeyO", "ם", "ctrl", IDLE, "open-document"],
    ["KeyF", "כ", "ctrl", IDLE, "find"],
    ["KeyH", "י", "ctrl", IDLE, "replace"],
    ["KeyP", "פ", "ctrl+shift", IDLE, "open-projects"],
    ["KeyP", "פ", "ctrl", IDLE, "export-pdf"],
    ["Comma", "ת", "ctrl", IDLE, "open-settings"],
    ["KeyZ", "ז", "ctrl", IDLE, "undo"],
    ["KeyZ", "ז", "ctrl", EDITING, null],
    ["KeyY", "ט", "ctrl", IDLE, "redo"],
    // Q on the Hebrew layout gives "/"; on a Latin layout Ctrl+"/" quits too.
    ["KeyQ", "/", "ctrl", IDLE, "quit-app"],
    ["Slash", "/", "ctrl", IDLE, "quit-app"],
    ["KeyW", "'", "ctrl", IDLE, "close-document"],
    // Latin layout and Meta as Ctrl.
    ["KeyS", "s", "meta", IDLE, "save-document"],
    ["KeyQ", "q", "meta", IDLE, "quit-app"],
    ["Digit2", "2", "ctrl", IDLE, "view-split"],
    ["Digit2", "2", "ctrl", EDITING, null],
    ["Equal", "+", "ctrl", IDLE, "zoom-in"],
    ["Minus", "-", "ctrl", IDLE, "zoom-out"],
    ["Digit0", "0", "ctrl", IDLE, "zoom-fit"],
    ["Enter", "Enter", "ctrl", IDLE, "add-page"],
    // Without Ctrl only Escape, F6 and F2 act.
    ["KeyS", "ד", "", IDLE, null],
    ["Escape", "Escape", "", IDLE, null],
    ["Escape", "Escape", "", { ...IDLE, findBarShown: true }, "hide-find"],
    ["F6", "F6", "", IDLE, null],
    ["F6", "F6", "shift", { ...IDLE, storyShown: true }, "switch-focus"],
    ["F2", "F2", "", EDITING, "rename-document"],
  ];
  for (const [code, text, mods, state, expected] of cases) {
    const where = state.editing ? " while editing" : state.findBarShown ? " with the find bar" : state.storyShown ? " with the story shown" : "";
    test(`${mods || "no modifier"} ${code} "${text}"${where} → ${expected ?? "nothing"}`, () => {
      assert.equal(findShortcut(key(code, text, mods), state)?.action ?? null, expected);
    });
  }
});

describe("the keys through their host", () => {
  // A host that notes each call; its state as the test sets it.
  const recordingHost = (state: { findBarShown?: boolean; storyShown?: boolean; zoom?: number } = {}) => {
    const calls: string[] = [];
    const note = (name: string) => (...args: unknown[]) => void calls.push(args.length ? `${name} ${args.join(" ")}` : name);
    const host: ShortcutHost = {
      isFindBarShown: () => state.findBarShown ?? false,
      isStoryShown: () => state.storyShown ?? false,
      runAction: note("runAction"),
      showFindBar: note("showFindBar"),
      hideFindBar: note("hideFindBar"),
      switchEditorFocus: note("switchEditorFocus"),
      showStartScreen: note("showStartScreen"),
      closeDocument: note("closeDocument"),
      undoOrRedo: note("undoOrRedo"),
      switchView: note("switchView"),
      getZoom: () => state.zoom ?? 100,
      setZoom: note("setZoom"),
      fitToWindow: note("fitToWindow"),
      addPage: note("addPage"),
    };
    return { host, calls };
  };
  const press = (host: ShortcutHost, k: KeyLike) => {
    let prevented = false;
    handleShortcutKey(host, { ...k, preventDefault: () => void (prevented = true) });
    return prevented;
  };

  // [what, key, the host's state, the calls it makes]
  const cases: Array<[string, KeyLike, Parameters<typeof recordingHost>[0], string[]]> = [
    ["Ctrl+S is the save action", key("KeyS", "ד", "ctrl"), {}, ["runAction save-document"]],
    ["Ctrl+Shift+Z redoes", key("KeyZ", "Z", "ctrl+shift"), {}, ["undoOrRedo true"]],
    ["Ctrl+Z undoes", key("KeyZ", "ז", "ctrl"), {}, ["undoOrRedo false"]],
    ["Ctrl+H opens the find bar with replace", key("KeyH", "י", "ctrl"), {}, ["showFindBar true"]],
    ["Escape closes a shown find bar", key("Escape", "Escape", ""), { findBarShown: true }, ["hideFindBar"]],
    ["F6 moves the focus while the story shows", key("F6", "F6", ""), { storyShown: true }, ["switchEditorFocus"]],
    ["Ctrl+= zooms one step from the zoom the host reports", key("Equal", "=", "ctrl"), { zoom: 100 }, ["setZoom 120"]],
    ["Ctrl+Shift+P shows the start screen, without the action's bookkeeping", key("KeyP", "P", "ctrl+shift"), {}, ["showStartScreen"]],
    ["Ctrl+Enter adds a page", key("Enter", "Enter", "ctrl"), {}, ["addPage"]],
  ];
  for (const [what, k, state, expected] of cases) {
    test(what, () => {
      const { host, calls } = recordingHost(state);
      assert.equal(press(host, k), true);
      assert.deepEqual(calls, expected);
    });
  }

  test("a key no row takes is left to the page", () => {
    const { host, calls } = recordingHost();
    assert.equal(press(host, key("KeyS", "ד", "")), false);
    assert.equal(press(host, key("Escape", "Escape", "")), false);
    assert.deepEqual(calls, []);
  });

  test("the window listener runs the keys until it is removed", () => {
    const { host, calls } = recordingHost();
    const target = new EventTarget();
    const stop = listenForShortcuts(target as unknown as Window, host);
    const fire = () => target.dispatchEvent(new KeyboardEvent("keydown", { code: "Digit2", key: "2", ctrlKey: true, cancelable: true }));
    assert.equal(fire(), false, "the key's default is prevented");
    stop();
    assert.equal(fire(), true);
    assert.deepEqual(calls, ["switchView split"]);
  });
});

describe("file names from titles", () => {
  const cases: Array<[string, string]> = [
    ["ספר קריאה וטקסט רציף.vmr", "ספר קריאה וטקסט רציף.vmr"],
    ["שאלה? תשובה: כן", "שאלה_ תשובה_ כן.vmr"],
    ['a<b>c"d/e\\f|g*h', "a_b_c_d_e_f_g_h.vmr"],
    ["   ", "document.vmr"],
    ["", "document.vmr"],
    ["Book.VMR", "Book.vmr"],
  ];
  for (const [title, name] of cases) test(`"${title}" → "${name}"`, () => assert.equal(titleToFileName(title), name));

  test("numbered names for a title whose file exists", () => {
    assert.deepEqual([1, 2, 3].map((n) => numberedFileName("ספר.vmr", n)), ["ספר.vmr", "ספר (2).vmr", "ספר (3).vmr"]);
  });

  test("paths: folders, the project extension, extensions", () => {
    assert.equal(joinFolder("/home/u/Velmora", "a.vmr"), "/home/u/Velmora/a.vmr");
    assert.equal(joinFolder("/home/u/Velmora/", "a.vmr"), "/home/u/Velmora/a.vmr");
    assert.equal(joinFolder("C:\\Docs", "a.vmr"), "C:\\Docs\\a.vmr");
    assert.equal(withProjectExtension("/x/book.json"), "/x/book.vmr");
    assert.equal(withProjectExtension("/x.d/book"), "/x.d/book.vmr");
    assert.deepEqual(["/a/b.RTF", "/a.b/c", "x.Markdown"].map(extensionOf), ["rtf", "", "markdown"]);
  });
});

describe("the opening of a long document", () => {
  const verse = "בראשית ברא אלהים את השמים ואת הארץ׃ ".repeat(10);
  const comment = "רש״י: בראשית — אין המקרא הזה אומר אלא דרשני. ".repeat(10);
  const flow = (prefix: string, text: string, n: number): StoryParagraph[] => Array.from({ length: n }, (_, i) => ({ id: `${prefix}-${i}`, styleId: "default-body", text }));
  const state = (flows: Record<string, StoryParagraph[]>, anchors: Array<[string, string]> = []): DocumentState => ({
    title: "t",
    templateType: "gemara",
    flows,
    multiFlowAnchors: anchors.map(([p, c], i) => ({ anchorId: `a${i}`, primaryFlowId: "gemara", primaryNodeId: p, commentaryFlowId: "rashi", commentaryNodeId: c })),
  });
  const long = Math.ceil(OPENING_THRESHOLD_CHARS / verse.length) + 10;

  test("a short book is laid out whole at once", () => {
    assert.equal(openingOf(state({ gemara: flow("g", verse, 100) })), null);
  });

  test("a long commentary: each flow cut after its first paragraphs, the anchors between kept ones kept", () => {
    const book = state({ gemara: flow("g", verse, long), rashi: flow("r", comment, long) }, [["g-0", "r-0"], ["g-1", "r-1"], [`g-${long - 1}`, `r-${long - 1}`], ["g-2", `r-${long - 1}`]]);
    const opening = openingOf(book)!;
    for (const [id, paragraphs] of Object.entries(opening.flows)) {
      const chars = paragraphs.reduce((sum, p) => sum + p.text.length, 0);
      assert.ok(paragraphs.length > 10 && chars < 70_000, `${id}: ${paragraphs.length} paragraphs, ${chars} characters`);
      assert.deepEqual(paragraphs, book.flows[id]!.slice(0, paragraphs.length), "the opening is the book's own first paragraphs");
    }
    assert.deepEqual(opening.multiFlowAnchors!.map((a) => a.anchorId), ["a0", "a1"]);
    assert.equal(book.flows["gemara"]!.length, long, "the document itself is left whole");
  });

  test("a book of one huge paragraph has no short opening", () => {
    assert.equal(openingOf(state({ gemara: [{ id: "g", styleId: "default-body", text: verse.repeat(Math.ceil(OPENING_THRESHOLD_CHARS / verse.length) * 3) }] })), null);
  });
});

describe("nextPaint", () => {
  // A frame that comes `frameAt` ms after the call (never: null), on a page shown or hidden;
  // the wait must end after the frame's task when a frame comes, at `endsAt` when none does.
  const cases: { name: string; hidden: boolean; frameAt: number | null; endsAt: number }[] = [
    { name: "a shown page's frame late on a busy machine is waited for", hidden: false, frameAt: 400, endsAt: 400 },
    { name: "a shown page's prompt frame ends the wait at once", hidden: false, frameAt: 16, endsAt: 16 },
    { name: "a shown page that gets no frame is not waited on for ever", hidden: false, frameAt: null, endsAt: 1000 },
    { name: "a hidden page gets no frame and waits a moment only", hidden: true, frameAt: null, endsAt: 100 },
  ];
  for (const c of cases) {
    test(c.name, async (t) => {
      t.mock.timers.enable({ apis: ["setTimeout"] });
      const frames: (() => void)[] = [];
      const saved = globalThis.requestAnimationFrame;
      globalThis.requestAnimationFrame = ((callback: () => void) => frames.push(callback)) as typeof requestAnimationFrame;
      Object.defineProperty(document, "hidden", { configurable: true, get: () => c.hidden });
      try {
        let ended = false;
        void nextPaint().then(() => (ended = true));
        const settle = () => new Promise<void>((resolve) => setImmediate(resolve));
        let now = 0;
        for (const at of [...new Set([100, c.frameAt ?? 0, c.endsAt - 1, c.endsAt])].filter((v) => v > 0).sort((a, b) => a - b)) {
          t.mock.timers.tick(at - now);
          now = at;
          if (at === c.frameAt) {
            assert.equal(ended, false, "the wait ended before the frame");
            frames.splice(0).forEach((frame) => frame());
            t.mock.timers.tick(0);
          }
          await settle();
          assert.equal(ended, at >= c.endsAt, `the wait's end at ${at} ms`);
        }
      } finally {
        globalThis.requestAnimationFrame = saved;
        delete (document as { hidden?: boolean }).hidden;
      }
    });
  }
});
