/*
 * Reads a font file's bytes, refuses formats that cannot be used, and gathers an analysis together
 * with a loaded face. probe_font_file does the work: it checks the header, parses the tables, then
 * fills in licence, names, weight and Hebrew coverage. inspect_font_file runs the same probe and
 * also refuses fonts whose licence bits forbid embedding, so callers choose between a mere report
 * and a strict check.
 */
#include "vmr/typeset/fonts/font_probe.hpp"

#include <algorithm>
#include <cstring>

#include "records/unicode_space.hpp"

namespace vmr::typeset {

std::string_view error_text(FontProbeErrorKind kind) {
  switch (kind) {
    case FontProbeErrorKind::WebFont:
      return "Web font formats (WOFF/WOFF2) are not supported for PDF/X prepress; supply a TTF "
             "font.";
    case FontProbeErrorKind::CffOutlines:
      return "OpenType CFF (.otf) PostScript outlines are not yet supported; supply a "
             "TrueType-flavored (.ttf) "
             "font with a 'glyf' table.";
    case FontProbeErrorKind::Message:
      return "Invalid font binary: ";
    case FontProbeErrorKind::RestrictedEmbedding:
      return "Font OS/2 fsType=0x0002 restricts embedding (Restricted License); commercial PDF "
             "embedding "
             "prohibited.";
    case FontProbeErrorKind::BitmapOnlyEmbedding:
      return "Font OS/2 fsType indicates Bitmap-Only embedding, which is incompatible with vector "
             "PDF/X.";
  }
  // Reached just for a value outside the enumeration; the switch has no default, so a compiler can
  // warn when a new kind is not handled.
  return "Invalid font binary: ";
}

// The order decides when several bits are set. The bitmap bit wins over the rest, so 0x0204 is
// BitmapOnly. Restricted needs its bit alone among the three usage bits: 0x0002 is Restricted, but
// 0x0006 falls through to PreviewAndPrint. With none of these bits set the font is Installable.
EmbeddingPermission embedding_permission_for(std::uint16_t fs_type) {
  if ((fs_type & 0x0200) != 0) return EmbeddingPermission::BitmapOnly;
  if ((fs_type & 0x000E) == 0x0002) return EmbeddingPermission::Restricted;
  if ((fs_type & 0x0008) != 0) return EmbeddingPermission::Editable;
  if ((fs_type & 0x0004) != 0) return EmbeddingPermission::PreviewAndPrint;
  return EmbeddingPermission::Installable;
}

// A usable record of platform 3 (Windows) is returned at once; otherwise the first usable one from
// another platform is kept as a fallback. Records that do not decode or hold just white space are
// passed over, so a blank name does not hide a good one.
std::optional<std::string> read_font_name(const sfnt::Face& face, std::uint16_t name_id) {
  std::optional<std::string> first;
  for (const sfnt::NameRecord& record : face.name_records()) {
    if (record.platform_id > 4 || record.name_id != name_id) continue;
    const auto decoded = sfnt::decode_name(record);
    if (!decoded) continue;
    const std::string_view trimmed = trim_white_space(*decoded);
    if (trimmed.empty()) continue;
    if (record.platform_id == 3) return std::string(trimmed);
    if (!first) first = std::string(trimmed);
  }
  return first;
}

namespace {

// Hebrew letters, pointing and cantillation, as the coverage figures count them.
constexpr char32_t kLetterFirst = 0x05D0, kLetterLast = 0x05EA;  // 27
constexpr char32_t kTaamimFirst = 0x0591, kTaamimLast = 0x05AF;  // 31
constexpr char32_t kNiqqudFirst = 0x05B0, kNiqqudLast = 0x05BC;  // 13
constexpr char32_t kNiqqudExtra[] = {0x05C1, 0x05C2, 0x05C7};    // + 3 = 16

// Both ends are included, so 0x05D0 to 0x05EA asks for 27 characters.
std::size_t count_mapped(const sfnt::CharMap& map, char32_t first, char32_t last) {
  std::size_t n = 0;
  for (char32_t c = first; c <= last; ++c) n += map.glyph_for(c).has_value() ? 1 : 0;
  return n;
}

// Name id 16 is the typographic family and id 1 the older family name, which may carry style
// words; the trimmed hint comes next and a fixed name last, so the result is not left blank by an
// empty hint.
std::string family_name(const sfnt::Face& face, std::string_view hint) {
  if (auto name = read_font_name(face, 16)) return *name;
  if (auto name = read_font_name(face, 1)) return *name;
  const std::string_view trimmed = trim_white_space(hint);
  return std::string(trimmed.empty() ? kCustomFontName : trimmed);
}

bool is_usable_os2(const sfnt::Os2Table& os2) {
  constexpr std::size_t kMinLength[] = {78, 86, 96, 96, 96, 100};  // by version 0..5
  // The version is checked before it serves as an index, as the list ends at version 5. A version
  // 1 table, for example, needs at least 86 bytes.
  return os2.version && *os2.version <= 5 && os2.bytes.size() >= kMinLength[*os2.version];
}

FaceMetrics face_metrics(const sfnt::Face& face, const std::optional<sfnt::Os2Table>& os2) {
  FaceMetrics m;
  m.units_per_em = face.head().units_per_em;
  m.bbox_x_min = face.head().x_min;
  m.bbox_y_min = face.head().y_min;
  m.bbox_x_max = face.head().x_max;
  m.bbox_y_max = face.head().y_max;
  m.ascender = face.hhea().ascender;
  m.descender = face.hhea().descender;
  m.line_gap = face.hhea().line_gap;
  if (os2) {
    constexpr std::uint16_t kUseTypoMetrics = 0x0080;
    // The typographic metrics replace the hhea ones just when the font asks for them and all three
    // are present, so the values of the two tables are never mixed.
    if (os2->fs_selection && (*os2->fs_selection & kUseTypoMetrics) != 0 && os2->typo_ascender &&
        os2->typo_descender && os2->typo_line_gap) {
      m.ascender = *os2->typo_ascender;
      m.descender = *os2->typo_descender;
      m.line_gap = *os2->typo_line_gap;
    }
    m.x_height = os2->x_height;
    m.capital_height = os2->cap_height;
  }
  return m;
}

}  // namespace

Result<ProbedFont, FontProbeErrorKind> probe_font_file(std::span<const std::uint8_t> bytes,
                                                       std::string_view name_hint) {
  // This check comes first so that the four signature bytes compared below are there to read.
  if (bytes.size() < 12)
    return fail(FontProbeErrorKind::Message, "file smaller than 12-byte sfnt header");
  if (std::memcmp(bytes.data(), "wOFF", 4) == 0 || std::memcmp(bytes.data(), "wOF2", 4) == 0)
    return fail(FontProbeErrorKind::WebFont);
  const auto parsed = sfnt::Face::parse(bytes, 0);
  if (!parsed)
    return fail(FontProbeErrorKind::Message, std::string(sfnt::error_text(parsed.error().kind)));
  const sfnt::Face& face = *parsed;
  if (face.head().units_per_em == 0) return fail(FontProbeErrorKind::Message, "unitsPerEm is zero");
  // Without a glyf table there are no TrueType outlines to use, and the font is reported as having
  // CFF outlines.
  if (!face.table(sfnt::kTagGlyf)) return fail(FontProbeErrorKind::CffOutlines);

  FontAnalysis a;
  const auto os2 = face.os2();
  // A missing OS/2 table or field counts as 0, which embedding_permission_for reads as
  // Installable.
  a.fs_type = (os2 && os2->fs_type) ? *os2->fs_type : 0;
  a.embedding_permission = embedding_permission_for(a.fs_type);
  a.is_embeddable = a.embedding_permission != EmbeddingPermission::BitmapOnly &&
                    a.embedding_permission != EmbeddingPermission::Restricted;
  a.family_name = family_name(face, name_hint);
  a.postscript_name = read_font_name(face, 6);

  // Weight and style come only from an OS/2 table long enough for its version.
  if (os2 && is_usable_os2(*os2)) {
    a.weight = os2->weight_class.value_or(400);
    const std::uint16_t selection = os2->fs_selection.value_or(0);
    // Either sign makes a font bold: a weight of 600 or more, or the bold bit. A font of weight
    // 400 with selection 0x0020 is therefore bold.
    a.is_bold = a.weight >= 600 || (selection & 0x0020) != 0;
    a.is_italic = (selection & 0x0001) != 0;
  } else {
    a.weight = 400;
  }

  const sfnt::CharMap map = face.char_map();
  const std::size_t letters = count_mapped(map, kLetterFirst, kLetterLast);
  std::size_t niqqud = count_mapped(map, kNiqqudFirst, kNiqqudLast);
  for (const char32_t c : kNiqqudExtra) niqqud += map.glyph_for(c).has_value() ? 1 : 0;
  const std::size_t taamim = count_mapped(map, kTaamimFirst, kTaamimLast);
  a.has_hebrew_letters = letters == 27;
  // The three percentages divide by the sizes of the sets counted above: 27 letters, 16 points and
  // 31 accents. The factor 0.0625 is 1/16, so 12 of the 16 points give 75. has_hebrew_letters
  // needs all 27 letters, final forms included.
  a.hebrew_coverage_pct = static_cast<float>(letters) / 27.0f * 100.0f;
  a.niqqud_coverage_pct = static_cast<float>(niqqud) * 0.0625f * 100.0f;
  a.taamim_coverage_pct = static_cast<float>(taamim) / 31.0f * 100.0f;

  a.glyph_count = face.glyph_count();
  a.units_per_em = face.head().units_per_em;
  const FaceMetrics metrics = face_metrics(face, os2);
  // The bytes are copied into the face, so the result does not depend on the caller's buffer.
  SharedFace loaded =
      make_font_face(a.family_name, metrics, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  return ProbedFont{std::move(loaded), std::move(a)};
}

Result<ProbedFont, FontProbeErrorKind> inspect_font_file(std::span<const std::uint8_t> bytes,
                                                         std::string_view name_hint) {
  auto probed = probe_font_file(bytes, name_hint);
  if (!probed) return probed;
  // The probe has already succeeded here, so the permission comes from a full analysis. Editable,
  // PreviewAndPrint and Installable fonts pass through unchanged.
  switch (probed->analysis.embedding_permission) {
    case EmbeddingPermission::Restricted:
      return fail(FontProbeErrorKind::RestrictedEmbedding);
    case EmbeddingPermission::BitmapOnly:
      return fail(FontProbeErrorKind::BitmapOnlyEmbedding);
    default:
      return probed;
  }
}

}  // namespace vmr::typeset
