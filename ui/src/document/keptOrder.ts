// Which items of a list stayed where they were against an earlier list: the
// longest run of items found in both in the same order. Items are compared
// as values (===); each item of the earlier list is taken once.

/** For each position of `after`, its position in `before` when it is of that run, else -1. */
export function keptPositions<T>(before: readonly T[], after: readonly T[]): Int32Array {
  const kept = new Int32Array(after.length).fill(-1);
  const at = new Map<T, number>();
  for (let i = before.length - 1; i >= 0; i--) at.set(before[i]!, i);
  // Patience sorting on the positions in `before`: tails[k] ends the best run of k + 1.
  const found = new Int32Array(after.length).fill(-1);
  const previous = new Int32Array(after.length).fill(-1);
  const tails: number[] = [];
  for (let i = 0; i < after.length; i++) {
    const b = at.get(after[i]!);
    if (b === undefined) continue;
    found[i] = b;
    let lo = 0;
    let hi = tails.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (found[tails[mid]!]! < b) lo = mid + 1;
      else hi = mid;
    }
    previous[i] = lo > 0 ? tails[lo - 1]! : -1;
    tails[lo] = i;
  }
  for (let i = tails.length > 0 ? tails[tails.length - 1]! : -1; i >= 0; i = previous[i]!) kept[i] = found[i]!;
  return kept;
}
