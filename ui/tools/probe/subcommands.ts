// The probe's subcommands. Each parses its arguments and prints what one
// service of the page gives; none has logic of its own.
import { alignFrames, frameRect } from "../../src/canvas/alignment.ts";
import { frameRecord } from "../../src/canvas/frameRecord.ts";
import { safeCssColor } from "../../src/document/escape.ts";
import { buildLineRunLookup } from "../../src/canvas/lineRunLookup.ts";
import { marginGuideInsets, readPageMargins } from "../../src/document/pageMargins.ts";
import { layoutToPageDescriptors } from "../../src/canvas/pageHtml.ts";
import { computeActiveWindow, groupIntoSpreads } from "../../src/canvas/spreads.ts";
import { readTypesetResponse } from "../../src/canvas/typesetAnswer.ts";
import { fitZoom } from "../../src/canvas/zoom.ts";
import { toHebrewGematria } from "../../src/document/hebrew/gematria.ts";
import { HOST_OPERATIONS } from "../../src/host/capabilities.ts";
import { validateBootstrap } from "../../src/host/bootstrap.ts";
import { MESSAGES } from "../../src/i18n/messages.ts";
import { colorJsonToCss, cssColorToColorJson } from "../../src/document/colors.ts";
import { documentRootToDocumentState } from "../../src/document/fromRoot.ts";
import { fractionalIndexFor, isValidUlid } from "../../src/document/ids.ts";
import { evaluateLiveGrepSpansInUi } from "../../src/document/liveGrep.ts";
import { CONVERSION_PURPOSES, documentStateToDocumentRoot, type ConversionPurpose } from "../../src/document/toRoot.ts";
import { isObject, type DocumentState } from "../../src/document/types.ts";
import { countWords } from "../../src/document/wordCount.ts";
import { FontRegistry } from "../../src/document/templates/fontRegistry.ts";
import { partitionParagraphs } from "../../src/document/templates/partition.ts";
import { getDefaultFlowsForTemplate } from "../../src/document/templates/sampleStories.ts";
import { getFlowsForTemplate } from "../../src/document/templates/templateFlows.ts";
import { getTemplateStyles } from "../../src/document/templates/templateStyles.ts";
import { styleListEntries } from "../../src/document/styleSheet.ts";
import { thumbHeightPx } from "../../src/canvas/pageMiniature.ts";
import { FlowPaginator } from "../../src/document/templates/flowPaginator.ts";
import {
  highlightParts,
  isPaletteSlashHotkey,
  isPaletteToggleHotkey,
  matchesPaletteQuery,
  normalizeSearchText,
  type PaletteKey,
  type PaletteSearchFields,
} from "../../src/ui/paletteSearch.ts";
import type { DocumentImportOptions } from "../../src/document/import/errors.ts";
import type { StoryParagraph, StorySpan, StorySpanFormat } from "../../src/document/types.ts";
import { findAllInParagraphs, type FindOptions } from "../../src/editor/find.ts";
import { mergeParagraphs, splitParagraph } from "../../src/editor/paragraphs.ts";
import { clearRangeInSpans, formatRangeInSpans, insertSpanRange, normalizeSpans, removeSpanRange } from "../../src/document/spans.ts";
import { splitIdFor } from "../../src/editor/splitId.ts";
import {
  UsageError,
  type Output,
  type Subcommand,
  readJson,
  readStdin,
  oneArg,
  noArgs,
  exactArgs,
  isRecord,
  optionalText,
  requiredText,
  lines,
  withDom,
  numberArg,
  num,
  numbers,
  asSpans,
  asParagraph,
  asParagraphs,
  json,
} from "./common.ts";

