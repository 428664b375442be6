// The bridge over an alternative desktop host's preload object `vmrIpc`, whose
// methods carry the operation names themselves and take the caller's
// parameters unchanged.
import { EVENT_OPERATIONS, HOST_OPERATIONS, type HostOperation } from "./capabilities.ts";
import { readWindowBootstrap } from "./bootstrap.ts";
import { NOOP_UNSUB, type HostBridge, type HostKind } from "./bridge.ts";
import { openInNewContext } from "./openInNewContext.ts";

type Preload = Record<string, unknown>;

export class ElectronHostAdapter {
  readonly kind: HostKind = "electron";
  readonly isDesktop = true;
  readonly preload: Preload;

  constructor(preload: Preload) {
    this.preload = preload;
    for (const operation of HOST_OPERATIONS) {
      (this as unknown as Record<string, unknown>)[operation] = this.makeOperation(operation);
    }
  }

  getBootstrap() {
    return { platform: this.kind, ...readWindowBootstrap() };
  }

  has(operation: string): boolean {
    return typeof this.method(operation) === "function";
  }

  private method(operation: string): ((...args: unknown[]) => unknown) | undefined {
    const candidate = this.preload[operation];
    return typeof candidate === "function" ? (candidate as (...args: unknown[]) => unknown) : undefined;
  }

  private makeOperation(operation: HostOperation): (...params: unknown[]) => unknown {
    if (EVENT_OPERATIONS[operation]) {
      return (handler: unknown) => {
        const fn = this.method(operation);
        if (!fn) return NOOP_UNSUB;
        const result = fn.call(this.preload, handler);
        return typeof result === "function" ? result : NOOP_UNSUB;
      };
    }
    return (...params: unknown[]) => {
      const fn = this.method(operation);
      if (fn) return new Promise((resolve) => resolve(fn.apply(this.preload, params)));
      if (operation === "openExternal") {
        openInNewContext(String(params[0]));
        return Promise.resolve();
      }
      if (operation === "getStartupFile") return Promise.resolve(readWindowBootstrap().startupFile ?? null);
      return Promise.reject(new Error(`Electron host method unavailable: ${operation}`));
    };
  }
}

export interface ElectronHostAdapter extends HostBridge {}
