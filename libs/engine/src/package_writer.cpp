/*
 * Turns a document and its assets into a zip package on disk, replacing the target in one rename
 * so that a failed save leaves the old file as it was. save_package gathers a PackageAssets record
 * from the manifest, the carried assets and the custom fonts that the document uses, then checks
 * the entry paths and fills in the manifest's document fields. write_package_file writes that
 * record through write_archive to a temporary file beside the destination, and renames it once its
 * bytes are synced.
 */
#include "vmr/engine/package_writer.hpp"
#include "temporary_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "vmr/base/utf8.hpp"
#include "vmr/base/white_space.hpp"
#include "vmr/core/document_json.hpp"
#include "vmr/core/ids.hpp"
#include "vmr/core/style_resolution.hpp"
#include "vmr/engine/civil_time.hpp"
#include "vmr/engine/package_manifest.hpp"
#include "vmr/engine/session_font_store.hpp"
#include "vmr/engine/storage_error.hpp"
#include "zip_writer.hpp"

namespace vmr::engine {
namespace {

// True for empty text as well, since the loop then finds nothing that is not white space. It steps
// by code point, so white space outside ASCII counts too.
bool blank(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto d = utf8::decode(text, i);
    if (!utf8::is_white_space(d.code_point)) return false;
    i += d.length;
  }
  return true;
}

void add_family(std::set<std::string>& out, const std::string& family) {
  if (!blank(family)) out.insert(family);
}
// An unset family adds nothing; a set one goes through the blank check of the other overload.
void add_family(std::set<std::string>& out, const std::optional<std::string>& family) {
  if (family) add_family(out, *family);
}

bool equal_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds A to Z alone and leaves other bytes as they are, so UTF-8 text outside ASCII has to
    // match byte for byte.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool family_is_used(const std::set<std::string>& used, std::string_view name,
                    std::string_view face_name) {
  // The two whole-name tests ignore ASCII case, but the prefix test does not: a used "David"
  // selects the face "David Libre", while "david" selects it only if the face's own name equals
  // it. Blank names must stay out of the set, because an empty one would be a prefix of every
  // family.
  return std::ranges::any_of(used, [&](const std::string& u) {
    return equal_ascii_case(u, name) || equal_ascii_case(u, face_name) || name.starts_with(u);
  });
}

std::string quoted_path(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto d = utf8::decode(text, i);
    const char32_t c = d.code_point;
    // Advanced before the switch, because its cases continue the loop directly and would otherwise
    // decode the same character again.
    i += d.length;
    switch (c) {
      case U'\\':
        out += "\\\\";
        continue;
      case U'"':
        out += "\\\"";
        continue;
      case U'\'':
        out += "\\'";
        continue;
      case U'\t':
        out += "\\t";
        continue;
      case U'\r':
        out += "\\r";
        continue;
      case U'\n':
        out += "\\n";
        continue;
      case 0:
        out += "\\0";
        continue;
      default:
        break;
    }
    // Combining marks, Hebrew points among them, are escaped because they would otherwise attach
    // to the character or quote before them.
    const bool combining = (c >= 0x0300 && c <= 0x036F) || (c >= 0x0591 && c <= 0x05C7);
    if (!d.valid || c < 0x20 || (c >= 0x7F && c <= 0x9F) || combining) {
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(d.valid ? c : 0xFFFD));
    } else {
      utf8::append(out, c);
    }
  }
  out += '"';
  return out;
}

// Gives the archive an entry order that depends on the keys alone, not on how the map iterates.
std::vector<std::string> sorted_keys(const PackageEntryMap& map) {
  std::vector<std::string> keys;
  keys.reserve(map.size());
  for (const auto& [key, bytes] : map) keys.push_back(key);
  std::ranges::sort(keys);  // std::string compares by unsigned char: byte order
  return keys;
}

