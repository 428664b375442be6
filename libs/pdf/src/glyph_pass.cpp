#include "glyph_pass.hpp"

#include <fmt/format.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <stdexcept>

#include "line_words.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/typeset/fonts/builtin_fonts.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/records/positioned_glyph.hpp"

namespace vmr::pdf {
namespace {

namespace sfnt = typeset::sfnt;

std::span<const std::uint8_t> fallback_bytes(const PdfDocumentConfig& config) {
  if (config.fallback_font) return *config.fallback_font;
  return typeset::builtin_font_bytes(typeset::kBuiltinFallbackFace);
}

// The record of a family, made the first time the family is needed; nullopt
// when neither the font store nor the system faces layout took have a face of
// exactly that name.
template <class Usage>
std::optional<std::size_t> family_record(UsageTable<Usage>& table, const std::string& family) {
  if (const auto it = table.by_family.find(family); it != table.by_family.end()) return it->second;
  const typeset::SharedFace face = typeset::face_by_name(*table.font_store, family);
  if (!face || !face->data) return std::nullopt;
  Usage usage;
  usage.name = family;
  usage.face_data = *face->data;
  table.usages.push_back(std::move(usage));
  table.by_family.emplace(family, table.usages.size() - 1);
  return table.usages.size() - 1;
}

template <class Usage>
void mark_text(UsageTable<Usage>& table, const sfnt::CharMap& cmap, std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = utf8::decode(text, pos);
    pos += d.length;
    const std::uint16_t glyph = fallback_glyph(cmap, d.code_point);
    if (glyph == 0) continue;
    const std::size_t slot = custom_font_slot(table);
    table.usages[slot].mark(glyph, d.code_point);
  }
}

// A line's glyphs, read out once; per glyph of a line that may hold
// ligatures, the cluster it draws alone (empty for every other glyph); per
// glyph of a line with marks, the shift of the copy it is drawn from.
struct LineScan {
  std::vector<typeset::PositionedGlyph> glyphs;
  LineWords words;
  std::vector<LineWords::Cluster> clusters;
  std::vector<std::string_view> alone;
  std::vector<std::optional<MarkShift>> shift;
  std::vector<std::uint16_t> units;
  // The records of the line's fonts, kept for the next line while it names
  // the same list of fonts (a paragraph's lines share one); the pages being
  // marked hold every list, so an address stands for one list throughout.
  std::vector<std::size_t> records;
  const std::string* records_of = nullptr;
  std::size_t records_count = 0;

  void ligatures(const typeset::LineLayout& line) {
    words.find(line, glyphs);
    alone.assign(glyphs.size(), {});
    for (const LineWord& word : words.words()) {
      words.clusters(word, clusters);
      for (std::size_t i = 0; i < clusters.size(); ++i)
        if (clusters[i].alone) alone[word.first + i] = clusters[i].text;
    }
  }

