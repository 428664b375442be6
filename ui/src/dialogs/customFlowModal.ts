// Defines a new text flow: name, role, colour and placement.
import { t } from "../i18n/i18n.ts";
import { button, el, icon } from "../ui/kit.ts";
import { dialogHead, OverlayDialog } from "./dialogParts.ts";

export type FlowPlacement = "split-edges" | "bottom" | "margin-outer" | "free";

export interface CustomFlowDefinition {
  name: string;
  role: string;
  color: string;
  placement: FlowPlacement;
}

export const FLOW_COLORS: ReadonlyArray<[hex: string, nameKey: string]> = [
  ["#7C3AED", "flowColorViolet"],
  ["#059669", "flowColorEmerald"],
  ["#D97706", "flowColorAmber"],
  ["#E11D48", "flowColorScarlet"],
  ["#2563EB", "flowColorRoyalBlue"],
  ["#0891B2", "flowColorTeal"],
];

export const FLOW_PLACEMENTS: ReadonlyArray<[FlowPlacement, labelKey: string, icon: string]> = [
  ["split-edges", "customFlowPlaceSplitEdges", "templateColumns"],
  ["bottom", "customFlowPlaceBottom", "layers"],
  ["margin-outer", "customFlowPlaceMargin", "flows"],
  ["free", "customFlowPlaceFree", "settings"],
];

export const CUSTOM_FLOW_PRESET = { name: "הערות שוליים נוספות", role: "הערות תחתית ושוליים" } as const;
export const CUSTOM_FLOW_FALLBACK = { name: "תזרים מותאם", role: "פירוש נוסף" } as const;

export function customFlowDefinition(name: string, role: string, color: string, placement: FlowPlacement): CustomFlowDefinition {
  return { name: name.trim() || CUSTOM_FLOW_FALLBACK.name, role: role.trim() || CUSTOM_FLOW_FALLBACK.role, color, placement };
}

export class CustomFlowModal {
  private readonly dialog: OverlayDialog;
  private color: string = FLOW_COLORS[0]![0];
  private placement: FlowPlacement = "split-edges";
  private nameInput: HTMLInputElement | null = null;
  private roleInput: HTMLInputElement | null = null;

  constructor(
    private readonly onSubmit: (definition: CustomFlowDefinition) => void,
    private readonly onCancel: () => void,
  ) {
    this.dialog = new OverlayDialog("vmr-overlay vmr-custom-flow-overlay", () => this.cancel(), (overlay) => this.draw(overlay), { closeOnBackdrop: true });
  }

  get element(): HTMLElement {
    return this.dialog.overlay;
  }

  show(): void {
    this.dialog.open();
  }

  hide(): void {
    this.dialog.close();
  }

  cancel(): void {
    this.hide();
    this.onCancel();
  }

  private submit(): void {
    const definition = customFlowDefinition(this.nameInput?.value ?? "", this.roleInput?.value ?? "", this.color, this.placement);
    this.hide();
    this.onSubmit(definition);
  }

  private draw(overlay: HTMLElement): void {
    const card = el("div", "vmr-dialog vmr-custom-flow-card");
    card.style.cssText = "width:560px;max-width:100%";
    card.append(dialogHead(t("customFlowModalTitle"), t("customFlowModalSub"), t("paletteHintClose"), () => this.cancel()));
    const body = el("div", "vmr-dialog-body");
    const field = (labelKey: string, value: string, key: string): HTMLInputElement => {
      const label = el("label", "vmr-group");
      const input = el("input", "vmr-input", { type: "text", value, "data-focus-key": key, "data-flow-field": key });
      label.append(el("span", undefined, undefined, t(labelKey)), input);
      body.append(label);
      return input;
    };
    this.nameInput = field("customFlowNameLabel", CUSTOM_FLOW_PRESET.name, "name");
    this.roleInput = field("customFlowRoleLabel", CUSTOM_FLOW_PRESET.role, "role");

    const swatches = el("div", "vmr-swatches", { role: "radiogroup", "aria-label": t("customFlowColorLabel") });
    for (const [hex, nameKey] of FLOW_COLORS) {
      const name = t(nameKey);
      const b = el("button", "vmr-swatch-btn", { type: "button", role: "radio", "aria-checked": hex === this.color ? "true" : "false", title: name, "aria-label": name, "data-flow-color": hex, "data-focus-key": `color-${hex}` });
      b.style.setProperty("--vmr-swatch", hex);
      b.addEventListener("click", () => {
        this.color = hex;
        this.dialog.render();
      });
      swatches.append(b);
    }
    body.append(el("div", undefined, undefined, t("customFlowColorLabel")), swatches);

    const places = el("div", "vmr-seg vmr-seg-fill", { role: "group", "aria-label": t("customFlowPlacementLabel") });
    for (const [id, labelKey, iconName] of FLOW_PLACEMENTS) {
      const b = el("button", "vmr-seg-btn", { type: "button", "aria-pressed": id === this.placement ? "true" : "false", "data-flow-placement": id, "data-focus-key": `place-${id}` });
      b.append(icon(iconName, 17), el("span", undefined, undefined, t(labelKey)));
      b.addEventListener("click", () => {
        this.placement = id;
        this.dialog.render();
      });
      places.append(b);
    }
    body.append(el("div", undefined, undefined, t("customFlowPlacementLabel")), places);

    const foot = el("div", "vmr-dialog-foot");
    foot.append(
      button(t("paletteHintClose"), { attrs: { "data-action": "custom-flow-cancel" }, onClick: () => this.cancel() }),
      button(t("customFlowSubmit"), { className: "vmr-btn vmr-btn-primary", attrs: { "data-action": "custom-flow-submit" }, onClick: () => this.submit() }),
    );
    card.append(body, foot);
    overlay.append(card);
  }
}
