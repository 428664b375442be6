// The fixture plugins under ui/tests/fixtures/plugins, as the host lists them.
import fs from "node:fs";
import path from "node:path";

function fixturesDir(): string {
  const source = process.env["VMR_SOURCE_DIR"];
  if (!source) throw new Error("VMR_SOURCE_DIR is not set");
  return path.join(source, "ui/tests/fixtures/plugins");
}

// One item of the host's list for a fixture folder, as the host lists it.
export function listed(name: string, extra: Record<string, unknown> = {}): Record<string, unknown> {
  const dir = path.join(fixturesDir(), name);
  const manifest = JSON.parse(fs.readFileSync(path.join(dir, "plugin.json"), "utf8")) as Record<string, unknown>;
  const compiledCode = fs.readFileSync(path.join(dir, String(manifest["main"])), "utf8");
  return { manifest, dirPath: dir, sourceType: "js", compiledCode, enabled: true, safeModeBlocked: false, ...extra };
}
