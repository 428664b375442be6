// Plugins in WebKitGTK, which enforces the policies' `worker-src` and
// `connect-src` itself: fixture plugins start in workers from blob addresses,
// a command runs in its worker, and the network fixture reaches no other origin.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startForeignServer } from "../support/testServer.ts";
import type { StandInCase } from "../support/standInHost.ts";
import { useWebKitLeg } from "../support/webkitLeg.ts";
import { listed } from "../support/pluginFixtures.ts";

const leg = useWebKitLeg();
let foreign: Awaited<ReturnType<typeof startForeignServer>>;
before(async () => {
  foreign = await startForeignServer();
});
after(() => foreign?.close());

// Polls the page until the named command is in the palette, runs it, and
// answers the first toast it brings, or what was seen when it did not come.
const RUN_COMMAND = `
const [title, done] = [arguments[0], arguments[arguments.length - 1]];
const p = window.__p;
const started = Date.now();
let ran = false;
(function poll() {
  const item = p.palette.items.find((i) => i.title === title);
  if (item && !ran) {
    ran = true;
    item.action();
  }
  if (p.record.toasts.length > 0) return done({ toast: p.record.toasts[0][0] });
  if (Date.now() - started > 20000) return done({ plugins: p.engine.getPlugins(), ran });
  setTimeout(poll, 25);
})();`;

for (const policies of ["both", "header"] as const) {
  test(`a fixture command runs in its worker and the network stays closed (${policies} policy)`, async () => {
    const network = listed("network");
    const testCase: StandInCase = {
      bootstrap: { settings: { vmr_lang: "en" } },
      policies,
      answers: {
        vmr_get_plugins: { result: [listed("no-permissions"), network] },
        vmr_get_plugin_system_status: { result: { isSafeMode: false, isSaferActive: false } },
        vmr_get_app_info: { result: { version: "0.37.0" } },
      },
    };
    const hits = foreign.hits();
    const results: Record<string, unknown> = {};
    for (const title of ["Environment", "Probe the network"]) {
      await leg.session.navigate(leg.server.origin + leg.server.addCase(testCase, "plugins"));
      await leg.session.executeAsync(
        "const done = arguments[arguments.length - 1];" +
          "window.__p = window.__VMR_PAGE__.setup({ story: [{ id: '01HZX3K0000000000000000001', text: 'שלום' }], title: arguments[0] });" +
          "window.__p.engine.loadPlugins().then(() => done(null));",
        [foreign.origin],
      );
      results[title] = await leg.session.executeAsync(RUN_COMMAND, [title]);
    }
    assert.deepEqual(results["Environment"], { toast: JSON.stringify({ platform: "linux", appVersion: "0.37.0", id: "no-permissions" }) });
    const probe = results["Probe the network"] as { toast?: string };
    assert.ok(probe.toast, JSON.stringify(probe));
    const roads = JSON.parse(probe.toast) as Record<string, string>;
    assert.equal(roads["fetch"], "threw: [VMR-SECURITY] Network access blocked in plugin worker.");
    for (const road of ["xhr", "webSocket", "eventSource", "webSocketStream", "fontFace"]) assert.equal(roads[road], "absent", road);
    assert.notEqual(roads["import"], "reached");
    assert.equal(foreign.hits(), hits, "the other origin got no request");
  });
}
