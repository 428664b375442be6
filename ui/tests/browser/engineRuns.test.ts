// The application page against the real engine: the forwarding stand-in hands
// typeset, open, save and export to one host process for the whole file, so
// its layout cache lasts from request to request as in the window.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import type { Page } from "playwright-core";
import { useBrowserSession } from "../support/browserSession.ts";
import { FORWARDED_COMMANDS, type ForwardedCall } from "../support/forwardingHost.ts";
import { newDocument, startApp, typeInStory, waitForEnginePages } from "../support/appDriver.ts";

const session = useBrowserSession({ forward: true });
const typesets = (): ForwardedCall[] => session.host!.calls.filter((c) => c.command === "vmr_typeset_document");

describe("the page on the real engine", () => {
  test("a new gemara document shows engine pages; one typed word is laid out alone", async () => {
    const page: Page = await startApp(session, { forward: FORWARDED_COMMANDS });
    await newDocument(page, "gemara");
    await waitForEnginePages(page);
    const sheets = await page.evaluate(() => ({
      engine: document.querySelectorAll(".vmr-page-layout-engine").length,
      fallback: document.querySelectorAll("[data-fallback]").length,
    }));
    assert.ok(sheets.engine > 0);
    assert.equal(sheets.fallback, 0);
    const before = typesets().length;
    assert.ok(before > 0 && typesets().every((c) => c.ok), JSON.stringify(typesets().map((c) => c.ok)));

    await typeInStory(page, " מילה");
    await page.waitForFunction((n) => (window as any).__VMR_TEST__.calls.filter((c: { command: string }) => c.command === "vmr_typeset_document").length > n, before);
    // The page's call is answered once the host has written its line.
    const deadline = Date.now() + 30_000;
    while (typesets().length <= before && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    const relaid = typesets()[before]!;
    assert.equal(relaid.ok, true);
    assert.equal(relaid.misses, 1, `cache counts after one word: ${JSON.stringify(relaid)}`);
  });
});
