// The print check card: rows of checks, each with a status, under a badge
// that names the worst of them. The preflight report's first row carries the
// report's overall status, so a report that is itself a warning shows as one
// even when every check passed.
import { reportStatus } from "../dialogs/exportDialog.ts";
import { t } from "../i18n/i18n.ts";
import { el, icon } from "../ui/kit.ts";

export type CheckStatus = "Pass" | "Warning" | "Fail";
export type PreflightState = "clean" | "warning" | "error";

export interface CheckRow {
  label: string;
  value: string;
  status?: unknown;
  ok?: boolean;
}

/** The engine's preflight report as the page receives it. */
export interface PreflightReportJson {
  overall_status?: unknown;
  profile_name?: unknown;
  pdfx_standard?: unknown;
  checks?: unknown;
  [extra: string]: unknown;
}

const isStatus = (value: unknown): value is CheckStatus => value === "Pass" || value === "Warning" || value === "Fail";

/** A row's status: its own, else Warning when it is marked not ok, else Pass. */
export function checkRowStatus(row: Pick<CheckRow, "status" | "ok">): CheckStatus {
  if (isStatus(row.status)) return row.status;
  return row.ok === false ? "Warning" : "Pass";
}

const BADGES: Readonly<Record<CheckStatus, readonly [key: string, className: string]>> = {
  Fail: ["inspPreflightFail", "vmr-badge vmr-badge-error"],
  Warning: ["inspPreflightWarn", "vmr-badge vmr-badge-warning"],
  Pass: ["inspReadyForPrint", "vmr-badge vmr-badge-success"],
};

/** The worst status among the rows (Pass for none). */
export function worstStatus(rows: readonly Pick<CheckRow, "status" | "ok">[]): CheckStatus {
  const statuses = rows.map(checkRowStatus);
  if (statuses.includes("Fail")) return "Fail";
  if (statuses.includes("Warning")) return "Warning";
  return "Pass";
}

/** The message key and classes of the card's badge. */
export function checkBadge(rows: readonly Pick<CheckRow, "status" | "ok">[]): { key: string; className: string } {
  const [key, className] = BADGES[worstStatus(rows)];
  return { key, className };
}

/** The document's preflight status for a report's overall status. */
export function preflightStateOf(report: PreflightReportJson | null | undefined): PreflightState {
  return reportStatus(report, "clean");
}

const text = (value: unknown): string => (typeof value === "string" ? value : "");

/** The card's rows for a report: the colour profile with the overall status, then each check; without one, a waiting row. */
export function preflightRows(report: PreflightReportJson | null | undefined): CheckRow[] {
  if (!report) return [{ label: t("inspProdStatus"), value: t("inspPreflightWaiting"), status: "Warning" }];
  const profile = [text(report.profile_name), text(report.pdfx_standard)].join(" · ");
  const rows: CheckRow[] = [{ label: t("inspColorProfile"), value: profile, status: report.overall_status }];
  const checks = Array.isArray(report.checks) ? report.checks : [];
  for (const check of checks) {
    if (typeof check !== "object" || check === null) continue;
    const record = check as Record<string, unknown>;
    rows.push({ label: text(record["title"]), value: text(record["summary"]), status: record["status"] });
  }
  return rows;
}

const ROW_LOOK: Readonly<Record<CheckStatus, readonly [icon: string, className: string]>> = {
  Fail: ["close", "vmr-err"],
  Warning: ["warning", "vmr-warn"],
  Pass: ["check", "vmr-ok"],
};

export function renderCheckCard(title: string, rows: readonly CheckRow[]): HTMLElement {
  const card = el("section", "vmr-check-card");
  const head = el("div", "vmr-check-head");
  const badge = checkBadge(rows);
  head.append(el("span", undefined, undefined, title), el("span", badge.className, { "data-check-badge": worstStatus(rows) }, t(badge.key)));
  const list = el("ul", "vmr-check-list");
  for (const row of rows) {
    const status = checkRowStatus(row);
    const [iconName, className] = ROW_LOOK[status];
    const item = el("li", className, { "data-status": status });
    item.append(icon(iconName, 14), el("span", "vmr-check-label", undefined, row.label), el("span", "vmr-check-value", undefined, row.value));
    list.append(item);
  }
  card.append(head, list);
  return card;
}
