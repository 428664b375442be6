#include "vmr/typeset/records/glyph_list.hpp"

#include <algorithm>
#include <bit>
#include <limits>

namespace vmr::typeset {
namespace {

// How far back a new glyph's look is searched for among the looks already
// kept; a look not found there is kept again, which costs 20 bytes and keeps
// building linear on lines whose every glyph looks different.
constexpr std::size_t kLookSearch = 8;

}  // namespace

GlyphList::GlyphList(const std::vector<PositionedGlyph>& glyphs) {
  if (glyphs.empty()) return;
  Buffer& buffer = own();
  buffer.packed.reserve(glyphs.size());
  for (const PositionedGlyph& g : glyphs) append(buffer, g);
}

GlyphList::GlyphList(std::initializer_list<PositionedGlyph> glyphs) {
  if (glyphs.size() == 0) return;
  Buffer& buffer = own();
  for (const PositionedGlyph& g : glyphs) append(buffer, g);
}

void GlyphList::reserve(size_type n) {
  Buffer& buffer = own();
  if (buffer.is_whole)
    buffer.whole.reserve(n);
  else
    buffer.packed.reserve(n);
}

void GlyphList::push_back(const PositionedGlyph& glyph) {
  append(own(), glyph);
}

GlyphList::Buffer& GlyphList::own() {
  if (!buffer_) {
    buffer_ = std::make_shared<Buffer>();
  } else if (buffer_.use_count() > 1) {
    // A count of 1 cannot be stale: another owner would need this very
    // list to copy from.
    buffer_ = std::make_shared<Buffer>(*buffer_);
  }
  return *buffer_;
}

void GlyphList::append(Buffer& buffer, const PositionedGlyph& g) {
  if (buffer.is_whole) {
    buffer.whole.push_back(g);
    return;
  }
  const Look look{g.height,      g.dilation,  g.y,    g.font_index, g.color_index,
                  g.underline,   g.italic,    g.bold, g.fallback};
  std::size_t index = buffer.looks.size();
  const std::size_t stop = buffer.looks.size() - std::min(buffer.looks.size(), kLookSearch);
  for (std::size_t k = buffer.looks.size(); k > stop; --k) {
    if (same_look(buffer.looks[k - 1], look)) {
      index = k - 1;
      break;
    }
  }
  if (buffer.packed.empty()) buffer.cluster_base = g.cluster;
  const std::int64_t offset = std::int64_t{g.cluster} - buffer.cluster_base + kClusterBias;
  // Code points end at 0x10FFFF, below kNoCharacter; larger values are kept
  // whole rather than taken for "none".
  const std::uint32_t character = g.character ? std::uint32_t{*g.character} : kNoCharacter;
  constexpr std::size_t kMax = std::numeric_limits<std::uint16_t>::max();
  if (g.glyph_id > kMax || index > kMax || offset < 0 || offset >= (1 << kClusterBits) ||
      (g.character && character > 0x10FFFF)) {
    unpack(buffer);
    buffer.whole.push_back(g);
    return;
  }
  if (index == buffer.looks.size()) buffer.looks.push_back(look);
  buffer.packed.push_back(Packed{static_cast<std::uint16_t>(g.glyph_id),
                                 static_cast<std::uint16_t>(index), g.x, g.width,
                                 (character << kClusterBits) | static_cast<std::uint32_t>(offset)});
}

bool GlyphList::same_look(const Look& a, const Look& b) {
  return std::bit_cast<std::uint32_t>(a.height) == std::bit_cast<std::uint32_t>(b.height) &&
         std::bit_cast<std::uint32_t>(a.dilation) == std::bit_cast<std::uint32_t>(b.dilation) &&
         std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
         a.font_index == b.font_index && a.color_index == b.color_index &&
         a.underline == b.underline && a.italic == b.italic && a.bold == b.bold &&
         a.fallback == b.fallback;
}

void GlyphList::unpack(Buffer& buffer) {
  if (buffer.is_whole) return;
  std::vector<PositionedGlyph> whole;
  whole.reserve(buffer.packed.size() + 1);
  for (std::size_t i = 0; i < buffer.packed.size(); ++i) whole.push_back(decode(buffer, i));
  buffer.whole = std::move(whole);
  buffer.packed = {};
  buffer.looks = {};
  buffer.is_whole = true;
}

bool operator==(const GlyphList& a, const GlyphList& b) {
  if (a.buffer_ == b.buffer_) return true;
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

}  // namespace vmr::typeset
