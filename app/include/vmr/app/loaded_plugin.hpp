#pragma once
// A user plugin as the plugin loader lists it, and the plugin-list answer:
// a compact array with one object per plugin, keys in table order, the
// parts a plugin lacks left out (author, enabled switch, permissions,
// minimum version, load error).
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vmr/app/command_call.hpp"
#include "vmr/json/default_readers.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::app {

// plugin.json.
struct PluginManifest {
  std::string id;
  std::string name;
  std::string version;
  std::string description;
  std::optional<std::string> author;
  std::string main;  // the script entry, relative to the plugin's folder
  std::optional<bool> enabled;
  std::optional<std::vector<std::string>> permissions;
  std::optional<std::string> min_vmr_version;
  friend bool operator==(const PluginManifest&, const PluginManifest&) = default;
};

// The bounds of a manifest's texts, in bytes. A manifest beyond one is
// listed with the text cut to it and an error naming the field, its entry
// not read; a plugin.json larger than kMaxManifestBytes is no plugin.
inline constexpr std::size_t kMaxManifestBytes = std::size_t{256} << 10;
inline constexpr std::size_t kMaxManifestNameBytes = 256;  // id, name, author
inline constexpr std::size_t kMaxManifestVersionBytes = 64;  // version, minVmrVersion
inline constexpr std::size_t kMaxManifestDescriptionBytes = 4096;
inline constexpr std::size_t kMaxManifestMainBytes = 1024;
inline constexpr std::size_t kMaxManifestPermissions = 64;  // each a name

// The manifest with every text within its bound, and the error of the first
// that was not ("plugin.json field \"main\" is longer than 1024 bytes").
std::optional<std::string> bound_manifest_texts(PluginManifest& manifest);

struct LoadedPlugin {
  PluginManifest manifest;
  std::string dir_path;
  std::string source_type;    // "js" or "ts"
  std::string compiled_code;  // empty when not loaded
  bool enabled = false;       // the effective state
  std::optional<std::string> error;
  bool safe_mode_blocked = false;  // listed without code
  friend bool operator==(const LoadedPlugin&, const LoadedPlugin&) = default;
};

const json::RecordDescriptor<PluginManifest>& plugin_manifest_descriptor();
const json::RecordDescriptor<LoadedPlugin>& loaded_plugin_descriptor();

using PluginManifestReader = json::RecordOf<PluginManifest, &plugin_manifest_descriptor>;
using LoadedPluginReader = json::RecordOf<LoadedPlugin, &loaded_plugin_descriptor>;

}  // namespace vmr::app

template <>
struct vmr::json::DefaultReader<vmr::app::PluginManifest> {
  using type = vmr::app::PluginManifestReader;
};
template <>
struct vmr::json::DefaultReader<vmr::app::LoadedPlugin> {
  using type = vmr::app::LoadedPluginReader;
};

namespace vmr::app {

// plugin.json's text: one value, each key at most once, nothing after it.
json::ReadResult<PluginManifest> read_plugin_manifest(std::string_view text);

// The plugins of the folders in `plugins_dir`, in the byte order of the
// folder names, listed afresh. Folders without a readable manifest are left
// out; an entry that cannot be prepared is listed with its error. Blocked
// plugins are listed without code. Never fails: an unreadable folder lists
// nothing.
std::vector<LoadedPlugin> load_plugins(const std::filesystem::path& plugins_dir,
                                       const std::map<std::string, bool>& states, bool blocked);

std::string write_plugin_list(std::span<const LoadedPlugin> plugins);

// Resolves with the plugin list, or fails the command with the error's text.
void respond_plugin_list(const Reply& reply,
                         const std::expected<std::vector<LoadedPlugin>, std::string>& result);

}  // namespace vmr::app
