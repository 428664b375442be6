// The page side of the dialog-opening benchmark, run in the application's
// page (Chromium or the real window): `window.__vmrDialogOpening(name)` runs
// that dialog's command and answers the milliseconds from the command to the
// first painted frame in which the dialog is wholly opaque (every element
// from its card up to the root at opacity 1) and holds the focus, so keys
// reach it; then it closes the dialog with Escape and waits for that.
window.__vmrDialogOpening = (name) => {
  const app = window.vmrApp;
  const dialogs = {
    palette: [() => app.commandPalette.show(), ".vmr-palette-overlay", ".vmr-palette-modal"],
    export: [() => app.output.openExportDialog(), ".vmr-export-overlay", ".vmr-dialog"],
    settings: [() => app.dialogs.openSettings("appearance"), ".vmr-settings-overlay", ".vmr-dialog"],
  };
  const [command, overlaySelector, cardSelector] = dialogs[name];
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const usable = () => {
    const overlay = document.querySelector(`${overlaySelector}.vmr-open`);
    const card = overlay && overlay.querySelector(cardSelector);
    if (!card) return false;
    for (let e = card; e; e = e.parentElement) if (getComputedStyle(e).opacity !== "1") return false;
    return overlay.contains(document.activeElement);
  };
  return (async () => {
    const start = performance.now();
    command();
    while (!usable()) await frame();
    await frame();
    const ms = performance.now() - start;
    document.activeElement.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", code: "Escape", bubbles: true, cancelable: true }));
    while (document.querySelector(`${overlaySelector}.vmr-open`)) await frame();
    await frame();
    return ms;
  })();
};
