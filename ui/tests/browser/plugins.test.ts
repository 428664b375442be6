// The plugin engine in Chromium with the stand-in host: the fixture plugins
// run in real workers started from blob addresses, under the page's policy,
// the configuration's header, or both, and reach the page only by messages.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import type { Page } from "playwright-core";
import { useBrowserSession } from "../support/browserSession.ts";
import { listed } from "../support/pluginFixtures.ts";
import { tooLargeText } from "../../src/plugins/pluginMessages.ts";
import { startForeignServer } from "../support/testServer.ts";
import type { StandInCase } from "../support/standInHost.ts";

const session = useBrowserSession();
let foreign: Awaited<ReturnType<typeof startForeignServer>>;
before(async () => {
  foreign = await startForeignServer();
});
after(() => foreign?.close());

const STORY = [
  { id: "01HZX3K0000000000000000001", styleId: "body", text: "bold and plain", spans: [{ start: 0, end: 4, format: { fontWeight: 700 } }] },
  { id: "01HZX3K0000000000000000002", styleId: "body", text: "שלום world", patch: { alignment: "Center" } },
];

interface Open {
  page: Page;
  errors: string[];
}

async function openEngine(
  list: unknown[],
  options: { status?: Record<string, unknown>; policies?: StandInCase["policies"]; title?: string; before?: string } = {},
): Promise<Open> {
  const testCase: StandInCase = {
    bootstrap: { settings: { vmr_lang: "en" } },
    answers: {
      vmr_get_plugins: { result: list },
      vmr_get_plugin_system_status: { result: { isSafeMode: false, isSaferActive: false, ...options.status } },
      vmr_get_app_info: { result: { version: "0.37.0" } },
    },
  };
  if (options.policies) testCase.policies = options.policies;
  const opened = await session.openPage("plugins", testCase);
  if (options.before) await opened.page.evaluate(options.before);
  await opened.page.evaluate(
    async ({ story, title }) => {
      const w = window as any;
      // Counts the workers the page starts; a case may also take workers away.
      const Original = w.Worker;
      w.__workers = 0;
      if (Original) {
        w.Worker = class extends Original {
          constructor(url: string) {
            super(url);
            w.__workers++;
          }
        };
      }
      w.__p = w.__VMR_PAGE__.setup({ story, title });
      await w.__p.engine.loadPlugins();
    },
    { story: STORY, title: options.title ?? "" },
  );
  return opened;
}

const plugins = (page: Page): Promise<Array<{ id: string; name: string; error: string | null; active: boolean }>> =>
  page.evaluate(() => (window as any).__p.engine.getPlugins().map((p: any) => ({ id: p.id, name: p.name, error: p.error ?? null, active: (window as any).__p.engine.isActivated(p.id) })));
const toasts = (page: Page) => page.evaluate(() => (window as any).__p.record.toasts as Array<[string, boolean]>);
const story = (page: Page) => page.evaluate(() => (window as any).__p.editor.getStory(true));
const paletteTitles = async (page: Page) => {
  await page.evaluate(() => (window as any).__p.palette.show());
  const titles = await page.evaluate(() => Array.from(document.querySelectorAll(".vmr-palette-item .vmr-palette-title"), (e) => e.textContent));
  await page.evaluate(() => (window as any).__p.palette.hide());
  return titles;
};

// Chooses a command in the palette by its title, as a user does.
async function choose(page: Page, title: string): Promise<void> {
  await page.evaluate(() => (window as any).__p.palette.show());
  await page.locator(".vmr-palette-input").fill(title);
  await page.waitForFunction((t) => document.querySelector(".vmr-palette-item.active .vmr-palette-title")?.textContent === t, title);
  await page.keyboard.press("Enter");
}

