// One test server and one WebKitWebDriver session for the file that calls
// this, started before its tests and closed after them.
import { after, before } from "node:test";
import { startTestServer, type TestServer } from "./testServer.ts";
import { WebDriverSession } from "./webdriver.ts";

export interface WebKitLeg {
  readonly server: TestServer;
  readonly session: WebDriverSession;
}

export function useWebKitLeg(): WebKitLeg {
  let server: TestServer | undefined;
  let session: WebDriverSession | undefined;
  before(async () => {
    server = await startTestServer();
    session = await WebDriverSession.start();
  });
  after(async () => {
    await session?.close();
    await server?.close();
  });
  return {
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