function paletteRecords(value: unknown): Array<PaletteSearchFields & { id: string }> {
  if (!Array.isArray(value)) throw new Error("the items are not a list");
  return value.map((entry, index) => {
    const where = `item ${index}`;
    if (!isRecord(entry)) throw new Error(`${where} is not an object`);
    const item: PaletteSearchFields & { id: string } = {
      id: requiredText(entry, "id", where),
      title: requiredText(entry, "title", where),
      category: requiredText(entry, "category", where),
    };
    const subtitle = optionalText(entry, "subtitle", where);
    const shortcut = optionalText(entry, "shortcut", where);
    if (subtitle !== undefined) item.subtitle = subtitle;
    if (shortcut !== undefined) item.shortcut = shortcut;
    return item;
  });
}

// The element kinds a key record may name as its target, as the palette's
// key tests see them.
const KEY_TARGETS: Readonly<Record<string, object>> = {
  input: { tagName: "INPUT" },
  textarea: { tagName: "TEXTAREA" },
  select: { tagName: "SELECT" },
  editable: { tagName: "DIV", isContentEditable: true },
  body: { tagName: "BODY" },
};

function keyRecord(value: unknown): { event: PaletteKey; target: object } {
  if (!isRecord(value)) throw new Error("the key record is not an object");
  const event: PaletteKey = { key: requiredText(value, "key", "key record") };
  const code = optionalText(value, "code", "key record");
  if (code !== undefined) event.code = code;
  for (const flag of ["ctrlKey", "metaKey", "altKey", "shiftKey"] as const) {
    const given = value[flag];
    if (given !== undefined && typeof given !== "boolean") throw new Error(`key record: ${flag} is not true or false`);
    event[flag] = given === true;
  }
  const targetName = optionalText(value, "target", "key record") ?? "body";
  const target = KEY_TARGETS[targetName];
  if (!target) throw new Error(`key record: unknown target ${JSON.stringify(targetName)} (${Object.keys(KEY_TARGETS).join(", ")})`);
  return { event, target };
}

// Each parses its arguments first, so a usage error does not wait for stdin.
type SpanEdit = (spans: StorySpan[]) => StorySpan[];
const SPAN_OPERATIONS: Record<string, (args: string[]) => SpanEdit> = {
  normalize(args) {
    const [length] = numbers(args, ["LEN"]) as [number];
    return (spans) => normalizeSpans(spans, length);
  },
  delete(args) {
    const [from, to, length] = numbers(args, ["FROM", "TO", "LEN"]) as [number, number, number];
    return (spans) => removeSpanRange(spans, from, to, length);
  },
  insert(args) {
    const [at, count, length] = numbers(args, ["AT", "COUNT", "LEN"]) as [number, number, number];
    return (spans) => insertSpanRange(spans, at, count, [], length);
  },
  format(args) {
    if (args.length !== 4) throw new UsageError("expected FROM TO LEN FORMAT_JSON");
    const [from, to, length] = numbers(args.slice(0, 3), ["FROM", "TO", "LEN"]) as [number, number, number];
    let format: unknown;
    try {
      format = JSON.parse(args[3]!);
    } catch {
      throw new UsageError("FORMAT_JSON is not JSON");
    }
    if (!isObject(format)) throw new UsageError("FORMAT_JSON is not an object");
    return (spans) => formatRangeInSpans(spans, from, to, format as StorySpanFormat, length);
  },
  clear(args) {
    const [from, to, length] = numbers(args, ["FROM", "TO", "LEN"]) as [number, number, number];
    return (spans) => clearRangeInSpans(spans, from, to, length);
  },
};

