// The page's start: the controller on `#app`, and the action runner for the
// host's events and the window's "vmr-action".
import { isObject } from "../document/types.ts";
import { createVelmoraApp } from "./construction.ts";
import type { VelmoraApp } from "./velmoraApp.ts";

export const UI_BUILT_MARK = "vmr-ui-built";

/** Builds the controller on `#app` and connects it to the host's and the window's actions. */
export function startPage(doc: Document = document): VelmoraApp | null {
  const root = doc.getElementById("app");
  if (!root) {
    console.error("Missing #app container");
    return null;
  }
  const app = createVelmoraApp(root);
  (window as unknown as Record<string, unknown>)["vmrApp"] = app;
  performance.mark(UI_BUILT_MARK);
  const runAction = (action: unknown, data: unknown): void => {
    if (typeof action === "string" && action !== "") void app.system.handleSystemAction(action, data);
  };
  if (app.bridge.isDesktop) {
    app.bridge.onEvent((payload) => {
      if (isObject(payload)) runAction(payload["action"], payload["data"]);
    });
  } else {
    console.log("[VMR] Running in standalone web preview mode");
  }
  window.addEventListener("vmr-action", (event) => {
    const detail = (event as CustomEvent<unknown>).detail;
    if (isObject(detail)) runAction(detail["action"], detail["data"]);
  });
  return app;
}

