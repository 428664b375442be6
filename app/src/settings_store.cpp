/*
 * Keeps the settings as a map of texts backed by settings.json. Loading is lenient and skips what
 * it cannot use, while changes are strict: keys and values are checked, the size of the resulting
 * file is worked out, and only then is the map altered and the whole file written. None of these
 * functions takes a lock, so callers sharing a store must hold its lock for the whole call.
 */
#include "vmr/app/settings_store.hpp"

#include <fmt/format.h>

#include "vmr/base/read_regular_file.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/engine/atomic_write.hpp"
#include "vmr/json/value_tree.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::app {

namespace {

// The length of a text as the writer quotes it: short escapes for the quote,
// the backslash and \b \t \n \f \r, six characters for other control bytes.
std::size_t quoted_bytes(std::string_view text) {
  // Starts at 2 for the enclosing quotes. The text a"b gives 2 + 1 + 2 + 1 = 6. Bytes from 0x80 up
  // count one each, so a two-byte UTF-8 character adds 2.
  std::size_t n = 2;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\' || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r')
      n += 2;
    else if (c < 0x20)
      n += 6;
    else
      n += 1;
  }
  return n;
}

// One entry's share of the file: two blanks, key, ": ", value, and the
// ",\n" or "\n" that follows it.
std::size_t entry_bytes(std::string_view key, std::string_view value) {
  return quoted_bytes(key) + quoted_bytes(value) + 6;
}

// Refuses a change that would make the file larger than the store reads
// back, before anything is stored.
std::expected<void, std::string> within_file_bound(std::size_t size) {
  // A file of exactly the limit is still accepted.
  if (size <= kMaxSettingsFileBytes) return {};
  return std::unexpected(
      fmt::format("Settings file would exceed its limit of {} bytes (256 MiB); nothing was changed",
                  kMaxSettingsFileBytes));
}

}  // namespace

// The three refused names have special meaning on JavaScript objects, and the settings are handed
// to a page. The length limit counts bytes, not characters.
bool is_allowed_setting_key(std::string_view key) {
  return !key.empty() && key.size() <= kMaxSettingKeyBytes && key != "__proto__" &&
         key != "prototype" && key != "constructor";
}

bool is_allowed_setting_value(std::string_view value) {
  return value.size() <= kMaxSettingValueBytes;
}

// Never fails: text that is not valid UTF-8, not JSON or not an object gives an empty map. Inside
// an object, a value that is not a text, or an entry breaking the key or value rules, is skipped
// alone and the others are kept.
SettingsMap settings_from_text(std::string_view text) {
  SettingsMap values;
  if (!utf8::is_valid(text)) return values;
  const auto tree = json::parse_value_tree(text);
  if (!tree || !tree->is_object()) return values;
  for (const auto& [key, value] : tree->items()) {
    if (!value.is_string()) continue;
    const auto& s = value.get_ref<const std::string&>();
    if (is_allowed_setting_key(key) && is_allowed_setting_value(s)) values.emplace(key, s);
  }
  return values;
}

// When the read yields nothing, the store starts empty but still knows its path, so a later save
// can write the file.
SettingsStore load_settings_file(const std::filesystem::path& data_dir) {
  SettingsStore store{data_dir / "settings.json", {}};
  if (const auto text = base::read_regular_file(store.settings_path, kMaxSettingsFileBytes))
    store.values = settings_from_text(*text);
  return store;
}

void write_settings_object(json::Writer& w, const SettingsMap& values) {
  (void)SettingsMapReader::write(w, values);  // texts never fault
}

std::string settings_file_text(const SettingsMap& values) {
  std::string out;
  json::Writer w(out, json::Layout::kPretty);
  write_settings_object(w, values);
  return out;
}

// Must agree with the pretty layout that settings_file_text writes, or the limit check would be
// off. For a single entry "a": "b" the sum is 2 + (3 + 3 + 6) = 14, the exact length of the text
// with its two line breaks. The last entry has no comma, which makes up for the line break after
// the opening brace.
std::size_t settings_file_size(const SettingsMap& values) {
  // "{" "\n" ... "\n" "}" around the entries; "{}" when there are none.
  std::size_t size = 2;
  for (const auto& [key, value] : values) size += entry_bytes(key, value);
  return size;
}

std::expected<void, std::string> save_settings_file(const SettingsStore& store) {
  auto written =
      engine::write_file_atomically(store.settings_path, settings_file_text(store.values));
  if (!written) return std::unexpected(written.error().display());
  return {};
}

std::expected<void, std::string> set_setting(SettingsStore& store, const std::string& key,
                                             const std::string& value) {
  if (!is_allowed_setting_key(key)) return std::unexpected("Invalid setting key");
  if (!is_allowed_setting_value(value)) return std::unexpected("Invalid setting value");
  // Adds the new entry before taking off the one it replaces, so the unsigned sum cannot drop
  // below zero. Changing "a" from "b" to "bcd" gives 14 + 14 - 12 = 16.
  std::size_t size = settings_file_size(store.values) + entry_bytes(key, value);
  if (const auto it = store.values.find(key); it != store.values.end())
    size -= entry_bytes(key, it->second);
  if (auto fits = within_file_bound(size); !fits) return fits;
  store.values.insert_or_assign(key, value);
  return save_settings_file(store);
}

std::expected<void, std::string> set_settings(SettingsStore& store, const SettingsMap& entries) {
  // All entries are checked before any is stored, so one bad entry leaves the map as it was.
  for (const auto& [key, value] : entries) {
    if (!is_allowed_setting_key(key)) return std::unexpected("Invalid setting key: " + key);
    if (!is_allowed_setting_value(value))
      return std::unexpected("Invalid setting value for key: " + key);
  }
  std::size_t size = settings_file_size(store.values);
  // Keys are unique within the map of entries, so a replaced entry is taken off just once.
  for (const auto& [key, value] : entries) {
    size += entry_bytes(key, value);
    if (const auto it = store.values.find(key); it != store.values.end())
      size -= entry_bytes(key, it->second);
  }
  if (auto fits = within_file_bound(size); !fits) return fits;
  for (const auto& [key, value] : entries) store.values.insert_or_assign(key, value);
  return save_settings_file(store);
}

std::expected<void, std::string> remove_setting(SettingsStore& store, const std::string& key) {
  if (!is_allowed_setting_key(key)) return std::unexpected("Invalid setting key");
  // An absent key counts as success and leaves the file unwritten.
  if (store.values.erase(key) == 0) return {};
  return save_settings_file(store);
}

}  // namespace vmr::app