// Waits for a count of the page's record, or for an entry's error. The
// conditions are functions: the page's policy allows no predicate as text.
const wait = { timeout: 15000 };
const toastCount = (page: Page, n: number) => page.waitForFunction((k) => (window as any).__p.record.toasts.length >= k, n, wait);
const storyChanges = (page: Page, n: number) => page.waitForFunction((k) => (window as any).__p.record.storyChanges >= k, n, wait);
const pluginError = (page: Page, id: string) =>
  page.waitForFunction((which) => (window as any).__p.engine.getPlugins().some((e: any) => e.id === which && e.error !== undefined), id, wait);
// The palette has a plugin's command once its worker has registered it.
const hasCommand = (page: Page, title: string) =>
  page.waitForFunction(
    (t) => {
      const p = (window as any).__p.palette;
      return (p.items as Array<{ title: string }>).some((i) => i.title === t);
    },
    title,
    { timeout: 15000 },
  );

for (const policies of ["both", "header", "meta"] as const) {
  test(`plugins listed, started once and run in workers (${policies} policy)`, async () => {
    const list = [listed("no-permissions"), listed("twice"), listed("twice-again"), listed("empty"), listed("no-commands"), { manifest: { id: "" } }];
    const { page, errors } = await openEngine(list, { policies });
    await hasCommand(page, "Environment");
    await hasCommand(page, "Which copy");
    await page.evaluate(() => (window as any).__p.engine.loadPlugins());
    await pluginError(page, "no-commands");
    assert.deepEqual(await plugins(page), [
      { id: "no-permissions", name: "Everything but the network", error: null, active: true },
      { id: "twice", name: "Twice", error: null, active: true },
      { id: "empty", name: "Empty", error: null, active: false },
      { id: "no-commands", name: "No commands", error: (await plugins(page))[3]!.error, active: true },
    ]);
    assert.match((await plugins(page))[3]!.error!, /^\[VMR-SECURITY\] Permission denied/);
    assert.equal(await page.evaluate(() => (window as any).__workers), 3, "each plugin started once");
    const titles = await paletteTitles(page);
    assert.ok(!titles.includes("Sneaked in") && !titles.includes("Refused"), titles.join());
    await choose(page, "Environment");
    await toastCount(page, 1);
    await choose(page, "Which copy");
    await toastCount(page, 2);
    assert.deepEqual(await toasts(page), [
      [JSON.stringify({ platform: "linux", appVersion: "0.37.0", id: "no-permissions" }), false],
      ["first", false],
    ]);
    assert.deepEqual(errors, []);
    await page.close();
  });
}

test("a plugin's edits keep the formatting, are one story change each and one undo", async () => {
  const { page } = await openEngine([listed("no-permissions")]);
  await hasCommand(page, "Upper-case Latin letters");
  await choose(page, "Upper-case Latin letters");
  await storyChanges(page, 1);
  const upper = await story(page);
  assert.deepEqual(upper, [
    { ...STORY[0], text: "BOLD AND PLAIN" },
    { ...STORY[1], text: "שלום WORLD" },
  ]);
  assert.equal(await page.evaluate(() => (window as any).__p.record.storyChanges), 1);
  assert.equal(await page.evaluate(() => (window as any).__p.editor.undo()), true);
  assert.deepEqual(await story(page), STORY);

  const cases: Array<[string, string[]]> = [
    ["Insert at the start", ["ראשון", STORY[0]!.text, STORY[1]!.text]],
    ["Insert at the end", ["ראשון", STORY[0]!.text, STORY[1]!.text, "אחרון"]],
  ];
  for (const [title, texts] of cases) {
    const changes = await page.evaluate(() => (window as any).__p.record.storyChanges);
    await choose(page, title);
    await storyChanges(page, changes + 1);
    const now = await story(page);
    assert.deepEqual(now.map((p: { text: string }) => p.text), texts, title);
    assert.ok(now.every((p: { id: string }) => /^[0-7][0-9A-HJKMNP-TV-Z]{25}$/.test(p.id)), "new paragraphs get ids of the story's kind");
  }
  await choose(page, "Change a copy");
  await toastCount(page, 1);
  assert.deepEqual(await toasts(page), [["ראשון", false]], "a changed copy of the story changes nothing");
  const before = await story(page);
  const changesBefore = await page.evaluate(() => (window as any).__p.record.storyChanges);
  await choose(page, "Bad requests");
  await toastCount(page, 2);
  assert.deepEqual(await story(page), before, "a list with a bad element leaves the story as it was");
  assert.equal(await page.evaluate(() => (window as any).__p.record.storyChanges), changesBefore);
  assert.deepEqual(await page.evaluate(() => (window as any).__p.record.views), []);
  await page.close();
});

