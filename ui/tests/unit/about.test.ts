import { setGlobals } from "../support/dom.ts";
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { aboutConfig, safeProfileUrl, serviceHostOf } from "../../src/dialogs/aboutConfig.ts";
import { AboutModal, avatarEl } from "../../src/dialogs/aboutModal.ts";
import { resetAppVersionForTesting } from "../../src/host/appVersion.ts";
import { fakeShell } from "../support/dom.ts";

describe("profile addresses", () => {
  const host = "github.com";
  const cases: Array<[unknown, string, string | null]> = [
    ["https://github.com/someone", host, "https://github.com/someone"],
    ["https://GitHub.com/a/../b", host, "https://github.com/b"],
    ["http://github.com/someone", host, null],
    ["https://github.com.evil.example/someone", host, null],
    ["https://user@gitlab.com/someone", host, null],
    ["javascript:alert(1)", host, null],
    ["/someone", host, null],
    ["", host, null],
    [42, host, null],
    ["https://github.com/someone", "", null],
  ];
  for (const [url, serviceHost, want] of cases) test(`${JSON.stringify(url)} on ${JSON.stringify(serviceHost)}`, () => assert.equal(safeProfileUrl(url, serviceHost), want));
});

describe("the configuration from the host's repository address", () => {
  const cases: Array<[string, string, string, string]> = [
    ["https://github.com/velmora/velmora", "github.com", "https://github.com/velmora/velmora", "https://github.com/velmora"],
    ["http://github.com/velmora/velmora", "", "", ""],
    ["not an address", "", "", ""],
    ["", "", "", ""],
  ];
  for (const [repoUrl, host, repo, team] of cases) {
    test(JSON.stringify(repoUrl), () => {
      const config = aboutConfig(repoUrl);
      assert.equal(serviceHostOf(repoUrl), host);
      assert.equal(config.serviceHost, host);
      assert.equal(config.repoUrl, repo);
      assert.equal(config.mainDeveloper.url, team);
      assert.equal(config.mainDeveloper.avatar, "");
      assert.deepEqual(config.contributors, []);
    });
  }
});

describe("avatars", () => {
  test("an image data address draws the picture, anything else the initial", () => {
    assert.equal(avatarEl({ login: "x", name: "", url: "", avatar: "data:image/png;base64,AAAA" }, 24).tagName, "IMG");
    const tile = avatarEl({ login: "team", name: "ירון", url: "", avatar: "https://example.org/a.png" }, 76);
    assert.equal(tile.textContent, "י");
    assert.equal(tile.style.fontSize, "32px");
    assert.equal(avatarEl({ login: "velmora", name: "", url: "", avatar: "" }, 24).textContent, "V");
  });
});

describe("the dialog", () => {
  const open = async (info: unknown): Promise<{ modal: AboutModal; calls: string[] }> => {
    const shell = fakeShell({ vmr_get_app_info: info === undefined ? {} : { result: info } });
    setGlobals({ shell, bootstrap: { capabilities: ["getAppInfo", "openExternal"] } });
    resetAppVersionForTesting();
    const modal = new AboutModal();
    modal.show();
    await new Promise((resolve) => setTimeout(resolve, 0));
    return { modal, calls: shell.calls.map((c) => `${c.command} ${JSON.stringify(c.args)}`) };
  };

  test("with the host's answer: the version badge, the team's profile, the repository button, no thanks", async () => {
    const { modal } = await open({ version: "0.37.0", repoUrl: "https://github.com/velmora/velmora" });
    const root = modal.element;
    assert.equal(root.querySelector(".vmr-about-version")?.textContent, "v0.37.0 יציבה");
    assert.ok(root.querySelector('[data-focus-key="profile"]'));
    assert.equal(root.querySelector('[data-focus-key="repo"]')?.hasAttribute("disabled"), false);
    assert.equal(root.querySelector(".vmr-about-thanks"), null);
    modal.hide();
  });

  test("without a version or address: the stable mark alone, no profile, the repository button disabled", async () => {
    const { modal } = await open({ name: "Velmora" });
    const root = modal.element;
    assert.equal(root.querySelector(".vmr-about-version")?.textContent, "יציבה");
    assert.equal(root.querySelector('[data-focus-key="profile"]'), null);
    assert.equal(root.querySelector('[data-focus-key="repo"]')?.hasAttribute("disabled"), true);
    modal.hide();
  });
});
