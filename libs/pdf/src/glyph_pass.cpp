#include "glyph_pass.hpp"

#include <fmt/format.h>
#include <tbb/parallel_for.h>

#include <algorithm>

#include "line_words.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/typeset/fonts/builtin_fonts.hpp"

namespace vmr::pdf {
namespace {

namespace sfnt = typeset::sfnt;

std::span<const std::uint8_t> fallback_bytes(const PdfDocumentConfig& config) {
  if (config.fallback_font) return *config.fallback_font;
  return typeset::builtin_font_bytes(typeset::kBuiltinFallbackFace);
}

// The record of a family, made the first time the family is needed; nullopt
// when the font store has no face of exactly that name.
template <class Usage>
std::optional<std::size_t> family_record(UsageTable<Usage>& table, const std::string& family) {
  if (const auto it = table.by_family.find(family); it != table.by_family.end()) return it->second;
  const auto face = table.font_store->faces.find(family);
  if (face == table.font_store->faces.end() || !face->second || !face->second->data)
    return std::nullopt;
  Usage usage;
  usage.name = family;
  usage.face_data = *face->second->data;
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

// Per glyph of a line that may hold ligatures, the cluster it draws alone
// (empty for every other glyph).
struct LigatureScan {
  std::vector<typeset::PositionedGlyph> glyphs;
  LineWords words;
  std::vector<LineWords::Cluster> clusters;
  std::vector<std::string_view> alone;

  void run(const typeset::LineLayout& line) {
    glyphs.assign(line.glyphs.begin(), line.glyphs.end());
    words.find(line, glyphs);
    alone.assign(glyphs.size(), {});
    for (const LineWord& word : words.words()) {
      words.clusters(word, clusters);
      for (std::size_t i = 0; i < clusters.size(); ++i)
        if (clusters[i].alone) alone[word.first + i] = clusters[i].text;
    }
  }
};

template <class Usage>
std::expected<void, PdfWriteError> mark_line(UsageTable<Usage>& table, const sfnt::CharMap& cmap,
                                             const typeset::LineLayout& line,
                                             LigatureScan& scan) {
  if (line.glyphs.empty()) {
    mark_text(table, cmap, line.text);
    return {};
  }
  std::vector<std::size_t> records;
  records.reserve(line.fonts.size());
  for (const std::string& family : line.fonts) {
    const auto record = family_record(table, family);
    if (!record)
      return std::unexpected(PdfWriteError{PdfWriteErrorKind::UnregisteredFont, family, {}});
    records.push_back(*record);
  }
  const bool ligatures = may_hold_ligatures(line);
  if (ligatures) scan.run(line);
  std::size_t index = 0;
  for (const typeset::PositionedGlyph& g : line.glyphs) {
    const std::uint32_t character = g.character ? *g.character : kNoCodePoint;
    const std::string_view cluster = ligatures ? scan.alone[index] : std::string_view();
    ++index;
    if (line.fonts.empty()) {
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
  return {};
}

// Pages marked a stretch at a time: stretches of a fixed length, so that the
// merge, in page order, does not depend on how many threads ran.
constexpr std::size_t kPagesPerStretch = 16;

struct StretchMarks {
  FontUsageMarksTable table;
  std::optional<PdfWriteError> error;  // the stretch's first, as a walk in order meets it
};

void mark_stretch(std::span<const typeset::PageLayout> pages, const sfnt::CharMap& cmap,
                  StretchMarks& out) {
  LigatureScan scan;
  for (const typeset::PageLayout& page : pages)
    for (const typeset::FrameLayout& frame : page.frames)
      for (const typeset::LineLayout& line : frame.lines)
        if (auto marked = mark_line(out.table, cmap, line, scan); !marked) {
          out.error = marked.error();
          return;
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

}  // namespace

std::uint16_t fallback_glyph(const sfnt::CharMap& cmap, char32_t character) {
  if (character == kNoCodePoint) return 0;
  return cmap.glyph_for(character).value_or(0);
}

std::expected<FontResources, PdfWriteError> build_font_resources(
    std::span<const typeset::PageLayout> pages, const PdfDocumentConfig& config,
    const typeset::FontStore& store) {
  const auto fallback_face = fallback_bytes(config);
  auto parsed = sfnt::Face::parse(fallback_face);
  if (!parsed)
    return std::unexpected(embedding_error(std::string(kCustomFontName),
                                           std::string(sfnt::error_text(parsed.error().kind))));
  FontResources out{FontUsageTable{}, *parsed, parsed->char_map(), {}};
  FontUsageTable& table = out.usage;
  table.fallback_face = fallback_face;
  table.font_store = &store;

  std::vector<StretchMarks> stretches((pages.size() + kPagesPerStretch - 1) / kPagesPerStretch);
  tbb::parallel_for(std::size_t{0}, stretches.size(), [&](std::size_t k) {
    StretchMarks& stretch = stretches[k];
    stretch.table.fallback_face = table.fallback_face;
    stretch.table.font_store = &store;
    const std::size_t first = k * kPagesPerStretch;
    mark_stretch(pages.subspan(first, std::min(kPagesPerStretch, pages.size() - first)),
                 out.fallback_cmap, stretch);
    for (FontUsageMarks& marks : stretch.table.usages) marks.seal();
  });
  for (StretchMarks& stretch : stretches) {
    if (stretch.error) return std::unexpected(std::move(*stretch.error));
    merge_stretch(stretch.table, table);
    stretch = {};
  }
  if (config.page_numbers)
    for (const typeset::PageLayout& page : pages)
      mark_text(table, out.fallback_cmap, page.page_number_gematria);

  out.resources.reserve(table.usages.size());
  for (std::size_t i = 0; i < table.usages.size(); ++i) {
    const PdfFontUsage& usage = table.usages[i];
    std::vector<GlyphUse> glyphs;
    for (std::size_t g = 1; g < kGlyphSlots; ++g)
      if (usage.used_glyphs[g] != 0)
        glyphs.emplace_back(static_cast<std::uint16_t>(g), usage.glyph_unicode[g]);
    auto subset = subset_font_for_pdf(usage.face_data, glyphs);
    if (!subset) return std::unexpected(embedding_error(usage.name, subset.error()));
    PdfFontResource resource;
    resource.resource_name = fmt::format("F{}", i + 1);
    resource.glyph_table.assign(kGlyphSlots, kNotInSubset);
    for (const auto& [old_id, new_id] : subset->glyph_map) resource.glyph_table[old_id] = new_id;
    for (const auto& [old_id, text] : usage.cluster_text)
      if (const auto it = subset->glyph_map.find(old_id); it != subset->glyph_map.end())
        resource.cluster_text.emplace(it->second, text);
    resource.subset = std::move(*subset);
    out.resources.push_back(std::move(resource));
  }
  return out;
}

}  // namespace vmr::pdf
