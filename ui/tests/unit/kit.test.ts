import "../support/dom.ts";
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { ICON_NAMES, renderIcon } from "../../src/ui/icons.ts";
import { button, el, group, icon, iconButton, kbd, segmented, selectField, switchRow } from "../../src/ui/kit.ts";

const ICON_ORDER =
  "undo redo plus minus fit arrowForward link grip appearance alignRight alignCenter alignLeft help upload download chevronUp brand folder file search settings info pages flows typography layers canvas split story export globe check close eye eyeOff lock unlock refresh trash plugin accessibility contrast textScale motion keyboard templateTalmud templateBook templateColumns templateBlank sparkle alignJustify warning chevronDown chevronLeft chevronRight image frame zap bold history documentEmpty ruler edit";

describe("icons", () => {
  test("the 63 names in set order", () => {
    assert.deepEqual(ICON_NAMES, ICON_ORDER.split(" "));
  });
  test("an unknown name draws the file icon at the requested size", () => {
    assert.equal(renderIcon("nope", 22), renderIcon("file", 22));
    const holder = document.createElement("div");
    holder.innerHTML = renderIcon("nope", 22, "x");
    const wrap = holder.firstElementChild as HTMLElement;
    assert.equal(wrap.className, "vmr-icon-wrap x");
    assert.equal(wrap.style.width, "22px");
    assert.equal(wrap.querySelector("svg")!.getAttribute("width"), "22");
  });
  test("icon() is hidden from assistive technology", () => {
    assert.equal(icon("check").getAttribute("aria-hidden"), "true");
  });
});

describe("elements and buttons", () => {
  test("el: false skipped, true empty, 0 as text", () => {
    const e = el("button", "a b", { disabled: false, hidden: true, title: 0 }, "");
    assert.equal(e.hasAttribute("disabled"), false);
    assert.equal(e.getAttribute("hidden"), "");
    assert.equal(e.getAttribute("title"), "0");
    assert.equal(e.className, "a b");
    assert.equal(e.textContent, "");
  });
  test("button holds icon then label; attrs may replace the type", () => {
    let clicks = 0;
    const b = button("שמירה", { icon: "check", attrs: { type: "submit" }, onClick: () => clicks++ });
    assert.equal(b.className, "vmr-btn");
    assert.equal(b.type, "submit");
    assert.equal(b.children.length, 2);
    assert.equal(b.lastElementChild!.textContent, "שמירה");
    b.click();
    assert.equal(clicks, 1);
    assert.equal(button("").children.length, 0);
  });
  test("iconButton is labelled but shows no text; its click reaches the handler and submits no form", () => {
    const events: MouseEvent[] = [];
    const b = iconButton("close", "סגירה", (e) => events.push(e));
    assert.equal(b.getAttribute("aria-label"), "סגירה");
    assert.equal(b.getAttribute("title"), "סגירה");
    assert.equal(b.textContent, "");
    const form = document.createElement("form");
    let submits = 0;
    form.addEventListener("submit", (e) => {
      submits++;
      e.preventDefault();
    });
    const bare = iconButton("check", "אישור");
    const submit = button("שליחה", { attrs: { type: "submit" } });
    form.append(b, bare, submit);
    document.body.append(form);
    try {
      b.click();
      assert.equal(events.length, 1);
      assert.equal(events[0]!.target, b);
      assert.equal(events[0]!.type, "click");
      // Without a handler the click is left as it was: not cancelled, no submit.
      const click = new MouseEvent("click", { bubbles: true, cancelable: true });
      assert.equal(bare.dispatchEvent(click), true);
      assert.equal(click.defaultPrevented, false);
      assert.equal(submits, 0);
      submit.click(); // the form does see a real submit button
      assert.equal(submits, 1);
    } finally {
      form.remove();
    }
  });
  test("kbd reads left to right", () => {
    const k = kbd("Ctrl K");
    assert.equal(k.getAttribute("dir"), "ltr");
    assert.equal(k.className, "vmr-kbd");
  });
});

describe("choices", () => {
  test("switch rows get their own label ids and flip at once", () => {
    const seen: boolean[] = [];
    const a = switchRow("x", false, (v) => seen.push(v), { focusKey: "k", description: "d" });
    const b = switchRow("x", false, () => {});
    const sa = a.querySelector(".vmr-switch")!;
    const sb = b.querySelector(".vmr-switch")!;
    assert.match(sa.getAttribute("aria-labelledby")!, /^vmr-sw-[0-9a-z]{7}$/);
    assert.notEqual(sa.getAttribute("aria-labelledby"), sb.getAttribute("aria-labelledby"));
    assert.equal(sa.getAttribute("data-focus-key"), "k");
    assert.equal(a.querySelector(".vmr-switch-desc")!.textContent, "d");
    (sa as HTMLElement).click();
    (sa as HTMLElement).click();
    assert.deepEqual(seen, [true, false]);
    assert.equal(sa.getAttribute("aria-checked"), "false");
  });
  test("segmented: unmatched selection shows none pressed; re-clicking calls again", () => {
    const seen: string[] = [];
    const seg = segmented("מצב", [{ id: "a", label: "A" }, { id: "b", label: "B", icon: "check" }], "zz", (id) => seen.push(id), { focusPrefix: "m", iconOnly: true });
    const buttons = Array.from(seg.querySelectorAll("button"));
    assert.deepEqual(buttons.map((b) => b.getAttribute("aria-pressed")), ["false", "false"]);
    assert.equal(buttons[0]!.getAttribute("title"), "A");
    assert.equal(buttons[1]!.getAttribute("data-focus-key"), "m-b");
    buttons[1]!.click();
    buttons[1]!.click();
    assert.deepEqual(seen, ["b", "b"]);
    assert.deepEqual(buttons.map((b) => b.getAttribute("aria-pressed")), ["false", "true"]);
  });
  test("group and select", () => {
    const g = group("כותרת", [el("p"), el("div")], "תיאור");
    assert.equal(g.firstElementChild!.className, "vmr-group-head");
    assert.equal(g.children.length, 3);
    let value = "";
    const s = selectField("x", [{ value: "1", label: "one" }, { value: "2", label: "two" }], "2", (v) => (value = v));
    assert.equal(s.value, "2");
    s.value = "1";
    s.dispatchEvent(new Event("change"));
    assert.equal(value, "1");
  });
});
