// The application's information (version, name, repository address), asked
// of the host at most once per page load; every screen reads this one answer.
import { getHostBridge } from "./getHostBridge.ts";

export interface AppInfo {
  version: string;
  name: string;
  repoUrl: string;
}

const EMPTY_INFO: Readonly<AppInfo> = Object.freeze({ version: "", name: "", repoUrl: "" });

let infoPromise: Promise<Readonly<AppInfo>> | null = null;

const textOf = (record: Record<string, unknown>, key: string): string => (typeof record[key] === "string" ? (record[key] as string) : "");

export function getAppInfo(): Promise<Readonly<AppInfo>> {
  if (!infoPromise) {
    infoPromise = (async () => {
      try {
        const bridge = getHostBridge();
        if (!bridge.has("getAppInfo")) return EMPTY_INFO;
        const info = (await bridge.getAppInfo()) as unknown;
        if (typeof info !== "object" || info === null) return EMPTY_INFO;
        const record = info as Record<string, unknown>;
        return Object.freeze({ version: textOf(record, "version"), name: textOf(record, "name"), repoUrl: textOf(record, "repoUrl") });
      } catch {
        return EMPTY_INFO;
      }
    })();
  }
  return infoPromise;
}

export async function getAppVersion(): Promise<string> {
  return (await getAppInfo()).version;
}

export async function fillAppVersion(
  element: { textContent: string | null },
  format: (version: string) => string = (version) => `v${version}`,
): Promise<void> {
  const version = await getAppVersion();
  if (version) element.textContent = format(version);
}

export function resetAppVersionForTesting(): void {
  infoPromise = null;
}