// The view borrows the bytes, so the map entry must outlive it and stay unchanged.
std::string_view as_text(const PackageBytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Manifest and document come first, then the assets and the previews, each group in key order. The
// function neither closes nor renames anything: the descriptor remains the caller's, on failure
// too.
StorageResult<void> write_archive(int fd, const VmrManifest& manifest,
                                  const core::DocumentRoot& document, const PackageAssets& record) {
  const std::string manifest_json = write_manifest_json(manifest);
  std::string document_json;
  document_json.reserve(128);
  if (auto r = core::write_document_json(document_json, document); !r)
    return fail(StorageErrorKind::kSerialization, r.error().display());
  std::vector<ZipEntryData> entries{{"manifest.json", manifest_json},
                                    {"document.json", document_json}};
  for (const std::string& key : sorted_keys(record.assets))
    entries.push_back({"assets/" + key, as_text(record.assets.at(key))});
  for (const std::string& key : sorted_keys(record.previews))
    entries.push_back({"previews/" + key, as_text(record.previews.at(key))});
  ZipWriter zip(fd);
  if (auto r = zip.add_entries(entries); !r) return r;
  if (auto r = zip.finish(); !r) return r;
  // The bytes must reach the disk before the caller renames the file, or a crash could leave the
  // final name on an incomplete archive.
  if (::fsync(fd) != 0) return fail(StorageErrorKind::kIo, os_error_detail(errno));
  return {};
}

// ".<name>.tmp_" and the 26 characters of a ULID in Crockford base 32.
bool is_package_temporary_of(std::string_view candidate, std::string_view name) {
  // For the name "a.vmr" the prefix is ".a.vmr.tmp_", 11 characters, so a match is exactly 37
  // long. The strict check keeps the clean-up from deleting a user's file that merely starts
  // alike.
  const std::string prefix = fmt::format(".{}.tmp_", name);
  if (!candidate.starts_with(prefix)) return false;
  candidate.remove_prefix(prefix.size());
  constexpr std::string_view kCrockford = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  return candidate.size() == 26 &&
         candidate.find_first_not_of(kCrockford) == std::string_view::npos;
}

// Every return before the rename leaves the destination's content untouched. The target's name is
// checked first, then the link is resolved and the resulting name is checked again, since a link
// may lead to a file of another name.
StorageResult<void> write_package_file(const core::DocumentRoot& document,
                                       const PackageAssets& record,
                                       const std::filesystem::path& target) {
  const std::string target_name = target.filename().string();
  if (target_name.empty() || target_name == "." || target_name == ".." ||
      !utf8::is_valid(target_name))
    return fail(StorageErrorKind::kAtomicSave, "invalid path " + quoted_path(target.string()));
  // A link is written through to its file, so the link stays where it is.
  std::filesystem::path destination;
  if (const int e = resolve_save_destination(target, destination); e != 0)
    return fail(StorageErrorKind::kAtomicSave, os_error_detail(e));
  std::filesystem::path folder = destination.parent_path();
  // A bare file name has no parent path, so the current folder stands in for it.
  if (folder.empty()) folder = ".";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(StorageErrorKind::kIo, os_error_detail(ec.value()));

  const std::string name = destination.filename().string();
  if (name.empty() || name == "." || name == ".." || !utf8::is_valid(name))
    return fail(StorageErrorKind::kAtomicSave, "invalid path " + quoted_path(target.string()));
  // Looked up before the temporary exists, so that the rights of the file about to be replaced can
  // be carried over to the new one.
  ReplacedFile replaced;
  if (const int e = inspect_replaced_file(destination, replaced); e != 0)
    return fail(StorageErrorKind::kAtomicSave, os_error_detail(e));

  std::filesystem::path temp;
  // The temporary lies in the destination's own folder because rename cannot move a file across
  // file systems. The fresh ULID in each name keeps concurrent saves apart.
  const int fd = create_exclusive_temporary(
      folder,
      [&](unsigned) {
        return fmt::format(".{}.tmp_{}", name, core::format_ulid(core::new_ulid()));
      },
      temp);
  if (fd < 0) return fail(StorageErrorKind::kIo, os_error_detail(errno));
  keep_replaced_rights(fd, replaced);

  auto written = write_archive(fd, record.manifest, document, record);
  // Renamed while still open (and locked), so no clean-up of another save
  // can take it for a dead one's; the archive is on the disk already.
  if (written && ::rename(temp.c_str(), destination.c_str()) != 0)
    written = fail(StorageErrorKind::kAtomicSave, os_error_detail(errno));
  ::close(fd);
  // Reached with an error from either the archive or the rename; in both cases the temporary still
  // has its own name and has to go.
  if (!written) {
    ::unlink(temp.c_str());
    return written;
  }
  // The rename is an entry in the folder, so the folder needs a sync of its own for the new name
  // to survive a crash.
  sync_folder(folder);
  remove_stale_temporaries(
      folder, [&](std::string_view candidate) { return is_package_temporary_of(candidate, name); });
  return {};
}

}  // namespace

