// What the page benchmarks in Chromium share: the built page served with a
// benchmark bundle in place of the application's script, and the median.
import { build } from "esbuild";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { chromium } from "playwright-core";

// A bundle of `lines` (imports and statements), resolved from the front end's folder.
export async function bundle(uiDir, lines) {
  const result = await build({ stdin: { contents: lines.join("\n"), resolveDir: uiDir, loader: "ts" }, bundle: true, format: "iife", target: "es2022", minify: true, write: false, logLevel: "warning" });
  return result.outputFiles[0].contents;
}

// The lines of a bundle that starts the page's script and its settings and
// language services, then imports `modules` (name -> file under src/) and
// runs `setup` before handing them to the page as `window.__BENCH__`.
export function appEntry(uiDir, modules, setup = "") {
  const src = path.join(uiDir, "src");
  const at = (file) => JSON.stringify(path.join(src, file));
  return [
    `import ${at("app/scriptStart.ts")};`,
    `import { getSettingsStore } from ${at("host/settingsStore.ts")};`,
    `import { getI18n } from ${at("i18n/i18n.ts")};`,
    ...Object.entries(modules).map(([name, file]) => `import { ${name} } from ${at(file)};`),
    `getSettingsStore(); getI18n(); ${setup}`,
    `window.__BENCH__ = { ${Object.keys(modules).join(", ")} };`,
  ];
}

// The build's dist/ with /bench.js as the page's script, on a free local port.
export function serve(out, script) {
  const dist = path.join(out, "dist");
  const html = fs.readFileSync(path.join(dist, "index.html"), "utf8").replace(/<script[^>]*renderer\.js[^>]*><\/script>/, '<script src="/bench.js"></script>');
  const server = http.createServer((req, res) => {
    const pathname = new URL(req.url, "http://x").pathname;
    if (pathname === "/" || pathname === "/index.html") return res.end(html);
    if (pathname === "/bench.js") return res.writeHead(200, { "content-type": "text/javascript" }).end(script);
    const file = path.normalize(path.join(dist, pathname));
    if (!file.startsWith(dist + path.sep) || !fs.existsSync(file)) return res.writeHead(404).end();
    res.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

export function launchChromium() {
  const executablePath = execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" }).trim();
  return chromium.launch({ executablePath, headless: true });
}

// `script` served and opened in a 1440x900 tab, once it has set `__BENCH__`.
export async function openBenchPage(out, script) {
  const server = await serve(out, script);
  const browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => window.__BENCH__ !== undefined);
  return { server, browser, page };
}

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return (sorted[(sorted.length - 1) >> 1] + sorted[sorted.length >> 1]) / 2;
};
