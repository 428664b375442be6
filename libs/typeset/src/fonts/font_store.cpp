/*
 * Builds and queries a store of font faces keyed by exact name. build_font_store fills it from the
 * embedded fonts, then adds weights and aliases; register_fonts and register_font_data later add
 * faces from files, replacing entries of the same name. The lookups leave the store unchanged:
 * some fall back to the default family, and resolve_face_for_weight turns a family and a weight
 * into a face name. An alias shares its target's face object, so the face's own name leads from
 * the alias to the weights table.
 */
#include "vmr/typeset/fonts/font_store.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <system_error>

#include "fonts/embedded_fonts.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/typeset/fonts/system_faces.hpp"
#include "vmr/typeset/fonts/font_file.hpp"

namespace vmr::typeset {
namespace {

constexpr std::string_view kBoldSuffix = " Bold";

struct Alias {
  std::string_view alias;
  std::string_view target;
};

// Each target must be the exact name of an embedded face, because add_alias silently drops an
// alias whose target is not found.
constexpr Alias kAliases[] = {
    {"Taamey Frank CLM", "Frank Ruhl Libre"},
    {"Frank Ruehl CLM", "Frank Ruhl Libre"},
    {"Vilna", "Frank Ruhl Libre"},
    {"Rashi", "Noto Rashi Hebrew"},
    {"David CLM", "David Libre"},
    {"David", "David Libre"},
};

// Each family here needs two embedded faces, one under the plain name and one with the bold
// suffix; set_weight stores the names without looking them up.
constexpr std::string_view kWeightedFamilies[] = {"Frank Ruhl Libre", "Noto Rashi Hebrew"};

[[noreturn]] void stop_on_bad_builtin(std::string_view face, std::string_view why) {
  std::fputs(fmt::format("embedded {} must be a valid font: Failed to parse font: {}\n", face, why)
                 .c_str(),
             stderr);
  std::abort();
}

void add_face(FontStore& store, std::string_view name, SharedFace face) {
  store.faces.insert_or_assign(std::string(name), std::move(face));
}

void set_weight(FontStore& store, std::string_view family, std::uint16_t weight,
                std::string_view face_name) {
  auto it = store.weights.find(family);
  if (it == store.weights.end())
    it = store.weights.emplace(std::string(family), std::map<std::uint16_t, std::string>{}).first;
  it->second.insert_or_assign(weight, std::string(face_name));
}

// Stores the target's face pointer under a second key. The face keeps its own name, so "Vilna"
// leads to a face called "Frank Ruhl Libre".
void add_alias(FontStore& store, std::string_view alias, std::string_view target) {
  const auto it = store.faces.find(target);
  if (it != store.faces.end()) add_face(store, alias, it->second);
}

// The extension after the file name's last dot; none for ".ttf" itself.
bool is_font_file_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string ext(name.substr(dot + 1));
  // Lower-casing lets "a.TTF" pass. The lambda takes unsigned char because std::tolower is
  // undefined for negative values.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == "ttf" || ext == "otf";
}

std::string name_hint_for(const std::filesystem::path& path) {
  if (!path.has_filename()) return std::string(kCustomFontName);
  const std::string stem = path.stem().string();
  if (!utf8::is_valid(stem)) return std::string(kCustomFontName);
  return stem;
}

std::optional<ChainEntry> chain_entry(const SharedFace& face) {
  if (!face || !face->shaping) return std::nullopt;
  return ChainEntry{face, face->shaping};
}

}  // namespace

FontStore build_font_store() {
  FontStore store;
  for (const EmbeddedFont& font : embedded_fonts()) {
    const auto parsed = sfnt::Face::parse(font.bytes, 0);
    // A broken embedded font ends the program. As stop_on_bad_builtin does not return, the results
    // can be dereferenced below.
    if (!parsed) stop_on_bad_builtin(font.face_name, sfnt::error_text(parsed.error().kind));
    if (parsed->head().units_per_em == 0) stop_on_bad_builtin(font.face_name, "unitsPerEm is zero");
    auto probed = probe_font_file(font.bytes, font.face_name);
    if (!probed) stop_on_bad_builtin(font.face_name, probed.error().display());
    auto face = std::make_shared<FontFace>(*probed->face);
    face->name = std::string(font.face_name);
    add_face(store, font.face_name, std::move(face));
  }
  for (const std::string_view family : kWeightedFamilies) {
    set_weight(store, family, 400, family);
    set_weight(store, family, 700, std::string(family) + std::string(kBoldSuffix));
  }
  store.default_family = std::string(kDefaultFamily);
  store.fallback_families = {"Noto Serif Hebrew", "David Libre"};
  // Aliases come last because add_alias needs the target faces in place.
  for (const Alias& alias : kAliases) add_alias(store, alias.alias, alias.target);
  return store;
}

Result<FontAnalysis, FontProbeErrorKind> register_font_data(FontStore& store,
                                                            std::span<const std::uint8_t> bytes,
                                                            std::string_view name_hint) {
  auto probed = inspect_font_file(bytes, name_hint);
  if (!probed) return std::unexpected(std::move(probed.error()));
  FontAnalysis& analysis = probed->analysis;
  const std::string family = analysis.family_name;
  // A bold "Foo" is stored as "Foo Bold" and so does not replace the regular "Foo"; a family
  // already called "Foo Bold" keeps its name.
  const std::string face_name = analysis.is_bold && !family.ends_with(kBoldSuffix)
                                    ? family + std::string(kBoldSuffix)
                                    : family;
  auto face = std::make_shared<FontFace>(*probed->face);  // shares the bytes
  face->name = face_name;
  SharedFace shared = std::move(face);
  add_face(store, face_name, shared);
  set_weight(store, family, analysis.weight, face_name);
  // A family with only a bold file can still be found by its plain name. If the regular file is
  // registered later, add_face replaces this entry.
  if (!store.faces.contains(family)) add_face(store, family, shared);
  store.custom_faces.insert(face_name);
  store.analyses.insert_or_assign(face_name, analysis);
  return std::move(analysis);
}

