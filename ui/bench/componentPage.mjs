// What the Chromium benchmarks share: Debian's Chromium, and a component
// test page served from a build with the page's policy header, its script in
// place of the renderer.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";

const ORIGIN = "http://vmr.bench";

export async function launchBenchBrowser() {
  const executablePath = execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" }).trim();
  return chromium.launch({ executablePath, headless: true, args: ["--disable-background-networking", "--no-first-run", "--disable-dev-shm-usage"] });
}

/** A new tab of the browser on the component test page `name` of the build in `out`. */
export async function openComponentPage(browser, out, name, pageOptions = {}) {
  const dist = path.join(out, "dist");
  const policy = fs.readFileSync(path.join(out, "content-security-policy.txt"), "utf8");
  const html = fs.readFileSync(path.join(dist, "index.html"), "utf8").replace('<script src="renderer.js">', `<script src="/${name}.js">`);
  const script = fs.readFileSync(path.join(out, `tests/pages/${name}.js`));
  const page = await browser.newPage(pageOptions);
  await page.route(`${ORIGIN}/**`, (route) => {
    const { pathname } = new URL(route.request().url());
    if (pathname === "/") return route.fulfill({ contentType: "text/html", headers: { "Content-Security-Policy": policy }, body: html });
    if (pathname === `/${name}.js`) return route.fulfill({ contentType: "text/javascript", body: script });
    const file = path.join(dist, pathname);
    return fs.existsSync(file) ? route.fulfill({ body: fs.readFileSync(file) }) : route.fulfill({ status: 404, body: "" });
  });
  await page.goto(`${ORIGIN}/`);
  return page;
}