// The groups in their own files add theirs in main.ts.
export const SUBCOMMANDS: Readonly<Record<string, Subcommand>> = {
  async capabilities(args) {
    noArgs(args);
    return lines(HOST_OPERATIONS);
  },

  async bootstrap(args) {
    noArgs(args);
    return { kind: "json", value: validateBootstrap(await readJson()) };
  },

  async "palette-norm"(args) {
    const [text] = exactArgs(args, ["text"]);
    return { kind: "text", text: normalizeSearchText(text!) + "\n" };
  },

  async "palette-match"(args) {
    const [query] = exactArgs(args, ["query"]);
    const items = paletteRecords(await readJson());
    return { kind: "json", value: items.filter((item) => matchesPaletteQuery(item, query!)).map((item) => item.id) };
  },

  async "palette-highlight"(args) {
    const [title, query] = exactArgs(args, ["title", "query"]);
    return { kind: "json", value: highlightParts(title!, query!) };
  },

  async "palette-keys"(args) {
    noArgs(args);
    const { event, target } = keyRecord(await readJson());
    return { kind: "json", value: { toggle: isPaletteToggleHotkey(event), slash: isPaletteSlashHotkey(event, target) } };
  },

  async messages(args) {
    noArgs(args);
    return lines(MESSAGES.map(([key, text]) => `${key}\t${text.he}\t${text.en}`));
  },

  async t(args) {
    let key: string | undefined;
    let lang = "he";
    const params: Record<string, string> = {};
    for (let i = 0; i < args.length; i++) {
      const arg = args[i]!;
      if (arg === "--lang") {
        const value = args[++i];
        if (value !== "he" && value !== "en") throw new UsageError("--lang takes he or en");
        lang = value;
      } else if (arg === "--param") {
        const value = args[++i];
        const eq = value === undefined ? -1 : value.indexOf("=");
        if (value === undefined || eq <= 0) throw new UsageError("--param takes NAME=VALUE");
        params[value.slice(0, eq)] = value.slice(eq + 1);
      } else if (key === undefined && !arg.startsWith("--")) {
        key = arg;
      } else {
        throw new UsageError(`unexpected argument: ${arg}`);
      }
    }
    if (key === undefined) throw new UsageError("usage: t KEY [--lang he|en] [--param NAME=VALUE]...");
    const wanted = key;
    const text = await withDom(async () => {
      const i18n = await import("../../src/i18n/i18n.ts");
      i18n.getI18n().setLanguage(lang as "he" | "en");
      return Object.keys(params).length > 0 ? i18n.tf(wanted, params) : i18n.t(wanted);
    });
    return { kind: "text", text: text + "\n" };
  },

  async theme(args) {
    let dark = false;
    for (const arg of args) {
      if (arg === "--system-dark") dark = true;
      else throw new UsageError(`unexpected argument: ${arg}`);
    }
    const stored = await readStdin();
    const value = await withDom(
      async () => {
        if (stored !== "") localStorage.setItem("vmr_theme_settings", stored);
        const { ThemeManager } = await import("../../src/ui/themeManager.ts");
        const warn = console.warn;
        console.warn = () => {};
        try {
          new ThemeManager();
        } finally {
          console.warn = warn;
        }
        const root = document.documentElement;
        const props: Record<string, string> = {};
        for (let i = 0; i < root.style.length; i++) {
          const name = root.style.item(i);
          if (name.startsWith("--")) props[name] = root.style.getPropertyValue(name);
        }
        return {
          dataTheme: root.getAttribute("data-theme"),
          colorScheme: root.style.colorScheme,
          fontSize: root.style.fontSize,
          density: root.getAttribute("data-density"),
          classes: Array.from(root.classList),
          props,
        };
      },
      { darkScheme: dark },
    );
    return { kind: "json", value };
  },

  async "to-root"(args) {
    let purpose: ConversionPurpose = "layout";
    let withMap = false;
    for (let i = 0; i < args.length; i++) {
      const arg = args[i]!;
      if (arg === "--for") {
        const value = args[++i];
        if (!CONVERSION_PURPOSES.includes(value as ConversionPurpose)) throw new UsageError(`--for takes ${CONVERSION_PURPOSES.join("|")}`);
        purpose = value as ConversionPurpose;
      } else if (arg === "--id-map") withMap = true;
      else throw new UsageError(`unexpected argument: ${arg}`);
    }
    const input = await readJson();
    if (!withMap) return { kind: "json", value: documentStateToDocumentRoot(input as DocumentState, { purpose }) };
    if (!isObject(input) || !isObject(input["state"])) throw new Error('--id-map takes {"state", "idMap"}');
    const given = isObject(input["idMap"]) ? input["idMap"] : {};
    const idMap = new Map(Object.entries(given).filter((e): e is [string, string] => typeof e[1] === "string"));
    const root = documentStateToDocumentRoot(input["state"] as DocumentState, { purpose, idMap });
    return { kind: "json", value: { root, idMap: Object.fromEntries(idMap) } };
  },

  async "from-root"(args) {
    noArgs(args);
    return { kind: "json", value: documentRootToDocumentState(await readJson()) };
  },

  async words(args) {
    noArgs(args);
    return { kind: "text", text: `${countWords(await readStdin())}\n` };
  },

  async "color-json"(args) {
    return { kind: "json", value: cssColorToColorJson(oneArg(args, "color-json CSS")) ?? null };
  },

  async "color-css"(args) {
    noArgs(args);
    return { kind: "text", text: `${colorJsonToCss(await readJson()) ?? "null"}\n` };
  },

  async "order-key"(args) {
    const text = oneArg(args, "order-key N");
    if (!/^\d+$/.test(text)) throw new UsageError("order-key takes a whole number");
    return { kind: "text", text: fractionalIndexFor(Number(text)) + "\n" };
  },

  async "ulid-valid"(args) {
    return { kind: "text", text: `${isValidUlid(oneArg(args, "ulid-valid TEXT"))}\n` };
  },

  async "live-grep"(args) {
    if (args.length > 1) throw new UsageError("usage: live-grep [FLOW]");
    const input = await readJson();
    const request = isObject(input) ? input : {};
    const spans = Array.isArray(request["spans"]) ? request["spans"] : [];
    const rules = Array.isArray(request["rules"]) ? request["rules"] : [];
    return { kind: "json", value: evaluateLiveGrepSpansInUi(String(request["text"] ?? ""), spans, rules, args[0]) };
  },

  async import(args) {
    let file: string | undefined;
    let root = false;
    const options: DocumentImportOptions = {};
    for (let i = 0; i < args.length; i++) {
      const arg = args[i]!;
      const value = () => {
        const v = args[++i];
        if (v === undefined) throw new UsageError(`${arg} takes a value`);
        return v;
      };
      if (arg === "--root") root = true;
      else if (arg === "--format") options.format = value();
      else if (arg === "--target-flow") options.targetFlowId = value();
      else if (arg === "--numbering") {
        const v = value();
        if (v !== "hebrew" && v !== "decimal") throw new UsageError("--numbering takes hebrew or decimal");
        options.footnoteNumbering = v;
      } else if (file === undefined && !arg.startsWith("--")) file = arg;
      else throw new UsageError(`unexpected argument: ${arg}`);
    }
    if (file === undefined) throw new UsageError("import takes a FILE");
    const { readFileSync } = await import("node:fs");
    const { basename } = await import("node:path");
    const bytes = new Uint8Array(readFileSync(file));
    const result = await importing(async () => {
      const { importDocument } = await import("../../src/document/import/index.ts");
      return importDocument(bytes, { ...options, fileName: basename(file) });
    });
    if (!root) return { kind: "json", value: result };
    const { importResultToDocumentState } = await import("../../src/document/importResult.ts");
    const { documentStateToDocumentRoot } = await import("../../src/document/toRoot.ts");
    return { kind: "json", value: documentStateToDocumentRoot(importResultToDocumentState(result, "prose"), { purpose: "save" }) };
  },

  async "import-answer"(args) {
    noArgs(args);
    const text = await readStdin(512 * 1024 * 1024);
    let answer: unknown;
    try {
      answer = JSON.parse(text);
    } catch (error) {
      throw new Error(`invalid JSON: ${(error as Error).message}`);
    }
    if (typeof answer !== "object" || answer === null || Array.isArray(answer)) throw new Error("the answer is not an object");
    const value = await importing(async () => {
      const { importHostAnswer } = await import("../../src/document/import/index.ts");
      return importHostAnswer(answer as Record<string, never>);
    });
    return { kind: "json", value };
  },

  async "layout-pages"(args) {
    noArgs(args);
    const input = await readJson();
    if (isObject(input) && "answer" in input) {
      const idMap = isObject(input["idMap"]) ? new Map(Object.entries(input["idMap"]).map(([k, v]) => [k, String(v)])) : undefined;
      const paragraphs = Array.isArray(input["paragraphs"]) ? input["paragraphs"] : [];
      const lookup = buildLineRunLookup({ flows: { story: paragraphs } }, idMap);
      return { kind: "json", value: layoutToPageDescriptors(readTypesetResponse(input["answer"]).pages, lookup) };
    }
    return { kind: "json", value: layoutToPageDescriptors(readTypesetResponse(input).pages) };
  },

  async spreads(args) {
    return { kind: "json", value: groupIntoSpreads(numberArg(oneArg(args, "spreads N"), "spreads takes a number")) };
  },

  async "active-window"(args) {
    const usage = "usage: active-window ACTIVE COUNT";
    if (args.length !== 2) throw new UsageError(usage);
    return { kind: "json", value: computeActiveWindow(numberArg(args[0], usage), numberArg(args[1], usage)) };
  },

  async "fit-zoom"(args) {
    const usage = "usage: fit-zoom WIDTH HEIGHT [PAGE_W_PT PAGE_H_PT] [--single]";
    const single = args.includes("--single");
    const numbers = args.filter((a) => a !== "--single").map((a) => numberArg(a, usage));
    if ((numbers.length !== 2 && numbers.length !== 4) || args.filter((a) => a === "--single").length > 1) throw new UsageError(usage);
    const [width, height, pageWidth, pageHeight] = numbers as [number, number, number?, number?];
    return { kind: "json", value: fitZoom(width, height, pageWidth, pageHeight, single) };
  },

  async align(args) {
    const action = oneArg(args, "align ACTION");
    const input = await readJson();
    if (!Array.isArray(input)) throw new Error("align takes a list of rectangles");
    const rects = input.map((r, i) => {
      const rect = isObject(r) ? r : {};
      return frameRect(String(rect["id"] ?? `r${i}`), num(rect["x"]), num(rect["y"]), num(rect["w"] ?? rect["width"]), num(rect["h"] ?? rect["height"]));
    });
    return { kind: "json", value: alignFrames(rects, action) };
  },

  async "safe-color"(args) {
    return { kind: "json", value: safeCssColor(oneArg(args, "safe-color TEXT")) ?? null };
  },

  async gematria(args) {
    return { kind: "text", text: toHebrewGematria(numberArg(oneArg(args, "gematria N"), "gematria takes a number")) + "\n" };
  },

  async "frame-record"(args) {
    noArgs(args);
    const input = await readJson();
    const r = isObject(input) ? input : {};
    return {
      kind: "json",
      value: frameRecord({ id: String(r["id"] ?? ""), flowId: String(r["flowId"] ?? "gemara"), x: num(r["x"]), y: num(r["y"]), w: num(r["w"]), h: num(r["h"]) }),
    };
  },

  async "margin-guide"(args) {
    const usage = "usage: margin-guide INDEX [SETTINGS_JSON] [--rtl]";
    const rtl = args.includes("--rtl");
    const rest = args.filter((a) => a !== "--rtl");
    if (rest.length < 1 || rest.length > 2 || args.length - rest.length > 1) throw new UsageError(usage);
    const index = numberArg(rest[0], usage);
    let settings: unknown = {};
    if (rest[1] !== undefined) {
      try {
        settings = JSON.parse(rest[1]);
      } catch (error) {
        throw new Error(`invalid JSON: ${(error as Error).message}`);
      }
    }
    return { kind: "json", value: marginGuideInsets(index, readPageMargins(settings), rtl ? "Rtl" : "Ltr") };
  },

  async partition(args) {
    const text = oneArg(args, "partition BUDGET");
    const budget = Number(text);
    if (text.trim() === "" || !Number.isFinite(budget)) throw new UsageError("partition takes a number of words");
    const input = await readJson();
    if (!Array.isArray(input)) throw new Error("partition takes a list of paragraphs");
    const paragraphs = input.filter(isObject).map((p) => ({ id: String(p["id"] ?? ""), text: typeof p["text"] === "string" ? p["text"] : "" }));
    return { kind: "json", value: partitionParagraphs(paragraphs, budget).map((group) => group.map((p) => p.id)) };
  },

  async "thumb-height"(args) {
    if (args.length !== 2) throw new UsageError("usage: thumb-height W H");
    const [widthPt, heightPt] = args.map(Number);
    return { kind: "json", value: thumbHeightPx({ widthPt, heightPt }) ?? null };
  },

  async fonts(args) {
    const [action, ...names] = args;
    const registry = new FontRegistry();
    if (action === "list" && names.length === 0) return lines(registry.getAvailableFonts().map((entry) => JSON.stringify(entry)));
    if (action === "register") return lines(names.map((name) => JSON.stringify(registry.registerFontFamily(name))));
    throw new UsageError("usage: fonts list | fonts register NAME...");
  },

  async "default-flows"(args) {
    return { kind: "json", value: getDefaultFlowsForTemplate(oneArg(args, "default-flows TEMPLATE")) };
  },

  async "template-flows"(args) {
    return { kind: "json", value: getFlowsForTemplate(oneArg(args, "template-flows TEMPLATE")) };
  },

  async "template-styles"(args) {
    return { kind: "json", value: getTemplateStyles(oneArg(args, "template-styles TEMPLATE")) };
  },

  // The style list of the document state on stdin: the values the page sets each style in.
  async "style-list"(args) {
    noArgs(args);
    const input = await readJson();
    if (!isObject(input)) throw new Error("style-list takes a document state object");
    return { kind: "json", value: styleListEntries(input as DocumentState) };
  },

  async estimate(args) {
    let minimum = 1;
    let engine = false;
    for (let i = 0; i < args.length; i++) {
      const arg = args[i]!;
      if (arg === "--min") {
        const value = args[++i];
        if (value === undefined || !/^\d+$/.test(value)) throw new UsageError("--min takes a whole number");
        minimum = Number(value);
      } else if (arg === "--engine") engine = true;
      else throw new UsageError(`unexpected argument: ${arg}`);
    }
    const input = await readJson();
    if (!isObject(input)) throw new Error("estimate takes a document state object");
    return { kind: "json", value: FlowPaginator.paginateDocument(input as DocumentState, minimum, engine) };
  },

  // spans normalize LEN | delete FROM TO LEN | insert AT COUNT LEN | format FROM TO LEN FORMAT_JSON | clear FROM TO LEN
  async spans(args) {
    const [operation, ...rest] = args;
    if (operation === undefined || !Object.hasOwn(SPAN_OPERATIONS, operation)) throw new UsageError(`expected one of ${Object.keys(SPAN_OPERATIONS).join(", ")}`);
    const edit = SPAN_OPERATIONS[operation]!(rest);
    return json(edit(asSpans(await readJson())));
  },

  // find [--ignore-niqqud] [--whole-word] [--match-case] QUERY
  async find(args) {
    const options: FindOptions = { query: "" };
    const rest: string[] = [];
    for (const arg of args) {
      if (arg === "--ignore-niqqud") options.ignoreNiqqud = true;
      else if (arg === "--whole-word") options.wholeWord = true;
      else if (arg === "--match-case") options.matchCase = true;
      else if (arg.startsWith("--")) throw new UsageError(`unknown option: ${arg}`);
      else rest.push(arg);
    }
    if (rest.length !== 1) throw new UsageError("expected one QUERY");
    options.query = rest[0]!;
    return json(findAllInParagraphs(asParagraphs(await readJson()), options));
  },

  async "dom-roundtrip"(args) {
    noArgs(args);
    const paragraph = asParagraph(await readJson());
    return json(
      await withDom(async () => {
        const { parseParagraphDom, renderParagraphDom } = await import("../../src/editor/paragraphDom.ts");
        // Through markup, as the surface holds it.
        const host = document.createElement("div");
        host.innerHTML = renderParagraphDom(paragraph).outerHTML;
        return parseParagraphDom(host.firstElementChild as HTMLElement);
      }),
    );
  },

  async split(args) {
    const [offset] = numbers(args, ["OFFSET"]) as [number];
    const paragraph = asParagraph(await readJson());
    return json(splitParagraph(paragraph, offset, splitIdFor(paragraph.id)));
  },

  async merge(args) {
    noArgs(args);
    const [first, second] = asParagraphs(await readJson(), 2) as [StoryParagraph, StoryParagraph];
    return json(mergeParagraphs(first, second));
  },

  async "export-name"(args) {
    const title = oneArg(args, "export-name TITLE");
    const { defaultExportFileName } = await import("../../src/dialogs/exportDialog.ts");
    return lines([defaultExportFileName(title)]);
  },

  async "is-demo"(args) {
    if (args.length < 1 || args.length > 2) throw new UsageError("usage: is-demo NAME [PATH]");
    const { isDemoProject } = await import("../../src/dialogs/recentProjects.ts");
    return lines([String(isDemoProject(args[0], args[1]))]);
  },

  async timestamp(args) {
    let text: string | undefined;
    let lang = "he";
    for (let i = 0; i < args.length; i++) {
      const arg = args[i]!;
      if (arg === "--lang") {
        const value = args[++i];
        if (value !== "he" && value !== "en") throw new UsageError("--lang takes he or en");
        lang = value;
      } else if (text === undefined) {
        text = arg;
      } else {
        throw new UsageError(`unexpected argument: ${arg}`);
      }
    }
    if (text === undefined) throw new UsageError("usage: timestamp TEXT [--lang he|en]");
    const { formatProjectTimestamp } = await import("../../src/dialogs/recentProjects.ts");
    return lines([formatProjectTimestamp(text, lang)]);
  },

  // Applies a list of operations to a fresh, empty list and prints what the
  // last "get" answered.
  async recent(args) {
    noArgs(args);
    const ops = await readJson();
    if (!Array.isArray(ops)) throw new Error("the input is not a list of operations");
    return withDom(async () => {
      const r = await import("../../src/dialogs/recentProjects.ts");
      let text: string | null = null;
      const store = { get: () => text, set: (_key: string, value: unknown) => void (text = String(value)) };
      let answer: unknown = null;
      const textOf = (op: Record<string, unknown>, key: string): string => {
        if (typeof op[key] !== "string") throw new Error(`operation ${String(op["op"])} needs a text "${key}"`);
        return op[key] as string;
      };
      for (const op of ops) {
        if (!isObject(op)) throw new Error("an operation is not an object");
        switch (op["op"]) {
          case "add":
            if (!isObject(op["entry"])) throw new Error('operation add needs an object "entry"');
            r.addRecentProject(op["entry"] as unknown as Parameters<typeof r.addRecentProject>[0], store);
            break;
          case "closed":
            r.updateProjectClosedTime(textOf(op, "value"), store);
            break;
          case "remove":
            r.removeRecentProject(textOf(op, "value"), store);
            break;
          case "rename":
            r.renameRecentProject(textOf(op, "old"), textOf(op, "new"), store);
            break;
          case "purge":
            r.purgeAllDemoProjects(store);
            break;
          case "get":
            answer = r.getRecentProjects(store);
            break;
          default:
            throw new Error(`unknown operation: ${JSON.stringify(op["op"])}`);
        }
      }
      return { kind: "json", value: answer } as Output;
    });
  },
};

/** An import error prints as its code and its English message. */
async function importing<T>(run: () => Promise<T>): Promise<T> {
  const { DocumentImportError } = await import("../../src/document/import/errors.ts");
  try {
    return await run();
  } catch (error) {
    if (error instanceof DocumentImportError) throw new Error(`${error.code} ${error.message}`);
    throw error;
  }
}
