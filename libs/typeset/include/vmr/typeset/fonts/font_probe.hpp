#pragma once
// Reads a font file and decides whether the engine can use it: web fonts,
// unparsable files and fonts without TrueType outlines are refused; otherwise
// the face is loaded and measured (names, weight, embedding rights, Hebrew
// letter, pointing and cantillation coverage).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "vmr/base/error.hpp"
#include "vmr/typeset/fonts/font_analysis.hpp"
#include "vmr/typeset/fonts/font_face.hpp"
#include "vmr/typeset/fonts/sfnt.hpp"

namespace vmr::typeset {

// Message carries its text as the detail.
enum class FontProbeErrorKind : std::uint8_t {
  WebFont,
  CffOutlines,
  Message,
  RestrictedEmbedding,
  BitmapOnlyEmbedding
};
std::string_view error_text(FontProbeErrorKind kind);

using FontProbeError = Error<FontProbeErrorKind>;

struct ProbedFont {
  SharedFace face;
  FontAnalysis analysis;
};

inline constexpr std::string_view kCustomFontName = "CustomFont";

// `name_hint` (a file stem or face name) names the family only when the font
// itself names none. The caller's bytes are never changed; they are copied
// once, on success.
Result<ProbedFont, FontProbeErrorKind> probe_font_file(std::span<const std::uint8_t> bytes,
                                                       std::string_view name_hint);

// probe_font_file plus the embedding rule: Restricted and BitmapOnly fonts are
// refused.
Result<ProbedFont, FontProbeErrorKind> inspect_font_file(std::span<const std::uint8_t> bytes,
                                                         std::string_view name_hint);

// The first Windows value of a name ID, else the first other non-empty one.
std::optional<std::string> read_font_name(const sfnt::Face& face, std::uint16_t name_id);

EmbeddingPermission embedding_permission_for(std::uint16_t fs_type);

}  // namespace vmr::typeset
