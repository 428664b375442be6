// The contextual inspector in Chromium: how long one rebuild takes when the
// selection changes, the panel holding 25 rules (5 built-in, 20 of the
// user's), 4 apparatus entries, a print check of 40 checks and 30 fonts.
// The mode alternates between a frame and text being edited 200 times; each
// rebuild is timed with the layout it forces (median and worst), after 20
// warm-up rebuilds.
//   node bench/inspector.mjs [<build>/ui]
// The page is the inspector's component test page, served from the build
// with the page's policy header.
import path from "node:path";
import { launchBenchBrowser, openComponentPage } from "./componentPage.mjs";

const out = path.resolve(process.argv[2] ?? "../build/release/ui");
const browser = await launchBenchBrowser();
const page = await openComponentPage(browser, out, "inspector", { viewport: { width: 1440, height: 900 } });

const result = await page.evaluate(async () => {
  const v = window.__VMR_PAGE__;
  const fonts = Array.from({ length: 30 }, (_, i) => ({ family: `Face ${i}`, label: `גופן ${i} (Face ${i})`, isCustom: i >= 4 }));
  const none = () => {};
  const inspector = new v.ContextualInspector(
    {
      onDocumentChange: none,
      onFrameChange: none,
      onTypographyChange: none,
      onSyncStyleToken: none,
      onNormalizeNiqqud: none,
      onOpenTextCleanup: none,
      onAlignFrames: none,
      onGrepRulesChange: none,
      onFootnoteApparatusesChange: none,
      onOpenSettings: none,
    },
    { getAvailableFonts: () => fonts },
  );
  document.getElementById("app").append(inspector.element);
  const custom = Array.from({ length: 20 }, (_, i) => ({
    id: `grep-custom-${1700000000000 + i}`,
    name: `כלל מותאם: [\\u05D0-\\u05EA]{${i + 1}}`,
    pattern: `[\\u05D0-\\u05EA]{${i + 1}}`,
    target_style_id: "char-custom-bold-700",
    format: { character_style_id: "char-bold", font_weight: 700 },
    enabled: i % 2 === 0,
  }));
  inspector.setGrepRules(custom);
  const [notes, biurim] = v.getDefaultMultiApparatusConfigs();
  inspector.setFootnoteApparatuses([notes, biurim, { ...notes, id: "notes-c", name: "מדור ג׳" }, { ...biurim, id: "notes-d", name: "מדור ד׳" }]);
  const statuses = ["Pass", "Warning", "Fail", "Pass"];
  inspector.setPreflightReport({
    overall_status: "Warning",
    profile_name: "Coated FOGRA39",
    pdfx_standard: "PDF/X-1a:2001",
    checks: Array.from({ length: 40 }, (_, i) => ({ id: `c${i}`, title: `בדיקה ${i}`, summary: `סיכום הבדיקה ${i}`, status: statuses[i % 4] })),
  });
  const held = { rules: inspector.getGrepRules().length, apparatus: inspector.getFootnoteApparatuses().length };
  const frame = { id: "frame-1", flowId: "rashi", xMm: 20, yMm: 30, widthMm: 60, heightMm: 180, nextFrameId: "frame-2" };
  const typography = { fontFamily: "Face 7", fontSizePt: 12, lineHeightPt: 16, styleTokenName: "רש\"י רציף" };
  const times = [];
  for (let i = 0; i < 220; i++) {
    const start = performance.now();
    if (i % 2 === 0) inspector.setMode("text-frame", frame);
    else inspector.setMode("text-edit", undefined, typography);
    inspector.element.getBoundingClientRect();
    document.body.offsetHeight;
    const elapsed = performance.now() - start;
    if (i >= 20) times.push(elapsed);
    if (i % 10 === 0) await new Promise((resolve) => requestAnimationFrame(() => resolve()));
  }
  times.sort((a, b) => a - b);
  return { ...held, runs: times.length, median: times[Math.floor(times.length / 2)], p95: times[Math.floor(times.length * 0.95)], worst: times[times.length - 1], nodes: inspector.element.querySelectorAll("*").length };
});
console.log(
  `inspector rebuild\t${result.rules} rules, ${result.apparatus} apparatus entries, 40 checks, 30 fonts, ${result.nodes} elements in text mode\t` +
    `${result.runs} rebuilds: median ${result.median.toFixed(2)} ms (target 8 ms), 95th ${result.p95.toFixed(2)} ms, worst ${result.worst.toFixed(2)} ms (target under 30 ms)`,
);
await browser.close();
