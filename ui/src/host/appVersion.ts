// The application's version, asked of the host at most once per page load.
import { getHostBridge } from "./getHostBridge.ts";

let versionPromise: Promise<string> | null = null;

export function getAppVersion(): Promise<string> {
  if (!versionPromise) {
    versionPromise = (async () => {
      try {
        const bridge = getHostBridge();
        if (!bridge.has("getAppInfo")) return "";
        const info = (await bridge.getAppInfo()) as { version?: unknown } | null;
        return info && typeof info.version === "string" ? info.version : "";
      } catch {
        return "";
      }
    })();
  }
  return versionPromise;
}

export async function fillAppVersion(
  element: { textContent: string | null },
  format: (version: string) => string = (version) => `v${version}`,
): Promise<void> {
  const version = await getAppVersion();
  if (version) element.textContent = format(version);
}

export function resetAppVersionForTesting(): void {
  versionPromise = null;
}
