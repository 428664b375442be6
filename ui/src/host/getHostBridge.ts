// Chooses the bridge for the environment on every call: the preload object
// first, then the shell's page object, else the preview. An adapter is kept
// while the global it was built over stays the same object.
import { globalScope } from "./bootstrap.ts";
import type { HostBridge } from "./bridge.ts";
import { ElectronHostAdapter } from "./electronHostAdapter.ts";
import { ShellHostAdapter, shellPageObject } from "./shellHostAdapter.ts";
import { WebPreviewAdapter } from "./webPreviewAdapter.ts";

const preview = new WebPreviewAdapter();
let electron: { source: object; adapter: ElectronHostAdapter } | null = null;
let shell: { source: object; adapter: ShellHostAdapter } | null = null;

export function getHostBridge(): HostBridge {
  const scope = globalScope();
  const ipc = scope["vmrIpc"];
  if (typeof ipc === "object" && ipc !== null) {
    if (!electron || electron.source !== ipc) {
      electron = { source: ipc, adapter: new ElectronHostAdapter(ipc as Record<string, unknown>) };
    }
    shell = null;
    return electron.adapter;
  }
  const page = shellPageObject();
  if (page) {
    if (!shell || shell.source !== page) shell = { source: page, adapter: new ShellHostAdapter() };
    electron = null;
    return shell.adapter;
  }
  electron = null;
  shell = null;
  return preview;
}
