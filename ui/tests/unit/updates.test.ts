import { setGlobals } from "../support/dom.ts";
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { CHANGELOG, type ChangelogEntry } from "../../src/updates/changelog.ts";
import { UpdatesBellButton } from "../../src/updates/updatesBell.ts";
import VERSION_ORDER from "../fixtures/version-order.json";
import { compareSemver, filterEntries, readUpdatesState, UPDATES_STATE_KEY, UpdatesStateManager, type StateStore } from "../../src/updates/updatesState.ts";
import { MajorUpdateModal, showcaseCards } from "../../src/updates/majorUpdateModal.ts";
import { UpdatesDrawer } from "../../src/updates/updatesDrawer.ts";
import { asSettingsEngine, startupUpdatesPrompt } from "../../src/app/settingsWiring.ts";
import { resetAppVersionForTesting } from "../../src/host/appVersion.ts";
import { isLifecycleBadge } from "../../src/updates/changelogCard.ts";

function memoryStore(text: string | null = null): StateStore & { text: string | null; writes: number } {
  const s = {
    text,
    writes: 0,
    get: (key: string) => (key === UPDATES_STATE_KEY ? s.text : null),
    set: (_key: string, value: string) => {
      s.text = value;
      s.writes++;
    },
  };
  return s;
}

const entry = (version: string, importance = "minor", extra: Partial<ChangelogEntry> = {}): ChangelogEntry => ({
  version,
  releaseDate: "2026-01-01",
  importance,
  title: { he: `כותרת ${version}`, en: `Title ${version}` },
  summary: { he: "תקציר", en: "Summary" },
  changes: [],
  highlights: [],
  ...extra,
});

// The host's update services read the same table, so both sides order versions alike.
describe("compareSemver", () => {
  const cases = VERSION_ORDER as Array<[string, string, number]>;
  for (const [a, b, want] of cases) {
    test(`${JSON.stringify(a)} vs ${JSON.stringify(b)} → ${want}`, () => {
      assert.equal(compareSemver(a, b), want);
      assert.equal(compareSemver(b, a), -want || 0);
    });
  }
});

describe("the shipped changelog", () => {
  test("17 entries from 0.29.0 to 0.37.0: 6 major, 7 minor, 4 patch, each with every field", () => {
    const manager = new UpdatesStateManager(CHANGELOG, memoryStore());
    const all = manager.getAllEntries();
    assert.equal(all.length, 17);
    assert.equal(all[0]!.version, "0.37.0");
    assert.equal(all[0]!.importance, "major");
    assert.equal(all.at(-1)!.version, "0.29.0");
    const count = (importance: string) => all.filter((e) => e.importance === importance).length;
    assert.deepEqual([count("major"), count("minor"), count("patch")], [6, 7, 4]);
    assert.equal(new Set(all.map((e) => e.version)).size, 17);
    for (const e of all) {
      assert.match(e.releaseDate, /^\d{4}-\d{2}-\d{2}$/);
      for (const text of [e.title, e.summary, ...e.changes.map((c) => c.text)]) assert.ok(text.he && text.en, e.version);
      assert.ok(e.changes.length > 0 && e.changes.every((c) => ["features", "typography", "improvements", "fixes", "performance"].includes(c.category)), e.version);
    }
  });
});

describe("reading the stored state", () => {
  const defaults = { lastSeenVersion: "0.0.0", lastSeenMajorVersion: "0.0.0", dismissedVersions: [] };
  const cases: Array<[string, string | null, object]> = [
    ["nothing stored", null, defaults],
    ["unreadable text", "{oops", defaults],
    ["an array", "[1]", defaults],
    ["each bad field alone", JSON.stringify({ lastSeenVersion: 3, lastSeenMajorVersion: "0.35.0", dismissedVersions: "0.37.0" }), { ...defaults, lastSeenMajorVersion: "0.35.0" }],
    ["a mixed dismissed list", JSON.stringify({ dismissedVersions: ["0.37.0", 1] }), defaults],
    ["the check time kept", JSON.stringify({ lastSeenVersion: "0.36.0", lastCheckedTime: 1700000000000 }), { ...defaults, lastSeenVersion: "0.36.0", lastCheckedTime: 1700000000000 }],
  ];
  for (const [name, text, want] of cases) {
    test(name, () => {
      const saved = console.warn;
      console.warn = () => {};
      try {
        assert.deepEqual(readUpdatesState(text), want);
      } finally {
        console.warn = saved;
      }
    });
  }

  test("a stored check time survives loading and storing", () => {
    const store = memoryStore(JSON.stringify({ lastSeenVersion: "0.30.0", lastCheckedTime: 42 }));
    new UpdatesStateManager(CHANGELOG, store).markAllAsSeen();
    assert.equal(JSON.parse(store.text!).lastCheckedTime, 42);
  });
});

