// Deferred work in WebKitGTK, which has no idle callback: it runs after the
// next frame on a zero-delay timer.
import assert from "node:assert/strict";
import { test } from "node:test";
import { useWebKitLeg } from "../support/webkitLeg.ts";

const leg = useWebKitLeg();

test("runWhenIdle runs the task after the next frame, on the timer path", async () => {
  await leg.session.navigate(leg.server.origin + leg.server.addCase({ harness: true, bootstrap: {} }));
  const result = await leg.session.executeAsync<{ steps: string[]; idle: string }>(
    "const done = arguments[arguments.length - 1]; const steps = [];" +
      "requestAnimationFrame(() => steps.push('frame'));" +
      "window.__VMR_HARNESS__.runWhenIdle(() => { steps.push('task'); done({ steps, idle: typeof window.requestIdleCallback }); });" +
      "steps.push('scheduled');",
  );
  assert.deepEqual(result, { steps: ["scheduled", "frame", "task"], idle: "undefined" });
});