  // The copies the line's marks are drawn from: glyphs of the line's own
  // fonts (a character looked up in the fallback face is drawn as it is).
  template <class Usage>
  bool marks(UsageTable<Usage>& table, const typeset::LineLayout& line,
             const std::vector<std::size_t>& records) {
    FaceUnits faces;
    units.clear();
    if (line.fonts.empty()) {
      // The fallback record as the glyphs would make it, and no other.
      if (std::all_of(glyphs.begin(), glyphs.end(), draws_nothing)) return false;
      faces.all = units_per_em(table.usages[custom_font_slot(table)]);
    } else {
      for (const std::size_t record : records) units.push_back(units_per_em(table.usages[record]));
      faces.by_font = units;
    }
    return mark_shifts(glyphs, faces, shift);
  }
};

// A line with a moved mark, and the shifts of its glyphs.
using MovedMarks = std::vector<std::pair<const typeset::LineLayout*, LineMarkShifts::Shifts>>;

template <class Usage>
std::expected<void, PdfWriteError> mark_line(UsageTable<Usage>& table, const sfnt::CharMap& cmap,
                                             const typeset::LineLayout& line, LineScan& scan,
                                             MovedMarks& moved) {
  if (line.glyphs.empty()) {
    mark_text(table, cmap, line.text);
    return {};
  }
  std::vector<std::size_t>& records = scan.records;
  if (line.fonts.empty() || line.fonts.data() != scan.records_of ||
      line.fonts.size() != scan.records_count) {
    scan.records_of = nullptr;
    records.clear();
    for (const std::string& family : line.fonts) {
      const auto record = family_record(table, family);
      if (!record)
        return std::unexpected(PdfWriteError{PdfWriteErrorKind::UnregisteredFont, family, {}});
      records.push_back(*record);
    }
    scan.records_of = line.fonts.data();
    scan.records_count = line.fonts.size();
  }
  line.glyphs.read_into(scan.glyphs);
  const bool ligatures = may_hold_ligatures(line);
  if (ligatures) scan.ligatures(line);
  const bool marks = scan.marks(table, line, records);
  bool moved_any = false;
  std::size_t index = 0;
  for (const typeset::PositionedGlyph& g : scan.glyphs) {
    const std::uint32_t character = g.character ? *g.character : kNoCodePoint;
    const std::string_view cluster = ligatures ? scan.alone[index] : std::string_view();
    const std::optional<MarkShift> shift = marks ? scan.shift[index] : std::nullopt;
    ++index;
    if (draws_nothing(g)) continue;
    if (shift) {
      // Only glyphs of the line's own fonts are moved (see LineScan::shifts).
      const std::size_t record =
          line.fonts.empty() ? custom_font_slot(table) : records[g.font_index];
      table.usages[record].mark_moved(static_cast<std::uint16_t>(g.glyph_id), character, *shift);
      moved_any = true;
    } else if (line.fonts.empty()) {
      const std::size_t slot = custom_font_slot(table);
      if (g.glyph_id <= 0xFFFF) table.usages[slot].mark(g.glyph_id, character, cluster);
    } else if (g.font_index < records.size()) {
      if (g.glyph_id <= 0xFFFF)
        table.usages[records[g.font_index]].mark(g.glyph_id, character, cluster);
    } else if (g.character) {
      const std::uint16_t glyph = fallback_glyph(cmap, *g.character);
      if (glyph == 0) continue;
      const std::size_t slot = custom_font_slot(table);
      table.usages[slot].mark(glyph, character);
    }
  }
  // The content draws the same copies without finding them again.
  if (moved_any) moved.emplace_back(&line, std::move(scan.shift));
  return {};
}

// Pages marked a stretch at a time, side by side, and merged in page order.
// A stretch is one page: its new glyphs get their codes before its second
// codes, so the codes do not depend on how many threads ran nor on how the
// pages were handed over in batches.
constexpr std::size_t kPagesPerStretch = 1;

struct StretchMarks {
  FontUsageMarksTable table;
  MovedMarks moved;
  std::optional<PdfWriteError> error;  // the stretch's first, as a walk in order meets it
};

void mark_stretch(std::span<const typeset::PageLayout> pages, const sfnt::CharMap& cmap,
                  bool page_numbers, StretchMarks& out) {
  LineScan scan;
  for (const typeset::PageLayout& page : pages) {
    for (const typeset::FrameLayout& frame : page.frames)
      for (const typeset::LineLayout& line : frame.lines)
        if (auto marked = mark_line(out.table, cmap, line, scan, out.moved); !marked) {
          out.error = marked.error();
          return;
        }
    if (page_numbers) mark_text(out.table, cmap, page.page_number_gematria);
  }
}

// The stretch's records joined to the export's: a family met for the first
// time gets its record then, so records come in the order of a walk over all
// pages.
void merge_stretch(const FontUsageMarksTable& stretch, FontUsageTable& table) {
  for (std::size_t i = 0; i < stretch.usages.size(); ++i) {
    const FontUsageMarks& marks = stretch.usages[i];
    const std::optional<std::size_t> record = stretch.custom_slot == i
                                                  ? custom_font_slot(table)
                                                  : family_record(table, marks.name);
    // The stretch found the family in the same store.
    if (record) marks.merge_into(table.usages[*record]);
  }
}

PdfWriteError embedding_error(std::string font, std::string message) {
  return PdfWriteError{PdfWriteErrorKind::FontEmbedding, std::move(font), std::move(message)};
}

// A font's resource when it is first met: its name and the advances its
// glyphs are drawn with, as its subset will give them.
std::expected<PdfFontResource, PdfWriteError> font_resource(const PdfFontUsage& usage,
                                                            std::size_t index) {
  const auto face = sfnt::Face::parse(usage.face_data);
  if (!face)
    return std::unexpected(embedding_error(usage.name,
                                           "Failed to parse font for subsetting: " +
                                               std::string(sfnt::error_text(face.error().kind))));
  const std::uint16_t upem = face->head().units_per_em;
  if (upem == 0)
    return std::unexpected(
        embedding_error(usage.name, "Failed to parse font for subsetting: unitsPerEm is zero"));
  PdfFontResource resource;
  resource.resource_name = fmt::format("F{}", index + 1);
  resource.units_per_em = upem;
  const std::uint16_t count = face->glyph_count();
  resource.subset_ids.assign(count, 0);
  const float scale = 1000.0f / static_cast<float>(upem);
  resource.face_widths.resize(count);
  for (std::uint16_t g = 0; g < count; ++g) {
    const auto advance = face->advance_width(g);
    resource.face_widths[g] =
        static_cast<float>(advance ? *advance : static_cast<std::uint16_t>(upem / 2)) * scale;
  }
  if (count > 0) resource.widths.push_back(resource.face_widths[0]);
  if (const auto os2 = face->os2()) {
    const std::uint16_t selection = os2->fs_selection.value_or(0);
    resource.face_is_bold =
        os2->weight_class.value_or(400) >= typeset::kBoldWeight || (selection & 0x0020) != 0;
    resource.face_is_italic = (selection & 0x0001) != 0;
  }
  if (const auto post = face->post(); post && post->italic_angle != 0)
    resource.face_is_italic = true;
  return resource;
}

// Subset ids for the glyphs and second codes first used since the last
// call, in that order; glyphs beyond the face get none (the subset leaves
// them out).
void give_subset_ids(const PdfFontUsage& usage, PdfFontResource& resource) {
  for (; resource.ids_given < usage.order.size(); ++resource.ids_given) {
    const SubsetCode code = usage.order[resource.ids_given];
    const std::uint16_t g = code.glyph;
    if (g >= resource.subset_ids.size()) continue;
    const auto id = static_cast<std::uint16_t>(resource.widths.size());
    if (code.second == kNoCodePoint)
      resource.subset_ids[g] = id;
    else
      resource.second_ids.emplace(code, id);
    if (code.shift != MarkShift{}) resource.shifted.emplace(id, code.shift);
    resource.widths.push_back(resource.face_widths[g]);
  }
}

}  // namespace

