// The application page in WebKitGTK, on the real host's document commands:
// it starts, takes typing in the story editor through the driver's keys,
// and saves the typed text.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { FORWARDED_COMMANDS } from "../support/forwardingHost.ts";
import { useWebKitLeg } from "../support/webkitLeg.ts";
import { SEEN_UPDATES } from "../support/appDriver.ts";

const leg = useWebKitLeg({ forward: true });

// Polls `script` (a function body answering a value) until it is true.
async function waitFor(what: string, script: string, timeoutMs = 60_000): Promise<void> {
  const end = Date.now() + timeoutMs;
  while (!(await leg.session.execute<boolean>(script))) {
    if (Date.now() > end) {
      const state = await leg.session.execute<string>("return JSON.stringify([document.title, window.vmrApp?.isDirty])");
      throw new Error(`waited for ${what}: ${state}`);
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The application on the real host's commands, autosave off, its book made
// from `template` as the template chooser makes it.
async function startWithTemplate(template: string): Promise<void> {
  const address = leg.server.addCase({ bootstrap: { settings: { ...SEEN_UPDATES, vmr_autosave_enabled: "false" } }, forward: FORWARDED_COMMANDS });
  await leg.session.navigate(leg.server.origin + address);
  await waitFor("the controller", "return window.vmrApp !== undefined && performance.getEntriesByName('vmr-ui-built').length === 1");
  await leg.session.executeAsync(
    "const done = arguments[arguments.length - 1]; window.__VMR_TEST_ENV__ = true; window.vmrApp.files.handleTemplateSelect(arguments[0]).then(() => done(true), (e) => done(String(e)));",
    [template],
  );
}

describe("the application in WebKitGTK", () => {
  test("start, typing in the story editor, save", async () => {
    // Autosave off: the save is the one Ctrl+S asks for.
    await startWithTemplate("gemara");
    await leg.session.execute("window.vmrApp.views.setViewMode('split');");
    await waitFor("the story editor", "const e = document.querySelector('.vmr-story-editor-content'); return !!e && e.offsetParent !== null && e.textContent.length > 0");
    await leg.session.execute(
      "const e = document.querySelector('.vmr-story-editor-content'); e.focus(); const p = e.querySelector('[data-para-id]');" +
        " const r = document.createRange(); r.selectNodeContents(p); r.collapse(false); const s = getSelection(); s.removeAllRanges(); s.addRange(r);",
    );
    await leg.session.pressKeys([..." אלהים"]);
    await waitFor("the unsaved mark", "return document.title.startsWith('• ')");
    await waitFor("the typed word in the page document", "return JSON.stringify(window.vmrApp.documentState.flows.gemara).includes('אלהים')");
    assert.equal(await leg.session.execute<number>("return performance.getEntriesByName('vmr-story-keystroke').length"), 1);
    await leg.session.pressKeys(["s"], ["\uE009"]);
    await waitFor("the save", "return !document.title.startsWith('• ')");
    const save = leg.host!.calls.find((c) => c.command === "vmr_save_document" && JSON.stringify(c.args).includes("אלהים"));
    assert.ok(save, "no save reached the host");
    assert.equal(save.ok, true, save.error);
    assert.match(JSON.stringify(save.args), /אלהים/);
  });

  test("the structure bar's rail stands beside its panel, and a long book's cards scroll inside the panel", async () => {
    await startWithTemplate("prose");
    await waitFor("the pages tab", "return !!document.querySelector('.vmr-structure-body .vmr-page-card')");
    // The cards of a 200-page book, as the layout hands them to the bar.
    await leg.session.execute(
      "window.vmrApp.structureBar.setPages(Array.from({ length: 200 }, (_, i) => ({ pageIndex: i, gematria: String(i + 1), widthPt: 482, heightPt: 680 })), 0);",
    );
    const box = (css: string) =>
      `const b = document.querySelector('${css}').getBoundingClientRect(); return { top: Math.round(b.top), bottom: Math.round(b.bottom), left: Math.round(b.left), right: Math.round(b.right) };`;
    type Box = { top: number; bottom: number; left: number; right: number };
    const work = await leg.session.execute<Box>(box(".vmr-workbench-main"));
    const rail = await leg.session.execute<Box>(box(".vmr-rail"));
    const panel = await leg.session.execute<Box>(box(".vmr-structure-bar"));
    const body = await leg.session.execute<Box>(box(".vmr-structure-body"));
    assert.deepEqual([rail.top, rail.bottom, panel.top, panel.bottom], [work.top, work.bottom, work.top, work.bottom]);
    assert.ok(rail.left >= panel.right || rail.right <= panel.left, `rail ${JSON.stringify(rail)} overlaps the panel ${JSON.stringify(panel)}`);
    assert.ok(body.bottom <= work.bottom, `the cards' list ends at ${body.bottom}, below the work area's ${work.bottom}`);
    // The wheel over the list scrolls the list, and the work area stays where it is.
    const scrolled = await leg.session.execute<{ list: number; work: number; card: boolean }>(
      "const list = document.querySelector('.vmr-structure-body'); list.scrollTop = list.scrollHeight;" +
        " const last = document.querySelector('.vmr-page-card[data-page-index=\"199\"]');" +
        " return { list: list.scrollTop, work: document.querySelector('.vmr-workbench-main').scrollTop, card: !!last && last.getBoundingClientRect().bottom <= list.getBoundingClientRect().bottom + 1 };",
    );
    assert.ok(scrolled.list > 0, "the cards' list does not scroll");
    assert.deepEqual([scrolled.work, scrolled.card], [0, true]);
  });
});
