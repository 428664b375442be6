// The 21 files of the page at their paths in the host's embedded asset table,
// in table order, each with the file it is built or copied from.
import path from "node:path";

const fontsource = (pkg, file) => ["copy", path.join("node_modules", "@fontsource", pkg, "files", file)];
const ui = (pkg, name) => [`/assets/fonts/ui/${name}`, fontsource(pkg, name)];

export function assetTable(uiDir) {
  const repo = path.dirname(uiDir);
  return [
    ["/index.html", ["page"]],
    ["/renderer.js", ["script"]],
    ["/assets/icon.png", ["copy", path.join(repo, "assets", "icon.png")]],
    ["/assets/fonts/DavidLibre-Regular.ttf", ["copy", path.join(repo, "assets", "fonts", "DavidLibre-Regular.ttf")]],
    ["/assets/fonts/NotoSerifHebrew-Regular.ttf", ["copy", path.join(repo, "assets", "fonts", "NotoSerifHebrew-Regular.ttf")]],
    ui("ibm-plex-sans-hebrew", "ibm-plex-sans-hebrew-hebrew-400-normal.woff2"),
    ui("ibm-plex-sans-hebrew", "ibm-plex-sans-hebrew-hebrew-500-normal.woff2"),
    ui("ibm-plex-sans-hebrew", "ibm-plex-sans-hebrew-hebrew-600-normal.woff2"),
    ui("ibm-plex-sans-hebrew", "ibm-plex-sans-hebrew-latin-400-normal.woff2"),
    ui("ibm-plex-sans-hebrew", "ibm-plex-sans-hebrew-latin-500-normal.woff2"),
    ui("ibm-plex-sans-hebrew", "ibm-plex-sans-hebrew-latin-600-normal.woff2"),
    ui("frank-ruhl-libre", "frank-ruhl-libre-hebrew-400-normal.woff2"),
    ui("frank-ruhl-libre", "frank-ruhl-libre-hebrew-700-normal.woff2"),
    ui("frank-ruhl-libre", "frank-ruhl-libre-latin-400-normal.woff2"),
    ui("frank-ruhl-libre", "frank-ruhl-libre-latin-700-normal.woff2"),
    ui("noto-rashi-hebrew", "noto-rashi-hebrew-hebrew-400-normal.woff2"),
    ui("noto-rashi-hebrew", "noto-rashi-hebrew-hebrew-700-normal.woff2"),
    ui("noto-rashi-hebrew", "noto-rashi-hebrew-latin-400-normal.woff2"),
    ui("noto-rashi-hebrew", "noto-rashi-hebrew-latin-700-normal.woff2"),
    ui("ibm-plex-mono", "ibm-plex-mono-latin-400-normal.woff2"),
    ui("ibm-plex-mono", "ibm-plex-mono-latin-500-normal.woff2"),
  ];
}

export const CONTENT_TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".png": "image/png",
  ".woff2": "font/woff2",
  ".ttf": "font/ttf",
};
