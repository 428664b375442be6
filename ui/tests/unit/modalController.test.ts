import "../support/dom.ts";
import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";
import { ModalController } from "../../src/ui/modalController.ts";

// happy-dom lays nothing out; count every connected element as rendered.
Object.defineProperty(HTMLElement.prototype, "getClientRects", {
  configurable: true,
  value(this: HTMLElement) {
    return this.isConnected ? [{}] : [];
  },
});

function dialog(html: string): HTMLElement {
  const overlay = document.createElement("div");
  overlay.className = "vmr-overlay";
  overlay.innerHTML = html;
  document.body.append(overlay);
  return overlay;
}

function press(key: string, shiftKey = false): KeyboardEvent {
  const event = new KeyboardEvent("keydown", { key, shiftKey, bubbles: true, cancelable: true });
  (document.activeElement ?? document.body).dispatchEvent(event);
  return event;
}

const focused = (): string | null => (document.activeElement as HTMLElement | null)?.id ?? null;

beforeEach(() => {
  document.body.innerHTML = "";
});

describe("one dialog", () => {
  test("opening focuses autofocus, closing gives focus back; a removed opener is left alone", () => {
    const opener = document.createElement("button");
    opener.id = "opener";
    document.body.append(opener);
    opener.focus();
    const overlay = dialog('<button id="a"></button><button id="b" data-autofocus></button>');
    let closes = 0;
    const modal = new ModalController(overlay, () => closes++);
    assert.equal(overlay.getAttribute("role"), "dialog");
    assert.equal(overlay.getAttribute("aria-modal"), "true");
    modal.opened();
    modal.opened();
    assert.equal(focused(), "b");
    press("Escape");
    assert.equal(closes, 1);
    modal.closed();
    assert.equal(focused(), "opener");
    modal.opened();
    opener.remove();
    modal.closed();
    assert.equal(focused(), "b");
  });

  test("Tab cycles, Shift+Tab wraps, the title goes to the first control", () => {
    const overlay = dialog('<h2 data-modal-title>t</h2><button id="a"></button><input id="b"><button id="c" disabled></button><span tabindex="-1" id="d"></span><a href="#" id="e"></a>');
    const modal = new ModalController(overlay, () => {});
    modal.afterRender(null);
    assert.match(overlay.getAttribute("aria-labelledby")!, /^vmr-modal-title-\d+$/);
    modal.opened();
    assert.equal(document.activeElement, overlay.querySelector("h2"));
    const steps: Array<[boolean, string]> = [[false, "a"], [false, "b"], [false, "e"], [false, "a"], [true, "e"], [true, "b"]];
    for (const [shift, expected] of steps) {
      assert.equal(press("Tab", shift).defaultPrevented, true);
      assert.equal(focused(), expected);
    }
    modal.closed();
  });

  test("a rebuild keeps the focus on the control with the same focus key", () => {
    const overlay = dialog('<button data-focus-key="sw" id="old"></button>');
    const modal = new ModalController(overlay, () => {});
    modal.opened();
    (overlay.querySelector("#old") as HTMLElement).focus();
    const key = modal.captureFocus();
    overlay.innerHTML = '<button id="x"></button><button data-focus-key="sw" id="new"></button>';
    modal.afterRender(key);
    assert.equal(focused(), "new");
    modal.closed();
  });

  test("backdrop presses close only with the option and only on the overlay itself", () => {
    const overlay = dialog('<div class="vmr-dialog" id="card"></div>');
    let closes = 0;
    const withBackdrop = new ModalController(overlay, () => closes++, { closeOnBackdrop: true });
    withBackdrop.opened();
    overlay.querySelector("#card")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    assert.equal(closes, 0);
    overlay.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    assert.equal(closes, 1);
    withBackdrop.closed();
    const other = dialog("<button></button>");
    const without = new ModalController(other, () => closes++);
    without.opened();
    other.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    assert.equal(closes, 1);
    without.closed();
  });
});

test("nested dialogs: the one opened last handles keys, whatever the order of creation", () => {
  const opener = document.createElement("button");
  opener.id = "opener";
  document.body.append(opener);
  const upperOverlay = dialog('<button id="u1"></button><button id="u2"></button>');
  const lowerOverlay = dialog('<button id="l1"></button><button id="l2"></button>');
  const closed: string[] = [];
  // Created in the reverse order of opening.
  const upper = new ModalController(upperOverlay, () => {
    closed.push("upper");
    upper.closed();
  });
  const lower = new ModalController(lowerOverlay, () => {
    closed.push("lower");
    lower.closed();
  });
  opener.focus();
  lower.opened();
  (lowerOverlay.querySelector("#l2") as HTMLElement).focus();
  upper.opened();
  assert.equal(focused(), "u1");
  press("Tab");
  assert.equal(focused(), "u2");
  press("Tab");
  assert.equal(focused(), "u1");
  press("Escape");
  assert.deepEqual(closed, ["upper"]);
  assert.equal(focused(), "l2");
  press("Escape");
  assert.deepEqual(closed, ["upper", "lower"]);
  assert.equal(focused(), "opener");
});
