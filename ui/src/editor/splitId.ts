// The id of a split's second half: the old id, an underscore and five
// characters drawn at random from 0-9 and a-z.
const BASE36 = "0123456789abcdefghijklmnopqrstuvwxyz";

export function splitIdFor(id: string): string {
  const bytes = new Uint8Array(5);
  crypto.getRandomValues(bytes);
  return `${id}_${Array.from(bytes, (b) => BASE36[b % 36]).join("")}`;
}
