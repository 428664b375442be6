#pragma once
// The engine's registry of typefaces: the faces built into the program, the
// user's fonts and a package's fonts, by face name, family name and alias.
// Built and registered on one thread, then only read (concurrently, without
// locks). Font bytes are shared between keys, never copied per use.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vmr/typeset/fonts/font_analysis.hpp"
#include "vmr/typeset/fonts/font_face.hpp"
#include "vmr/typeset/fonts/font_probe.hpp"

namespace vmr::typeset {

struct FontStore {
  std::string default_family;
  std::vector<std::string> fallback_families;
  std::map<std::string, SharedFace, std::less<>> faces;  // face names, families, aliases
  std::map<std::string, std::map<std::uint16_t, std::string>, std::less<>> weights;
  std::set<std::string, std::less<>> custom_faces;
  std::map<std::string, FontAnalysis, std::less<>> analyses;
};

// A face of a chain with its shaping face.
struct ChainEntry {
  SharedFace face;
  std::shared_ptr<const ShapingFace> shaping;
};

// The primary face of a family and the fallbacks after it. Borrows the store
// it came from, which must outlive it.
struct FontChain {
  std::optional<ChainEntry> primary;
  std::vector<ChainEntry> fallbacks;
  const FontStore* store = nullptr;
};

inline constexpr std::string_view kDefaultFamily = "Frank Ruhl Libre";

// The built-in faces, their weights, the default family, fallbacks and
// aliases. A built-in face that does not parse stops the program.
FontStore build_font_store();

// One outcome per font file of a folder: its analysis, the probe's refusal,
// or the text of the error that kept the file from being read.
struct FontRegistration {
  std::filesystem::path path;
  std::variant<FontAnalysis, FontProbeError, std::string> outcome;
};

std::vector<FontRegistration> register_fonts(FontStore& store, const std::filesystem::path& folder);

// Adds one font; the store is unchanged when the font is refused.
Result<FontAnalysis, FontProbeErrorKind> register_font_data(FontStore& store,
                                                            std::span<const std::uint8_t> bytes,
                                                            std::string_view name_hint);

std::vector<std::pair<std::string, SharedFace>> custom_font_faces(const FontStore& store);

std::optional<FontAnalysis> lookup_font_info(const FontStore& store, std::string_view name);

// The face of a name, else the default family's.
SharedFace lookup_face(const FontStore& store, std::string_view name);

// The face a laid-out line names: the store's key of exactly that name, else
// a face of the machine's fonts that layout took for a character no face of
// its chain had (system_faces.hpp); null when neither.
SharedFace face_by_name(const FontStore& store, std::string_view name);

// The key of the face that serves a family at a weight.
std::string resolve_face_for_weight(const FontStore& store, std::string_view family,
                                    std::uint16_t weight);

FontChain font_chain_for_family(const FontStore& store, std::string_view family);

}  // namespace vmr::typeset
