/*
 * Takes the first usable file path from a dropped URI list and hands it to the page; a list
 * without one is ignored.
 */
#include "vmr/app/file_drop.hpp"

#include "vmr/app/file_uri.hpp"
#include "vmr/app/second_instance.hpp"

namespace vmr::app {

std::optional<std::filesystem::path> dropped_file_path(std::string_view uri_list) {
  while (!uri_list.empty()) {
    const auto end = uri_list.find('\n');
    std::string_view line = uri_list.substr(0, end);
    uri_list = end == std::string_view::npos ? std::string_view() : uri_list.substr(end + 1);
    // Lines may end in CR LF; a CR left on would become part of the path.
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Lines that start with # are comments in a URI list.
    if (line.empty() || line.starts_with('#')) continue;
    if (auto path = path_from_file_uri(line)) return path;
  }
  return std::nullopt;
}

void on_file_drop(Shell& shell, std::string_view uri_list) {
  if (auto path = dropped_file_path(uri_list)) hand_document_to_page(shell, path->string());
}

}  // namespace vmr::app
