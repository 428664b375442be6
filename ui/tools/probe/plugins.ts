// The plugin entry rules: one item of the host's plugin list made into the
// page's entry, and the permission check on an entry.
import { hasPermission, normalizePluginEntry } from "../../src/plugins/pluginEntry.ts";
import { isRecord, json, lines, noArgs, oneArg, readJson, type Subcommand } from "./common.ts";

export const SUBCOMMANDS: Readonly<Record<string, Subcommand>> = {
  "plugin-entry": async (args) => {
    noArgs(args);
    return json(normalizePluginEntry(await readJson()));
  },
  "has-permission": async (args) => {
    const permission = oneArg(args, "has-permission PERMISSION");
    const entry = await readJson();
    if (!isRecord(entry) || !Array.isArray(entry["permissions"])) throw new Error("expected a plugin entry with a permission list");
    const permissions = entry["permissions"].filter((p): p is string => typeof p === "string");
    return lines([String(hasPermission({ permissions }, permission))]);
  },
};
