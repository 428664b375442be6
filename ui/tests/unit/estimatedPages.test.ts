// The estimated pages: word budgets per template, the frames each page draws,
// the binding side of the inner column, inert paragraph markup, and the
// miniature copies the structure bar builds of any page.
import "../support/dom.ts";
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { mountPageMiniature, thumbHeightPx } from "../../src/canvas/pageMiniature.ts";
import { FlowPaginator, getDocDimensionsPt } from "../../src/document/templates/flowPaginator.ts";
import { renderParagraphHtml } from "../../src/document/templates/paragraphHtml.ts";
import { getDefaultFlowsForTemplate } from "../../src/document/templates/sampleStories.ts";
import type { DocumentState, PageApparatusEntry, StoryParagraph } from "../../src/document/types.ts";

const words = (n: number, word = "מלה") => Array.from({ length: n }, () => word).join(" ");
const paras = (prefix: string, counts: number[]): StoryParagraph[] => counts.map((n, i) => ({ id: `${prefix}${i + 1}`, text: words(n) }));

function parse(html: string): HTMLElement {
  const holder = document.createElement("div");
  holder.innerHTML = html;
  return holder;
}

function state(templateType: string, flows: Record<string, StoryParagraph[]>, extra: Partial<DocumentState> = {}): DocumentState {
  return { title: "t", templateType, flows, ...extra };
}

const apparatus = (id: string, extra: Partial<PageApparatusEntry> = {}): PageApparatusEntry => ({
  id,
  name: id,
  numbering_style: "HebrewGematria",
  columns: 1,
  column_gap_pt: 12,
  max_height_ratio: 0.3,
  draw_separator_rule: true,
  separator_length_ratio: 0.33,
  font_family: "Frank Ruhl Libre",
  font_size_pt: 9,
  line_height_pt: 12,
  ...extra,
});

describe("page counts", () => {
  const cases: Array<[string, DocumentState, number, number]> = [
    ["Talmud page: the longest flow decides", state("gemara", { gemara: paras("g", [90, 90]), rashi: paras("r", [100, 100, 100]) }), 1, 3],
    ["prose by 220 words", state("prose", { gemara: paras("p", [200, 15, 200]) }), 1, 2],
    ["a notes book by 160 words, notes by 45 a column", state("notes", { gemara: paras("n", [150]), notes: paras("f", [40, 40, 40]) }), 1, 3],
    ["no text still gives one page", state("blank", {}), 0, 1],
    ["the minimum of 5 with text for 2", state("prose", { gemara: paras("p", [200, 200]) }), 5, 5],
    ["flows that are not lists count as empty", state("gemara", { gemara: "x" as unknown as StoryParagraph[] }), 1, 1],
  ];
  for (const [name, doc, minimum, count] of cases)
    test(name, () => {
      const pages = FlowPaginator.paginateDocument(doc, minimum);
      assert.equal(pages.length, count);
      assert.deepEqual(pages.map((p) => p.pageIndex), [...Array(count).keys()]);
    });

  test("the minimum's extra pages are empty; numbers are Hebrew numerals", () => {
    const pages = FlowPaginator.paginateDocument(state("prose", { gemara: paras("p", [200, 200]) }), 5);
    assert.deepEqual(pages.map((p) => p.gematriaNumber), ["א׳", "ב׳", "ג׳", "ד׳", "ה׳"]);
    for (const page of pages.slice(2)) assert.equal(parse(page.htmlContent).querySelectorAll("p").length, 0);
  });
});

test("page size from the settings in millimetres, else 480 × 678", () => {
  const settings = (w: number, h: number) => ({ pageWidthMm: w, pageHeightMm: h }) as unknown as DocumentState["settings"];
  assert.deepEqual(getDocDimensionsPt(state("prose", {}, { settings: settings(170, 240) })), { widthPt: 482, heightPt: 680 });
  assert.deepEqual(getDocDimensionsPt(state("prose", {}, { settings: settings(0, 240) })), { widthPt: 480, heightPt: 678 });
  assert.deepEqual(getDocDimensionsPt(state("prose", {})), { widthPt: 480, heightPt: 678 });
});

