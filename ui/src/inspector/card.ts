// One card of the inspector: a head with its title (and a badge or note when
// it has one) over its rows.
import { el } from "../ui/kit.ts";

export interface CardOptions {
  note?: string;
  headExtra?: Element;
  attrs?: Record<string, string>;
}

export function inspectorCard(title: string, children: readonly Element[], options: CardOptions = {}): HTMLElement {
  const card = el("section", "vmr-inspector-card", options.attrs);
  const head = el("div", "vmr-inspector-card-header");
  head.append(el("span", undefined, undefined, title));
  if (options.headExtra) head.append(options.headExtra);
  card.append(head);
  if (options.note !== undefined) card.append(el("p", "vmr-insp-sub", undefined, options.note));
  card.append(...children);
  return card;
}
