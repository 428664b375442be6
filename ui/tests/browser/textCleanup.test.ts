// The text clean-up wizard over the story editor in Chromium, both mounted
// through the harness: the wizard's summary follows a switch, Apply cleans the
// editor's story, and one undo brings the story back.
import assert from "node:assert/strict";
import { test } from "node:test";
import type { StoryParagraph } from "../../src/document/types.ts";
import { useBrowserSession } from "../support/browserSession.ts";

const session = useBrowserSession();

const STORY: StoryParagraph[] = [
  { id: "a", styleId: "", text: "דבור  המתחיל. כך  אמר ר' יוסי", spans: [{ start: 24, end: 29, format: { italic: true } }] },
  { id: "b", styleId: "", text: "" },
  { id: "c", styleId: "", text: " " },
  { id: "d", styleId: "", text: 'שאלה ,צה"ל' },
];

test("a clean-up applied through the wizard is undone by one undo", async () => {
  const { page, errors } = await session.openPage("bars", { harness: true, bootstrap: { settings: { vmr_lang: "en" } } });
  await page.evaluate((story) => {
    const w = window as any;
    const h = w.__VMR_HARNESS__;
    const host = document.createElement("div");
    document.body.replaceChildren(host);
    w.ed = new h.StoryEditor(host);
    w.ed.loadStory(story);
    w.applied = [];
    w.wizard = new h.TextCleanupModal(
      (options: unknown) => w.applied.push(h.cleanStoryInEditor(w.ed, options)),
      () => {},
    );
    w.wizard.show({ activeFlowId: "gemara", activeFlowDisplayName: "Gemara", getParagraphs: () => w.ed.getStory(true) });
  }, STORY);
  const summary = () => page.textContent("[data-cleanup-summary]");
  const before = await summary();
  assert.match(before ?? "", /^\d+ /);
  // Turning off the double spaces takes their two fixes out of the count.
  await page.click(".vmr-switch-row:has-text('Double spaces') [role=switch]");
  const after = await summary();
  assert.equal(Number.parseInt(after!, 10), Number.parseInt(before!, 10) - 2);
  await page.click(".vmr-switch-row:has-text('Double spaces') [role=switch]");
  assert.equal(await summary(), before);

  await page.click("[data-action=cleanup-apply]");
  await page.waitForFunction(() => (window as any).applied.length === 1);
  const cleaned = await page.evaluate(() => ({ story: (window as any).ed.getStory(true), undo: (window as any).ed.getUndoCount(), open: (window as any).wizard.isOpen() }));
  assert.equal(cleaned.open, false);
  assert.deepEqual(
    cleaned.story.map((p: StoryParagraph) => [p.id, p.text]),
    [["a", "דבור המתחיל. כך אמר ר׳ יוסי"], ["b", ""], ["d", "שאלה, צה״ל"]],
  );
  assert.deepEqual(cleaned.story[0].spans, [
    { start: 0, end: 12, format: { fontWeight: 700 } },
    { start: 22, end: 27, format: { italic: true } },
  ]);
  assert.equal(cleaned.undo, 1);

  const restored = await page.evaluate(() => {
    const ed = (window as any).ed;
    ed.undo();
    return { story: ed.getStory(true), undo: ed.getUndoCount(), redo: ed.getRedoCount() };
  });
  assert.deepEqual(
    restored.story.map((p: StoryParagraph) => [p.id, p.text, p.spans]),
    STORY.map((p) => [p.id, p.text, p.spans]),
  );
  assert.deepEqual([restored.undo, restored.redo], [0, 1]);
  assert.deepEqual(errors, []);
  await page.close();
});
