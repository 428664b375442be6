// Work that can wait: after the next frame, when the page is idle (at the
// latest after a second). WebKit has no idle callback and takes a zero timer.

const IDLE_TIMEOUT_MS = 1000;

interface IdleGlobals {
  requestAnimationFrame?: (callback: () => void) => unknown;
  requestIdleCallback?: (callback: () => void, options: { timeout: number }) => unknown;
}

export function runWhenIdle(task: () => void): void {
  const scope = globalThis as IdleGlobals;
  const schedule = () => {
    if (typeof scope.requestIdleCallback === "function") scope.requestIdleCallback(() => task(), { timeout: IDLE_TIMEOUT_MS });
    else setTimeout(task, 0);
  };
  if (typeof scope.requestAnimationFrame === "function") scope.requestAnimationFrame(schedule);
  else setTimeout(schedule, 0);
}
