// A small W3C WebDriver client over Node's fetch for Debian's WebKitWebDriver
// and its default browser; no client package.
import { spawn, type ChildProcess } from "node:child_process";
import net from "node:net";

async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address() as net.AddressInfo;
      probe.close(() => resolve(port));
    });
  });
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export class WebDriverSession {
  private constructor(
    private readonly driver: ChildProcess,
    private readonly base: string,
    private readonly id: string,
  ) {}

  static async start(): Promise<WebDriverSession> {
    const port = await freePort();
    const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], { stdio: ["ignore", "ignore", "pipe"] });
    let stderr = "";
    driver.stderr!.on("data", (d) => (stderr += String(d)));
    const base = `http://127.0.0.1:${port}`;
    for (let i = 0; ; i++) {
      try {
        const status = await fetch(`${base}/status`);
        if (status.ok) break;
      } catch {
        // not listening yet
      }
      if (i > 100 || driver.exitCode !== null) {
        driver.kill();
        throw new Error(`WebKitWebDriver did not start: ${stderr}`);
      }
      await sleep(100);
    }
    const created = await WebDriverSession.call(base, "POST", "/session", { capabilities: { alwaysMatch: {} } });
    const id = (created as { sessionId: string }).sessionId;
    return new WebDriverSession(driver, base, id);
  }

  private static async call(base: string, method: string, path: string, body?: unknown): Promise<unknown> {
    const response = await fetch(base + path, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = (await response.json()) as { value: unknown };
    if (!response.ok) {
      const error = answer.value as { error?: string; message?: string };
      throw new Error(`WebDriver ${method} ${path}: ${error.error}: ${error.message}`);
    }
    return answer.value;
  }

  private send(method: string, path: string, body?: unknown): Promise<unknown> {
    return WebDriverSession.call(this.base, method, `/session/${this.id}${path}`, body);
  }

  async navigate(url: string): Promise<void> {
    await this.send("POST", "/url", { url });
  }

  // Runs `script` (a function body) in the page; `args` arrive as `arguments`.
  execute<T>(script: string, args: unknown[] = []): Promise<T> {
    return this.send("POST", "/execute/sync", { script, args }) as Promise<T>;
  }

  // The last argument is the callback the script calls with its result.
  executeAsync<T>(script: string, args: unknown[] = []): Promise<T> {
    return this.send("POST", "/execute/async", { script, args }) as Promise<T>;
  }

  // Presses keys as the user does, through the driver's input: each item is a
  // key (a character or a WebDriver key point such as "\uE007" for Enter)
  // pressed and released while the given modifier keys are held.
  async pressKeys(keys: readonly string[], modifiers: readonly string[] = []): Promise<void> {
    const actions: Array<{ type: string; value: string }> = [];
    for (const m of modifiers) actions.push({ type: "keyDown", value: m });
    for (const k of keys) actions.push({ type: "keyDown", value: k }, { type: "keyUp", value: k });
    for (const m of [...modifiers].reverse()) actions.push({ type: "keyUp", value: m });
    await this.send("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  }

  async close(): Promise<void> {
    try {
      await WebDriverSession.call(this.base, "DELETE", `/session/${this.id}`);
    } finally {
      this.driver.kill();
    }
  }
}
