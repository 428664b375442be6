// Every document the page saves through the real save command, new from each
// template and again after an edit, is a document the host reads.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { TEMPLATE_TYPES } from "../../src/document/types.ts";
import { useBrowserSession } from "../support/browserSession.ts";
import { FORWARDED_COMMANDS, hostProbePath } from "../support/forwardingHost.ts";
import { newDocument, startApp, typeInStory } from "../support/appDriver.ts";

const session = useBrowserSession({ forward: true });

// The host's verdict on one document: "ok" or its reader's error.
function hostReads(document: unknown): string {
  try {
    return execFileSync(hostProbePath(), ["json-read", "--road", "core", "--type", "DocumentRoot"], { input: JSON.stringify(document), encoding: "utf8" }).split("\n")[0]!;
  } catch (error) {
    return String((error as { stdout?: string }).stdout ?? error).split("\n")[0]!;
  }
}

const saveCalls = () => session.host!.calls.filter((c) => c.command === "vmr_save_document");

async function saveAndWait(page: import("playwright-core").Page): Promise<void> {
  const before = saveCalls().length;
  await page.evaluate(() => (window as any).vmrApp.system.handleSystemAction("save-document"));
  const deadline = Date.now() + 30_000;
  while (saveCalls().length <= before && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  assert.ok(saveCalls().length > before, "no save reached the host");
}

describe("saved documents", () => {
  for (const template of TEMPLATE_TYPES) {
    test(`${template}: new and after an edit, each save reads on the host`, async () => {
      // A new document whose title names a project saved before goes on as
      // "save as": the dialog answers a name of its own.
      const savedAs = path.join(session.host!.projectsDir, `${template} saved as.vmr`);
      const page = await startApp(session, { forward: FORWARDED_COMMANDS, answers: { vmr_show_save_dialog: { result: savedAs } } });
      const first = saveCalls().length;
      await newDocument(page, template);
      await saveAndWait(page);
      await typeInStory(page, " ועוד");
      await saveAndWait(page);
      const saves = saveCalls().slice(first);
      for (const save of saves) {
        const payload = (save.args as { payload: { document: unknown } }).payload;
        assert.equal(hostReads(payload.document), "ok");
      }
      // Only a new document is refused, and only where another file stands.
      for (const refused of saves.filter((s) => !s.ok)) {
        assert.equal(refused.error, "TARGET_EXISTS");
        assert.equal((refused.args as { createNew?: boolean }).createNew, true);
      }
      const written = saves.filter((s) => s.ok).map((s) => (s.args as { payload: { filePath: string; document: unknown } }).payload);
      // Written when made, then saved twice more, always to the file it was made as.
      assert.equal(written.length, 3, JSON.stringify(saves.map((s) => [s.ok, s.error])));
      for (const save of written) assert.equal(save.filePath, written[0]!.filePath, "every save goes to the document's own file");
      assert.ok(fs.existsSync(written[2]!.filePath));
      assert.match(JSON.stringify(written[2]!.document), /ועוד/);
      await page.close();
    });
  }
});
