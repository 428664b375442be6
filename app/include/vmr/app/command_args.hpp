#pragma once
// The argument contract of every host command: each argument's camelCase
// key, the kind of JSON value it takes and whether the command needs it, in
// the order of the page operation's parameters. A command that is not listed
// takes no argument. The handlers name their keys through `required_key` and
// `optional_key`, which refuse to compile a key the table does not hold for
// that command, or one read as required where the table says optional (and
// the other way round); a test holds the page's list of keys to this table.
#include <array>
#include <cstdint>
#include <string_view>

#include "vmr/app/command_table.hpp"

namespace vmr::app {

enum class ArgKind : std::uint8_t {
  kText,      // a JSON string
  kBool,      // true or false
  kUnsigned,  // a non-negative JSON integer
  kAnyJson,   // any JSON value, null included
  kRecord,    // an object read by the command's own record reader
  kTextMap,   // an object of texts
};

struct CommandArg {
  std::string_view command;
  std::string_view key;
  ArgKind kind;
  bool required;
};

inline constexpr auto kCommandArgs = std::to_array<CommandArg>({
    {"vmr_send_command", "cmd", ArgKind::kAnyJson, true},
    {"vmr_render_pdf", "payload", ArgKind::kRecord, true},
    {"vmr_render_html", "payload", ArgKind::kRecord, true},
    {"vmr_clean_old_logs", "days", ArgKind::kUnsigned, false},
    {"vmr_set_log_retention", "days", ArgKind::kUnsigned, true},
    {"vmr_open_release_url", "url", ArgKind::kText, false},
    {"vmr_download_update", "downloadUrl", ArgKind::kText, true},
    {"vmr_apply_update", "filePath", ArgKind::kText, true},
    {"vmr_apply_update", "silent", ArgKind::kBool, false},
    {"vmr_inspect_offline_update", "filePath", ArgKind::kText, true},
    {"vmr_toggle_plugin", "pluginId", ArgKind::kText, true},
    {"vmr_toggle_plugin", "enabled", ArgKind::kBool, true},
    {"vmr_set_plugin_safe_mode", "enabled", ArgKind::kBool, true},
    {"vmr_save_document", "payload", ArgKind::kRecord, true},
    {"vmr_save_document", "createNew", ArgKind::kBool, false},
    {"vmr_open_document", "filePath", ArgKind::kText, true},
    {"vmr_rename_document_file", "payload", ArgKind::kAnyJson, true},
    {"vmr_save_draft_recovery", "snapshot", ArgKind::kAnyJson, true},
    {"vmr_typeset_document", "payload", ArgKind::kRecord, true},
    {"vmr_typeset_document", "glyphs", ArgKind::kText, false},
    {"vmr_typeset_document", "since", ArgKind::kUnsigned, false},
    {"vmr_typeset_document", "change", ArgKind::kRecord, false},
    {"vmr_run_preflight", "payload", ArgKind::kRecord, true},
    {"vmr_inspect_font", "fontPath", ArgKind::kText, true},
    {"vmr_install_font", "fontPath", ArgKind::kText, true},
    {"vmr_configure_heading_numbering", "config", ArgKind::kAnyJson, true},
    {"vmr_reorder_heading", "payload", ArgKind::kAnyJson, true},
    {"vmr_insert_heading", "payload", ArgKind::kAnyJson, true},
    {"vmr_delete_heading", "payload", ArgKind::kAnyJson, true},
    {"vmr_recalculate_heading_numbers", "payload", ArgKind::kAnyJson, false},
    {"vmr_open_external", "url", ArgKind::kText, true},
    {"vmr_show_save_dialog", "options", ArgKind::kRecord, false},
    {"vmr_show_open_dialog", "options", ArgKind::kRecord, false},
    {"vmr_show_import_dialog", "options", ArgKind::kRecord, false},
    {"vmr_read_import_file", "filePath", ArgKind::kText, true},
    {"vmr_decompress_raw", "dataBase64", ArgKind::kText, true},
    {"vmr_set_setting", "key", ArgKind::kText, true},
    {"vmr_set_setting", "value", ArgKind::kText, true},
    {"vmr_set_settings", "entries", ArgKind::kTextMap, true},
    {"vmr_remove_setting", "key", ArgKind::kText, true},
    // No capability: the page's dirty flag, and the start-up timings that the
    // host's own bootstrap script reports.
    {"vmr_set_dirty", "dirty", ArgKind::kBool, true},
    {"vmr_report_startup_trace", "timings", ArgKind::kRecord, true},
});

namespace detail {

consteval bool names_commands_once() {
  for (std::size_t i = 0; i < kCommandArgs.size(); ++i) {
    bool command = false;
    for (const auto& op : kHostOperations)
      command |= op.kind != CommandKind::kEvent && op.name == kCommandArgs[i].command;
    if (!command) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (kCommandArgs[j].command == kCommandArgs[i].command &&
          kCommandArgs[j].key == kCommandArgs[i].key)
        return false;
  }
  return true;
}
static_assert(names_commands_once(),
              "every argument belongs to a command of kHostOperations, each key once");

consteval std::string_view contract_key(std::string_view command, std::string_view key,
                                        bool required) {
  for (const auto& arg : kCommandArgs)
    if (arg.command == command && arg.key == key) {
      if (arg.required != required) throw "argument read against its table entry's requiredness";
      return arg.key;
    }
  throw "no such argument of this command in kCommandArgs";
}

}  // namespace detail

// The key of a required argument of `command`, checked while compiling.
consteval std::string_view required_key(std::string_view command, std::string_view key) {
  return detail::contract_key(command, key, true);
}

// The key of an optional argument of `command`, checked while compiling.
consteval std::string_view optional_key(std::string_view command, std::string_view key) {
  return detail::contract_key(command, key, false);
}

}  // namespace vmr::app
