// The story side inside the application page: the controller's workbench
// holds the story panel and its divider, the window's shortcuts reach the
// find bar, and the Hebrew actions run as system actions on the active flow.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import type { Page } from "playwright-core";
import type { StoryParagraph } from "../../src/document/types.ts";
import { useBrowserSession } from "../support/browserSession.ts";
import { startApp, typeInStory } from "../support/appDriver.ts";

const session = useBrowserSession();

async function appWithStory(paragraphs: StoryParagraph[], width = 1600): Promise<Page> {
  const page = await startApp(session);
  await page.setViewportSize({ width, height: 900 });
  await page.evaluate((ps) => {
    const app = (window as any).vmrApp;
    app.activeFlowId = "gemara";
    app.layout.loadStory(ps);
    app.views.setViewMode("split");
  }, paragraphs);
  return page;
}

const storyText = (page: Page): Promise<string[]> => page.evaluate(() => (window as any).vmrApp.storyEditor.getStory(true).map((p: StoryParagraph) => p.text));

describe("the story panel in the application", () => {
  test("split view shows the panel with its toolbar and divider beside the canvas", async () => {
    const page = await appWithStory([{ id: "g-1", styleId: "", text: "אמר רבא" }]);
    const layout = await page.evaluate(() => {
      const workbench = document.querySelector(".vmr-workbench-main")!;
      const kids = [...workbench.children].map((c) => c.className.split(" ")[0]);
      const panel = document.querySelector<HTMLElement>(".vmr-story-panel")!;
      return {
        panelShown: panel.offsetParent !== null,
        dividerShown: document.querySelector<HTMLElement>(".vmr-split-divider")!.offsetParent !== null,
        toolbar: !!panel.querySelector(".vmr-story-toolbar[role=toolbar]"),
        editorInScroll: !!panel.querySelector(".vmr-story-scroll .vmr-story-editor-content"),
        order: kids.indexOf("vmr-story-panel") < kids.indexOf("vmr-split-divider"),
      };
    });
    assert.deepEqual(layout, { panelShown: true, dividerShown: true, toolbar: true, editorInScroll: true, order: true });
  });

  test("the panel out of view is parked: not shown, the editor's focus given up, and shown again as it was", async () => {
    const page = await appWithStory([{ id: "g-1", styleId: "", text: "אמר רבא" }, { id: "g-2", styleId: "", text: "תנו רבנן" }]);
    const state = () => page.evaluate(() => {
      const panel = document.querySelector<HTMLElement>(".vmr-story-panel")!;
      return { width: Math.round(panel.getBoundingClientRect().width) > 0, focusInside: panel.contains(document.activeElement), text: panel.querySelector(".vmr-story-editor-content")!.textContent };
    });
    await page.evaluate(() => (document.querySelector(".vmr-story-editor-content") as HTMLElement).focus());
    const shown = await state();
    assert.deepEqual([shown.width, shown.focusInside], [true, true]);
    await page.evaluate(() => (window as any).vmrApp.views.setViewMode("canvas"));
    assert.deepEqual(await state(), { ...shown, width: false, focusInside: false });
    await page.keyboard.type("x");
    await page.evaluate(() => (window as any).vmrApp.views.setViewMode("split"));
    assert.deepEqual((await state()).text, shown.text, "keys typed in the canvas view never reach the parked editor");
    assert.equal((await state()).width, true);
    await page.close();
  });

  test("Ctrl+F on the window and in the editor open the find bar once; Escape closes it", async () => {
    const page = await appWithStory([{ id: "g-1", styleId: "", text: "שלום" }]);
    const shown = () => page.evaluate(() => !(document.querySelector(".vmr-story-find-bar") as HTMLElement).hidden);
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await page.keyboard.press("Control+f");
    assert.equal(await shown(), true);
    await page.keyboard.press("Escape");
    assert.equal(await shown(), false);
    await page.evaluate(() => (window as any).vmrApp.storyEditor.getElement().focus());
    await page.keyboard.press("Control+f");
    assert.equal(await shown(), true);
    await page.keyboard.press("Escape");
    assert.equal(await shown(), false);
  });

  test("the divider never makes the panel narrower than 320 pixels in a narrow window", async () => {
    const page = await appWithStory([{ id: "g-1", styleId: "", text: "א" }], 700);
    await page.focus(".vmr-split-divider");
    for (let i = 0; i < 20; i++) await page.keyboard.press("ArrowRight");
    const width = await page.evaluate(() => document.querySelector(".vmr-story-panel")!.getBoundingClientRect().width);
    assert.equal(Math.round(width), 320);
  });

  test("the shield as a system action changes the active flow and one undo takes it back", async () => {
    const page = await appWithStory([{ id: "g-1", styleId: "", text: "אל שדי" }]);
    await page.evaluate(() => (window as any).vmrApp.system.handleSystemAction("shield-divine-names"));
    await page.evaluate(() => (window as any).vmrApp.system.handleSystemAction("shield-divine-names"));
    assert.deepEqual(await storyText(page), ["אל \u2060שדי\u2060"]);
    await page.evaluate(() => (window as any).vmrApp.story.undoOrRedo(false));
    assert.deepEqual(await storyText(page), ["אל שדי"]);
    assert.equal(await page.evaluate(() => (window as any).vmrApp.documentState.flows.gemara[0].text), "אל שדי");
  });

  test("the clean-up action opens the wizard on the active flow; applying it is one undo step", async () => {
    const page = await appWithStory([{ id: "g-1", styleId: "", text: "שלום  עולם ." }]);
    await page.evaluate(() => (window as any).vmrApp.system.handleSystemAction("open-text-cleanup"));
    await page.click("[data-action=cleanup-apply]");
    assert.deepEqual(await storyText(page), ["שלום עולם."]);
    assert.equal(await page.evaluate(() => (window as any).vmrApp.storyEditor.getUndoCount()), 1);
    assert.equal(await page.locator("[data-action=cleanup-apply]").count() === 0 || !(await page.locator("[data-action=cleanup-apply]").isVisible()), true);
  });

  test("typing marks the document unsaved, though the layout reads the story before the editor's change notice", async () => {
    const page = await appWithStory([{ id: "g-1", styleId: "", text: "שלום" }]);
    await page.evaluate(() => (window as any).vmrApp.files.setDirty(false));
    await typeInStory(page, " עולם");
    await page.waitForFunction(() => (window as any).vmrApp.isDirty === true && document.title.startsWith("• "));
    // Once the layout has read the story into the document it is still unsaved.
    await page.waitForFunction(() => (window as any).vmrApp.documentState.flows.gemara[0].text === "שלום עולם");
    assert.equal(await page.evaluate(() => (window as any).vmrApp.isDirty), true);
  });
});
