#pragma once
// The check record of one font file, as the font commands, the PDF/X font
// policy and preflight see it. Fields in declaration order are its keys;
// its record table and the permission's names are in font_analysis_json.hpp.
#include <cstdint>
#include <optional>
#include <string>

namespace vmr::typeset {

enum class EmbeddingPermission : std::uint8_t {
  Installable,
  Editable,
  PreviewAndPrint,
  Restricted,
  BitmapOnly
};

struct FontAnalysis {
  std::string family_name;
  std::optional<std::string> postscript_name;
  std::uint16_t weight = 400;
  bool is_bold = false;
  bool is_italic = false;
  std::uint16_t glyph_count = 0;
  std::uint16_t units_per_em = 0;
  std::uint16_t fs_type = 0;  // OS/2 embedding bits, 0 without OS/2
  EmbeddingPermission embedding_permission = EmbeddingPermission::Installable;
  bool is_embeddable = true;
  bool has_hebrew_letters = false;
  float hebrew_coverage_pct = 0;
  float niqqud_coverage_pct = 0;
  float taamim_coverage_pct = 0;

  friend bool operator==(const FontAnalysis&, const FontAnalysis&) = default;
};

}  // namespace vmr::typeset
