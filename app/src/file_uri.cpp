/*
 * Converts between local paths and file URIs through GLib, copying each result into a C++ value
 * and freeing GLib's memory.
 */
#include "vmr/app/file_uri.hpp"

#include <glib.h>

namespace vmr::app {

std::expected<std::string, std::string> file_uri_for(const std::filesystem::path& path) {
  GError* error = nullptr;
  // GLib refuses a relative path; its message then becomes the error text.
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (!uri) {
    std::string text = error ? error->message : "could not name the folder";
    g_clear_error(&error);
    return std::unexpected(std::move(text));
  }
  std::string out(uri);
  g_free(uri);
  return out;
}

std::optional<std::filesystem::path> path_from_file_uri(std::string_view uri) {
  // The copy supplies the ending NUL that a string_view does not promise.
  const std::string text(uri);
  gchar* host = nullptr;
  gchar* name = g_filename_from_uri(text.c_str(), &host, nullptr);
  if (!name) return std::nullopt;
  const bool local = !host || std::string_view(host) == "localhost";
  std::optional<std::filesystem::path> path;
  if (local) path.emplace(name);
  g_free(name);
  g_free(host);
  return path;
}

}  // namespace vmr::app
