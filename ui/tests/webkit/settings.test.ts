// The settings dialog switching the interface language while open, in
// WebKitGTK, with the choice pressed through the driver.
import assert from "node:assert/strict";
import { test } from "node:test";
import { useWebKitLeg } from "../support/webkitLeg.ts";

const leg = useWebKitLeg();
const ENTER = "\uE007";

// Resolves once the dialog shows the direction asked for, however long the machine takes.
const whenDirection = (dir: string) =>
  leg.session.executeAsync<{ dir: string; title: string; focused: string | null; pressed: string | null }>(
    "const done = arguments[arguments.length - 1]; const want = arguments[0];" +
      "const look = () => { const o = document.querySelector('.vmr-settings-overlay');" +
      "  if (!o || o.getAttribute('dir') !== want) { requestAnimationFrame(look); return; }" +
      "  const a = document.activeElement; const key = a ? a.getAttribute('data-focus-key') : null;" +
      "  done({ dir: want, title: o.querySelector('h2[data-modal-title]').textContent, focused: key," +
      "    pressed: key ? o.querySelector('[data-focus-key=\"' + key + '\"]').getAttribute('aria-pressed') : null }); };" +
      "look();",
    [dir],
  );

test("choosing English rebuilds the open dialog left to right with the focus on the choice, and back", async () => {
  await leg.session.navigate(leg.server.origin + leg.server.addCase({ bootstrap: { settings: { vmr_lang: "he" } } }, "settings"));
  await leg.session.execute(
    "const w = window; w.__screens = w.__VMR_PAGE__.makeScreens(() => {});" +
      "w.__screens.openSettings('appearance'); document.querySelector('[data-focus-key=\"language-en\"]').focus();",
  );
  assert.deepEqual(await whenDirection("rtl"), { dir: "rtl", title: "הגדרות", focused: "language-en", pressed: "false" });
  await leg.session.pressKeys([ENTER]);
  assert.deepEqual(await whenDirection("ltr"), { dir: "ltr", title: "Settings", focused: "language-en", pressed: "true" });
  await leg.session.execute("document.querySelector('[data-focus-key=\"language-he\"]').focus();");
  await leg.session.pressKeys([ENTER]);
  assert.deepEqual(await whenDirection("rtl"), { dir: "rtl", title: "הגדרות", focused: "language-he", pressed: "true" });
  assert.equal(await leg.session.execute("return document.documentElement.getAttribute('lang');"), "he");
});
