// Driving the application page in Chromium as a user would, for the tests
// that run the whole page: start it, make a new document, type into the
// story editor, wait for the engine's pages.
import type { Page } from "playwright-core";
import type { BrowserSession } from "./browserSession.ts";
import type { StandInCase } from "./standInHost.ts";

// The running version's announcement counted as seen, so no dialog opens over the page at idle time.
export const SEEN_UPDATES = { vmr_updates_state_v1: JSON.stringify({ lastSeenVersion: "0.37.0", lastSeenMajorVersion: "0.37.0", dismissedVersions: [] }) };

/** The page with the case's stand-in host; the draft question and the announcement stay away. */
export async function startApp(session: BrowserSession, testCase: StandInCase = {}): Promise<Page> {
  const page = await session.browser.newPage({ viewport: { width: 1600, height: 1000 } });
  await page.addInitScript(() => {
    (window as unknown as Record<string, unknown>)["__VMR_TEST_ENV__"] = true;
  });
  await page.goto(session.server.origin + session.server.addCase({ bootstrap: { settings: SEEN_UPDATES }, ...testCase }));
  await page.waitForFunction(() => (window as any).vmrApp !== undefined);
  return page;
}

export async function newDocument(page: Page, template: string): Promise<void> {
  await page.evaluate((t) => (window as any).vmrApp.files.handleTemplateSelect(t), template);
}

/** Types at the end of the first paragraph of the story editor, in split view. */
export async function typeInStory(page: Page, text: string): Promise<void> {
  await page.evaluate(() => (window as any).vmrApp.views.setViewMode("split"));
  await page.waitForFunction(() => {
    const e = document.querySelector<HTMLElement>(".vmr-story-editor-content");
    return !!e && e.offsetParent !== null;
  });
  await page.evaluate(() => {
    const editor = document.querySelector<HTMLElement>(".vmr-story-editor-content")!;
    editor.focus();
    const first = editor.querySelector("[data-para-id]") ?? editor;
    const range = document.createRange();
    range.selectNodeContents(first);
    range.collapse(false);
    const selection = getSelection()!;
    selection.removeAllRanges();
    selection.addRange(range);
  });
  await page.keyboard.type(text);
}

export async function waitForEnginePages(page: Page, timeout = 60_000): Promise<void> {
  await page.waitForFunction(() => !!document.querySelector(".vmr-page-layout-engine") && !document.querySelector("[data-fallback]"), undefined, { timeout });
}
