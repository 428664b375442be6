// The host's bridge script, as the window injects it, settling a command's
// call from the reply's mark and text: answered, refused, or an answer that
// is not JSON, which must reject the call rather than leave it waiting.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

type Shell = { invoke(command: string, args?: unknown): Promise<unknown>; invokeMessage(bytes: Uint8Array): Promise<unknown> };

const source = fs.readFileSync(path.join(process.env.VMR_SOURCE_DIR ?? "", "app", "platform", "web_bridge.cpp"), "utf8");
const scriptText = source.slice(source.indexOf('R"JS(') + 5, source.indexOf(')JS"'));

// The script over a page whose script messages and requests both answer `reply`.
function shellAnswering(reply: string): Shell {
  const text = scriptText.replace("@INVOKE_KEY@", "key").replace("@MAX_MESSAGE_BYTES@", String(1 << 29)).replace("@TOO_LARGE_TEXT@", "too large");
  const page: Record<string, unknown> = {
    webkit: { messageHandlers: { vmrInvoke: { postMessage: () => Promise.resolve(reply) } } },
    addEventListener() {},
  };
  const fetchReply = () => Promise.resolve({ text: () => Promise.resolve(reply) });
  new Function("window", "document", "fetch", text)(page, { addEventListener() {} }, fetchReply);
  return page.__VMR_SHELL__ as Shell;
}

// Settled within a second, as the value or the refusal.
async function settled(call: Promise<unknown>): Promise<{ value?: unknown; refusal?: unknown } | "waiting"> {
  const waiting = new Promise<"waiting">((resolve) => setTimeout(() => resolve("waiting"), 1000).unref());
  return Promise.race([call.then((value) => ({ value }), (refusal) => ({ refusal })), waiting]);
}

const cases: Array<[string, string, { value?: unknown; refusal?: RegExp }]> = [
  ["an answer", '1{"pages":[{"page_index":0,"text":"בְּרֵאשִׁ֖ית \\"א\\""}],"n":-0}', { value: { pages: [{ page_index: 0, text: 'בְּרֵאשִׁ֖ית "א"' }], n: -0 } }],
  ["a refusal", "0Command not found: vmr_nothing", { refusal: /^Command not found: vmr_nothing$/ }],
  ["an answer cut short", '1{"pages":[{"page_index":0,', { refusal: /^Malformed command answer: / }],
  ["an empty answer", "1", { refusal: /^Malformed command answer: / }],
  ["text after the answer", '1{"ok":true} {"ok":false}', { refusal: /^Malformed command answer: / }],
];

test("a reply settles the call on both roads: its value, its refusal, or a malformed answer's refusal", async () => {
  for (const [what, reply, expected] of cases) {
    const shell = shellAnswering(reply);
    for (const [road, call] of [["message", () => shell.invoke("vmr_x", {})], ["request", () => shell.invokeMessage(new Uint8Array(2))]] as const) {
      const got = await settled(call());
      assert.notEqual(got, "waiting", `${what} by ${road}: the call never settled`);
      if (got === "waiting") continue;
      if (expected.refusal) {
        assert.ok("refusal" in got, `${what} by ${road}: answered ${JSON.stringify(got.value)}`);
        assert.match(String(got.refusal), expected.refusal, `${what} by ${road}`);
      } else {
        assert.deepEqual(got, { value: expected.value }, `${what} by ${road}`);
        assert.ok(Object.is((got.value as { n: number }).n, -0), `${what} by ${road}: -0`);
      }
    }
  }
});
