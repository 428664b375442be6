// The Hebrew text tools and the text clean-up from the command line.
//   hebrew normalize|quotes|strip-niqqud|strip-taamim|strip-all   text in, text out
//   hebrew holy-names                                             text in, the names found as JSON
//   cleanup [--analyze] [--options JSON]                          paragraphs in, {paragraphs, stats} or the preview's counts
import {
  analyzeParagraphs,
  cleanupParagraphs,
  DEFAULT_CLEANUP_OPTIONS,
  DIBUR_DELIMITERS,
  findHolyNames,
  normalizeHebrew,
  normalizeQuotes,
  stripAllMarks,
  stripNiqqud,
  stripTaamim,
  type CleanupOptions,
} from "../../src/document/hebrew/index.ts";
import { asParagraphs, isRecord, json, oneArg, readJson, readStdin, UsageError, type Subcommand } from "./common.ts";

const TEXT_TOOLS: Readonly<Record<string, (text: string) => string>> = {
  normalize: normalizeHebrew,
  quotes: normalizeQuotes,
  "strip-niqqud": stripNiqqud,
  "strip-taamim": stripTaamim,
  "strip-all": stripAllMarks,
};

const CHOICES: Readonly<Partial<Record<keyof CleanupOptions, readonly string[]>>> = {
  diburDelimiter: DIBUR_DELIMITERS,
  scope: ["activeFlow", "allFlows"],
};

// The options record of --options: known keys only, each of its default's type.
function parseOptions(text: string): Partial<CleanupOptions> {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new UsageError("--options: not JSON");
  }
  if (!isRecord(value)) throw new UsageError("--options: expected an object");
  for (const [key, given] of Object.entries(value)) {
    if (!Object.hasOwn(DEFAULT_CLEANUP_OPTIONS, key)) throw new UsageError(`--options: unknown option ${key}`);
    const choices = CHOICES[key as keyof CleanupOptions];
    if (choices ? !choices.includes(given as string) : typeof given !== "boolean") {
      throw new UsageError(`--options: ${key} must be ${choices ? `one of ${choices.join(", ")}` : "true or false"}`);
    }
  }
  return value as Partial<CleanupOptions>;
}

export const SUBCOMMANDS: Readonly<Record<string, Subcommand>> = {
  async hebrew(args) {
    const tool = oneArg(args, `hebrew ${[...Object.keys(TEXT_TOOLS), "holy-names"].join("|")}`);
    if (tool === "holy-names") return json(findHolyNames(await readStdin()));
    const run = Object.hasOwn(TEXT_TOOLS, tool) ? TEXT_TOOLS[tool] : undefined;
    if (!run) throw new UsageError(`unknown tool: ${tool}`);
    return { kind: "text", text: run(await readStdin()) };
  },

  async cleanup(args) {
    let analyze = false;
    let options: Partial<CleanupOptions> = {};
    for (let i = 0; i < args.length; i++) {
      const arg = args[i]!;
      if (arg === "--analyze") analyze = true;
      else if (arg === "--options" && i + 1 < args.length) options = parseOptions(args[++i]!);
      else throw new UsageError(`unexpected argument: ${arg} (cleanup [--analyze] [--options JSON])`);
    }
    const paragraphs = asParagraphs(await readJson());
    return json(analyze ? analyzeParagraphs(paragraphs, options) : cleanupParagraphs(paragraphs, options));
  },
};
