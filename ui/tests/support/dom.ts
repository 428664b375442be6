// Imported first by every DOM test: a happy-dom window as the global scope.
import { GlobalRegistrator } from "@happy-dom/global-registrator";

if (typeof (globalThis as { document?: unknown }).document === "undefined") {
  GlobalRegistrator.register({ url: "http://localhost/" });
}

type Globals = Record<string, unknown>;

// Puts the given window globals in place for one case and clears the others.
export function setGlobals(values: { bootstrap?: unknown; shell?: unknown; ipc?: unknown }): void {
  const w = window as unknown as Globals;
  delete w["__VMR_BOOTSTRAP__"];
  delete w["__VMR_SHELL__"];
  delete w["vmrIpc"];
  if (values.bootstrap !== undefined) w["__VMR_BOOTSTRAP__"] = values.bootstrap;
  if (values.shell !== undefined) w["__VMR_SHELL__"] = values.shell;
  if (values.ipc !== undefined) w["vmrIpc"] = values.ipc;
}

export interface FakeShell {
  calls: Array<{ command: string; args: Record<string, unknown> }>;
  answers: Record<string, { result?: unknown; reject?: unknown }>;
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  handlers: Map<string, Set<(payload: unknown) => void>>;
  confirmListen?: () => void;
  holdListen: boolean;
  emit(event: string, payload: unknown): void;
}

export function fakeShell(answers: FakeShell["answers"] = {}): FakeShell {
  const shell: FakeShell = {
    calls: [],
    answers,
    handlers: new Map(),
    holdListen: false,
    invoke(command, args) {
      shell.calls.push({ command, args });
      const answer = shell.answers[command];
      if (answer && "reject" in answer) return Promise.reject(answer.reject);
      return Promise.resolve(answer ? answer.result : null);
    },
    listen(event, handler) {
      if (!shell.handlers.has(event)) shell.handlers.set(event, new Set());
      shell.handlers.get(event)!.add(handler);
      const removal = () => {
        shell.handlers.get(event)?.delete(handler);
      };
      if (!shell.holdListen) return Promise.resolve(removal);
      return new Promise((resolve) => {
        shell.confirmListen = () => resolve(removal);
      });
    },
    emit(event, payload) {
      for (const handler of [...(shell.handlers.get(event) ?? [])]) handler(payload);
    },
  };
  return shell;
}

export const flush = (): Promise<void> => new Promise((resolve) => setTimeout(resolve, 0));

export function silenceConsole(): { warnings: unknown[][]; restore(): void } {
  const warnings: unknown[][] = [];
  const saved = { warn: console.warn, error: console.error };
  console.warn = (...args: unknown[]) => warnings.push(args);
  console.error = (...args: unknown[]) => warnings.push(args);
  return {
    warnings,
    restore() {
      console.warn = saved.warn;
      console.error = saved.error;
    },
  };
}