// Gives one outcome per candidate file, the analysis or the error, so a bad file does not stop the
// rest. A folder that cannot be opened gives an empty list.
std::vector<FontRegistration> register_fonts(FontStore& store,
                                             const std::filesystem::path& folder) {
  std::vector<FontRegistration> outcomes;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return outcomes;
  std::vector<std::filesystem::path> paths;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    // A separate error code keeps a failed status on one entry from ending the walk.
    std::error_code status_ec;
    const auto status = it->symlink_status(status_ec);
    // Only regular files: links, folders and special files (a FIFO would
    // block the read) are passed over.
    if (status_ec || !std::filesystem::is_regular_file(status)) continue;
    if (is_font_file_name(it->path().filename().string())) paths.push_back(it->path());
  }
  // Directory order is unspecified. Sorting fixes which file wins when two give the same face
  // name: the later path replaces the earlier.
  std::sort(paths.begin(), paths.end());
  for (const auto& path : paths) {
    auto bytes = read_font_file(path);
    if (!bytes) {
      outcomes.push_back(FontRegistration{path, std::move(bytes.error())});
      continue;
    }
    auto result = register_font_data(store, *bytes, name_hint_for(path));
    if (result)
      outcomes.push_back(FontRegistration{path, std::move(*result)});
    else
      outcomes.push_back(FontRegistration{path, std::move(result.error())});
  }
  return outcomes;
}

std::vector<std::pair<std::string, SharedFace>> custom_font_faces(const FontStore& store) {
  std::vector<std::pair<std::string, SharedFace>> out;
  for (const std::string& name : store.custom_faces) {
    const auto it = store.faces.find(name);
    if (it != store.faces.end()) out.emplace_back(name, it->second);
  }
  return out;
}

// Registered fonts answer from the stored analysis; other faces, such as embedded ones, are probed
// from their bytes on each call. An unknown name gives nothing, not the default family.
std::optional<FontAnalysis> lookup_font_info(const FontStore& store, std::string_view name) {
  if (const auto it = store.analyses.find(name); it != store.analyses.end()) return it->second;
  const auto it = store.faces.find(name);
  if (it == store.faces.end() || !it->second || !it->second->data) return std::nullopt;
  auto probed = probe_font_file(*it->second->data, name);
  if (!probed) return std::nullopt;
  return std::move(probed->analysis);
}

// Tries the exact name, then the default family. The first face in the map is used only when no
// default is set; a default that is set but not stored gives null.
SharedFace lookup_face(const FontStore& store, std::string_view name) {
  if (const auto it = store.faces.find(name); it != store.faces.end()) return it->second;
  if (!store.default_family.empty()) {
    const auto it = store.faces.find(store.default_family);
    return it != store.faces.end() ? it->second : nullptr;
  }
  if (!store.faces.empty()) return store.faces.begin()->second;
  return nullptr;
}

// Does not substitute the default: a name missing from the store is looked for among the system
// faces already loaded, and the result may be null.
SharedFace face_by_name(const FontStore& store, std::string_view name) {
  if (const auto it = store.faces.find(name); it != store.faces.end()) return it->second;
  return find_system_face(name);
}

// Uses the name of the face found, not the name asked for, so an alias or an unknown family gets
// the weights of the face that stands in. With faces at 400 and 700, weight 600 gives 700, 900 has
// nothing above and gives 700, 500 gives 400, and 300 has nothing below and gives 400.
std::string resolve_face_for_weight(const FontStore& store, std::string_view family,
                                    std::uint16_t weight) {
  const SharedFace face = lookup_face(store, family);
  if (!face) return std::string(family);
  const std::string& name = face->name;
  const auto entry = store.weights.find(name);
  if (entry == store.weights.end() || entry->second.empty()) return name;
  const auto& by_weight = entry->second;
  if (weight > 500) {
    const auto up = by_weight.lower_bound(weight);  // smallest not below
    if (up != by_weight.end()) return up->second;
    return std::prev(by_weight.end())->second;  // greatest below
  }
  auto above = by_weight.upper_bound(weight);                       // first strictly above
  if (above != by_weight.begin()) return std::prev(above)->second;  // greatest not above
  return above->second;                                             // smallest above
}

// The chain keeps a pointer to the store, so the store must stay in place for as long as the chain
// uses it.
FontChain font_chain_for_family(const FontStore& store, std::string_view family) {
  FontChain chain;
  chain.store = &store;
  chain.primary = chain_entry(lookup_face(store, family));
  for (const std::string& name : store.fallback_families) {
    const auto it = store.faces.find(name);
    if (it == store.faces.end()) continue;
    const SharedFace& face = it->second;
    // Faces are compared by pointer, which catches aliases: with "David" as the primary, the
    // fallback "David Libre" is the same object and is left out.
    if (chain.primary && chain.primary->face == face) continue;
    if (std::any_of(chain.fallbacks.begin(), chain.fallbacks.end(),
                    [&](const ChainEntry& e) { return e.face == face; }))
      continue;
    if (auto entry = chain_entry(face)) chain.fallbacks.push_back(std::move(*entry));
  }
  return chain;
}

}  // namespace vmr::typeset
