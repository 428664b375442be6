#pragma once
// Local paths as file:// URIs and back, by GLib's rules, so that any name
// (spaces, "#", bytes that are no UTF-8) survives the trip.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vmr::app {

// The file:// URI of an absolute path, or GLib's error text.
std::expected<std::string, std::string> file_uri_for(const std::filesystem::path& path);

// The local path named by a file:// URI without a host (or with
// "localhost"); none for any other URI.
std::optional<std::filesystem::path> path_from_file_uri(std::string_view uri);

}  // namespace vmr::app
