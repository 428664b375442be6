// The embedded changelog and its seen-state: version comparison, the shipped
// entries, filtering and the unread count.
import { CHANGELOG } from "../../src/updates/changelog.ts";
import { compareSemver, filterEntries, UpdatesStateManager, UPDATES_STATE_KEY } from "../../src/updates/updatesState.ts";
import { exactArgs, isRecord, lines, noArgs, optionalText, readJson, type Subcommand } from "./common.ts";

const sortedChangelog = () => new UpdatesStateManager(CHANGELOG, { get: () => null, set: () => {} }).getAllEntries();

export const SUBCOMMANDS: Readonly<Record<string, Subcommand>> = {
  semver: async (args) => {
    const [a, b] = exactArgs(args, ["a", "b"]);
    return lines([String(compareSemver(a!, b!))]);
  },
  changelog: async (args) => {
    noArgs(args);
    return lines(sortedChangelog().map((e) => `${e.version}\t${e.importance}`));
  },
  "filter-entries": async (args) => {
    noArgs(args);
    const input = await readJson();
    if (!isRecord(input)) throw new Error("input is not an object");
    const options = input["options"] ?? {};
    if (!isRecord(options)) throw new Error("options is not an object");
    const read = (name: string) => optionalText(options, name, "options");
    const language = optionalText(input, "language", "input") ?? "he";
    const found = filterEntries(sortedChangelog(), { importance: read("importance"), category: read("category"), searchQuery: read("searchQuery") }, language);
    return lines(found.map((e) => e.version));
  },
  unread: async (args) => {
    noArgs(args);
    const input = await readJson();
    if (!isRecord(input)) throw new Error("input is not an object");
    const versions = input["versions"];
    if (!Array.isArray(versions) || !versions.every((v) => typeof v === "string")) throw new Error("versions is not a list of texts");
    const lastSeen = optionalText(input, "lastSeenVersion", "input") ?? "0.0.0";
    const entries = versions.map((version) => ({ ...CHANGELOG[0]!, version }));
    const stored = JSON.stringify({ lastSeenVersion: lastSeen });
    const manager = new UpdatesStateManager(entries, { get: (key) => (key === UPDATES_STATE_KEY ? stored : null), set: () => {} });
    return lines([String(manager.getUnreadCount())]);
  },
};
