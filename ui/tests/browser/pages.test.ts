// The component test pages: the built page with its style sheet and both
// policies, a page's own bundle in place of the application's script.
import assert from "node:assert/strict";
import { test } from "node:test";
import { useBrowserSession } from "../support/browserSession.ts";

const session = useBrowserSession();

test("a page runs its own bundle under both policies, with the sheet and the stand-in host", async () => {
  const { browser, server } = session;
  const page = await browser.newPage();
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  const scripts: string[] = [];
  page.on("request", (request) => {
    if (request.resourceType() === "script") scripts.push(new URL(request.url()).pathname);
  });
  const address = server.addCase({ bootstrap: { settings: { vmr_lang: "en" } } }, "bars");
  assert.match(address, /^\/__vmr_test__\/pages\/bars\.html\?case=\d+$/);
  const response = await page.goto(server.origin + address);
  assert.ok(response!.headers()["content-security-policy"]?.includes("script-src 'self'"));
  const seen = await page.evaluate(() => ({
    meta: document.querySelectorAll('meta[http-equiv="Content-Security-Policy"]').length,
    sheet: getComputedStyle(document.documentElement).getPropertyValue("--vmr-bg-app").trim(),
    exposed: typeof (window as any).__VMR_PAGE__,
    kind: (window as any).__VMR_PAGE__.getHostBridge().kind,
    lang: document.documentElement.lang,
    app: document.getElementById("app") !== null,
  }));
  assert.deepEqual(seen, { meta: 1, sheet: "#F4F3EF", exposed: "object", kind: "shell", lang: "en", app: true });
  // The sheet's fonts and the icon are found from the page's address.
  const failed: string[] = [];
  page.on("response", (r) => {
    if (r.status() >= 400) failed.push(r.url());
  });
  await page.evaluate(async () => {
    await Promise.all(Array.from(document.fonts, (f) => f.load().catch(() => undefined)));
  });
  assert.deepEqual(failed, []);
  assert.equal((await fetch(`${server.origin}/__vmr_test__/pages/assets/icon.png`)).status, 200);
  assert.equal(scripts.filter((s) => s.endsWith("renderer.js")).length, 0);
  assert.ok(scripts.includes("/__vmr_test__/pages/bars.js"));
  // The same-origin bundle is what the policy lets run; an inline script would be refused.
  const inline = await page.evaluate(() => {
    const s = document.createElement("script");
    s.textContent = "window.__inlineRan = true";
    document.body.append(s);
    return (window as any).__inlineRan === true;
  });
  assert.equal(inline, false);
  assert.deepEqual(errors, []);
  await page.close();
});

test("without a case a page has no host; unknown and crafted names are not served", async () => {
  const { server } = session;
  const bare = await fetch(`${server.origin}/__vmr_test__/pages/bars.html`);
  const html = await bare.text();
  assert.equal(bare.status, 200);
  assert.ok(html.includes('<script src="/__vmr_test__/pages/bars.js"></script>'));
  assert.ok(!html.includes("renderer.js") && !html.includes("/__vmr_test__/case-"));
  for (const pathname of ["/__vmr_test__/pages/nope.html", "/__vmr_test__/pages/nope.js", "/__vmr_test__/pages/..%2Fsupport%2FstandInHost.js", "/__vmr_test__/pages/.html"]) {
    assert.equal((await fetch(server.origin + pathname)).status, 404, pathname);
  }
  assert.throws(() => server.addCase({}, "nope"), /no component test page named "nope"/);
  assert.throws(() => server.addCase({}, "../support/standInHost"), /no component test page/);
});
