// The front-end build: bundles the page script, inlines the style sheet into
// the page, copies the icon and fonts, and writes the 21 files at their table
// paths into OUT/dist. It also bundles vmr-ui-probe, the test files and the
// component test pages (tests/pages/NAME.ts into OUT/tests/pages/NAME.js), and
// writes the configuration's policy header for the host to send.
//
//   node tools/build.mjs OUT
import { build, transform } from "esbuild";
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { assetTable } from "./assetTable.mjs";

const uiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const out = path.resolve(process.argv[2] ?? path.join(uiDir, "..", "build", "dev", "ui"));
const dist = path.join(out, "dist");
const STYLE_ORDER = ["fonts.css", "tokens.css", "base.css", "controls.css", "workbench.css", "dialogs.css", "screens.css"];

async function bundleScript() {
  const result = await build({
    entryPoints: [path.join(uiDir, "src/app/main.ts")],
    bundle: true,
    format: "iife",
    target: "es2022",
    platform: "browser",
    minify: true,
    legalComments: "none",
    charset: "utf8",
    write: false,
    logLevel: "warning",
  });
  return result.outputFiles[0].contents;
}

async function styleSheet() {
  const css = STYLE_ORDER.map((name) => fs.readFileSync(path.join(uiDir, "styles", name), "utf8")).join("\n");
  const result = await transform(css, { loader: "css", minify: true, charset: "utf8" });
  return result.code.trim();
}

// The policies live in the page's own sources; load them through one small bundle.
async function loadPolicies() {
  const result = await build({
    entryPoints: [path.join(uiDir, "src/app/securityPolicy.ts")],
    bundle: true,
    format: "cjs",
    platform: "node",
    write: false,
    logLevel: "warning",
  });
  const file = path.join(out, "securityPolicy.cjs");
  fs.writeFileSync(file, result.outputFiles[0].contents);
  const policies = createRequire(import.meta.url)(file);
  fs.rmSync(file);
  return policies;
}

function pageDocument(sheet, pagePolicy) {
  const template = fs.readFileSync(path.join(uiDir, "index.html"), "utf8");
  const html = template.replace("@VMR_PAGE_POLICY@", pagePolicy).replace("/*@VMR_STYLE_SHEET@*/", () => sheet);
  if (html.includes("@VMR_")) throw new Error("index.html: a placeholder was left unfilled");
  return html;
}

async function bundleNode(entryPoints, outdir, extra = {}) {
  await build({
    entryPoints,
    outdir,
    outbase: uiDir,
    bundle: true,
    format: "cjs",
    platform: "node",
    target: "node20",
    outExtension: { ".js": ".cjs" },
    logLevel: "warning",
    ...extra,
  });
}

function listFiles(folder, suffix) {
  const dir = path.join(uiDir, "tests", folder);
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir).filter((f) => f.endsWith(suffix)).sort().map((f) => path.join(dir, f));
}

const listTests = (folder) => listFiles(folder, ".test.ts");

// Writes only what changed, so the host's table re-compresses only changed files.
function writeIfChanged(target, bytes) {
  if (fs.existsSync(target) && Buffer.compare(fs.readFileSync(target), Buffer.from(bytes)) === 0) return;
  fs.mkdirSync(path.dirname(target), { recursive: true });
  fs.writeFileSync(target, bytes);
}

// Leaves dist/ holding exactly the table's files.
function removeStrays(keep) {
  if (!fs.existsSync(dist)) return;
  for (const entry of fs.readdirSync(dist, { recursive: true, withFileTypes: true })) {
    const full = path.join(entry.parentPath ?? entry.path, entry.name);
    if (entry.isFile() && !keep.has(full)) fs.rmSync(full);
  }
}

async function main() {
  fs.mkdirSync(out, { recursive: true });
  const policies = await loadPolicies();
  const [script, sheet] = await Promise.all([bundleScript(), styleSheet()]);
  const page = pageDocument(sheet, policies.policyText(policies.PAGE_POLICY));
  const table = assetTable(uiDir);
  const targets = new Set();
  for (const [tablePath, [kind, source]] of table) {
    const target = path.join(dist, tablePath);
    targets.add(target);
    const bytes = kind === "page" ? page : kind === "script" ? script : fs.readFileSync(path.resolve(uiDir, source));
    writeIfChanged(target, bytes);
  }
  removeStrays(targets);
  writeIfChanged(path.join(out, "content-security-policy.txt"), policies.policyText(policies.CONFIGURATION_POLICY));
  // The table's paths in their order, for the host's table and its listing.
  writeIfChanged(path.join(out, "asset-order.txt"), table.map(([tablePath]) => tablePath).join("\n") + "\n");

  // Test bundles keep their packages outside; the runner points NODE_PATH at node_modules.
  await bundleNode(
    [...listTests("unit"), ...listTests("browser"), ...listTests("webkit")],
    out,
    { packages: "external", sourcemap: "inline" },
  );
  // The stand-in host, the harness and the component test pages run inside the
  // page, served from the test server's origin; none of them enters dist/.
  const inPage = { bundle: true, format: "iife", target: "es2022", platform: "browser", logLevel: "warning" };
  await build({
    entryPoints: ["standInHost", "browserHarness"].map((name) => path.join(uiDir, "tests/support", `${name}.ts`)),
    outdir: path.join(out, "tests/support"),
    ...inPage,
  });
  const pages = listFiles("pages", ".ts");
  if (pages.length > 0) await build({ entryPoints: pages, outdir: path.join(out, "tests/pages"), ...inPage });
  await bundleNode([path.join(uiDir, "tools/probe/main.ts")], out, {
    entryNames: "vmr-ui-probe",
    outdir: out,
    outbase: undefined,
    minify: true,
    legalComments: "none",
  });
}

main().catch((error) => {
  console.error(error instanceof Error ? error.message : error);
  process.exit(1);
});
