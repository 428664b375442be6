// Opens an address in a new browsing context without giving it our window.
export function openInNewContext(url: string): void {
  if (typeof window !== "undefined" && typeof window.open === "function") {
    window.open(url, "_blank", "noopener,noreferrer");
  }
}
