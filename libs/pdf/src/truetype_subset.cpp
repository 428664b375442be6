/*
 * Builds a smaller TrueType font program from the glyphs a caller lists, some of them as shifted
 * copies. The glyph list is first closed over everything composite glyphs refer to, which settles
 * the new glyph ids; only then are outlines written, because component references have to be
 * rewritten to those ids. Offsets, metrics and the counts in the header tables follow from the
 * same list, so all of them agree on its order and length. Finally the tables are laid out with
 * their directory and checksums.
 */
#include "truetype_subset.hpp"

#include <algorithm>
#include <optional>

namespace vmr::pdf {
namespace {

namespace sfnt = typeset::sfnt;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kTagCvt = sfnt::make_tag("cvt ");
constexpr std::uint32_t kTagFpgm = sfnt::make_tag("fpgm");
constexpr std::uint32_t kTagPrep = sfnt::make_tag("prep");

// Composite glyph flags.
constexpr std::uint16_t kArgsAreWords = 0x0001;
constexpr std::uint16_t kArgsAreXYValues = 0x0002;
constexpr std::uint16_t kHaveScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kHaveXYScale = 0x0040;
constexpr std::uint16_t kHaveTwoByTwo = 0x0080;

// The put functions append big-endian values, the byte order of sfnt files. The set functions
// overwrite in place and need the bytes to exist already.
void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}
void set16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
void set32(Bytes& b, std::size_t at, std::uint32_t v) {
  set16(b, at, v >> 16);
  set16(b, at + 2, v & 0xFFFF);
}

// The sfnt sum of big-endian 32-bit words, wrapping on overflow. A short tail counts as if padded
// with zeros: a lone byte 01 adds 0x01000000.
std::uint32_t checksum(std::span<const std::uint8_t> data) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t j = 0; j < 4; ++j)
      word = (word << 8) | (i + j < data.size() ? data[i + j] : 0);
    sum += word;
  }
  return sum;
}

class GlyphSource {
 public:
  static std::optional<GlyphSource> open(const sfnt::Face& face) {
    const auto glyf = face.table(sfnt::kTagGlyf);
    const auto loca = face.table(sfnt::kTagLoca);
    if (!glyf || !loca) return std::nullopt;
    return GlyphSource(*glyf, *loca, face.head().index_to_loc_format != 0, face.glyph_count());
  }

  // The glyph's outline bytes (empty for a glyph without outline); nullopt
  // when loca points outside glyf or runs backwards.
  std::optional<sfnt::Bytes> glyph(std::uint16_t id) const {
    const auto begin = offset(id);
    // loca holds one entry more than there are glyphs, so the last glyph has an end as well. Equal
    // offsets mean a glyph without outline.
    const auto end = offset(static_cast<std::uint32_t>(id) + 1);
    if (!begin || !end || *end < *begin) return std::nullopt;
    return sfnt::sub_range(glyf_, *begin, *end - *begin);
  }

  std::uint16_t count() const { return count_; }

 private:
  GlyphSource(sfnt::Bytes glyf, sfnt::Bytes loca, bool long_offsets, std::uint16_t count)
      : glyf_(glyf), loca_(loca), long_(long_offsets), count_(count) {}

  // The short format stores half of each offset: an entry of 50 means byte 100. A read past the
  // end of loca gives nullopt, which glyph passes on.
  std::optional<std::uint64_t> offset(std::uint32_t index) const {
    if (long_) return sfnt::read_u32(loca_, std::size_t{index} * 4);
    const auto half = sfnt::read_u16(loca_, std::size_t{index} * 2);
    if (!half) return std::nullopt;
    return std::uint64_t{*half} * 2;
  }

  sfnt::Bytes glyf_, loca_;
  bool long_ = false;
  std::uint16_t count_ = 0;
};

// Positions (within the glyph) of the glyph index of each component of a
// composite glyph; nullopt when the component records run off the glyph.
std::optional<std::vector<std::size_t>> component_positions(sfnt::Bytes glyph) {
  std::vector<std::size_t> out;
  // Skips the glyph header: the contour count and four bounding box values, two bytes each.
  std::size_t at = 10;
  while (true) {
    const auto flags = sfnt::read_u16(glyph, at);
    if (!flags || !sfnt::read_u16(glyph, at + 2)) return std::nullopt;
    out.push_back(at + 2);
    // Flags and glyph index take 4 bytes, the arguments 4 or 2, and a transform 2, 4 or 8 more. A
    // record with word arguments and a single scale is 4 + 4 + 2 = 10 bytes long.
    at += 4 + ((*flags & kArgsAreWords) ? 4 : 2);
    if (*flags & kHaveScale)
      at += 2;
    else if (*flags & kHaveXYScale)
      at += 4;
    else if (*flags & kHaveTwoByTwo)
      at += 8;
    if (!(*flags & kMoreComponents)) break;
    if (at > glyph.size()) return std::nullopt;
  }
  // The reads above cover only flags and index, so this catches a last record whose arguments or
  // scale run off the end.
  if (at > glyph.size()) return std::nullopt;
  return out;
}

