// One user plugin as the page keeps it, made from one item of the host's
// plugin list, and the permission rule that every plugin operation checks.
import { isObject } from "../document/types.ts";

export const PLUGIN_PERMISSIONS = [
  "ui:notifications",
  "ui:commands",
  "ui:modals",
  "document:read",
  "document:write",
  "canvas:navigate",
  "network:fetch",
] as const;

export type PluginPermission = (typeof PLUGIN_PERMISSIONS)[number];

export interface PluginEntry {
  id: string;
  name: string;
  version: string;
  description: string;
  author?: string;
  sourceType: "js" | "ts";
  enabled: boolean;
  compiledCode?: string;
  error?: string;
  permissions: string[];
  safeModeBlocked: boolean;
}

const text = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);

// Anything that is not an object with a manifest whose id is a non-empty text
// is dropped; every other field falls back to a neutral value.
export function normalizePluginEntry(item: unknown): PluginEntry | null {
  if (!isObject(item)) return null;
  const manifest = item["manifest"];
  if (!isObject(manifest)) return null;
  const id = manifest["id"];
  if (typeof id !== "string" || id === "") return null;
  const name = text(manifest["name"]);
  const author = text(manifest["author"]);
  const compiledCode = text(item["compiledCode"]);
  const error = text(item["error"]);
  const permissions = manifest["permissions"];
  const entry: PluginEntry = {
    id,
    name: name !== undefined && name !== "" ? name : id,
    version: text(manifest["version"]) ?? "0.0.0",
    description: text(manifest["description"]) ?? "",
    sourceType: item["sourceType"] === "ts" ? "ts" : "js",
    enabled: item["enabled"] === true,
    permissions: Array.isArray(permissions) ? permissions.filter((p): p is string => typeof p === "string") : [],
    safeModeBlocked: item["safeModeBlocked"] === true,
  };
  if (author !== undefined) entry.author = author;
  if (compiledCode !== undefined) entry.compiledCode = compiledCode;
  if (error !== undefined) entry.error = error;
  return entry;
}

// A plugin that declares nothing keeps every permission but the network, which
// plugins written before permissions existed rely on; a declared list is exact.
export function hasPermission(entry: Pick<PluginEntry, "permissions">, permission: string): boolean {
  if (entry.permissions.length === 0) return permission !== "network:fetch" && (PLUGIN_PERMISSIONS as readonly string[]).includes(permission);
  return entry.permissions.includes(permission);
}

// The permissions a plugin really holds, in the vocabulary's order: what the
// settings dialog shows, so an undeclared list does not look like no rights.
export function effectivePermissions(entry: Pick<PluginEntry, "permissions">): PluginPermission[] {
  return PLUGIN_PERMISSIONS.filter((p) => hasPermission(entry, p));
}

// Network access also needs the filter mode to be off.
export function isNetworkAllowed(entry: Pick<PluginEntry, "permissions">, isSaferActive: boolean): boolean {
  return !isSaferActive && hasPermission(entry, "network:fetch");
}

export function permissionDeniedMessage(entry: Pick<PluginEntry, "id" | "name">, permission: string, action: string): string {
  return `[VMR-SECURITY] Permission denied: plugin '${entry.name}' (${entry.id}) requires '${permission}' to ${action}.`;
}
