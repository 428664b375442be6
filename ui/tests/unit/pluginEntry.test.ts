// The host's plugin list items made into entries, and the permission rule.
import assert from "node:assert/strict";
import { test } from "node:test";
import { effectivePermissions, hasPermission, isNetworkAllowed, normalizePluginEntry, PLUGIN_PERMISSIONS, type PluginEntry } from "../../src/plugins/pluginEntry.ts";

const base = { id: "a", name: "a", version: "0.0.0", description: "", sourceType: "js", enabled: false, permissions: [], safeModeBlocked: false };

const entryCases: Array<[string, unknown, Partial<PluginEntry> | null]> = [
  ["not an object", "plugin", null],
  ["a list", [{ manifest: { id: "a" } }], null],
  ["no manifest", { enabled: true }, null],
  ["a manifest that is a list", { manifest: ["a"] }, null],
  ["an empty id", { manifest: { id: "" } }, null],
  ["a numeric id", { manifest: { id: 7 } }, null],
  ["the smallest item", { manifest: { id: "a" } }, {}],
  ["a numeric version and an empty name", { manifest: { id: "a", name: "", version: 2 } }, {}],
  [
    "every field",
    {
      manifest: { id: "p", name: "מספור", version: "1.2.0", description: "d", author: "x", permissions: ["document:read", 3, null, "network:fetch"] },
      sourceType: "ts",
      enabled: true,
      compiledCode: "function activate(){}",
      error: "bad",
      safeModeBlocked: true,
    },
    { id: "p", name: "מספור", version: "1.2.0", description: "d", author: "x", sourceType: "ts", enabled: true, compiledCode: "function activate(){}", error: "bad", permissions: ["document:read", "network:fetch"], safeModeBlocked: true },
  ],
  [
    "flags that are only truthy",
    { manifest: { id: "a", author: 5, description: null, permissions: "ui:commands" }, sourceType: "TS", enabled: "true", safeModeBlocked: 1, compiledCode: 3, error: {} },
    {},
  ],
];
for (const [name, item, expected] of entryCases) {
  test(`normalizePluginEntry: ${name}`, () => assert.deepEqual(normalizePluginEntry(item), expected === null ? null : { ...base, ...expected }));
}

const all = PLUGIN_PERMISSIONS.filter((p) => p !== "network:fetch");
const permissionCases: Array<[string, string[], string[]]> = [
  ["nothing declared: all but the network", [], all],
  ["only the network", ["network:fetch"], ["network:fetch"]],
  ["a declared list is exact", ["document:read", "ui:commands"], ["ui:commands", "document:read"]],
  ["unknown names grant nothing", ["everything"], []],
];
for (const [name, permissions, expected] of permissionCases) {
  test(`hasPermission: ${name}`, () => {
    assert.deepEqual(effectivePermissions({ permissions }), expected);
    for (const p of PLUGIN_PERMISSIONS) assert.equal(hasPermission({ permissions }, p), expected.includes(p), p);
    assert.equal(hasPermission({ permissions }, "everything"), permissions.includes("everything"));
  });
}

test("the filter mode refuses the network even when it is declared", () => {
  assert.equal(isNetworkAllowed({ permissions: ["network:fetch"] }, false), true);
  assert.equal(isNetworkAllowed({ permissions: ["network:fetch"] }, true), false);
  assert.equal(isNetworkAllowed({ permissions: [] }, false), false);
});
