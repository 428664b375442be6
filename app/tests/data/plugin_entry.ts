import type { Doc, Para } from "./types";
import { helper } from "./helper";

export type Mode = "a" | "b";
type Pair<T> = [T, T];

export interface Options {
  mode: Mode;
  count?: number;
}

interface Named<T> extends Base {
  name: T;
}

const KEYS = ["x", "y"] as const;


export function first(items: string[], fallback: string): string {
  const pick = { value: fallback, size: 3 };
  return items[0] ?? pick.value;
}

export const arrow = (n: number): number => n * 2;
