#pragma once
// A user plugin's script entry made ready for the page's plugin engine: the
// path checks that keep it inside the plugin's folder, the read, and for
// TypeScript the type syntax stripped. Nothing of it is run here.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vmr::app {

inline constexpr std::string_view kUnsafeEntryText = "Unsafe plugin entry path";
inline constexpr std::string_view kEntryEscapesText = "Plugin entry escapes plugin directory";
inline constexpr std::string_view kEntryTooLargeText = "Plugin entry is larger than 4 MiB";

// The largest entry file handed to the page: many times any plugin script,
// and stripped within a fraction of a second.
inline constexpr std::size_t kMaxEntryBytes = std::size_t{4} << 20;

enum class SourceType : std::uint8_t { kJavaScript, kTypeScript };

// "ts" when `main` ends in ".ts" in any ASCII case, else "js".
SourceType entry_source_type(std::string_view main);
std::string_view source_type_name(SourceType type);

// The text to hand over, or why not: one of the two texts above, or the
// system's or the stripper's error text.
std::expected<std::string, std::string> prepare_plugin_entry(const std::filesystem::path& plugin_dir,
                                                             std::string_view main,
                                                             SourceType type);

}  // namespace vmr::app
