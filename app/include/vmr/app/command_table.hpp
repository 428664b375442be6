/*
 * Holds the table of host operations as compile-time data, so that other headers can check
 * themselves against it while they compile: command_args.hpp refuses an argument whose command has
 * no non-event row here. Two totals are derived from the rows, one by kind and one by capability,
 * and a static assertion pins both. At run time a command's name is turned into an index into the
 * same table, through which its kind and capability can be read.
 */
#pragma once
// The shell's one list of host operations: every capability name that the
// bootstrap object hands the page, in its fixed order, with the command or
// event behind it, followed by the two commands that the page uses without a
// capability. The dispatcher's 56 names and the bootstrap's 57 capabilities
// both come from here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vmr::app {

// Only kEvent is told apart in this header: such a row names something the page listens to, so it
// is left out of the command total and cannot own an argument in kCommandArgs. The other three
// kinds all count as commands.
enum class CommandKind : std::uint8_t { kInline, kSync, kAsync, kEvent };

// Rows are filled by position, so the order of the members is part of the table's form. The views
// own nothing; here they point at string literals, which live as long as the program.
struct HostOperation {
  std::string_view capability;  // empty: no capability
  std::string_view name;        // the command, or the event for kEvent (empty: any event)
  CommandKind kind;
};

// The size is written out: a row beyond 59 does not compile, so an added row needs the number
// raised with it. The position of a row is also its index as find_command gives it, so an index
// must not be kept as a constant across a reordering.
inline constexpr std::array<HostOperation, 59> kHostOperations{{
    {"sendCommand", "vmr_send_command", CommandKind::kSync},
    {"onEvent", "", CommandKind::kEvent},
    {"renderPdf", "vmr_render_pdf", CommandKind::kAsync},
    {"renderHtml", "vmr_render_html", CommandKind::kAsync},
    {"getRecentLogs", "vmr_get_recent_logs", CommandKind::kAsync},
    {"openLogsFolder", "vmr_open_logs_folder", CommandKind::kSync},
    {"cleanOldLogs", "vmr_clean_old_logs", CommandKind::kSync},
    {"setLogRetention", "vmr_set_log_retention", CommandKind::kSync},
    {"checkForUpdates", "vmr_check_for_updates", CommandKind::kAsync},
    {"openReleaseUrl", "vmr_open_release_url", CommandKind::kSync},
    {"downloadUpdate", "vmr_download_update", CommandKind::kAsync},
    {"onUpdateDownloadProgress", "vmr:update-download-progress", CommandKind::kEvent},
    {"applyUpdate", "vmr_apply_update", CommandKind::kAsync},
    {"inspectOfflineUpdate", "vmr_inspect_offline_update", CommandKind::kAsync},
    {"scanUsbUpdates", "vmr_scan_usb_updates", CommandKind::kAsync},
    {"getPlugins", "vmr_get_plugins", CommandKind::kAsync},
    {"togglePlugin", "vmr_toggle_plugin", CommandKind::kSync},
    {"openPluginsFolder", "vmr_open_plugins_folder", CommandKind::kSync},
    {"reloadPlugins", "vmr_reload_plugins", CommandKind::kAsync},
    {"getPluginSystemStatus", "vmr_get_plugin_system_status", CommandKind::kInline},
    {"setPluginSafeMode", "vmr_set_plugin_safe_mode", CommandKind::kSync},
    {"saveDocument", "vmr_save_document", CommandKind::kAsync},
    {"openDocument", "vmr_open_document", CommandKind::kAsync},
    {"renameDocumentFile", "vmr_rename_document_file", CommandKind::kAsync},
    {"getProjectsDir", "vmr_get_projects_dir", CommandKind::kInline},
    {"saveDraftRecovery", "vmr_save_draft_recovery", CommandKind::kAsync},
    {"loadDraftRecovery", "vmr_load_draft_recovery", CommandKind::kAsync},
    {"clearDraftRecovery", "vmr_clear_draft_recovery", CommandKind::kAsync},
    {"typesetDocument", "vmr_typeset_document", CommandKind::kAsync},
    {"runPreflight", "vmr_run_preflight", CommandKind::kAsync},
    {"inspectFont", "vmr_inspect_font", CommandKind::kAsync},
    {"installFont", "vmr_install_font", CommandKind::kAsync},
    {"listUserFonts", "vmr_list_user_fonts", CommandKind::kAsync},
    {"listSystemFonts", "vmr_list_system_fonts", CommandKind::kAsync},
    {"configureHeadingNumbering", "vmr_configure_heading_numbering", CommandKind::kInline},
    {"reorderHeading", "vmr_reorder_heading", CommandKind::kSync},
    {"insertHeading", "vmr_insert_heading", CommandKind::kSync},
    {"deleteHeading", "vmr_delete_heading", CommandKind::kSync},
    {"recalculateHeadingNumbers", "vmr_recalculate_heading_numbers", CommandKind::kSync},
    {"openExternal", "vmr_open_external", CommandKind::kSync},
    {"getAppInfo", "vmr_get_app_info", CommandKind::kSync},
    {"showSaveDialog", "vmr_show_save_dialog", CommandKind::kAsync},
    {"showOpenDialog", "vmr_show_open_dialog", CommandKind::kAsync},
    {"showImportDialog", "vmr_show_import_dialog", CommandKind::kAsync},
    {"getStartupFile", "vmr_get_startup_file", CommandKind::kSync},
    {"readImportFile", "vmr_read_import_file", CommandKind::kAsync},
    {"decompressRaw", "vmr_decompress_raw", CommandKind::kAsync},
    {"closeWindow", "vmr_close_window", CommandKind::kSync},
    {"minimizeWindow", "vmr_minimize_window", CommandKind::kInline},
    {"maximizeWindow", "vmr_maximize_window", CommandKind::kSync},
    {"isMaximized", "vmr_is_maximized", CommandKind::kSync},
    {"quitApp", "vmr_quit_app", CommandKind::kInline},
    {"onOpenFile", "vmr:open-file", CommandKind::kEvent},
    {"readSettings", "vmr_read_settings", CommandKind::kInline},
    {"setSetting", "vmr_set_setting", CommandKind::kInline},
    {"setSettings", "vmr_set_settings", CommandKind::kInline},
    {"removeSetting", "vmr_remove_setting", CommandKind::kInline},
    {"", "vmr_set_dirty", CommandKind::kInline},
    {"", "vmr_report_startup_trace", CommandKind::kInline},
}};

// Worked out by running the lambda at compile time; it goes by kind and not by name, since an
// event row may have a name too, as "vmr:open-file" does.
inline constexpr std::size_t kCommandCount = [] {
  std::size_t n = 0;
  for (const auto& op : kHostOperations) n += op.kind != CommandKind::kEvent;
  return n;
}();
// Events count here as well, because the page receives them as capabilities; only the rows with an
// empty capability drop out.
inline constexpr std::size_t kCapabilityCount = [] {
  std::size_t n = 0;
  for (const auto& op : kHostOperations) n += !op.capability.empty();
  return n;
}();
// Of the 59 rows, 3 are events, which leaves 56 commands, and 2 have no capability, which leaves
// 57. A new command with a capability raises both numbers, an event with one raises only the
// second, and a command without one only the first.
static_assert(kCommandCount == 56 && kCapabilityCount == 57);

// The index in kHostOperations of the command of exactly this name (bytes,
// case-sensitive, no trimming): the names of the same length are compared.
std::optional<std::size_t> find_command(std::string_view name);

}  // namespace vmr::app
