// A loopback server on 127.0.0.1 with an ephemeral port that serves the
// built page with the headers of the host's embedded table, so both policies
// apply as in the window. `/index.html?case=ID` gets one same-origin script
// inserted before `renderer.js`: the stand-in host with that test's case.
//
// Component test pages: `/__vmr_test__/pages/NAME.html` is the same built
// page (style sheet and both policies) with the bundle of
// `tests/pages/NAME.ts` in place of `renderer.js`; `?case=ID` works there too.
// `addCase(testCase, "NAME")` gives that address.
//
// With a forwarding host, `POST /__vmr_test__/invoke` takes one call
// {command, args} and answers the host's line: the stand-in sends there the
// commands its case lists under `forward`.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import type { AddressInfo } from "node:net";
import type { StandInCase } from "./standInHost.ts";
import type { ForwardingHost } from "./forwardingHost.ts";

const CONTENT_TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".png": "image/png",
  ".woff2": "font/woff2",
  ".ttf": "font/ttf",
};

// A page's name: one path segment of plain characters, never a way out of the folder.
const PAGE_NAME = /^[A-Za-z0-9_-]+$/;

export interface TestServer {
  origin: string;
  // The page's address with the case's stand-in host; with a page name, that
  // component test page in place of the application's script.
  addCase(testCase: StandInCase, page?: string): string;
  close(): Promise<void>;
}

export function buildDir(): string {
  const dir = process.env["VMR_UI_BUILD_DIR"];
  if (!dir) throw new Error("VMR_UI_BUILD_DIR is not set");
  return dir;
}

export async function startTestServer(out = buildDir(), forward?: ForwardingHost): Promise<TestServer> {
  const dist = path.join(out, "dist");
  const policy = fs.readFileSync(path.join(out, "content-security-policy.txt"), "utf8");
  const standIn = fs.readFileSync(path.join(out, "tests/support/standInHost.js"), "utf8");
  const harness = fs.readFileSync(path.join(out, "tests/support/browserHarness.js"), "utf8");
  const pagesDir = path.join(out, "tests/pages");
  const pageScript = (name: string): string | undefined => {
    const file = path.join(pagesDir, `${name}.js`);
    return PAGE_NAME.test(name) && fs.existsSync(file) ? file : undefined;
  };
  const cases = new Map<string, StandInCase>();
  let next = 0;

  const server = http.createServer((req, res) => {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    const send = (status: number, type: string, body: string | Buffer, headers: Record<string, string> = {}): void => {
      res.writeHead(status, { "Content-Type": type, ...headers });
      res.end(body);
    };
    const caseMatch = /^\/__vmr_test__\/case-(\d+)\.js$/.exec(url.pathname);
    if (caseMatch) {
      const testCase = cases.get(caseMatch[1]!) ?? {};
      send(200, CONTENT_TYPES[".js"]!, `window.__VMR_TEST_CASE__ = ${JSON.stringify(testCase)};\n${standIn}`);
      return;
    }
    if (forward && req.method === "POST" && url.pathname === "/__vmr_test__/invoke") {
      const chunks: Buffer[] = [];
      req.on("data", (chunk: Buffer) => chunks.push(chunk));
      req.on("end", () => {
        let call: { command?: unknown; args?: unknown };
        try {
          call = JSON.parse(Buffer.concat(chunks).toString("utf8")) as typeof call;
        } catch {
          send(400, "text/plain", "not JSON");
          return;
        }
        if (typeof call.command !== "string") {
          send(400, "text/plain", "no command");
          return;
        }
        forward.call(call.command, call.args).then(
          (line) => send(200, "application/json", line),
          (error: Error) => send(200, "application/json", JSON.stringify({ ok: false, error: error.message })),
        );
      });
      return;
    }
    if (url.pathname === "/__vmr_test__/harness.js") {
      send(200, CONTENT_TYPES[".js"]!, harness);
      return;
    }
    // The built page with the case's scripts before the page script, which is
    // `renderer.js` or a component test page's bundle.
    const sendPage = (pageScriptSrc: string): void => {
      let html = fs.readFileSync(path.join(dist, "index.html"), "utf8");
      const id = url.searchParams.get("case");
      const testCase = id !== null ? cases.get(id) : undefined;
      const caseTags = testCase
        ? `<script src="/__vmr_test__/case-${id}.js"></script>` + (testCase.harness ? '<script src="/__vmr_test__/harness.js"></script>' : "")
        : "";
      html = html.replace('<script src="renderer.js">', () => `${caseTags}<script src="${pageScriptSrc}">`);
      const policies = testCase?.policies ?? "both";
      if (policies === "header") html = html.replace(/<meta http-equiv="Content-Security-Policy"[^>]*>/, "");
      send(200, CONTENT_TYPES[".html"]!, html, policies === "meta" ? {} : { "Content-Security-Policy": policy });
    };
    const pageMatch = /^\/__vmr_test__\/pages\/([^/]+)\.(html|js)$/.exec(url.pathname);
    if (pageMatch) {
      const script = pageScript(pageMatch[1]!);
      if (!script) send(404, "text/plain", "not found");
      else if (pageMatch[2] === "js") send(200, CONTENT_TYPES[".js"]!, fs.readFileSync(script));
      else sendPage(`/__vmr_test__/pages/${pageMatch[1]}.js`);
      return;
    }
    // A page's relative addresses (its fonts and icon) resolve under the
    // pages' folder; they are the built page's own files.
    const pathname = url.pathname === "/" ? "/index.html" : url.pathname.replace(/^\/__vmr_test__\/pages(?=\/)/, "");
    const file = path.normalize(path.join(dist, pathname));
    if (!file.startsWith(dist + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      send(404, "text/plain", "not found");
      return;
    }
    if (pathname === "/index.html") {
      sendPage("renderer.js");
      return;
    }
    send(200, CONTENT_TYPES[path.extname(file)] ?? "application/octet-stream", fs.readFileSync(file));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    addCase(testCase, page) {
      if (page !== undefined && !pageScript(page)) throw new Error(`no component test page named ${JSON.stringify(page)}`);
      const id = String(next++);
      cases.set(id, testCase);
      return `${page === undefined ? "/index.html" : `/__vmr_test__/pages/${page}.html`}?case=${id}`;
    },
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

// A second origin that counts the requests it gets; a page must never reach it.
export async function startForeignServer(): Promise<{ origin: string; hits: () => number; close(): Promise<void> }> {
  let hits = 0;
  const server = http.createServer((_req, res) => {
    hits++;
    res.writeHead(404);
    res.end();
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    hits: () => hits,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}
