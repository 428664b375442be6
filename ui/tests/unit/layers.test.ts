// The page's folders stand in layers, lowest first:
//
//   host, fonts  ←  i18n  ←  ui (the kit), document  ←  editor, canvas
//   ←  plugins  ←  dialogs  ←  inspector, updates  ←  app
//
// A file in ui/src may import files of its own folder and of the folders of
// lower layers; folders of one layer do not import each other. No import
// circle joins files of ui/src. Every import counts, type-only ones too (a
// type is a dependency): `import type`, `export … from` and `import("…")` in a
// type. The imports are read from the sources by the compiler's own scanner,
// so a specifier in a comment or a string does not count.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import ts from "typescript";

const LAYERS: readonly (readonly string[])[] = [
  ["host", "fonts"],
  ["i18n"],
  ["ui", "document"],
  ["editor", "canvas"],
  ["plugins"],
  ["dialogs"],
  ["inspector", "updates"],
  ["app"],
];

type Graph = Map<string, string[]>;

/** Each file of `root` (paths relative to it, "/"-separated) with the files it imports. */
function readGraph(root: string): Graph {
  const graph: Graph = new Map();
  const names = (fs.readdirSync(root, { recursive: true }) as string[]).filter((name) => name.endsWith(".ts")).sort();
  for (const name of names) {
    const file = path.join(root, name);
    const info = ts.preProcessFile(fs.readFileSync(file, "utf8"), true, true);
    const targets: string[] = [];
    for (const { fileName } of info.importedFiles) {
      if (!fileName.startsWith(".")) continue;
      targets.push(path.relative(root, path.resolve(path.dirname(file), fileName)).split(path.sep).join("/"));
    }
    graph.set(name.split(path.sep).join("/"), targets);
  }
  return graph;
}

function layerOf(file: string): number {
  const folder = file.includes("/") ? file.slice(0, file.indexOf("/")) : "";
  return LAYERS.findIndex((layer) => layer.includes(folder));
}

/** One message per import against the layers. */
function layerFaults(graph: Graph): string[] {
  const faults: string[] = [];
  for (const [file, targets] of graph) {
    const from = layerOf(file);
    if (from < 0) {
      faults.push(`${file} lies in no layer's folder`);
      continue;
    }
    for (const target of targets) {
      const folder = file.slice(0, file.indexOf("/"));
      const to = layerOf(target);
      if (target.startsWith("../") || to < 0) faults.push(`${file} imports ${target}, which lies in no layer's folder`);
      else if (to > from || (to === from && !target.startsWith(`${folder}/`))) {
        const allowed = [folder, ...LAYERS.slice(0, from).flat()].join(", ");
        faults.push(`${file} imports ${target}: ${folder}/ may import only ${allowed}`);
      }
    }
  }
  return faults;
}

/** The circles of `graph`: its strongly connected parts of more than one file, or a file importing itself. */
function circles(graph: Graph): string[][] {
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const onStack = new Set<string>();
  const found: string[][] = [];
  let next = 0;
  const visit = (file: string): void => {
    index.set(file, next);
    low.set(file, next);
    next += 1;
    stack.push(file);
    onStack.add(file);
    for (const target of graph.get(file) ?? []) {
      if (!graph.has(target)) continue;
      if (!index.has(target)) {
        visit(target);
        low.set(file, Math.min(low.get(file)!, low.get(target)!));
      } else if (onStack.has(target)) low.set(file, Math.min(low.get(file)!, index.get(target)!));
    }
    if (low.get(file) !== index.get(file)) return;
    const part: string[] = [];
    let member: string;
    do {
      member = stack.pop()!;
      onStack.delete(member);
      part.push(member);
    } while (member !== file);
    if (part.length > 1 || graph.get(file)!.includes(file)) found.push(part.sort());
  };
  for (const file of graph.keys()) if (!index.has(file)) visit(file);
  return found;
}

/** One way round a circle, from its first file back to it, for the message. */
function wayRound(graph: Graph, part: string[]): string {
  const members = new Set(part);
  const start = part[0]!;
  const cameFrom = new Map<string, string>();
  const queue = [start];
  while (queue.length > 0) {
    const file = queue.shift()!;
    for (const target of graph.get(file) ?? []) {
      if (!members.has(target)) continue;
      if (target === start) {
        const way: string[] = [];
        for (let at: string | undefined = file; at !== undefined && at !== start; at = cameFrom.get(at)) way.unshift(at);
        return [start, ...way, start].join(" → ");
      }
      if (!cameFrom.has(target)) {
        cameFrom.set(target, file);
        queue.push(target);
      }
    }
  }
  return part.join(", ");
}

