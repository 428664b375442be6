/*
 * Decides whether a document's schema version can be read and brings older JSON trees up to date
 * by replacing `bold` in paragraph styles with `font_weight`. migrate_document_json does the work
 * on a tree. migration_may_change scans the raw text with a cursor to tell whether that work could
 * matter, so a caller can avoid building a tree. Both must agree on where the version is found and
 * how it is completed.
 */
#include "vmr/engine/schema_migration.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>

#include "vmr/engine/package_manifest.hpp"
#include "vmr/json/text_cursor.hpp"

namespace vmr::engine {
namespace {

// Accepts an optional single plus sign and leading zeros, so "+1" and "01" both give 1. An empty
// part, another character or a value above 4294967295 gives none.
std::optional<std::uint32_t> parse_part(std::string_view part) {
  if (part.starts_with('+')) part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  // Kept in 64 bits so that one more digit cannot overflow before the range check: the largest
  // value let through, times ten plus nine, still fits.
  std::uint64_t value = 0;
  for (const char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The version text a document names; "1.0.0" when it names none as text.
std::string document_version(const nlohmann::json& value) {
  if (value.is_object()) {
    const auto metadata = value.find("metadata");
    if (metadata != value.end() && metadata->is_object()) {
      const auto v = metadata->find("schema_version");
      // A key in metadata settles the matter even when its value is not text; the top-level key is
      // then not consulted.
      if (v != metadata->end()) return v->is_string() ? v->get<std::string>() : "1.0.0";
    }
    const auto v = value.find("schema_version");
    if (v != value.end()) return v->is_string() ? v->get<std::string>() : "1.0.0";
  }
  return "1.0.0";
}

// Fills up short versions, "2" to "2.0.0" and "2.1" to "2.1.0". Other dot counts pass unchanged,
// and parse_schema_version refuses them.
std::string completed(std::string version) {
  const auto dots = std::count(version.begin(), version.end(), '.');
  if (dots == 0) version += ".0.0";
  if (dots == 1) version += ".0";
  return version;
}

void upgrade_bold(nlohmann::json& style) {
  if (!style.is_object() || style.empty()) return;
  const auto bold = style.find("bold");
  if (bold == style.end()) return;
  // Read before the erase, which invalidates the iterator. A value that is not a boolean counts as
  // false and leads to weight 400.
  const bool was_true = bold->is_boolean() && bold->get<bool>();
  style.erase(bold);
  // A weight already present wins over the old flag, which is dropped either way.
  if (!style.contains("font_weight")) style["font_weight"] = was_true ? 700u : 400u;
}

// What migration looks at in a document text, read with a cursor: the
// versions it names and whether a paragraph style carries `bold`. A key met
// twice holds its last value, as in a tree.
struct MigrationView {
  std::optional<std::optional<std::string>> metadata_version;  // none: no key; inner none: no text
  std::optional<std::optional<std::string>> top_version;
  bool metadata_is_object = false;
  bool bold = false;
};

// A version's value: its text, or none for a value of another kind.
bool read_version(json::TextCursor& cursor, std::optional<std::optional<std::string>>& out) {
  if (cursor.peek() == '"') {
    auto text = cursor.string();
    if (!text) return false;
    out = std::optional<std::string>(std::string(*text));
    return true;
  }
  out = std::optional<std::string>();
  return static_cast<bool>(cursor.skip_value());
}

// Calls `member` at each key of the object at the cursor, which must read
// or skip the member's value; false on a syntax fault.
template <class Member>
bool each_member(json::TextCursor& cursor, Member&& member) {
  if (!cursor.open()) return false;
  bool first = true;
  for (;;) {
    auto key = cursor.next_key(first);
    if (!key) return false;
    // An empty key marks the end of the object, unlike a failed read, which is a syntax fault.
    if (!*key) break;
    const std::string name(**key);
    if (!cursor.colon() || !member(name)) return false;
  }
  cursor.bump();
  cursor.close();
  return true;
}

bool read_metadata(json::TextCursor& cursor, MigrationView& view) {
  // Set anew at each "metadata" key, so a later value that is no object cancels an earlier object,
  // as it would in a tree.
  view.metadata_is_object = cursor.peek() == '{';
  if (!view.metadata_is_object) return static_cast<bool>(cursor.skip_value());
  // Forgets the version of an earlier "metadata" object, which the later one replaces as a whole.
  view.metadata_version.reset();
  return each_member(cursor, [&](const std::string& key) {
    if (key == "schema_version") return read_version(cursor, view.metadata_version);
    return static_cast<bool>(cursor.skip_value());
  });
}

// Sets the flag on the key alone, whatever its value, because upgrade_bold removes it in each
// case. The flag is never cleared, so a repeated "paragraph_styles" can only make the answer more
// cautious.
bool read_styles(json::TextCursor& cursor, MigrationView& view) {
  if (cursor.peek() != '[') return static_cast<bool>(cursor.skip_value());
  if (!cursor.open()) return false;
  bool first = true;
  for (;;) {
    auto more = cursor.next_element(first);
    if (!more) return false;
    if (!*more) break;
    // Elements that are not objects are passed over, just as upgrade_bold leaves them alone.
    if (cursor.peek() != '{') {
      if (!cursor.skip_value()) return false;
      continue;
    }
    if (!each_member(cursor, [&](const std::string& key) {
          if (key == "bold") view.bold = true;
          return static_cast<bool>(cursor.skip_value());
        }))
      return false;
  }
  cursor.bump();
  cursor.close();
  return true;
}

}  // namespace

// False for text that is not a JSON object, has a syntax fault or goes on after the object. The
// answer is true for any version other than the supported one, newer or older, and for any style
// with `bold`.
bool migration_may_change(std::string_view text) {
  json::TextCursor cursor(text);
  if (cursor.peek() != '{') return false;
  MigrationView view;
  const bool read = each_member(cursor, [&](const std::string& key) {
    if (key == "metadata") return read_metadata(cursor, view);
    if (key == "schema_version") return read_version(cursor, view.top_version);
    if (key == "paragraph_styles") return read_styles(cursor, view);
    return static_cast<bool>(cursor.skip_value());
  });
  if (!read || !cursor.finish()) return false;
  // The version as document_version takes it from a tree.
  std::string version = "1.0.0";
  if (view.metadata_is_object && view.metadata_version)
    version = view.metadata_version->value_or("1.0.0");
  else if (view.top_version)
    version = view.top_version->value_or("1.0.0");
  return view.bold || completed(version) != kSupportedSchemaVersion;
}

// The duplicate-field message is tested first, which spares the scan of the whole text.
bool tree_may_repair(std::string_view text, const json::JsonReadError& failure) {
  return failure.message.starts_with("duplicate field ") || migration_may_change(text);
}

StorageResult<SchemaVersion> parse_schema_version(std::string_view text) {
  std::array<std::string_view, 3> parts;
  std::size_t count = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (count == parts.size())
      return std::unexpected(schema_version_mismatch("x.y.z format", text));
    parts[count++] = part;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (count != parts.size()) return std::unexpected(schema_version_mismatch("x.y.z format", text));
  std::array<std::uint32_t, 3> numbers{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto n = parse_part(parts[i]);
    if (!n) return std::unexpected(schema_version_mismatch("valid integer", parts[i]));
    numbers[i] = *n;
  }
  return SchemaVersion{numbers[0], numbers[1], numbers[2]};
}

// Only the major number decides: a higher minor or patch is accepted, and so is any older version.
StorageResult<void> compare_schema_version(std::string_view text) {
  const auto given = parse_schema_version(text);
  if (!given) return std::unexpected(given.error());
  // Used without a check, so kSupportedSchemaVersion must itself be in x.y.z form.
  const auto supported = parse_schema_version(kSupportedSchemaVersion);
  if (given->major > supported->major)
    return std::unexpected(schema_version_mismatch(kSupportedSchemaVersion, text));
  return {};
}

// The version is checked before any style is touched, so a document from a newer major version is
// refused outright. Running it again on its own result changes nothing, as no `bold` is left.
StorageResult<nlohmann::json> migrate_document_json(nlohmann::json value) {
  const std::string version = completed(document_version(value));
  if (auto ok = compare_schema_version(version); !ok) return std::unexpected(ok.error());
  if (value.is_object()) {
    const auto styles = value.find("paragraph_styles");
    if (styles != value.end() && styles->is_array())
      for (nlohmann::json& style : *styles) upgrade_bold(style);
  }
  return value;
}

}  // namespace vmr::engine
