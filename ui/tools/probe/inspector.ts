// The inspector's subcommands: the number field's reading, holding and
// showing of values, and the rule list the inspector keeps.
import { mergeGrepRules } from "../../src/inspector/grepCard.ts";
import { clampScrubberValue, formatScrubberValue, parseScrubberValue } from "../../src/inspector/scrubber.ts";
import { exactArgs, noArgs, numberArg, oneArg, readJson, type Subcommand } from "./common.ts";

export const SUBCOMMANDS: Readonly<Record<string, Subcommand>> = {
  "scrub-parse": async (args) => ({ kind: "json", value: parseScrubberValue(oneArg(args, "scrub-parse TEXT")) }),
  "scrub-clamp": async (args) => {
    const usage = "usage: scrub-clamp VALUE MIN MAX";
    const [value, min, max] = exactArgs(args, ["value", "min", "max"]).map((arg) => numberArg(arg, usage));
    if (min! > max!) throw new Error(`MIN ${min} is above MAX ${max}`);
    return { kind: "json", value: clampScrubberValue(value!, min!, max!) };
  },
  "scrub-format": async (args) => {
    const [value, unit] = exactArgs(args, ["value", "unit"]);
    return { kind: "text", text: formatScrubberValue(numberArg(value, "usage: scrub-format VALUE UNIT"), unit!) + "\n" };
  },
  "grep-rules": async (args) => {
    noArgs(args);
    const input = await readJson();
    if (!Array.isArray(input)) throw new Error("input is not a list of rules");
    return { kind: "json", value: mergeGrepRules(input).map((rule) => rule.id) };
  },
};