// Paragraphs contribute their resolved family, so one inherited through a style counts, and so do
// the overrides in style patches and spans. The families of all styles are taken as well, even of
// those that no paragraph uses.
std::set<std::string> collect_used_font_families(const core::DocumentRoot& document) {
  std::set<std::string> used;
  for (const auto& style : document.paragraph_styles) add_family(used, style.font_family);
  for (const auto& style : document.character_styles) add_family(used, style.font_family);
  for (const auto& section : document.sections)
    for (const auto& flow : section.flows)
      for (const auto& paragraph : flow.paragraphs) {
        add_family(used,
                   core::resolve_paragraph_style(paragraph, document.paragraph_styles).font_family);
        for (const auto& patch : paragraph.style_patches) add_family(used, patch.font_family);
        for (const auto& span : paragraph.spans) add_family(used, span.format.font_family);
      }
  return used;
}

// Each code point outside the ASCII letters, digits, '-', '.' and '_' becomes one underscore, so a
// slash cannot add a folder level: "Frank Ruhl/2" gives "Frank_Ruhl_2".
std::string sanitize_font_file_name(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto d = utf8::decode(text, i);
    const char32_t c = d.code_point;
    i += d.length;
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_';
    out += keep ? static_cast<char>(c) : '_';
  }
  return out;
}

void add_embedded_font_assets(PackageAssets& package, std::string_view name,
                              std::span<const std::uint8_t> bytes) {
  // Leading slashes go first, then "assets/", since asset keys are relative to that folder and
  // write_archive adds it back. "/assets/fonts/a.ttf" and "a.ttf" both end as "fonts/a.ttf".
  std::string_view key = name;
  while (key.starts_with('/')) key.remove_prefix(1);
  while (key.starts_with("assets/")) key.remove_prefix(7);
  std::string full = key.starts_with("fonts/") ? std::string(key) : "fonts/" + std::string(key);
  auto& listed = package.manifest.embedded_assets;
  // Adding a font again under the same key replaces its bytes but does not list it twice.
  if (std::ranges::find(listed, full) == listed.end()) listed.push_back(full);
  package.assets[full] = PackageBytes(bytes.begin(), bytes.end());
}

// With no package given, the assets of the package already at the target are carried over, so
// saving over a file keeps its images and ornaments. Title, author, id and modification time are
// set from the document and the clock, whatever the manifest says.
EngineResult<void> save_package(const core::DocumentRoot& document, VmrManifest manifest,
                                const std::filesystem::path& target, const PackageAssets* package,
                                const std::optional<std::filesystem::path>& fonts_folder) {
  std::optional<PackageAssets> read_back;
  if (package == nullptr) {
    std::error_code ec;
    // A target that is missing or cannot be read as a package contributes nothing, and package
    // stays null.
    if (std::filesystem::exists(target, ec)) {
      if (auto contents = read_package_archive(target)) read_back = std::move(contents->package);
    }
    if (read_back) package = &*read_back;
  }

  PackageAssets record;
  record.manifest = std::move(manifest);
  if (package != nullptr) {
    auto& listed = record.manifest.embedded_assets;
    for (const auto& [key, bytes] : package->assets) {
      if (std::ranges::find(listed, key) == listed.end()) listed.push_back(key);
      record.assets[key] = bytes;
    }
    // The creation time belongs to the package, so it outlasts each save; the time in the given
    // manifest counts only when there is no package.
    record.manifest.created_at = package->manifest.created_at;
  }

  {
    const typeset::FontStore fonts = build_session_font_store(fonts_folder, package);
    const std::set<std::string> used = collect_used_font_families(document);
    if (!used.empty()) {
      for (const auto& [family, face] : typeset::custom_font_faces(fonts)) {
        // Fonts are added after the carried assets, so a font whose key matches a carried one
        // takes its place.
        if (!face || !face->data || !family_is_used(used, family, face->name)) continue;
        add_embedded_font_assets(record, sanitize_font_file_name(family) + ".ttf", *face->data);
      }
    }
  }
  // package may point into read_back, so nothing below may use it; the record holds its own copies
  // by now.
  read_back.reset();

  if (const auto parent = target.parent_path(); !parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return std::unexpected(io_error(ec.value()));
  }
  // Bad entry names are refused here, before a temporary file is created.
  for (const auto& [key, bytes] : record.assets)
    if (auto r = validate_zip_entry_path("assets/" + key); !r)
      return std::unexpected(to_engine_error(r.error()));
  for (const auto& [key, bytes] : record.previews)
    if (auto r = validate_zip_entry_path("previews/" + key); !r)
      return std::unexpected(to_engine_error(r.error()));

  record.manifest.title = document.metadata.title;
  record.manifest.author = document.metadata.author;
  record.manifest.document_id = core::format_ulid(document.id);
  record.manifest.modified_at = utc_now_civil();

  if (auto r = write_package_file(document, record, target); !r)
    return std::unexpected(to_engine_error(r.error()));
  return {};
}

}  // namespace vmr::engine
