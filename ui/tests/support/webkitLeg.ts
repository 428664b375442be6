// One test server and one WebKitWebDriver session for the file that calls
// this, started before its tests and closed after them.
import { after, before } from "node:test";
import { startTestServer, type TestServer } from "./testServer.ts";
import { WebDriverSession } from "./webdriver.ts";
import { startForwardingHost, type ForwardingHost } from "./forwardingHost.ts";

export interface WebKitLeg {
  readonly server: TestServer;
  readonly session: WebDriverSession;
  // With `forward`: the real host behind the stand-in's forwarded commands.
  readonly host: ForwardingHost | undefined;
}

export function useWebKitLeg(options: { forward?: boolean } = {}): WebKitLeg {
  let server: TestServer | undefined;
  let session: WebDriverSession | undefined;
  let host: ForwardingHost | undefined;
  before(async () => {
    if (options.forward) host = startForwardingHost();
    server = await startTestServer(undefined, host);
    session = await WebDriverSession.start();
  });
  after(async () => {
    await session?.close();
    await server?.close();
    await host?.close();
  });
  return {
    get host() {
      return host;
    },
    get server() {
      if (!server) throw new Error("the test server has not started");
      return server;
    },
    get session() {
      if (!session) throw new Error("the WebDriver session has not started");
      return session;
    },
  };
}