test("document text over its bound: the plugin hears why, the story stays as it was, the console notes it once", async () => {
  const { page } = await openEngine([listed("too-large")]);
  const notes: string[] = [];
  page.on("console", (m) => {
    if (m.type() === "warning" && m.text().includes("too-large")) notes.push(m.text());
  });
  await hasCommand(page, "Post too much");
  const before = await story(page);
  await choose(page, "Story of too much");
  await toastCount(page, 2);
  await choose(page, "Replace with too much");
  await toastCount(page, 3);
  await choose(page, "Post too much");
  await toastCount(page, 4);
  await pluginError(page, "too-large");
  assert.deepEqual(await toasts(page), [
    [tooLargeText("loadStory"), false],
    ["unchanged", false],
    [tooLargeText("replaceSelection"), false],
    ["posted", false],
  ]);
  assert.deepEqual(await story(page), before);
  assert.equal(await page.evaluate(() => (window as any).__p.record.storyChanges), 0);
  // Both messages that went around the worker's interface were refused by the page.
  await page.waitForFunction(() => (window as any).__p.engine.getPlugins()[0].error?.startsWith("replaceSelection"), null, wait);
  assert.equal((await plugins(page))[0]!.active, true);
  assert.equal(notes.length, 1, notes.join("\n"));
  await page.close();
});

test("a command that throws leaves its error and no toast; one that may not read the story is refused", async () => {
  const { page } = await openEngine([listed("throws"), listed("network-only")]);
  await hasCommand(page, "Fail");
  await choose(page, "Fail");
  await pluginError(page, "throws");
  await pluginError(page, "network-only");
  const [thrower, networkOnly] = await plugins(page);
  assert.equal(thrower!.error, "failed on purpose");
  assert.equal(thrower!.active, true);
  assert.equal(networkOnly!.error, "[VMR-SECURITY] Permission denied: requires 'document:read' to read story");
  assert.deepEqual(await toasts(page), []);
  await page.close();
});

test("a disabled plugin stops changing the story at once; enabling starts it afresh", async () => {
  const { page } = await openEngine([listed("timer")]);
  await storyChanges(page, 3);
  await page.evaluate(() => (window as any).__p.engine.togglePlugin("timer", false));
  const stopped = await story(page);
  const changes = await page.evaluate(() => (window as any).__p.record.storyChanges);
  // Long enough for a dozen of the timer's writes, were it still running.
  await page.waitForTimeout(300);
  assert.deepEqual(await story(page), stopped);
  assert.equal(await page.evaluate(() => (window as any).__p.record.storyChanges), changes);
  assert.equal(await page.evaluate(() => (window as any).__p.engine.isActivated("timer")), false);
  await page.evaluate(() => (window as any).__p.engine.togglePlugin("timer", true));
  await storyChanges(page, changes + 2);
  assert.equal(await page.evaluate(() => (window as any).__workers), 2);
  await page.close();
});

// What the network fixture reports of each road to the other origin.
async function probeNetwork(permissions: string[], options: { policies?: StandInCase["policies"]; status?: Record<string, unknown> } = {}) {
  const item = listed("network");
  (item["manifest"] as Record<string, unknown>)["permissions"] = permissions;
  const { page } = await openEngine([item], { ...options, title: foreign.origin });
  await hasCommand(page, "Probe the network");
  await choose(page, "Probe the network");
  await toastCount(page, 1);
  const text = (await toasts(page))[0]![0];
  await page.close();
  return JSON.parse(text) as Record<string, string>;
}

