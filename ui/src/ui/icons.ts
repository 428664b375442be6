// The interface's line icons: each paints with the current text colour, round
// caps and joins, no fill unless a part says so.
interface IconDrawing {
  readonly grid?: 24; // drawn on a 20 by 20 grid unless said
  readonly stroke?: number; // 1.6 unless said
  readonly body: string;
}

const F = 'fill="currentColor" stroke="none"';

const ICONS: Readonly<Record<string, IconDrawing>> = {
  undo: { body: '<path d="M7 5 3.5 8.5 7 12"/><path d="M4 8.5h8a4.5 4.5 0 0 1 0 9H9"/>' },
  redo: { body: '<path d="m13 5 3.5 3.5L13 12"/><path d="M16 8.5H8a4.5 4.5 0 0 0 0 9h3"/>' },
  plus: { body: '<path d="M10 4v12M4 10h12"/>' },
  minus: { body: '<path d="M4 10h12"/>' },
  fit: { body: '<path d="M3 7V3h4M13 3h4v4M17 13v4h-4M7 17H3v-4"/>' },
  arrowForward: { body: '<path d="M4 10h12M11 5l5 5-5 5"/>' },
  link: { body: '<path d="M8.5 11.5a3 3 0 0 0 4.2 0l2.8-2.8a3 3 0 0 0-4.2-4.2L10 5.8"/><path d="M11.5 8.5a3 3 0 0 0-4.2 0l-2.8 2.8a3 3 0 0 0 4.2 4.2l1.3-1.3"/>' },
  grip: { body: '<circle cx="7.5" cy="5" r=".9"/><circle cx="12.5" cy="5" r=".9"/><circle cx="7.5" cy="10" r=".9"/><circle cx="12.5" cy="10" r=".9"/><circle cx="7.5" cy="15" r=".9"/><circle cx="12.5" cy="15" r=".9"/>' },
  appearance: { body: `<circle cx="10" cy="10" r="7"/><path d="M10 3a7 7 0 0 0 0 14z" ${F}/>` },
  alignRight: { body: '<path d="M3 5h14M7 9h10M3 13h14M9 17h8"/>' },
  alignCenter: { body: '<path d="M3 5h14M5.5 9h9M3 13h14M6.5 17h7"/>' },
  alignLeft: { body: '<path d="M3 5h14M3 9h10M3 13h14M3 17h8"/>' },
  help: { body: '<circle cx="10" cy="10" r="7"/><path d="M8 8a2 2 0 1 1 3 1.7c-.7.4-1 .9-1 1.6"/><path d="M10 14h.01"/>' },
  upload: { body: '<path d="M10 13V3M6 7l4-4 4 4M4 14v2h12v-2"/>' },
  download: { body: '<path d="M10 3v10M6 9l4 4 4-4M4 14v2h12v-2"/>' },
  chevronUp: { body: '<path d="m5 12.5 5-5 5 5"/>' },
  brand: { body: '<path d="M4 4.5A1.5 1.5 0 0 1 5.5 3H16v12H5.5A1.5 1.5 0 0 0 4 16.5z"/><path d="M4 16.5A1.5 1.5 0 0 0 5.5 18H16v-3"/><path d="M8 7h5"/>' },
  folder: { body: '<path d="M3 6a1.5 1.5 0 0 1 1.5-1.5h3.2l1.8 2h6A1.5 1.5 0 0 1 17 8v6.5a1.5 1.5 0 0 1-1.5 1.5h-11A1.5 1.5 0 0 1 3 14.5z"/>' },
  file: { body: '<path d="M5 3h6.5L15 6.5V17H5z"/><path d="M11.5 3v3.5H15"/>' },
  search: { body: '<circle cx="9" cy="9" r="5.5"/><path d="m13 13 4 4"/>' },
  settings: { grid: 24, body: '<circle cx="12" cy="12" r="3"/><path d="M19.4 15a1.7 1.7 0 0 0 .3 1.8l.1.1a2 2 0 1 1-2.8 2.8l-.1-.1a1.7 1.7 0 0 0-1.8-.3 1.7 1.7 0 0 0-1 1.5V21a2 2 0 0 1-4 0v-.1a1.7 1.7 0 0 0-1.1-1.5 1.7 1.7 0 0 0-1.8.3l-.1.1a2 2 0 1 1-2.8-2.8l.1-.1a1.7 1.7 0 0 0 .3-1.8 1.7 1.7 0 0 0-1.5-1H3a2 2 0 0 1 0-4h.1a1.7 1.7 0 0 0 1.5-1.1 1.7 1.7 0 0 0-.3-1.8l-.1-.1a2 2 0 1 1 2.8-2.8l.1.1a1.7 1.7 0 0 0 1.8.3H9a1.7 1.7 0 0 0 1-1.5V3a2 2 0 0 1 4 0v.1a1.7 1.7 0 0 0 1 1.5 1.7 1.7 0 0 0 1.8-.3l.1-.1a2 2 0 1 1 2.8 2.8l-.1.1a1.7 1.7 0 0 0-.3 1.8V9a1.7 1.7 0 0 0 1.5 1H21a2 2 0 0 1 0 4h-.1a1.7 1.7 0 0 0-1.5 1z"/>' },
  info: { grid: 24, body: '<circle cx="12" cy="12" r="9"/><path d="M12 11v5M12 8h.01"/>' },
  pages: { body: '<rect x="3" y="4" width="6.5" height="12" rx="1"/><rect x="10.5" y="4" width="6.5" height="12" rx="1"/>' },
  flows: { grid: 24, body: '<path d="M4 6h10a3 3 0 0 1 0 6H10a3 3 0 0 0 0 6h10"/><path d="m17 15 3 3-3 3"/>' },
  typography: { grid: 24, body: '<path d="M4 7V5h16v2M12 5v14M9 19h6"/>' },
  layers: { body: '<path d="m10 3 7 4-7 4-7-4z"/><path d="m3 10.5 7 4 7-4M3 14l7 4 7-4"/>' },
  canvas: { body: '<rect x="3" y="3" width="14" height="14" rx="1.5"/><path d="M7 7h6v6H7z"/>' },
  split: { body: '<rect x="3" y="4" width="14" height="12" rx="1.5"/><path d="M10 4v12"/>' },
  story: { body: '<path d="M4 5h12M4 8.5h12M4 12h12M4 15.5h7"/>' },
  export: { body: '<path d="M11 3h6v6M17 3l-8 8"/><path d="M15 12v4H4V5h4"/>' },
  globe: { body: '<circle cx="10" cy="10" r="7"/><path d="M3 10h14M10 3c2 2 3 4.5 3 7s-1 5-3 7c-2-2-3-4.5-3-7s1-5 3-7z"/>' },
  check: { stroke: 2, body: '<path d="m4.5 10.5 3.5 3.5 7.5-8"/>' },
  close: { stroke: 1.8, body: '<path d="m5 5 10 10M15 5 5 15"/>' },
  eye: { body: '<path d="M2.5 10S5 4.5 10 4.5 17.5 10 17.5 10 15 15.5 10 15.5 2.5 10 2.5 10z"/><circle cx="10" cy="10" r="2.5"/>' },
  eyeOff: { body: '<path d="M8.2 4.7A7.6 7.6 0 0 1 10 4.5c5 0 7.5 5.5 7.5 5.5a12 12 0 0 1-2 2.8M5.3 5.8C3.4 7.2 2.5 10 2.5 10S5 15.5 10 15.5a7 7 0 0 0 3.6-1"/><path d="m3 3 14 14"/>' },
  lock: { body: '<rect x="4.5" y="9" width="11" height="8" rx="1.5"/><path d="M7 9V6.5a3 3 0 0 1 6 0V9"/>' },
  unlock: { body: '<rect x="4.5" y="9" width="11" height="8" rx="1.5"/><path d="M7 9V6.5a3 3 0 0 1 5.8-1"/>' },
  refresh: { body: '<path d="M16 4v4h-4"/><path d="M15.5 8A6 6 0 1 0 16 12"/>' },
  trash: { body: '<path d="M4 6h12M8 6V4h4v2M5.5 6l.8 10.5h7.4L14.5 6"/>' },
  plugin: { body: '<path d="M8 3v3M12 3v3M6 6h8v4a4 4 0 0 1-8 0zM10 14v3"/>' },
  accessibility: { body: '<circle cx="10" cy="4.5" r="1.5"/><path d="M4 7.5l6 1.5 6-1.5M10 9v3.5M7.5 17l2.5-4.5 2.5 4.5"/>' },
  contrast: { body: `<circle cx="10" cy="10" r="7"/><path d="M10 3v14a7 7 0 0 0 0-14z" ${F}/>` },
  textScale: { body: '<path d="M3 15 7 5l4 10M4.5 11.5h5M13 15l2.5-6 2.5 6M13.8 13h3.4"/>' },
  motion: { body: '<path d="M3 7h8M5 10h9M3 13h8"/><circle cx="15.5" cy="7" r="1.5"/>' },
  keyboard: { body: '<rect x="2.5" y="5" width="15" height="10" rx="1.5"/><path d="M5.5 8h.01M8.5 8h.01M11.5 8h.01M14.5 8h.01M6.5 12h7"/>' },
  templateTalmud: { stroke: 1.5, body: '<rect x="3.5" y="2.5" width="13" height="15" rx="1"/><rect x="7.5" y="6" width="5" height="6"/><path d="M5 5v10M15 5v10"/>' },
  templateBook: { stroke: 1.5, body: '<rect x="4" y="2.5" width="12" height="15" rx="1"/><path d="M6.5 6h7M6.5 9h7M6.5 12h7M6.5 15h4"/>' },
  templateColumns: { stroke: 1.5, body: '<rect x="2.5" y="3" width="15" height="14" rx="1"/><path d="M7.5 3v14M12.5 3v14"/>' },
  templateBlank: { stroke: 1.5, body: '<rect x="3" y="3" width="14" height="14" rx="1" stroke-dasharray="2 2"/><path d="M10 7v6M7 10h6"/>' },
  sparkle: { body: '<path d="M8 3.5 9.3 7.7 13.5 9 9.3 10.3 8 14.5 6.7 10.3 2.5 9 6.7 7.7z"/><path d="M15 12.5l.6 1.4 1.4.6-1.4.6-.6 1.4-.6-1.4-1.4-.6 1.4-.6z"/>' },
  alignJustify: { body: '<path d="M3 5h14M3 9h14M3 13h14M3 17h14"/>' },
  warning: { body: `<path d="M10 3 18 17H2z"/><path d="M10 8v4"/><circle cx="10" cy="14.5" r=".9" ${F}/>` },
  chevronDown: { stroke: 1.8, body: '<path d="m5 7.5 5 5 5-5"/>' },
  chevronLeft: { stroke: 1.8, body: '<path d="m12.5 5-5 5 5 5"/>' },
  chevronRight: { stroke: 1.8, body: '<path d="m7.5 5 5 5-5 5"/>' },
  image: { body: '<rect x="3" y="4" width="14" height="12" rx="1.5"/><circle cx="7.5" cy="8" r="1.3"/><path d="m3.5 14 4-4 3 3 2-2 4 4"/>' },
  frame: { body: '<path d="M6 3v14M14 3v14M3 6h14M3 14h14"/>' },
  zap: { body: '<path d="m4 6 4 4-4 4M10 15h6"/>' },
  bold: { body: `<path d="M6 3.5h4.8a3.2 3.2 0 0 1 2 5.7 3.4 3.4 0 0 1-1.6 6.3H6zm2.3 2v3.3h2.3a1.65 1.65 0 0 0 0-3.3zm0 5.3v2.7h2.8a1.35 1.35 0 0 0 0-2.7z" ${F}/>` },
  history: { body: '<path d="M3.5 10a6.5 6.5 0 1 0 1.9-4.6L3.5 7.3"/><path d="M3.5 3.5v3.8h3.8M10 6.5V10l2.5 1.5"/>' },
  documentEmpty: { body: '<path d="M5 3h6.5L15 6.5V17H5z" stroke-dasharray="2 1.6"/>' },
  ruler: { body: '<rect x="2.5" y="7" width="15" height="6" rx="1"/><path d="M5.5 7v2.5M8.5 7v1.5M11.5 7v2.5M14.5 7v1.5"/>' },
  edit: { body: '<path d="M12.5 4.5 15.5 7.5 7 16H4v-3z"/><path d="m11 6 3 3"/>' },
};

export const ICON_NAMES: readonly string[] = Object.keys(ICONS);

function iconSvg(name: string, size: number): string {
  const drawing = ICONS[name] ?? ICONS["file"]!;
  const grid = drawing.grid ?? 20;
  const stroke = drawing.stroke ?? 1.6;
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 ${grid} ${grid}" ` +
    `fill="none" stroke="currentColor" stroke-width="${stroke}" stroke-linecap="round" stroke-linejoin="round">` +
    `${drawing.body}</svg>`
  );
}

function escapeAttribute(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

// The markup of one icon in its box of exactly `size` pixels. An unknown name
// draws the `file` icon.
export function renderIcon(name: string, size = 14, extraClasses = ""): string {
  const px = Number.isFinite(size) ? size : 14;
  const classes = escapeAttribute(["vmr-icon-wrap", extraClasses].filter((c) => c !== "").join(" "));
  const style =
    `display:inline-flex;align-items:center;justify-content:center;width:${px}px;height:${px}px;` +
    "vertical-align:middle;flex-shrink:0";
  return `<span class="${classes}" style="${style}">${iconSvg(name, px)}</span>`;
}