describe("state transitions", () => {
  const entries = [entry("0.35.2"), entry("0.36.0", "major"), entry("0.36.1"), entry("0.36.6", "patch"), entry("0.37.0", "major")];
  type Step = (m: UpdatesStateManager) => void;
  const cases: Array<[name: string, start: object | null, steps: Step[], want: object, writes: number]> = [
    ["seeing a newer minor raises only the last seen", {}, [(m) => m.markVersionAsSeen("v0.36.1")], { lastSeenVersion: "0.36.1", lastSeenMajorVersion: "0.0.0", dismissedVersions: [] }, 1],
    ["seeing a major raises both", {}, [(m) => m.markVersionAsSeen("0.36.0")], { lastSeenVersion: "0.36.0", lastSeenMajorVersion: "0.36.0", dismissedVersions: [] }, 1],
    ["seeing an older version stores nothing", { lastSeenVersion: "0.37.0", lastSeenMajorVersion: "0.37.0" }, [(m) => m.markVersionAsSeen("0.36.0")], { lastSeenVersion: "0.37.0", lastSeenMajorVersion: "0.37.0", dismissedVersions: [] }, 0],
    ["dismissing twice lists the version once", {}, [(m) => m.dismissMajorPrompt("0.37.0"), (m) => m.dismissMajorPrompt("V0.37.0")], { lastSeenVersion: "0.37.0", lastSeenMajorVersion: "0.37.0", dismissedVersions: ["0.37.0"] }, 2],
    ["dismissing an old version lowers nothing", { lastSeenVersion: "0.37.0", lastSeenMajorVersion: "0.37.0" }, [(m) => m.dismissMajorPrompt("0.36.0")], { lastSeenVersion: "0.37.0", lastSeenMajorVersion: "0.37.0", dismissedVersions: ["0.36.0"] }, 1],
    ["marking all sets the newest outright", { lastSeenVersion: "9.0.0", lastSeenMajorVersion: "9.0.0" }, [(m) => m.markAllAsSeen()], { lastSeenVersion: "0.37.0", lastSeenMajorVersion: "0.37.0", dismissedVersions: [] }, 1],
  ];
  for (const [name, start, steps, want, writes] of cases) {
    test(name, () => {
      const store = memoryStore(start === null ? null : JSON.stringify(start));
      const manager = new UpdatesStateManager(entries, store);
      const heard: unknown[] = [];
      manager.subscribe((state) => heard.push(state));
      for (const step of steps) step(manager);
      assert.deepEqual(manager.getState(), want);
      assert.equal(store.writes, writes);
      assert.equal(heard.length, writes);
      if (writes > 0) assert.deepEqual(JSON.parse(store.text!), want);
    });
  }

  test("unread counts and prompts", () => {
    const manager = new UpdatesStateManager(entries, memoryStore(JSON.stringify({ lastSeenVersion: "0.35.2" })));
    assert.equal(manager.getUnreadCount(), 4);
    assert.equal(manager.shouldPromptMajorUpdate(), true);
    assert.equal(manager.shouldPromptMajorUpdate("0.36.1"), false);
    assert.equal(manager.shouldPromptMajorUpdate("0.99.0"), false);
    assert.equal(manager.hasUnreadMinorUpdates("0.36.1"), true);
    assert.equal(manager.hasUnreadMinorUpdates(), false);
    assert.equal(manager.hasUnreadUpdates("0.35.2"), false);
    assert.equal(manager.getEntry("v0.36.6")?.version, "0.36.6");
  });

  test("a failing store and a throwing listener leave the state and the other listeners going", () => {
    const store: StateStore = { get: () => null, set: () => { throw new Error("disk full"); } };
    const manager = new UpdatesStateManager(entries, store);
    const warnings: unknown[] = [];
    const saved = console.warn;
    console.warn = (m: unknown) => warnings.push(m);
    let heard = 0;
    manager.subscribe(() => { throw new Error("boom"); });
    manager.subscribe(() => heard++);
    try {
      manager.markAllAsSeen();
    } finally {
      console.warn = saved;
    }
    assert.equal(manager.getUnreadCount(), 0);
    assert.equal(heard, 1);
    assert.deepEqual(warnings, ["[UPDATES] Failed to persist updates state:", "[UPDATES] Listener error:"]);
  });

  test("the major prompt shows once at start and not after its dialog closed", () => {
    const store = memoryStore();
    assert.equal(new UpdatesStateManager(CHANGELOG, store).shouldPromptMajorUpdate("0.37.0"), true);
    new UpdatesStateManager(CHANGELOG, store).markVersionAsSeen("0.37.0");
    assert.equal(new UpdatesStateManager(CHANGELOG, store).shouldPromptMajorUpdate("0.37.0"), false);
  });
});