// A negative contour count marks a composite. An empty glyph has no count to read and is treated
// as simple.
bool is_composite(sfnt::Bytes glyph) {
  const auto contours = sfnt::read_i16(glyph, 0);
  return contours && *contours < 0;
}

struct Metric {
  std::uint16_t advance = 0;
  std::int16_t lsb = 0;
};

Metric horizontal_metric(const sfnt::Face& face, std::uint16_t glyph) {
  const auto hmtx = face.table(sfnt::kTagHmtx);
  const std::uint16_t long_metrics = face.hhea().number_of_h_metrics;
  Metric m;
  m.advance = face.advance_width(glyph).value_or(0);
  if (!hmtx) return m;
  // hmtx holds long_metrics pairs of advance and bearing, then bare bearings of two bytes. With 3
  // pairs, glyph 1 has its bearing at 1 * 4 + 2 = 6 and glyph 5 at 3 * 4 + 2 * 2 = 16.
  const std::size_t at = glyph < long_metrics ? std::size_t{glyph} * 4 + 2
                                              : std::size_t{long_metrics} * 4 +
                                                    (std::size_t{glyph} - long_metrics) * 2;
  m.lsb = sfnt::read_i16(*hmtx, at).value_or(0);
  return m;
}

struct Table {
  std::uint32_t tag;
  Bytes data;
};

// Writes the header, the directory and then the table data, padded to four bytes. The directory
// has to be sorted by tag, so callers may pass the tables in whatever order suits them.
Bytes assemble(std::vector<Table> tables) {
  std::sort(tables.begin(), tables.end(),
            [](const Table& a, const Table& b) { return a.tag < b.tag; });
  const auto count = static_cast<std::uint16_t>(tables.size());
  // The largest power of two within the count and its logarithm, for the header's binary search
  // fields. Ten tables give 8 and 3, so the fields are 128, 3 and 160 - 128 = 32.
  std::uint16_t power = 1, log2 = 0;
  while (power * 2 <= count) {
    power *= 2;
    ++log2;
  }
  Bytes out;
  put32(out, 0x00010000);
  put16(out, count);
  put16(out, power * 16);
  put16(out, log2);
  put16(out, count * 16 - power * 16);
  // Data starts after the 12-byte header and 16 bytes for each table. The rounding below has to
  // match the padding in the second loop, or the directory would point to the wrong places.
  std::size_t offset = 12 + std::size_t{count} * 16;
  for (const Table& t : tables) {
    put32(out, t.tag);
    put32(out, checksum(t.data));
    put32(out, static_cast<std::uint32_t>(offset));
    put32(out, static_cast<std::uint32_t>(t.data.size()));
    offset += (t.data.size() + 3) & ~std::size_t{3};
  }
  std::optional<std::size_t> head_at;
  for (const Table& t : tables) {
    if (t.tag == sfnt::kTagHead) head_at = out.size();
    out.insert(out.end(), t.data.begin(), t.data.end());
    out.resize((out.size() + 3) & ~std::size_t{3}, 0);
  }
  // The adjustment makes the whole file sum to the fixed constant. It works only if the field at
  // byte 8 of head was zero while both the table's sum and this one were taken, so the caller
  // clears it.
  if (head_at) set32(out, *head_at + 8, 0xB1B0AFBA - checksum(out));
  return out;
}

Bytes copy_of(sfnt::Bytes bytes) {
  return Bytes(bytes.begin(), bytes.end());
}

}  // namespace

