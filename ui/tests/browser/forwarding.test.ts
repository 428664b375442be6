// The page's own bridge against the real host's document commands, through
// the forwarding stand-in: one host process for the file, so the layout cache
// and the saved package last from call to call.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import type { Page } from "playwright-core";
import type { DocumentState } from "../../src/document/types.ts";
import { documentStateToDocumentRoot } from "../../src/document/toRoot.ts";
import type { IdMap } from "../../src/document/ids.ts";
import { useBrowserSession } from "../support/browserSession.ts";
import { FORWARDED_COMMANDS } from "../support/forwardingHost.ts";

const session = useBrowserSession({ forward: true });
const fixture = (): DocumentState =>
  JSON.parse(fs.readFileSync(path.join(process.env["VMR_SOURCE_DIR"]!, "ui/tests/fixtures/document/anchors-gemara-notes.json"), "utf8")) as DocumentState;

// Runs one bridge operation in the page and answers {ok, value} or {ok: false, error}.
const bridgeCall = (page: Page, operation: string, args: unknown[]): Promise<{ ok: boolean; value?: any; error?: string }> =>
  page.evaluate(
    ([op, a]) => {
      const bridge = (window as any).__VMR_HARNESS__.getHostBridge();
      return bridge[op](...a).then(
        (value: unknown) => ({ ok: true, value }),
        (error: unknown) => ({ ok: false, error: String(error) }),
      );
    },
    [operation, args] as const,
  );

describe("the forwarding stand-in", () => {
  test("a typeset, an edited typeset, a save and an open reach one host session", async () => {
    const host = session.host!;
    const { page, errors } = await session.openPage("bars", { harness: true, forward: FORWARDED_COMMANDS });
    const idMap: IdMap = new Map();
    const state = { ...fixture(), documentId: "01ARZ3NDEKTSV4RRFFQ69G5FAV" } as DocumentState;
    const first = documentStateToDocumentRoot(state, { purpose: "layout", idMap });
    state.flows["gemara"]![1]!.text += " ועוד מילה";
    const second = documentStateToDocumentRoot(state, { purpose: "layout", idMap });

    const laidOut = await bridgeCall(page, "typesetDocument", [{ document: first }, "first"]);
    assert.equal(laidOut.ok, true, laidOut.error);
    assert.equal(laidOut.value.success, true);
    assert.ok(laidOut.value.pages.length > 0);
    const relaid = await bridgeCall(page, "typesetDocument", [{ document: second }, "first"]);
    assert.equal(relaid.ok, true, relaid.error);
    const typesets = host.calls.filter((c) => c.command === "vmr_typeset_document");
    assert.equal(typesets.length, 2);
    assert.ok(typesets[0]!.misses > 1, `first layout: ${JSON.stringify(typesets[0])}`);
    assert.equal(typesets[1]!.misses, 1, "the edit is laid out alone");

    const projects = await bridgeCall(page, "getProjectsDir", []);
    assert.equal(projects.value, host.projectsDir);
    const target = path.join(host.projectsDir, "forwarded.vmr");
    const saved = await bridgeCall(page, "saveDocument", [{ filePath: target, document: documentStateToDocumentRoot(state, { purpose: "save", idMap }) }]);
    assert.deepEqual(saved, { ok: true, value: { success: true, filePath: target } });
    assert.ok(fs.existsSync(target));
    const opened = await bridgeCall(page, "openDocument", [target]);
    assert.equal(opened.ok, true, opened.error);
    assert.match(JSON.stringify(opened.value), /ועוד מילה/);

    // A refusal of the host comes back as the bridge's rejection with its text.
    const outside = await bridgeCall(page, "openDocument", ["/etc/passwd.vmr"]);
    assert.equal(outside.ok, false);
    assert.match(outside.error!, /Access denied/);
    assert.deepEqual(errors, []);
  });
});
