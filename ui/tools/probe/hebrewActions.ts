// The document-wide Hebrew actions' text work from the command line:
//   hebrew-action shield|normalize   paragraphs in, the paragraphs after the action out
import { changeParagraphTexts, normalizeHebrewText, shieldDivineNames } from "../../src/app/hebrewText.ts";
import { asParagraphs, json, oneArg, readJson, UsageError, type Subcommand } from "./common.ts";

const ACTIONS = { shield: shieldDivineNames, normalize: normalizeHebrewText } as const;

export const SUBCOMMANDS: Readonly<Record<string, Subcommand>> = {
  async "hebrew-action"(args) {
    const name = oneArg(args, "hebrew-action shield|normalize");
    if (!Object.hasOwn(ACTIONS, name)) throw new UsageError(`unknown action: ${name}`);
    const change = ACTIONS[name as keyof typeof ACTIONS];
    return json(changeParagraphTexts(asParagraphs(await readJson()), change).paragraphs);
  },
};
