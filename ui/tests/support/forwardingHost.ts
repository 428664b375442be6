// The real host's document commands for a page under test: one
// `vmr-probe invoke --lines` process, started once per test file with a
// temporary data folder and home, so its layout cache and the opened package
// last from call to call as in the window. Calls are written one a line and
// answered in order; each answer is followed on stderr by that call's cache
// counts, which are kept with the call for the tests to read.
import { spawn, type ChildProcess } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

export interface ForwardedCall {
  command: string;
  args: unknown;
  requestBytes: number;
  answerBytes: number;
  ok: boolean;
  hits: number;
  misses: number;
  discarded: number;
  hostMs: number;
}

export interface ForwardingHost {
  // Where the host keeps its data and its projects folder.
  readonly dataDir: string;
  readonly projectsDir: string;
  readonly calls: ForwardedCall[];
  // The answer line as the host wrote it: {"ok":true,"answer":…} or {"ok":false,"error":…}.
  call(command: string, args: unknown): Promise<string>;
  close(): Promise<void>;
}

// The commands the page's stand-in hands to the real host.
export const FORWARDED_COMMANDS = ["vmr_typeset_document", "vmr_open_document", "vmr_save_document", "vmr_render_pdf", "vmr_get_projects_dir"];

export function hostProbePath(): string {
  const probe = process.env["VMR_HOST_PROBE"];
  if (!probe) throw new Error("VMR_HOST_PROBE is not set");
  return probe;
}

const COUNTS = /^cache hits (\d+) misses (\d+) discarded (\d+) ms ([\d.]+)$/;

interface Pending {
  record: ForwardedCall;
  line?: string;
  counted: boolean;
  resolve(line: string): void;
  reject(error: Error): void;
}

export function startForwardingHost(probe = hostProbePath()): ForwardingHost {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "vmr-forward-"));
  const home = path.join(root, "home");
  const dataDir = path.join(root, "data");
  fs.mkdirSync(home);
  // The host's projects folder is the documents folder's "Velmora".
  const env: NodeJS.ProcessEnv = { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, ".config"), VMR_USER_DATA_DIR: dataDir };
  delete env["VMR_STARTUP_TRACE"];
  const child: ChildProcess = spawn(probe, ["invoke", "--lines"], { env, stdio: ["pipe", "pipe", "pipe"] });
  const pending: Pending[] = [];
  const calls: ForwardedCall[] = [];
  let exited: string | undefined;

  const settle = (): void => {
    while (pending.length > 0 && pending[0]!.line !== undefined && pending[0]!.counted) {
      const done = pending.shift()!;
      calls.push(done.record);
      done.resolve(done.line!);
    }
  };
  const onLines = (stream: NodeJS.ReadableStream, each: (line: string) => void): void => {
    let buffered = "";
    stream.setEncoding("utf8");
    stream.on("data", (chunk: string) => {
      buffered += chunk;
      let end: number;
      while ((end = buffered.indexOf("\n")) >= 0) {
        each(buffered.slice(0, end));
        buffered = buffered.slice(end + 1);
      }
    });
  };
  onLines(child.stdout!, (line) => {
    const waiting = pending.find((p) => p.line === undefined);
    if (!waiting) return;
    waiting.line = line;
    waiting.record.answerBytes = Buffer.byteLength(line);
    waiting.record.ok = line.startsWith('{"ok":true');
    settle();
  });
  // Other lines on stderr (dialogs asked for, opened addresses) are not counts.
  onLines(child.stderr!, (line) => {
    const m = COUNTS.exec(line);
    if (!m) return;
    const waiting = pending.find((p) => !p.counted);
    if (!waiting) return;
    Object.assign(waiting.record, { hits: Number(m[1]), misses: Number(m[2]), discarded: Number(m[3]), hostMs: Number(m[4]) });
    waiting.counted = true;
    settle();
  });
  child.on("exit", (code, signal) => {
    exited = `the host probe ended (${signal ?? code})`;
    for (const p of pending.splice(0)) p.reject(new Error(exited));
  });

  return {
    dataDir,
    projectsDir: path.join(home, "Documents", "Velmora"),
    calls,
    call(command, args) {
      if (exited) return Promise.reject(new Error(exited));
      const line = JSON.stringify({ command, args: args ?? {} }) + "\n";
      return new Promise<string>((resolve, reject) => {
        const record: ForwardedCall = { command, args, requestBytes: Buffer.byteLength(line) - 1, answerBytes: 0, ok: false, hits: 0, misses: 0, discarded: 0, hostMs: 0 };
        pending.push({ record, counted: false, resolve, reject });
        child.stdin!.write(line);
      });
    },
    async close() {
      if (!exited) {
        const ended = new Promise<void>((resolve) => child.once("exit", () => resolve()));
        child.stdin!.end();
        await ended;
      }
      fs.rmSync(root, { recursive: true, force: true });
    },
  };
}
