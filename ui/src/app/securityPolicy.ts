// The page's two content-security policies. The page declares its own in a
// meta element; the host sends the configuration's with `/index.html` as a
// header. The view enforces both, so an action must pass each.
//
// Neither carries a nonce or digests: the page has no inline script, and the
// host's bridge and bootstrap scripts are WebKit user scripts, which no
// policy governs. Neither allows 'unsafe-eval'; plugin code runs only as the
// script of a blob worker, which both admit through `worker-src`. The `ipc:`
// and `http(s)://…localhost` sources are kept for other hosts and are inert
// here; `vmr-asset:` already admits the user-font scheme.
type Policy = ReadonlyArray<readonly [directive: string, sources: string]>;

const ASSET_SOURCES = "vmr-asset: http://vmr-asset.localhost https://vmr-asset.localhost";
const IPC_SOURCES = "'self' ipc: http://ipc.localhost https://ipc.localhost";

export const PAGE_POLICY: Policy = [
  ["default-src", "'self'"],
  ["script-src", "'self'"],
  ["style-src", "'self' 'unsafe-inline'"],
  ["img-src", `'self' data: blob: ${ASSET_SOURCES}`],
  ["font-src", `'self' data: ${ASSET_SOURCES}`],
  ["connect-src", IPC_SOURCES],
  ["worker-src", "'self' blob:"],
  ["object-src", "'none'"],
  ["base-uri", "'none'"],
  ["form-action", "'none'"],
  ["frame-src", "'none'"],
];

export const CONFIGURATION_POLICY: Policy = [
  ["base-uri", "'none'"],
  ["connect-src", IPC_SOURCES],
  ["default-src", "'self'"],
  ["font-src", `'self' data: ${ASSET_SOURCES}`],
  ["frame-src", "'none'"],
  ["img-src", `'self' data: blob: ${ASSET_SOURCES}`],
  ["object-src", "'none'"],
  ["script-src", "'self'"],
  ["style-src", "'self' 'unsafe-inline'"],
  ["worker-src", "'self' blob:"],
];

export function policyText(policy: Policy): string {
  return policy.map(([directive, sources]) => `${directive} ${sources}`).join("; ");
}