describe("Talmud page", () => {
  test("the inner column stands on the binding side", () => {
    const flows = { gemara: paras("g", [90, 90]), rashi: paras("r", [100, 100]), tosafot: paras("t", [90, 90]) };
    const cases: Array<["Rtl" | "Ltr", string[]]> = [
      // Right-to-left books are bound on the right: the recto's inner side is its right.
      ["Rtl", ["rashi", "tosafot"]],
      ["Ltr", ["tosafot", "rashi"]],
    ];
    for (const [progression, rightFlows] of cases) {
      const pages = FlowPaginator.paginateDocument(state("gemara", flows, { progression }));
      const right = pages.map((p) => parse(p.htmlContent).querySelector(".vmr-col-right")!.getAttribute("data-flow-id"));
      const left = pages.map((p) => parse(p.htmlContent).querySelector(".vmr-col-left")!.getAttribute("data-flow-id"));
      assert.deepEqual(right, rightFlows, progression);
      assert.deepEqual(left, [...rightFlows].reverse(), progression);
      const innerTitle = parse(pages[0]!.htmlContent).querySelector(progression === "Rtl" ? ".vmr-col-right" : ".vmr-col-left")!.firstElementChild!.textContent;
      assert.equal(innerTitle, 'רש"י (פנימי)');
    }
  });

  test("the L-shape note: short main text beside a long column", () => {
    const doc = state("gemara", { gemara: paras("g", [10, 10, 10]), rashi: paras("r", [3, 3, 3, 3]) });
    const box = parse(FlowPaginator.paginateDocument(doc)[0]!.htmlContent).querySelector(".vmr-lshape-box");
    assert.ok(box);
    assert.match(box.textContent!, /הרחבת רש"י תחת הגמרא/u);
    const long = state("gemara", { gemara: paras("g", [30, 30]), rashi: paras("r", [3, 3, 3, 3]) });
    assert.equal(parse(FlowPaginator.paginateDocument(long)[0]!.htmlContent).querySelector(".vmr-lshape-box"), null);
  });

  test("the Bible page's titles; an empty column says so; notes sit below the grid", () => {
    const doc = state("mikraot", { gemara: paras("m", [5]), notes: paras("n", [4]) });
    const root = parse(FlowPaginator.paginateDocument(doc)[0]!.htmlContent);
    assert.equal(root.querySelector(".vmr-col-center")!.firstElementChild!.textContent, "מקרא (חומש)");
    assert.equal(root.querySelector(".vmr-col-left")!.firstElementChild!.textContent, "תרגום אונקלוס (חיצוני)");
    assert.match(root.querySelector(".vmr-col-left")!.textContent!, /\[אין טקסט בעמוד זה\]/u);
    assert.ok(root.querySelector('.vmr-col-notes [data-para-id="n1"]'));
  });
});

describe("apparatus bands", () => {
  test("a prose book with an empty notes flow and no apparatus draws none", () => {
    const html = FlowPaginator.paginateDocument(state("prose", { gemara: paras("p", [5]), notes: [] }))[0]!.htmlContent;
    assert.equal(parse(html).querySelector(".vmr-apparatus-band, .vmr-footnote-separator-rule"), null);
  });

  test("notes without apparatus entries get the default band", () => {
    const html = FlowPaginator.paginateDocument(state("notes", { gemara: paras("p", [5]), notes: paras("f", [3]) }))[0]!.htmlContent;
    const band = parse(html).querySelector(".vmr-apparatus-band")!;
    assert.equal(band.getAttribute("data-frame-id"), "frame-notes-0");
    assert.equal(band.getAttribute("data-apparatus-numbering"), "HebrewGematria");
  });

  test("two apparatuses: the first rule primary, the second between apparatuses", () => {
    const doc = state(
      "prose",
      { gemara: paras("p", [5]), a: paras("a", [3]), b: paras("b", [3]) },
      { footnoteApparatuses: [apparatus("a", { separator_length_ratio: undefined as unknown as number }), apparatus("b", { columns: 2 })] },
    );
    const root = parse(FlowPaginator.paginateDocument(doc)[0]!.htmlContent);
    const rules = [...root.querySelectorAll(".vmr-footnote-separator-rule")] as HTMLElement[];
    assert.deepEqual(rules.map((r) => [r.getAttribute("data-apparatus-id"), r.getAttribute("data-rule-tier"), r.style.width]), [
      ["a", "primary", "33%"],
      ["b", "inter-apparatus", "33%"],
    ]);
    const second = root.querySelector('[data-frame-id="frame-b-0"] .vmr-frame-notes') as HTMLElement;
    assert.match(second.getAttribute("style")!, /column-count: 2/u);
  });
});

describe("custom flows", () => {
  const cases: Array<[string, string, string[]]> = [
    ["bottom", ".vmr-custom-bottom-flow", ["frame-c-bottom-0", "frame-c-bottom-1"]],
    ["split-edges", ".vmr-col-split-right", ["frame-c-right-0", "frame-c-right-1"]],
    ["margin", ".vmr-custom-margin-flow", ["frame-c-margin-0", "frame-c-margin-1"]],
  ];
  for (const [placement, selector, ids] of cases)
    test(`placed ${placement}, the flow's whole text on every page`, () => {
      const doc = state(
        "prose",
        { gemara: paras("p", [200, 200]), c: paras("c", [2, 2]) },
        { customFlowMetadata: { c: { name: "צד", color: "#336699", placement } } },
      );
      const pages = FlowPaginator.paginateDocument(doc);
      const frames = pages.map((p) => parse(p.htmlContent).querySelector(`.vmr-page-content > ${selector}`));
      assert.deepEqual(frames.map((f) => f?.getAttribute("data-frame-id")), ids);
      for (const page of pages) assert.equal(parse(page.htmlContent).querySelectorAll(`[data-flow-id="c"] [data-para-id]`).length, 2);
    });
});

test("with the engine available every estimated page carries the warning badge; without it none", () => {
  const doc = state("prose", { gemara: paras("p", [200, 200]) });
  for (const page of FlowPaginator.paginateDocument(doc, 1, true)) {
    assert.equal(page.isSimulatedFallback, true);
    assert.ok(page.htmlContent.startsWith('<div class="vmr-fallback-warning-badge" data-fallback="true"'));
  }
  for (const page of FlowPaginator.paginateDocument(doc, 1, false)) {
    assert.equal(page.isSimulatedFallback, undefined);
    assert.ok(!page.htmlContent.includes("vmr-fallback-warning-badge"));
  }
});

describe("paragraph markup", () => {
  test("document text cannot restyle the interface", () => {
    const text = '<b>דבור</b> המתחיל <span style="position:fixed" id="app">x</span><img src=x onerror=alert(1)>';
    for (const template of ["gemara", "prose"]) {
      const html = FlowPaginator.paginateDocument(state(template, { gemara: [{ id: "g", text }], notes: [{ id: "n", text }] }))[0]!.htmlContent;
      assert.ok(html.includes("<b>דבור</b>"), template);
      assert.ok(!html.includes("position:fixed") && !html.includes('id="app"') && !html.includes("<img"), template);
    }
  });

  const cases: Array<[string, StoryParagraph, Record<string, unknown>, string]> = [
    ["an empty text is a no-break space", { id: "a", text: "" }, {}, '<p data-para-id="a" style="margin: 0 0 0.55em; text-align: justify">\u00a0</p>'],
    [
      "the patch over the defaults",
      { id: "a", styleId: "s", text: "x", patch: { alignment: "Center", fontFamily: "David Libre", fontSizePt: 12, spaceAfterPt: 3, color: "red; position: fixed" } },
      { fontSize: "13.5px", lineHeight: "1.6" },
      '<p data-para-id="a" class="vmr-style-s" style="margin: 0 0 0.55em; text-align: center; font-family: &#039;David Libre&#039;, serif; font-size: 12pt; line-height: 1.6; margin-bottom: 3pt">x</p>',
    ],
    [
      "spans by code points; an overlapping span is left out",
      {
        id: "a",
        text: "𝔸bcd",
        spans: [
          { start: 1, end: 3, format: { fontWeight: 700, linkUrl: 'https://e/"x' } },
          { start: 0, end: 1, format: { italic: true, characterStyleId: "k" } },
          { start: 2, end: 4, format: { underline: true } },
        ],
      },
      {},
      '<p data-para-id="a" style="margin: 0 0 0.55em; text-align: justify"><span class="vmr-char-k" style="font-style: italic;">𝔸</span><span data-href="https://e/&quot;x" style="font-weight: bold;cursor: pointer;">bc</span>d</p>',
    ],
    [
      "a font name cannot end its CSS string",
      { id: "a", text: "x", spans: [{ start: 0, end: 1, format: { fontFamily: "X'; position: fixed; '" } }] },
      {},
      '<p data-para-id="a" style="margin: 0 0 0.55em; text-align: justify"><span style="font-family: &#039;X position fixed&#039;, serif;">x</span></p>',
    ],
  ];
  for (const [name, paragraph, defaults, html] of cases) test(name, () => assert.equal(renderParagraphHtml(paragraph, defaults), html));

  test("live GREP rules of the flow format their matches", () => {
    const rule = { id: "r", name: "r", pattern: "רבא", format: { italic: true }, scope_flow_id: "gemara" };
    assert.match(renderParagraphHtml({ id: "a", text: "אמר רבא" }, { grepRules: [rule], flowId: "gemara" }), /אמר <span style="font-style: italic;">רבא<\/span>/u);
    assert.ok(!renderParagraphHtml({ id: "a", text: "אמר רבא" }, { grepRules: [rule], flowId: "rashi" }).includes("<span"));
  });
});

describe("page miniatures", () => {
  test("card heights", () => {
    const cases: Array<[number | undefined, number | undefined, number | undefined]> = [
      [480, 678, 71],
      [595.28, 841.89, 71],
      [0, 678, undefined],
      [undefined, 678, undefined],
    ];
    for (const [widthPt, heightPt, height] of cases) assert.equal(thumbHeightPx({ widthPt, heightPt } as never), height);
  });

  test("a miniature of an estimated page answers no selector of the canvas", () => {
    const doc = state("gemara", getDefaultFlowsForTemplate("gemara"), { customFlowMetadata: { c: { name: "c", color: "#112233" } } });
    const card = document.createElement("button");
    card.innerHTML = "<span>placeholder</span>";
    const page = FlowPaginator.paginateDocument({ ...doc, templateType: "prose" }, 1, true)[0]!;
    assert.ok(mountPageMiniature(card, page));
    const mini = card.firstElementChild as HTMLElement;
    assert.equal(card.children.length, 1);
    assert.equal(mini.className, "vmr-thumb-mini");
    assert.equal(mini.getAttribute("aria-hidden"), "true");
    assert.match(mini.style.transform, /scale\(0\.075\)/u);
    assert.equal(card.querySelectorAll("[id], [data-para-id], [data-frame-id], .vmr-interactive-frame").length, 0);
    assert.ok(card.querySelector(".vmr-page-sheet > .vmr-page-content .vmr-frame-main"));
  });

  test("a page without HTML or sizes leaves the card as it is", () => {
    for (const page of [{ htmlContent: "  ", widthPt: 480, heightPt: 678 }, { htmlContent: "<p>x</p>", widthPt: 0, heightPt: 678 }]) {
      const card = document.createElement("button");
      card.textContent = "placeholder";
      assert.equal(mountPageMiniature(card, page), false);
      assert.equal(card.textContent, "placeholder");
    }
  });

  test("an engine page gets the engine sheet", () => {
    const card = document.createElement("div");
    mountPageMiniature(card, { htmlContent: '<div class="vmr-page-layout-engine" id="x"><div data-frame-id="f" class="vmr-interactive-frame vmr-frame">a</div></div>', widthPt: 480, heightPt: 678 });
    assert.equal(card.querySelector(".vmr-page-sheet")!.className, "vmr-page-sheet vmr-page-engine-layout");
    assert.equal(card.querySelectorAll("[id], [data-frame-id], .vmr-interactive-frame").length, 0);
    assert.ok(card.querySelector(".vmr-frame"));
  });
});