describe("filterEntries", () => {
  const entries = [
    entry("0.37.0", "major", { changes: [{ category: "features", text: { he: "תוספים", en: "Plugins" } }] }),
    entry("0.34.1", "patch", { changes: [{ category: "fixes", text: { he: "תיקון קיצורים", en: "Shortcut fix" } }] }),
    entry("0.34.0", "minor", { summary: { he: "לוח", en: "Palette search" }, changes: [{ category: "improvements", text: { he: "מהיר", en: "Fast" } }] }),
  ];
  const cases: Array<[string, object, string, string[]]> = [
    ["no options", {}, "he", ["0.37.0", "0.34.1", "0.34.0"]],
    ["by importance", { importance: "major" }, "he", ["0.37.0"]],
    ["by category", { category: "fixes" }, "he", ["0.34.1"]],
    ["a version text", { searchQuery: "0.34" }, "he", ["0.34.1", "0.34.0"]],
    ["a blank search", { searchQuery: "   " }, "he", ["0.37.0", "0.34.1", "0.34.0"]],
    ["a change text in English from a Hebrew interface", { searchQuery: " SHORTCUT " }, "he", ["0.34.1"]],
    ["a change text in Hebrew from an English interface", { searchQuery: "תוספים" }, "en", ["0.37.0"]],
    ["a summary only in the interface language", { searchQuery: "palette" }, "he", []],
    ["a summary in the interface language", { searchQuery: "palette" }, "en", ["0.34.0"]],
    ["major chip, then a minor-only text", { importance: "major", searchQuery: "fast" }, "en", []],
  ];
  for (const [name, options, language, want] of cases) {
    test(name, () => assert.deepEqual(filterEntries(entries, options, language).map((e) => e.version), want));
  }
});

describe("bell and cards", () => {
  const versions = (n: number) => Array.from({ length: n }, (_, i) => entry(`1.${i}.0`));
  const cases: Array<[number, string, boolean]> = [
    [0, "", false],
    [1, "1", true],
    [99, "99", true],
    [100, "99+", true],
  ];
  for (const [n, text, unread] of cases) {
    test(`${n} unseen versions show ${JSON.stringify(text)}`, () => {
      const bell = new UpdatesBellButton({}, new UpdatesStateManager(versions(n), memoryStore()));
      const dot = bell.element.querySelector(".vmr-updates-unread-dot")!;
      assert.equal(dot.textContent, text);
      assert.equal(dot.classList.contains("vmr-visible"), unread);
      assert.equal(bell.element.classList.contains("vmr-has-unread"), unread);
      assert.equal((bell.element.getAttribute("aria-label") ?? "").includes(`(${n} `), unread);
      bell.destroy();
    });
  }

  test("the bell clears when everything is marked seen, and stops listening once destroyed", () => {
    const manager = new UpdatesStateManager(versions(3), memoryStore());
    const bell = new UpdatesBellButton({}, manager);
    manager.markAllAsSeen();
    assert.equal(bell.element.classList.contains("vmr-has-unread"), false);
    bell.destroy();
    manager.dismissMajorPrompt("9.0.0");
    assert.equal(bell.element.classList.contains("vmr-has-unread"), false);
  });

  test("showcase cards: the highlights, else the first four changes", () => {
    const change = (i: number) => ({ category: "fixes", text: { he: `ש${i}`, en: `c${i}` } });
    const plain = entry("1.0.0", "major", { changes: [1, 2, 3, 4, 5].map(change) });
    assert.deepEqual(showcaseCards(plain).map((c) => [c.id, c.title.en, c.description.en]), [1, 2, 3, 4].map((i) => ["fixes", "Highlight", `c${i}`]));
    const shown = CHANGELOG.find((e) => e.version === "0.37.0")!;
    assert.equal(showcaseCards(shown), shown.highlights);
  });

  const badges: Array<[object | undefined, boolean]> = [
    [{ he: " גרסה נוכחית ", en: "x" }, true],
    [{ he: "x", en: " Previous Version " }, true],
    [{ he: "חדש", en: "New" }, false],
    [undefined, false],
  ];
  for (const [badge, want] of badges) test(`lifecycle badge ${JSON.stringify(badge)}`, () => assert.equal(isLifecycleBadge(badge as never), want));
});

