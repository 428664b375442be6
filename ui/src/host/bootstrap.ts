// Reads the host's bootstrap object (`window.__VMR_BOOTSTRAP__`) into its
// validated form. Each field is kept only when it passes its check; nothing here
// throws, whatever the host or a stale page left there.
export interface WindowBootstrap {
  installLanguage?: "he" | "en" | null;
  startupFile?: string | null;
  settings?: Record<string, string>;
  platform?: "electron" | "shell" | "web";
  capabilities?: string[];
}

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// Own entries whose key and value are both texts.
export function textEntries(value: Record<string, unknown>): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [key, entry] of Object.entries(value)) {
    if (typeof entry === "string") out[key] = entry;
  }
  return out;
}

export function globalScope(): Record<string, unknown> {
  const scope = typeof window !== "undefined" ? window : globalThis;
  return scope as unknown as Record<string, unknown>;
}

export function validateBootstrap(raw: unknown): WindowBootstrap {
  const out: WindowBootstrap = {};
  if (typeof raw !== "object" || raw === null) return out;
  let source: Record<string, unknown>;
  try {
    source = raw as Record<string, unknown>;
    const lang = source["installLanguage"];
    if (lang === "he" || lang === "en" || lang === null) out.installLanguage = lang;
    const startup = source["startupFile"];
    if (typeof startup === "string" || startup === null) out.startupFile = startup;
    const settings = source["settings"];
    if (isPlainObject(settings)) out.settings = textEntries(settings);
    const platform = source["platform"];
    if (platform === "electron" || platform === "shell" || platform === "web") out.platform = platform;
    const caps = source["capabilities"];
    if (Array.isArray(caps)) out.capabilities = caps.filter((c): c is string => typeof c === "string");
  } catch {
    // A getter on a hostile object may throw; keep what was read.
  }
  return out;
}

export function readWindowBootstrap(): WindowBootstrap {
  try {
    return validateBootstrap(globalScope()["__VMR_BOOTSTRAP__"]);
  } catch {
    return {};
  }
}
