// The tests that can differ between the engines, in WebKitGTK through
// WebKitWebDriver: both policies, blob workers, the missing idle callback,
// and the embedded fonts.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { startForeignServer } from "../support/testServer.ts";
import { useWebKitLeg } from "../support/webkitLeg.ts";

const leg = useWebKitLeg();

describe("WebKitGTK", () => {
  test("the page starts in the user's language and theme from the host's settings", async () => {
    const settings = { vmr_lang: "en", vmr_theme_settings: JSON.stringify({ paletteId: "dark" }) };
    await leg.session.navigate(leg.server.origin + leg.server.addCase({ bootstrap: { settings } }));
    const state = await leg.session.execute<Record<string, unknown>>(
      "const r = document.documentElement; return { lang: r.lang, dir: r.dir, theme: r.getAttribute('data-theme'), title: document.title, mark: performance.getEntriesByName('vmr-script-start').length, idle: typeof window.requestIdleCallback };",
    );
    // WebKit has no idle callbacks: deferred work must fall back to a timer there.
    assert.deepEqual(state, { lang: "en", dir: "ltr", theme: "dark", title: "Velmora (VMR)", mark: 1, idle: "undefined" });
  });

  for (const policies of ["header", "meta", "both"] as const) {
    test(`${policies}: eval and new Function throw, a blob worker answers, another origin is never reached`, async () => {
      const foreign = await startForeignServer();
      try {
        await leg.session.navigate(leg.server.origin + leg.server.addCase({ bootstrap: {}, probeOrigin: foreign.origin, policies }));
        const probes = await leg.session.executeAsync<Record<string, string>>(
          "const done = arguments[arguments.length - 1]; window.__VMR_TEST__.policyResult.then(done, (e) => done(String(e)));",
        );
        assert.equal(probes["worker"], "answered 42");
        assert.match(probes["eval"]!, /^blocked/);
        assert.match(probes["function"]!, /^blocked/);
        assert.equal(probes["font"], "refused");
        assert.equal(probes["image"], "refused");
        assert.equal(foreign.hits(), 0);
      } finally {
        await foreign.close();
      }
    });
  }

  test("the embedded interface fonts load from the page's origin", async () => {
    await leg.session.navigate(leg.server.origin + leg.server.addCase({ bootstrap: {} }));
    const loaded = await leg.session.executeAsync<string[]>(
      "const done = arguments[arguments.length - 1];" +
        "Promise.all([document.fonts.load(\"16px 'IBM Plex Sans Hebrew'\", 'שלום'), document.fonts.load(\"16px 'Frank Ruhl Libre'\", 'שלום'), document.fonts.load(\"16px 'Noto Serif Hebrew'\", 'שלום')])" +
        ".then((sets) => done(sets.map((s) => s.map((f) => f.family + ' ' + f.status).join(','))), (e) => done([String(e)]));",
    );
    assert.deepEqual(loaded.map((l) => l.replace(/["']/g, "")), ["IBM Plex Sans Hebrew loaded", "Frank Ruhl Libre loaded", "Noto Serif Hebrew loaded"]);
  });
});
