// The page draws a style that a face lacks as the PDF does: the rows of
// tests/data/synthetic_styles.json (which the PDF writer's test reads too),
// each face of a row drawn as the engine's visual run, its computed style held
// against the page's own font faces (styles/fonts.css): a weight of 600 or
// more without a bold face of the family is emboldened by the browser, an
// italic without an italic face is slanted.
import "../support/dom.ts";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { renderVisualRunsHtml } from "../../src/canvas/lineHtml.ts";
import table from "../../../tests/data/synthetic_styles.json";

type Expected = { slanted: boolean; emboldened: boolean };
type Row = { family: string; weight: number; italic: boolean; text: string; faces: Record<string, Expected> };

type PageFace = { family: string; weight: number; style: string };

function pageFaces(): PageFace[] {
  const css = fs.readFileSync(path.join(process.env.VMR_SOURCE_DIR ?? "", "ui", "styles", "fonts.css"), "utf8");
  const faces: PageFace[] = [];
  for (const rule of css.matchAll(/@font-face\s*{([^}]*)}/g)) {
    const body = rule[1]!;
    const family = /font-family:\s*['"]?([^'";]+)['"]?;/.exec(body)?.[1];
    const weight = Number(/font-weight:\s*(\d+)/.exec(body)?.[1] ?? 400);
    const style = /font-style:\s*(\w+)/.exec(body)?.[1] ?? "normal";
    if (family) faces.push({ family, weight, style });
  }
  return faces;
}

function firstFamily(list: string): string {
  return list.split(",")[0]!.trim().replace(/^['"]|['"]$/g, "");
}

test("a weight or slant the face lacks is synthesised where the PDF draws it so", () => {
  const faces = pageFaces();
  assert.ok(faces.length > 0, "the page's font faces are read");
  for (const row of (table as unknown as { rows: Row[] }).rows) {
    for (const [face, expected] of Object.entries(row.faces)) {
      const where = `${row.family} ${row.weight} ${row.italic ? "italic" : "upright"} / ${face}`;
      const holder = document.createElement("div");
      holder.innerHTML = renderVisualRunsHtml(
        [{ text: row.text, font_family: face, font_size_pt: 12, font_weight: row.weight, italic: row.italic, underline: false, color_css: "" }],
        true,
      );
      document.body.append(holder);
      const span = holder.querySelector("span");
      assert.ok(span, where);
      const style = getComputedStyle(span);
      const family = firstFamily(style.fontFamily);
      const ofFamily = faces.filter((f) => f.family === family);
      assert.ok(ofFamily.length > 0, `${where}: the page has faces of ${family}`);
      const weight = Number(style.fontWeight === "bold" ? 700 : style.fontWeight);
      const italic = style.fontStyle === "italic" || style.fontStyle === "oblique";
      const emboldened = weight >= 600 && !ofFamily.some((f) => f.weight >= 600);
      const slanted = italic && !ofFamily.some((f) => f.style === "italic" || f.style === "oblique");
      assert.equal(emboldened, expected.emboldened, `${where}: emboldened`);
      assert.equal(slanted, expected.slanted, `${where}: slanted`);
      holder.remove();
    }
  }
});