for (const policies of ["both", "header", "meta"] as const) {
  test(`the network: no road to another origin, with or without the permission (${policies} policy)`, async () => {
    const hits = foreign.hits();
    const blocked = await probeNetwork(["ui:commands", "ui:notifications"], { policies });
    assert.deepEqual(blocked, {
      fetch: "threw: [VMR-SECURITY] Network access blocked in plugin worker.",
      xhr: "absent",
      webSocket: "absent",
      eventSource: "absent",
      webSocketStream: "absent",
      fontFace: "absent",
      import: "refused",
      sameOrigin: "threw: [VMR-SECURITY] Network access blocked in plugin worker.",
    });
    const allowed = await probeNetwork(["ui:commands", "ui:notifications", "network:fetch"], { policies });
    for (const road of ["fetch", "xhr", "webSocket", "eventSource", "import"]) assert.match(allowed[road]!, /^(refused|threw)/, `${road}: ${allowed[road]}`);
    for (const road of ["webSocketStream", "fontFace"]) assert.match(allowed[road]!, /^(refused|threw|absent)/, `${road}: ${allowed[road]}`);
    assert.equal(allowed["sameOrigin"], "status 200", "the page's own origin stays open to a plugin with the permission");
    assert.equal(foreign.hits(), hits, "the other origin got no request");
  });
}

test("the filter mode blocks fetch even for a plugin that declares the network", async () => {
  const result = await probeNetwork(["ui:commands", "ui:notifications", "network:fetch"], { status: { isSaferActive: true } });
  assert.equal(result["fetch"], "threw: [VMR-SECURITY] Network access blocked in plugin worker.");
  assert.equal(result["xhr"], "absent");
});

test("without workers no plugin runs; a worker that cannot start leaves the next one running", async () => {
  const cases: Array<[string, string, Array<{ id: string; error: string | null; active: boolean }>]> = [
    [
      "no workers",
      "delete window.Worker;",
      [
        { id: "no-permissions", error: "workers unavailable", active: false },
        { id: "throws", error: "workers unavailable", active: false },
      ],
    ],
    [
      "the first worker fails to start",
      "const W = window.Worker; let first = true; window.Worker = function (url) { if (first) { first = false; throw new Error('no worker today'); } return new W(url); };",
      [
        { id: "no-permissions", error: "no worker today", active: false },
        { id: "throws", error: null, active: true },
      ],
    ],
  ];
  for (const [name, prepare, expected] of cases) {
    const { page } = await openEngine([listed("no-permissions"), listed("throws")], { before: prepare });
    assert.deepEqual(
      (await plugins(page)).map(({ id, error, active }) => ({ id, error, active })),
      expected,
      name,
    );
    if (name === "the first worker fails to start") await hasCommand(page, "Fail");
    assert.equal((await paletteTitles(page)).includes("Ping"), false, name);
    await page.close();
  }
});

test("the settings dialog's plugins tab lists the engine's entries with the permissions they hold", async () => {
  const { page } = await openEngine([listed("no-permissions"), listed("network-only"), listed("empty")]);
  await pluginError(page, "network-only");
  const cards = await page.evaluate(() => {
    (window as any).__p.settings().show("plugins");
    return Array.from(document.querySelectorAll(".vmr-plugin-card"), (card) => [
      card.getAttribute("data-plugin"),
      Array.from(card.querySelectorAll("[data-permission]"), (tag) => tag.getAttribute("data-permission")).join(" "),
      card.querySelector(".vmr-plugin-error")?.textContent ?? "",
    ]);
  });
  assert.deepEqual(cards, [
    ["no-permissions", "ui:notifications ui:commands ui:modals document:read document:write canvas:navigate", ""],
    ["network-only", "network:fetch", "Load error: [VMR-SECURITY] Permission denied: requires 'document:read' to read story"],
    ["empty", "ui:notifications ui:commands ui:modals document:read document:write canvas:navigate", ""],
  ]);
  await page.close();
});
