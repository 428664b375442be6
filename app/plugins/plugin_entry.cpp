/*
 * Turns a plugin's entry path into JavaScript text, or into a message that tells why it can't. The
 * path's text is checked first, then the resolved path, then the size and encoding of the bytes,
 * and each step relies on the ones before. TypeScript passes through the stripper last. The caller
 * supplies the source type, which entry_source_type derives from the same path.
 */
#include "vmr/app/plugin_entry.hpp"

#include <algorithm>
#include <system_error>

#include "vmr/base/read_regular_file.hpp"
#include "vmr/app/typescript_strip.hpp"
#include "vmr/base/ascii.hpp"
#include "vmr/base/utf8.hpp"

namespace vmr::app {

namespace fs = std::filesystem;

namespace {

// Component by component, so that "/p/ab" does not count as inside "/p/a".
bool lies_within(const fs::path& inner, const fs::path& outer) {
  // A path also counts as inside itself; the regular-file test in prepare_plugin_entry then turns
  // the folder down.
  auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return o == outer.end();
}

std::unexpected<std::string> failure(std::string_view text) {
  return std::unexpected(std::string(text));
}

}  // namespace

SourceType entry_source_type(std::string_view main) {
  constexpr std::string_view kExtension = ".ts";
  // A shorter path would make the subtraction below wrap around.
  if (main.size() < kExtension.size()) return SourceType::kJavaScript;
  const auto tail = main.substr(main.size() - kExtension.size());
  return equals_ascii_ignoring_case(tail, kExtension) ? SourceType::kTypeScript
                                                    : SourceType::kJavaScript;
}

std::string_view source_type_name(SourceType type) {
  return type == SourceType::kTypeScript ? "ts" : "js";
}

std::expected<std::string, std::string> prepare_plugin_entry(const fs::path& plugin_dir,
                                                             std::string_view main,
                                                             SourceType type) {
  // A backslash is an ordinary character here, so a leading "/" is the only
  // absolute form.
  if (main.starts_with('/') || main.find("..") != std::string_view::npos ||
      main.find('\0') != std::string_view::npos)
    return failure(kUnsafeEntryText);
  std::error_code ec;
  const fs::path folder = fs::canonical(plugin_dir, ec);
  if (ec) return failure(ec.message());
  // Resolving symbolic links comes before the containment test, so a link in the folder that
  // points elsewhere is judged by its target.
  const fs::path entry = fs::canonical(folder / fs::path(main), ec);
  if (ec) return failure(ec.message());
  if (!lies_within(entry, folder) || !fs::is_regular_file(entry, ec))
    return failure(kEntryEscapesText);
  auto text = base::read_regular_file(entry, kMaxEntryBytes);
  if (!text && text.error().kind == base::ReadFileError::Kind::kTooLarge)
    return failure(kEntryTooLargeText);
  if (!text) return failure(std::system_category().message(base::error_number_of(text.error())));
  // The stripper goes through UTF-16 and back, which leaves only valid UTF-8 unchanged.
  if (!utf8::is_valid(*text))
    return failure(std::make_error_code(std::errc::illegal_byte_sequence).message());
  if (type == SourceType::kJavaScript) return std::move(*text);
  return strip_typescript(*text);
}

}  // namespace vmr::app
