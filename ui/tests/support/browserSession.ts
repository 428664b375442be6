// One test server and one Chromium for a test file, started before its first
// test and closed after its last.
import { after, before } from "node:test";
import type { Browser, Page } from "playwright-core";
import { launchChromium } from "./chromium.ts";
import { startTestServer, type TestServer } from "./testServer.ts";
import type { StandInCase } from "./standInHost.ts";
import { startForwardingHost, type ForwardingHost } from "./forwardingHost.ts";

export interface BrowserSession {
  browser: Browser;
  server: TestServer;
  // With `forward`: the real host behind the stand-in's forwarded commands.
  host?: ForwardingHost;
  // A new tab on a component test page with the case's stand-in host; the
  // page's uncaught errors and unhandled rejections are collected in `errors`.
  openPage(name: string, testCase?: StandInCase): Promise<{ page: Page; errors: string[] }>;
}

export function useBrowserSession(options: { forward?: boolean } = {}): BrowserSession {
  const session = {} as BrowserSession;
  before(async () => {
    if (options.forward) session.host = startForwardingHost();
    session.server = await startTestServer(undefined, session.host);
    session.browser = await launchChromium();
  });
  after(async () => {
    await session.browser?.close();
    await session.server?.close();
    await session.host?.close();
  });
  session.openPage = async (name, testCase = {}) => {
    const page = await session.browser.newPage();
    const errors: string[] = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(session.server.origin + session.server.addCase(testCase, name));
    return { page, errors };
  };
  return session;
}
