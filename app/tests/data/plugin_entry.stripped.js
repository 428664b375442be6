
import { helper } from "./helper";






const KEYS = ["x", "y"];
function first(items, fallback) {
  const pick = { value, size: 3 };
  return items[0] ?? pick.value;
}

export const arrow = (n) => n * 2;
