// The user's installed fonts, registered with the page's font registry and
// loaded through the page-font loader from the host's asset address or the
// font's bytes. No family name is ever written into style text.
import { registerFontFamily } from "../document/templates/fontRegistry.ts";
import { isObject } from "../document/types.ts";
import { getPageFonts, isFontAssetUrl, type PageFontSource } from "../fonts/pageFonts.ts";
import type { HostBridge } from "../host/bridge.ts";
import { base64ToBytes } from "./importing.ts";

export async function loadUserInstalledFonts(bridge: HostBridge): Promise<void> {
  try {
    if (!bridge.has("listUserFonts")) return;
    const list = await bridge.listUserFonts();
    if (!Array.isArray(list)) return;
    const loads: Promise<unknown>[] = [];
    for (const font of list) {
      if (!isObject(font) || !isObject(font["report"])) continue;
      const family = font["report"]["family_name"];
      if (typeof family !== "string" || family === "") continue;
      registerFontFamily(family);
      let source: PageFontSource | null = null;
      if (isFontAssetUrl(font["assetUrl"])) source = { url: font["assetUrl"] };
      else if (typeof font["base64Data"] === "string") source = { bytes: base64ToBytes(font["base64Data"]) };
      if (source) loads.push(getPageFonts().load(family, source).catch(() => {}));
    }
    await Promise.all(loads);
  } catch {
    // The interface works with the built-in faces alone.
  }
}
