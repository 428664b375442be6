// A stand-in for the desktop shell, installed into the page by the test
// server's per-test script before the page's own script runs. It installs the
// test's bootstrap object and a `window.__VMR_SHELL__` that records every
// invoke and answers from the test's table; tests emit host events through
// `window.__VMR_TEST__.emit`. Commands listed under `forward` go to the test
// server, which hands them to the real host (forwardingHost.ts); answers in
// `answers` still win over forwarding. With `bytesRoad` the shell also takes
// a message as UTF-8 bytes, as the desktop's does: it is decoded, noted in
// `messages`, and then handled as the same invoke.
export interface StandInAnswer {
  result?: unknown;
  reject?: string;
  delayMs?: number;
}

export interface StandInCase {
  bootstrap?: unknown;
  shell?: boolean;
  answers?: Record<string, StandInAnswer>;
  forward?: string[];
  localStorage?: Record<string, string>;
  harness?: boolean;
  // Runs the policy probes from this script once the page has loaded; a
  // debugger's evaluation would be exempt from the eval check.
  probeOrigin?: string;
  // Which policies the page carries: the header, its own meta element, or both (default).
  policies?: "header" | "meta" | "both";
  bytesRoad?: boolean;
}

type Handler = (payload: unknown) => void;

interface TestHooks {
  calls: Array<{ command: string; args: unknown }>;
  // The commands that came as message bytes, with the bytes' length.
  messages: Array<{ command: string; bytes: number }>;
  listens: string[];
  emit(event: string, payload: unknown): number;
  policyResult?: Promise<Record<string, unknown>>;
}

declare global {
  interface Window {
    __VMR_TEST_CASE__?: StandInCase;
    __VMR_TEST__?: TestHooks;
    __VMR_BOOTSTRAP__?: unknown;
    __VMR_SHELL__?: unknown;
  }
}

const testCase: StandInCase = window.__VMR_TEST_CASE__ ?? {};
const listeners = new Map<string, Set<Handler>>();

function settle(answer: StandInAnswer | undefined): Promise<unknown> {
  return new Promise((resolve, reject) => {
    const finish = (): void => {
      if (answer && answer.reject !== undefined) reject(answer.reject);
      else resolve(answer ? answer.result ?? null : null);
    };
    if (answer && answer.delayMs) setTimeout(finish, answer.delayMs);
    else queueMicrotask(finish);
  });
}

async function forwarded(command: string, args: unknown): Promise<unknown> {
  const response = await fetch("/__vmr_test__/invoke", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ command, args }) });
  if (!response.ok) throw `forwarding ${command}: ${response.status}`;
  const line = (await response.json()) as { ok: boolean; answer?: unknown; error?: string };
  if (!line.ok) throw line.error ?? "";
  return line.answer ?? null;
}

// What the page's own policies allow of a same-origin script: compiling text,
// starting a blob worker, and reaching another origin for a font or an image.
async function policyProbes(otherOrigin: string): Promise<Record<string, unknown>> {
  const outcome = (run: () => unknown): string => {
    try {
      run();
      return "allowed";
    } catch (error) {
      return `blocked: ${(error as Error).name}`;
    }
  };
  const evalResult = outcome(() => (0, eval)("1 + 1"));
  const functionResult = outcome(() => new Function("return 1")());
  const worker = await new Promise<string>((resolve) => {
    try {
      const url = URL.createObjectURL(new Blob(["onmessage = (e) => postMessage(e.data * 2);"], { type: "text/javascript" }));
      const w = new Worker(url);
      const timer = setTimeout(() => resolve("no answer"), 3000);
      w.onmessage = (e) => {
        clearTimeout(timer);
        resolve(`answered ${String(e.data)}`);
        w.terminate();
      };
      w.onerror = () => {
        clearTimeout(timer);
        resolve("error");
      };
      w.postMessage(21);
    } catch (error) {
      resolve(`blocked: ${(error as Error).name}`);
    }
  });
  const font = await new Promise<string>((resolve) => {
    try {
      new FontFace("VmrForeign", `url(${otherOrigin}/foreign.woff2)`).load().then(
        () => resolve("loaded"),
        () => resolve("refused"),
      );
    } catch {
      resolve("refused");
    }
  });
  const image = await new Promise<string>((resolve) => {
    const img = new Image();
    img.onload = () => resolve("loaded");
    img.onerror = () => resolve("refused");
    img.src = `${otherOrigin}/foreign.png`;
  });
  return { eval: evalResult, function: functionResult, worker, font, image };
}

const hooks: TestHooks = {
  calls: [],
  messages: [],
  listens: [],
  emit(event, payload) {
    const set = listeners.get(event);
    if (!set) return 0;
    for (const handler of [...set]) handler(payload);
    return set.size;
  },
};
window.__VMR_TEST__ = hooks;

if (testCase.probeOrigin !== undefined) {
  const origin = testCase.probeOrigin;
  hooks.policyResult = new Promise((resolve) => {
    window.addEventListener("load", () => setTimeout(() => resolve(policyProbes(origin)), 0));
  });
}
if (testCase.localStorage) {
  for (const [key, value] of Object.entries(testCase.localStorage)) localStorage.setItem(key, value);
}
if (testCase.bootstrap !== undefined) window.__VMR_BOOTSTRAP__ = testCase.bootstrap;
// One message as bytes, {cmd, args} as JSON text in UTF-8, handed on as the
// invoke of the shell it was called on (a test may wrap that shell's invoke).
function invokeMessage(this: { invoke(command: string, args: unknown): Promise<unknown> }, bytes: Uint8Array): Promise<unknown> {
  let message: { cmd: string; args: unknown };
  try {
    message = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes)) as { cmd: string; args: unknown };
  } catch (error) {
    return Promise.reject(`Command message is not JSON: ${String(error)}`);
  }
  hooks.messages.push({ command: message.cmd, bytes: bytes.byteLength });
  return this.invoke(message.cmd, message.args ?? {});
}

if (testCase.shell !== false) {
  window.__VMR_SHELL__ = {
    invoke(command: string, args: unknown): Promise<unknown> {
      hooks.calls.push({ command, args });
      const answer = testCase.answers?.[command];
      if (answer === undefined && testCase.forward?.includes(command)) return forwarded(command, args);
      return settle(answer);
    },
    ...(testCase.bytesRoad ? { invokeMessage } : {}),
    listen(event: string, handler: Handler): Promise<() => void> {
      hooks.listens.push(event);
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return Promise.resolve(() => {
        listeners.get(event)?.delete(handler);
      });
    },
  };
}
