// The refresh that decides, from three cheap observations (the user font
// folder's listing, the document file's stamp, the package handed in),
// whether the expensive font store and package assets must be rebuilt.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "file_stamp.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/engine/session_font_store.hpp"
#include "vmr/engine/workspace_session.hpp"

namespace vmr::engine {
namespace {

// "ttf" or "otf" in either case after the last '.'; a name whose only '.'
// is its first character, and "..", have no extension.
bool has_font_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..") return false;
  const std::string_view ext = name.substr(dot + 1);
  if (ext.size() != 3) return false;
  std::string lower(ext);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == "ttf" || lower == "otf";
}

// Keeps a valid name as it is and otherwise puts U+FFFD in place of each sequence that does not
// decode. Two different broken names can come out equal, so the result serves for comparing, not
// for opening the file.
std::string representable_name(std::string_view name) {
  if (utf8::is_valid(name)) return std::string(name);
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const auto d = utf8::decode(name, i);
    utf8::append(out, d.valid ? d.code_point : U'\uFFFD');
    i += d.length;
  }
  return out;
}

std::optional<FontFolderListing> list_font_folder(const std::filesystem::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  FontFolderListing listing{folder, {}};
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !has_font_extension(name)) continue;
    struct stat st {};
    // The raw name goes to stat, since a replaced one would not be found on disk. stat follows
    // links, so a link to a regular font file is listed with its target's size and time, while a
    // folder named x.ttf or a dangling link is skipped.
    if (::stat((folder / std::string(name)).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    listing.entries.push_back({representable_name(name), static_cast<std::uint64_t>(st.st_size),
                               nanoseconds_since_1970(st.st_mtim)});
  }
  ::closedir(dir);
  // readdir promises no order; once sorted, two listings of an unchanged folder compare equal.
  std::ranges::sort(listing.entries);
  return listing;
}

// No listing on both sides counts as the same, so a folder that stays unreadable does not force a
// rebuild on each refresh.
bool same_listing(const std::optional<FontFolderListing>& held,
                  const std::optional<FontFolderListing>& now) {
  if (!now) return !held;
  return held && equal_paths(held->folder, now->folder) && held->entries == now->entries;
}

std::optional<PackageAssets> read_package_assets(const std::filesystem::path& path) {
  auto contents = read_package_archive(path);
  if (!contents) return std::nullopt;
  return std::move(contents->package);
}

}  // namespace

// Compares component by component, leaving out the empty one a trailing slash yields: /a/b/ equals
// /a/b. Nothing is resolved on disk, so /a/./b still differs.
bool equal_paths(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto components = [](const std::filesystem::path& p) {
    std::vector<std::string> out;
    for (const auto& part : p)
      if (!part.empty()) out.push_back(part.native());
    return out;
  };
  return components(a) == components(b);
}

void refresh_font_context(WorkspaceSession& session,
                          const std::optional<std::filesystem::path>& fonts_dir,
                          const std::optional<std::filesystem::path>& document_path,
                          std::optional<PackageAssets> package) {
  std::optional<FontFolderListing> listing;
  if (fonts_dir) listing = list_font_folder(*fonts_dir);
  const bool fonts_unchanged = same_listing(session.font_listing, listing);

  // The stamp is taken before the package is read below. A write in between leaves the older stamp
  // in the session, so the next refresh can see the difference and read again.
  const std::optional<DocumentFileStamp> stamp =
      document_path ? file_stamp(*document_path) : std::nullopt;
  const auto& held_stamp = session.document_stamp;
  const bool same = stamp && held_stamp && held_stamp->size == stamp->size &&
                    held_stamp->modified == stamp->modified &&
                    equal_paths(held_stamp->path, stamp->path);
  const bool held = same && session.package.has_value();

  bool keep = false;  // package data and stamp stay; rebuild only for new fonts
  if (stamp && package) {
    if (held) {
      keep = true;
    } else {
      session.package = std::move(package);
      session.document_stamp = stamp;
    }
  } else if (stamp) {
    // This does not ask for a held package: after a failed read the stamp stays with no package,
    // and the file is not read again until its size, time or path changes.
    if (same) {
      keep = true;
    } else {
      session.package = read_package_assets(*document_path);
      session.document_stamp = stamp;
    }
  } else if (package) {
    session.package = std::move(package);
    session.document_stamp.reset();
  } else if (held_stamp) {
    // The file had a stamp before but has none now: one more read is tried, and with the stamp
    // gone, later calls with this path and no package keep what is held.
    session.package = document_path ? read_package_assets(*document_path) : std::nullopt;
    session.document_stamp.reset();
  } else if (document_path || !session.package) {
    keep = true;
  } else {
    session.package.reset();
  }
  if (keep && fonts_unchanged) return;

  session.font_listing = std::move(listing);
  // Built only after the package is settled, since the store is given a pointer to the session's
  // own copy.
  session.engine->set_font_store(
      build_session_font_store(fonts_dir, session.package ? &*session.package : nullptr));
  session.cached_pages.reset();
}

}  // namespace vmr::engine
