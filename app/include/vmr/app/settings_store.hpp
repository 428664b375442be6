#pragma once
// The front end's flat text settings, kept in settings.json in the data
// folder and written back whole, through an atomic write, on every change.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "vmr/json/map_reader.hpp"
#include "vmr/json/scalar_readers.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::app {

inline constexpr std::size_t kMaxSettingKeyBytes = 128;
inline constexpr std::size_t kMaxSettingValueBytes = 2097152;
// The largest settings file the store reads back (a larger one loads as
// empty), so no change may make the file larger: the store only ever writes
// what it can read.
inline constexpr std::size_t kMaxSettingsFileBytes = std::size_t{256} << 20;

using SettingsMap = std::map<std::string, std::string>;
// The settings as a JSON object of texts, read and written.
using SettingsMapReader = json::Map<SettingsMap, json::TextKey, json::String>;

bool is_allowed_setting_key(std::string_view key);
bool is_allowed_setting_value(std::string_view value);

struct SettingsStore {
  std::filesystem::path settings_path;
  SettingsMap values;
};

// Never fails: a missing, unreadable or malformed file gives an empty store,
// and members that break the rules are dropped.
SettingsStore load_settings_file(const std::filesystem::path& data_dir);
// The entries of a settings file's text, by the same rules.
SettingsMap settings_from_text(std::string_view text);
// The settings as one JSON object, keys in byte order (the file, the
// bootstrap object and the read command all write it so, by
// SettingsMapReader).
void write_settings_object(json::Writer& writer, const SettingsMap& values);
// "{}" or one "  \"key\": \"value\"" line per entry, no final line break.
std::string settings_file_text(const SettingsMap& values);
// The length of settings_file_text, counted without building it.
std::size_t settings_file_size(const SettingsMap& values);
std::expected<void, std::string> save_settings_file(const SettingsStore& store);

// The changes behind the settings commands; each error is the command's text.
// A change whose file would pass kMaxSettingsFileBytes is refused and stores
// nothing.
std::expected<void, std::string> set_setting(SettingsStore& store, const std::string& key,
                                             const std::string& value);
std::expected<void, std::string> set_settings(SettingsStore& store, const SettingsMap& entries);
std::expected<void, std::string> remove_setting(SettingsStore& store, const std::string& key);

}  // namespace vmr::app