// A composite glyph of `component` alone, moved by (dx, dy), its bounding
// box the component's moved; an empty glyph stays empty.
Bytes moved_glyph(sfnt::Bytes outline, std::uint16_t component, std::int16_t dx, std::int16_t dy) {
  Bytes out;
  // Below ten bytes there is no complete header; the check also makes the reads of the bounding
  // box valid.
  if (outline.size() < 10) return out;
  put16(out, 0xFFFF);  // -1 contours: composite
  for (std::size_t k = 0; k < 4; ++k) {
    // The box is xMin, yMin, xMax, yMax, so even places move by dx and odd ones by dy. Clamping
    // keeps a large shift from wrapping to the opposite side.
    const std::int32_t v = *sfnt::read_i16(outline, 2 + 2 * k) + (k % 2 == 0 ? dx : dy);
    put16(out, static_cast<std::uint16_t>(std::clamp(v, -32768, 32767)));
  }
  // No flag for further components, so this record is the last, and the whole glyph is 10 + 8 = 18
  // bytes.
  put16(out, kArgsAreWords | kArgsAreXYValues);
  put16(out, component);
  put16(out, static_cast<std::uint16_t>(dx));
  put16(out, static_cast<std::uint16_t>(dy));
  return out;
}

// result.glyphs lists the original id for each new one. shifts has to be sorted by place with at
// most one entry for each, because a single cursor walks it alongside order.
std::expected<TrueTypeSubset, std::string> build_truetype_subset(
    const sfnt::Face& face, std::span<const std::uint16_t> order,
    std::span<const GlyphShift> shifts) {
  const auto source = GlyphSource::open(face);
  if (!source) return std::unexpected(std::string("unknown font kind"));

  // The glyph order, closed over composite components.
  TrueTypeSubset result;
  // From original to new glyph id, -1 while there is no unmoved outline to refer to.
  std::vector<std::int32_t> new_id(source->count(), -1);
  std::vector<std::optional<GlyphShift>> shift_at;
  std::size_t next_shift = 0;
  for (std::size_t place = 0; place < order.size(); ++place) {
    const std::uint16_t g = order[place];
    if (g >= source->count()) continue;
    std::optional<GlyphShift> shift;
    if (next_shift < shifts.size() && shifts[next_shift].place == place)
      shift = shifts[next_shift++];
    // A glyph listed twice is written twice; components refer to its first
    // place that is not moved.
    if (new_id[g] < 0 && !shift) new_id[g] = static_cast<std::int32_t>(result.glyphs.size());
    result.glyphs.push_back(g);
    shift_at.push_back(shift);
  }
  // Entries from here on were added for reference and have no element in shift_at, so each lookup
  // there tests i < listed first.
  const std::size_t listed = result.glyphs.size();
  // A moved copy's glyph is its component.
  for (std::size_t i = 0; i < listed; ++i) {
    // With glyph 5 listed only once and moved, the list becomes 5, 5: place 0 is the moved copy
    // and place 1 the plain outline it refers to.
    const std::uint16_t g = result.glyphs[i];
    if (!shift_at[i] || new_id[g] >= 0) continue;
    new_id[g] = static_cast<std::int32_t>(result.glyphs.size());
    result.glyphs.push_back(g);
  }
  // The list grows while it is walked, so components of components are found too. It ends because
  // a glyph is added only while it has no new id. Moved copies are passed over, as their component
  // has its own entry.
  for (std::size_t i = 0; i < result.glyphs.size(); ++i) {
    if (i < listed && shift_at[i]) continue;
    const auto glyph = source->glyph(result.glyphs[i]);
    if (!glyph) return std::unexpected(std::string("malformed font"));
    if (!is_composite(*glyph)) continue;
    const auto positions = component_positions(*glyph);
    if (!positions) return std::unexpected(std::string("malformed font"));
    for (const std::size_t at : *positions) {
      const std::uint16_t component = *sfnt::read_u16(*glyph, at);
      if (component >= source->count()) return std::unexpected(std::string("malformed font"));
      if (new_id[component] >= 0) continue;
      new_id[component] = static_cast<std::int32_t>(result.glyphs.size());
      result.glyphs.push_back(component);
    }
  }
  // Glyph ids and the counts in maxp and hhea are 16 bits wide.
  if (result.glyphs.size() > 0xFFFF) return std::unexpected(std::string("overflow occurred"));
  const auto glyph_count = static_cast<std::uint16_t>(result.glyphs.size());

  Bytes glyf;
  std::vector<std::uint32_t> offsets;
  offsets.reserve(glyph_count + 1);
  bool moved = false;
  for (std::size_t i = 0; i < result.glyphs.size(); ++i) {
    const std::uint16_t old = result.glyphs[i];
    offsets.push_back(static_cast<std::uint32_t>(glyf.size()));
    // Can be dereferenced: the closing loop has already read each unmoved entry, and each moved
    // glyph has such an entry.
    const sfnt::Bytes outline = *source->glyph(old);
    const std::size_t start = glyf.size();
    if (i < listed && shift_at[i]) {
      const Bytes copy = moved_glyph(outline, static_cast<std::uint16_t>(new_id[old]),
                                     shift_at[i]->dx, shift_at[i]->dy);
      moved = moved || !copy.empty();
      glyf.insert(glyf.end(), copy.begin(), copy.end());
    } else {
      glyf.insert(glyf.end(), outline.begin(), outline.end());
    }
    // Positions are relative to the glyph, so start is added to reach the copy in glyf. Every
    // component got its new id in the closing loop.
    if (!(i < listed && shift_at[i]) && is_composite(outline)) {
      const auto positions = component_positions(outline);
      for (const std::size_t at : *positions) {
        const std::uint16_t component = *sfnt::read_u16(outline, at);
        set16(glyf, start + at, static_cast<std::uint32_t>(new_id[component]));
      }
    }
    // The padding also keeps every offset even, which the halved offsets of a short loca depend
    // on.
    glyf.resize((glyf.size() + 3) & ~std::size_t{3}, 0);
    if (glyf.size() > 0xFFFFFFF0u) return std::unexpected(std::string("overflow occurred"));
  }
  offsets.push_back(static_cast<std::uint32_t>(glyf.size()));
  // The largest offset the short format can hold: 0x1FFFE is 131070, and half of it is 65535.
  const bool short_loca = glyf.size() <= 0x1FFFE;
  Bytes loca;
  for (const std::uint32_t off : offsets) {
    if (short_loca)
      put16(loca, off / 2);
    else
      put32(loca, off);
  }

  Bytes hmtx;
  for (std::size_t i = 0; i < result.glyphs.size(); ++i) {
    const Metric m = horizontal_metric(face, result.glyphs[i]);
    put16(hmtx, m.advance);
    // A moved copy's side bearing is its moved outline's, as a rasteriser
    // that places the outline by its side bearing expects.
    const std::int32_t dx = i < listed && shift_at[i] ? shift_at[i]->dx : 0;
    put16(hmtx, static_cast<std::uint16_t>(std::clamp<std::int32_t>(m.lsb + dx, -32768, 32767)));
  }

  std::vector<Table> tables;
  Bytes head = copy_of(*face.table(sfnt::kTagHead));
  // Cleared for the checksum adjustment that assemble writes.
  set32(head, 8, 0);
  // The offset format in head has to match the entry width chosen for loca.
  set16(head, 50, short_loca ? 0 : 1);
  tables.push_back({sfnt::kTagHead, std::move(head)});
  Bytes hhea = copy_of(*face.table(sfnt::kTagHhea));
  // hmtx above has a full pair for every glyph, so the number of pairs equals the glyph count.
  set16(hhea, 34, glyph_count);
  tables.push_back({sfnt::kTagHhea, std::move(hhea)});
  Bytes maxp = copy_of(*face.table(sfnt::kTagMaxp));
  set16(maxp, 4, glyph_count);
  // Only the longer form of maxp has the component limits, and they need raising only if a copy
  // was written that is not empty.
  if (moved && maxp.size() >= 32) {
    // maxComponentElements at least 1, maxComponentDepth one more than the
    // deepest component a copy may hold.
    set16(maxp, 28, std::max<std::uint32_t>(*sfnt::read_u16(maxp, 28), 1));
    set16(maxp, 30, *sfnt::read_u16(maxp, 30) + 1u);
  }
  tables.push_back({sfnt::kTagMaxp, std::move(maxp)});
  tables.push_back({sfnt::kTagHmtx, std::move(hmtx)});
  tables.push_back({sfnt::kTagGlyf, std::move(glyf)});
  tables.push_back({sfnt::kTagLoca, std::move(loca)});
  if (const auto post = face.table(sfnt::kTagPost); post && post->size() >= 32) {
    // Version 3: the metrics without glyph names, which the new ids would break.
    Bytes table(post->begin(), post->begin() + 32);
    set32(table, 0, 0x00030000);
    tables.push_back({sfnt::kTagPost, std::move(table)});
  }
  // Copied unchanged where present. No cmap is among the tables written, so text has to address
  // the glyphs by their new ids.
  for (const std::uint32_t tag : {sfnt::kTagName, kTagCvt, kTagFpgm, kTagPrep})
    if (const auto t = face.table(tag)) tables.push_back({tag, copy_of(*t)});
  result.program = assemble(std::move(tables));
  return result;
}

}  // namespace vmr::pdf