std::uint16_t fallback_glyph(const sfnt::CharMap& cmap, char32_t character) {
  if (character == kNoCodePoint) return 0;
  return cmap.glyph_for(character).value_or(0);
}

std::expected<FontResources, PdfWriteError> open_font_resources(const PdfDocumentConfig& config,
                                                                const typeset::FontStore& store) {
  const auto fallback_face = fallback_bytes(config);
  auto parsed = sfnt::Face::parse(fallback_face);
  if (!parsed)
    return std::unexpected(embedding_error(std::string(kCustomFontName),
                                           std::string(sfnt::error_text(parsed.error().kind))));
  FontResources out{FontUsageTable{}, *parsed, parsed->char_map(), {}};
  out.usage.fallback_face = fallback_face;
  out.usage.font_store = &store;
  return out;
}

std::expected<void, PdfWriteError> mark_pages(FontResources& fonts,
                                              std::span<const typeset::PageLayout> pages,
                                              bool page_numbers) {
  FontUsageTable& table = fonts.usage;
  fonts.mark_shifts.clear();
  std::vector<StretchMarks> stretches((pages.size() + kPagesPerStretch - 1) / kPagesPerStretch);
  tbb::parallel_for(std::size_t{0}, stretches.size(), [&](std::size_t k) {
    StretchMarks& stretch = stretches[k];
    stretch.table.fallback_face = table.fallback_face;
    stretch.table.font_store = table.font_store;
    const std::size_t first = k * kPagesPerStretch;
    mark_stretch(pages.subspan(first, std::min(kPagesPerStretch, pages.size() - first)),
                 fonts.fallback_cmap, page_numbers, stretch);
    for (FontUsageMarks& marks : stretch.table.usages) marks.seal();
  });
  for (StretchMarks& stretch : stretches) {
    if (stretch.error) return std::unexpected(std::move(*stretch.error));
    merge_stretch(stretch.table, table);
    for (auto& [line, shifts] : stretch.moved) fonts.mark_shifts.add(*line, std::move(shifts));
    stretch = {};
    while (fonts.resources.size() < table.usages.size()) {
      auto resource = font_resource(table.usages[fonts.resources.size()], fonts.resources.size());
      if (!resource) return std::unexpected(resource.error());
      fonts.resources.push_back(std::move(*resource));
    }
    for (std::size_t i = 0; i < table.usages.size(); ++i)
      give_subset_ids(table.usages[i], fonts.resources[i]);
  }
  return {};
}

std::expected<void, PdfWriteError> subset_fonts(FontResources& fonts) {
  for (std::size_t i = 0; i < fonts.usage.usages.size(); ++i) {
    const PdfFontUsage& usage = fonts.usage.usages[i];
    PdfFontResource& resource = fonts.resources[i];
    // The glyphs and second codes in the order of their first use, which
    // gave their ids; a second code lists its glyph again, for its character.
    std::vector<GlyphUse> glyphs;
    for (const SubsetCode code : usage.order)
      glyphs.push_back({code.glyph,
                        code.second == kNoCodePoint ? usage.glyph_unicode[code.glyph] : code.second,
                        code.shift.dx, code.shift.dy});
    auto subset = subset_font_for_pdf(usage.face_data, glyphs);
    if (!subset) return std::unexpected(embedding_error(usage.name, subset.error()));
    if (subset->widths.size() != resource.widths.size())
      throw std::logic_error("a subset's glyphs differ from those the pages were drawn with");
    for (const auto& [old_id, text] : usage.cluster_text)
      if (const auto it = subset->glyph_map.find(old_id); it != subset->glyph_map.end())
        resource.cluster_text.emplace(it->second, text);
    resource.subset = std::move(*subset);
  }
  return {};
}

std::expected<FontResources, PdfWriteError> build_font_resources(
    std::span<const typeset::PageLayout> pages, const PdfDocumentConfig& config,
    const typeset::FontStore& store) {
  auto fonts = open_font_resources(config, store);
  if (!fonts) return fonts;
  if (auto marked = mark_pages(*fonts, pages, config.page_numbers); !marked)
    return std::unexpected(marked.error());
  if (auto subset = subset_fonts(*fonts); !subset) return std::unexpected(subset.error());
  return fonts;
}

}  // namespace vmr::pdf