function circleFaults(graph: Graph): string[] {
  return circles(graph).map((part) => `import circle through ${part.join(", ")}: ${wayRound(graph, part)}`);
}

const sourceRoot = path.join(process.env.VMR_SOURCE_DIR ?? "", "ui", "src");

describe("the page's layers", () => {
  const graph = readGraph(sourceRoot);

  test("every folder of ui/src stands in a layer, and the sources are read", () => {
    const folders = fs.readdirSync(sourceRoot, { withFileTypes: true }).filter((entry) => entry.isDirectory()).map((entry) => entry.name);
    assert.deepEqual(folders.filter((folder) => !LAYERS.flat().includes(folder)), []);
    assert.ok(graph.size > 100, "the sources of ui/src are found");
    assert.ok(graph.get("app/velmoraApp.ts")!.includes("canvas/spreadCanvas.ts"), "an import of a type alone counts");
  });

  test("no file imports a folder of its own layer or of a higher one", () => {
    assert.deepEqual(layerFaults(graph), []);
  });

  test("no import circle joins the files of ui/src", () => {
    assert.deepEqual(circleFaults(graph), []);
  });
});

describe("the layer check itself", () => {
  const cases: Array<[string, Record<string, string[]>, string[]]> = [
    ["a file reaching up a layer", { "document/a.ts": ["canvas/b.ts"], "canvas/b.ts": [] },
      ["document/a.ts imports canvas/b.ts: document/ may import only document, host, fonts, i18n"]],
    ["a neighbour in the same layer", { "editor/a.ts": ["canvas/b.ts"], "canvas/b.ts": [] },
      ["editor/a.ts imports canvas/b.ts: editor/ may import only editor, host, fonts, i18n, ui, document"]],
    ["down a layer and within the folder", { "app/a.ts": ["app/b.ts", "host/c.ts"], "app/b.ts": ["ui/d.ts"], "host/c.ts": [], "ui/d.ts": [] }, []],
    ["a file outside the folders", { "main.ts": [], "ui/a.ts": ["../tests/b.ts"] },
      ["main.ts lies in no layer's folder", "ui/a.ts imports ../tests/b.ts, which lies in no layer's folder"]],
  ];
  for (const [name, edges, expected] of cases) {
    test(name, () => assert.deepEqual(layerFaults(new Map(Object.entries(edges))), expected));
  }

  const circleCases: Array<[string, Record<string, string[]>, string[]]> = [
    ["two files of one folder, a type each way", { "dialogs/a.ts": ["dialogs/b.ts"], "dialogs/b.ts": ["dialogs/a.ts"] },
      ["import circle through dialogs/a.ts, dialogs/b.ts: dialogs/a.ts → dialogs/b.ts → dialogs/a.ts"]],
    ["a longer way round beside a shortcut out", {
      "app/a.ts": ["app/b.ts", "host/x.ts"], "app/b.ts": ["app/c.ts"], "app/c.ts": ["app/a.ts"], "host/x.ts": [] },
      ["import circle through app/a.ts, app/b.ts, app/c.ts: app/a.ts → app/b.ts → app/c.ts → app/a.ts"]],
    ["a file importing itself", { "ui/a.ts": ["ui/a.ts"] }, ["import circle through ui/a.ts: ui/a.ts → ui/a.ts"]],
    ["two circles through one file", { "app/a.ts": ["app/b.ts", "app/c.ts"], "app/b.ts": ["app/a.ts"], "app/c.ts": ["app/a.ts"] },
      ["import circle through app/a.ts, app/b.ts, app/c.ts: app/a.ts → app/b.ts → app/a.ts"]],
    ["a chain without a circle", { "app/a.ts": ["app/b.ts"], "app/b.ts": ["app/c.ts"], "app/c.ts": [] }, []],
  ];
  for (const [name, edges, expected] of circleCases) {
    test(name, () => assert.deepEqual(circleFaults(new Map(Object.entries(edges))), expected));
  }
});