describe("the screens over a state", () => {
  test("closing the major-release dialog: ticked dismisses and raises both, unticked marks seen", () => {
    const cases: Array<[boolean, object]> = [
      [true, { lastSeenVersion: "0.37.0", lastSeenMajorVersion: "0.37.0", dismissedVersions: ["0.37.0"] }],
      [false, { lastSeenVersion: "0.37.0", lastSeenMajorVersion: "0.37.0", dismissedVersions: [] }],
    ];
    for (const [ticked, want] of cases) {
      const manager = new UpdatesStateManager(CHANGELOG, memoryStore());
      const modal = new MajorUpdateModal({}, manager);
      modal.show("0.37.0");
      const box = modal.element.querySelector<HTMLInputElement>('input[type="checkbox"]')!;
      box.checked = ticked;
      box.dispatchEvent(new Event("change"));
      modal.hide();
      modal.hide();
      assert.deepEqual(manager.getState(), want);
      assert.equal(manager.shouldPromptMajorUpdate("0.37.0"), false);
      modal.element.remove();
    }
  });

  test("the drawer for one version marks only it; the newest card is open and current; a lifecycle badge is not shown", () => {
    const entries = [entry("0.37.0", "major", { badge: { he: "גרסה נוכחית", en: "Current version" } }), entry("0.36.0", "minor", { badge: { he: "חדש", en: "New" } }), entry("0.35.0", "major")];
    const manager = new UpdatesStateManager(entries, memoryStore());
    const drawer = new UpdatesDrawer({}, manager);
    drawer.show("0.36.0");
    assert.deepEqual(manager.getState(), { lastSeenVersion: "0.36.0", lastSeenMajorVersion: "0.0.0", dismissedVersions: [] });
    const cards = Array.from(drawer.element.querySelectorAll<HTMLElement>(".vmr-changelog-card"));
    assert.deepEqual(cards.map((c) => [c.dataset["version"], c.classList.contains("vmr-changelog-expanded")]), [["0.37.0", true], ["0.36.0", false], ["0.35.0", false]]);
    assert.deepEqual(cards.map((c) => c.querySelectorAll(".vmr-badge").length), [1, 1, 0]);
    assert.ok(cards[0]!.querySelector(".vmr-badge-success"));
    drawer.hide();
    drawer.element.remove();
  });
});

describe("the controller's seams", () => {
  test("an engine serves the plugins tab only when it has every operation the tab uses", () => {
    const full = { getPlugins: () => [], isActivated: () => false, togglePlugin: async () => true, setSafeMode: async () => true, getIsSafeMode: () => true, getIsSaferActive: () => false, openPluginsFolder: async () => true, loadPlugins: async () => [] };
    assert.equal(asSettingsEngine(full), full);
    const { getIsSafeMode: _dropped, ...partial } = full;
    assert.equal(asSettingsEngine(partial).getIsSafeMode(), false);
    assert.deepEqual(asSettingsEngine(null).getPlugins(), []);
  });

  test("the start-up prompt names the running version once its announcement is due", async () => {
    setGlobals({});
    resetAppVersionForTesting();
    const cases: Array<[object | null, string | null]> = [
      [null, "0.37.0"],
      [{ lastSeenMajorVersion: "0.37.0" }, null],
      [{ dismissedVersions: ["0.37.0"] }, null],
    ];
    for (const [state, want] of cases) {
      const manager = new UpdatesStateManager(CHANGELOG, memoryStore(state ? JSON.stringify(state) : null));
      assert.equal(await startupUpdatesPrompt(manager), want);
    }
  });
});
