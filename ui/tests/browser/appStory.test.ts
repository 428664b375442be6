// The story side inside the application page: the controller's workbench
// holds the story panel and its divider, the window's shortcuts reach the
// find bar, and the Hebrew actions run as system actions on the active flow.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import type { Page } from "playwright-core";
import type { StoryParagraph } from "../../src/document/types.ts";
import { useBrowserSession } from "../support/browserSession.ts";
import { startApp } from "../support/appDriver.ts";

const session = useBrowserSession();

async function appWithStory(paragraphs: StoryParagraph[], width = 1600): Promise<Page> {
  const page = await startApp(session);
  await page.setViewportSize({ width, height: 900 });
  await page.evaluate((ps) => {
    const app = (window as any).vmrApp;
    app.activeFlowId = "gemara";
    app.loadStory(ps);
    app.setViewMode("split");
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
    await page.evaluate(() => (window as any).vmrApp.handleSystemAction("shield-divine-names"));
    await page.evaluate(() => (window as any).vmrApp.handleSystemAction("shield-divine-names"));
    assert.deepEqual(await storyText(page), ["אל \u2060שדי\u2060"]);
    await page.evaluate(() => (window as any).vmrApp.undoOrRedo(false));
    assert.deepEqual(await storyText(page), ["אל שדי"]);
  });
});
