// The what's-new drawer's search in Debian's Chromium: a 10-character query
// typed one key at a time, each key refilling the list, over the shipped
// changelog and over a generated one of 300 entries; and the time from the
// "open-settings" action to the painted settings dialog on each of its tabs.
// A key's refill is the input handler's time (the filter and the new cards);
// "to paint" adds the second animation frame after the key. Typing is
// repeated 10 times after 2 warm-up runs; dialog openings are medians of 20
// after 3 warm-up openings.
//   node bench/whatsNew.mjs [BUILD_UI_DIR]   (default ../build/release/ui)
import path from "node:path";
import { fileURLToPath } from "node:url";
import { appEntry, bundle, median, openBenchPage } from "./pageBench.mjs";

const uiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const out = path.resolve(process.argv[2] ?? path.join(uiDir, "..", "build", "release", "ui"));
const QUERY = "Hebrew tex";
const TYPINGS = 10;
const WARM_UP = 2;
const OPENINGS = 20;

const ENTRY = appEntry(uiDir, {
  getThemeManager: "ui/themeManager.ts",
  CHANGELOG: "updates/changelog.ts",
  UpdatesStateManager: "updates/updatesState.ts",
  UpdatesDrawer: "updates/updatesDrawer.ts",
  createSettingsModal: "app/settingsWiring.ts",
}, "getThemeManager();");

const worst = (values) => Math.max(...values);
const p95 = (values) => [...values].sort((a, b) => a - b)[Math.ceil(values.length * 0.95) - 1];

async function main() {
  const { server, browser, page } = await openBenchPage(out, await bundle(uiDir, ENTRY));
  const results = await page.evaluate(async ({ query, typings, warmUp, openings }) => {
    const B = window.__BENCH__;
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
    const painted = async () => {
      await frame();
      await frame();
    };
    const generated = Array.from({ length: 300 }, (_, i) => {
      const base = B.CHANGELOG[i % B.CHANGELOG.length];
      return { ...base, version: `${Math.floor(i / 100)}.${Math.floor(i / 10) % 10}.${i % 10}`, importance: ["major", "minor", "patch"][i % 3] };
    });
    async function typeInto(entries) {
      const manager = new B.UpdatesStateManager(entries, { get: () => null, set: () => {} });
      const drawer = new B.UpdatesDrawer({}, manager);
      drawer.show();
      const input = drawer.element.querySelector(".vmr-updates-search");
      input.focus();
      const refill = [];
      const toPaint = [];
      for (let run = 0; run < warmUp + typings; run++) {
        input.value = "";
        input.dispatchEvent(new Event("input"));
        await painted();
        for (let i = 1; i <= query.length; i++) {
          input.value = query.slice(0, i);
          const start = performance.now();
          input.dispatchEvent(new Event("input"));
          const handled = performance.now() - start;
          await painted();
          if (run >= warmUp) {
            refill.push(handled);
            toPaint.push(performance.now() - start);
          }
        }
      }
      const cards = drawer.element.querySelectorAll(".vmr-changelog-card").length;
      drawer.hide();
      drawer.element.remove();
      return { refill, toPaint, cards, entries: entries.length };
    }
    const shipped = await typeInto(B.CHANGELOG);
    const large = await typeInto(generated);

    // The controller's "open-settings" shows the dialog it made on first use.
    const noop = () => {};
    const settings = B.createSettingsModal({ pluginEngine: null, showToast: noop, onLanguageChanged: noop, onClose: noop, getGuides: () => ({ margins: true, baseline: false }), setGuide: noop, getZoom: () => 100, setZoom: noop, openWhatsNew: noop });
    const tabs = {};
    for (const tab of ["appearance", "accessibility", "plugins", "updates", "logs"]) {
      settings.show(tab);
      settings.hide();
      const times = [];
      for (let i = 0; i < 3 + openings; i++) {
        const start = performance.now();
        settings.show();
        const built = performance.now() - start;
        await painted();
        if (i >= 3) times.push([performance.now() - start, built]);
        settings.hide();
        await painted();
      }
      tabs[tab] = times;
    }
    return { shipped, large, tabs };
  }, { query: QUERY, typings: TYPINGS, warmUp: WARM_UP, openings: OPENINGS });
  for (const [name, r] of [["shipped", results.shipped], ["300 entries", results.large]]) {
    const perKey = Array.from({ length: QUERY.length }, (_, k) => median(r.refill.filter((_, i) => i % QUERY.length === k)).toFixed(1));
    console.log(`  per key (median ms): ${perKey.join(" ")}`);
    console.log(`drawer search, ${name} (${r.entries} entries, ${r.cards} cards left), ${r.refill.length} keys: refill median ${median(r.refill).toFixed(2)} ms, 95th percentile ${p95(r.refill).toFixed(2)} ms, worst ${worst(r.refill).toFixed(2)} ms; to paint median ${median(r.toPaint).toFixed(1)} ms`);
  }
  for (const [tab, times] of Object.entries(results.tabs)) {
    console.log(`open-settings to painted, ${tab}: median ${median(times.map((t) => t[0])).toFixed(1)} ms over ${OPENINGS} openings (script part ${median(times.map((t) => t[1])).toFixed(1)} ms)`);
  }
  await browser.close();
  server.close();
}

main().catch((error) => {
  console.error(error instanceof Error ? error.message : error);
  process.exit(1);
});
