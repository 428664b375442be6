// What every group of the probe's subcommands shares: the output kinds, the
// usage error, bounded reading of stdin, argument checks and record readers.
import { isObject, type StoryParagraph, type StorySpan, type StorySpanFormat } from "../../src/document/types.ts";

export class UsageError extends Error {}

export type Output = { kind: "text"; text: string } | { kind: "json"; value: unknown };
export type Subcommand = (args: string[]) => Promise<Output>;

export async function readStdin(limit = 16 * 1024 * 1024): Promise<string> {
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of process.stdin) {
    const buffer = chunk as Buffer;
    size += buffer.length;
    if (size > limit) throw new Error(`input larger than ${limit} bytes`);
    chunks.push(buffer);
  }
  return Buffer.concat(chunks).toString("utf8");
}

export async function readJson(): Promise<unknown> {
  const text = await readStdin();
  try {
    return JSON.parse(text);
  } catch (error) {
    throw new Error(`invalid JSON: ${(error as Error).message}`);
  }
}

export function oneArg(args: string[], usage: string): string {
  if (args.length !== 1) throw new UsageError(`usage: ${usage}`);
  return args[0]!;
}

export function noArgs(args: string[]): void {
  if (args.length > 0) throw new UsageError(`unexpected argument: ${args[0]}`);
}

export function exactArgs(args: string[], names: readonly string[]): string[] {
  if (args.length !== names.length) throw new UsageError(`usage: ${names.map((n) => n.toUpperCase()).join(" ")}`);
  return args;
}

export const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

export function optionalText(record: Record<string, unknown>, name: string, where: string): string | undefined {
  const value = record[name];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "string") throw new Error(`${where}: ${name} is not a text`);
  return value;
}

export function requiredText(record: Record<string, unknown>, name: string, where: string): string {
  const value = optionalText(record, name, where);
  if (value === undefined) throw new Error(`${where}: ${name} is missing`);
  return value;
}

export const lines = (rows: readonly string[]): Output => ({ kind: "text", text: rows.map((r) => r + "\n").join("") });

// A fresh DOM for the subcommands that build the page's objects; loaded only
// by them, so the others cost little more than Node's start.
export async function withDom<T>(run: () => Promise<T>, options: { darkScheme?: boolean } = {}): Promise<T> {
  const { GlobalRegistrator } = await import("@happy-dom/global-registrator");
  GlobalRegistrator.register({ url: "http://localhost/", settings: { device: { prefersColorScheme: options.darkScheme ? "dark" : "light" } } });
  try {
    return await run();
  } finally {
    await GlobalRegistrator.unregister();
  }
}

// A number argument; anything else is a usage error.
export function numberArg(text: string | undefined, usage: string): number {
  const value = text === undefined || text.trim() === "" ? Number.NaN : Number(text);
  if (!Number.isFinite(value)) throw new UsageError(usage);
  return value;
}

export const num = (value: unknown, fallback = 0): number => (typeof value === "number" && Number.isFinite(value) ? value : fallback);

// Whole numbers given as arguments, by name for the usage message.
export function numbers(args: string[], names: readonly string[]): number[] {
  if (args.length !== names.length) throw new UsageError(`expected ${names.join(" ")}`);
  return args.map((arg, i) => {
    if (!/^-?\d+$/.test(arg)) throw new UsageError(`${names[i]} is not a whole number: ${arg}`);
    return Number(arg);
  });
}

export function asSpans(value: unknown): StorySpan[] {
  if (!Array.isArray(value)) throw new Error("expected a list of spans");
  return value.map((s, i) => {
    if (!isObject(s) || typeof s["start"] !== "number" || typeof s["end"] !== "number" || (s["format"] !== undefined && !isObject(s["format"]))) {
      throw new Error(`span ${i}: expected start, end and a format`);
    }
    return { start: s["start"], end: s["end"], format: (s["format"] ?? {}) as StorySpanFormat };
  });
}

export function asParagraph(value: unknown, what = "paragraph"): StoryParagraph {
  if (!isObject(value) || typeof value["id"] !== "string" || typeof value["text"] !== "string") throw new Error(`${what}: expected an object with an id and a text`);
  if (value["spans"] !== undefined) asSpans(value["spans"]);
  return value as StoryParagraph;
}

export function asParagraphs(value: unknown, count?: number): StoryParagraph[] {
  if (!Array.isArray(value) || (count !== undefined && value.length !== count)) throw new Error(count === undefined ? "expected a list of paragraphs" : `expected a list of ${count} paragraphs`);
  return value.map((p, i) => asParagraph(p, `paragraph ${i}`));
}

export const json = (value: unknown): Output => ({ kind: "json", value });
