#pragma once
// The placed glyphs of a line, stored compactly and shared between copies.
//
// A book holds some millions of placed glyphs, and most of a glyph's record
// repeats along its line: the font size, font, colour and decoration, the
// offset from the baseline (0 but on marks, whose few offsets recur), and the
// dilation that is 0 on all but the widened letters. The list keeps each
// glyph in 16 bytes (glyph id, x, advance, the index of its look, and one word
// holding the character with the cluster as an offset from the line's first
// cluster) and each distinct look once in a small table, and hands every
// glyph out whole as a PositionedGlyph. Nothing is rounded: a glyph reads back
// exactly as it was put in. A glyph id above 16 bits, more looks than a 16-bit
// index reaches, a cluster too far from the first, or a character value that
// is no code point switches the list to whole records.
//
// Copies share one buffer until one of them is changed (copy on write), so
// the paragraph cache, a hit's lines and the pages made from them all read
// the same glyphs. Reads never copy; `push_back`, `reserve` and `transform` take
// the buffer over first, copying it when another list still shares it.
// Distinct lists sharing a buffer may be read and copied from several threads
// at once; one list is not changed from two threads at once.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

#include "vmr/typeset/records/positioned_glyph.hpp"

namespace vmr::typeset {

class GlyphList {
 public:
  // Hands glyphs out by value: `for (const PositionedGlyph& g : list)` reads
  // each one whole.
  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = PositionedGlyph;
    using difference_type = std::ptrdiff_t;
    using reference = const PositionedGlyph;
    using pointer = void;

    const_iterator() = default;
    const_iterator(const GlyphList* list, std::size_t i) : list_(list), i_(i) {}
    const PositionedGlyph operator*() const { return (*list_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++i_;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.i_ == b.i_;
    }

   private:
    const GlyphList* list_ = nullptr;
    std::size_t i_ = 0;
  };
  using value_type = PositionedGlyph;
  using size_type = std::size_t;
  using iterator = const_iterator;

  GlyphList() = default;
  GlyphList(const std::vector<PositionedGlyph>& glyphs);  // NOLINT: a vector assigns
  GlyphList(std::initializer_list<PositionedGlyph> glyphs);

  size_type size() const {
    if (!buffer_) return 0;
    return buffer_->is_whole ? buffer_->whole.size() : buffer_->packed.size();
  }
  bool empty() const { return size() == 0; }
  // Const copies, so that assigning to a member of one does not compile (it
  // would change nothing); changes go through `transform`.
  const PositionedGlyph operator[](size_type i) const {
    const Buffer& buffer = *buffer_;
    return buffer.is_whole ? buffer.whole[i] : decode(buffer, i);
  }
  const PositionedGlyph front() const { return (*this)[0]; }
  const PositionedGlyph back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // Every glyph written out whole into `out`, which keeps its room: a line
  // read glyph by glyph many times is read out once this way.
  void read_into(std::vector<PositionedGlyph>& out) const {
    if (!buffer_) {
      out.clear();
      return;
    }
    const Buffer& buffer = *buffer_;
    if (buffer.is_whole) {
      out.assign(buffer.whole.begin(), buffer.whole.end());
      return;
    }
    out.resize(buffer.packed.size());
    for (size_type i = 0; i < out.size(); ++i) out[i] = decode(buffer, i);
  }

  void reserve(size_type n);
  void push_back(const PositionedGlyph& glyph);
  void clear() { buffer_.reset(); }
  // Calls `change` on every glyph in order and keeps what it leaves.
  template <class F>
  void transform(F change) {
    std::vector<PositionedGlyph> glyphs;
    glyphs.reserve(size());
    for (PositionedGlyph g : *this) {
      change(g);
      glyphs.push_back(g);
    }
    *this = GlyphList(glyphs);
  }

  // Whether the glyphs are held in the compact form (for tests of its reach).
  bool is_packed() const { return buffer_ != nullptr && !buffer_->is_whole; }
  // Whether both lists read the same buffer (for tests of the sharing).
  bool shares_buffer_with(const GlyphList& other) const {
    return buffer_ != nullptr && buffer_ == other.buffer_;
  }

  friend bool operator==(const GlyphList& a, const GlyphList& b);

 private:
  // What a glyph shares with others of its line.
  struct Look {
    float height = 0;
    float dilation = 0;
    float y = 0;
    std::uint16_t font_index = 0;
    std::uint16_t color_index = 0;
    bool underline = false;
    bool italic = false;
    bool bold = false;
    bool fallback = false;
  };
  // Looks are matched by their bits: -0 is not taken for 0 (nor would two
  // NaNs ever match as floats).
  static bool same_look(const Look& a, const Look& b);
  // `code`: the character in the top 21 bits (kNoCharacter for none), the
  // cluster's distance from the buffer's base, plus kClusterBias, below.
  struct Packed {
    std::uint16_t glyph_id = 0;
    std::uint16_t look = 0;
    float x = 0;
    float width = 0;
    std::uint32_t code = 0;
  };
  static_assert(sizeof(Packed) == 16);
  static constexpr unsigned kClusterBits = 11;
  static constexpr std::int64_t kClusterBias = 1 << (kClusterBits - 1);
  static constexpr std::uint32_t kNoCharacter = (1u << (32 - kClusterBits)) - 1;
  struct Buffer {
    std::vector<Packed> packed;
    std::vector<Look> looks;
    std::uint32_t cluster_base = 0;  // the first glyph's cluster
    // Whole records, once a glyph did not fit the packed form; then `packed`
    // and `looks` are empty.
    std::vector<PositionedGlyph> whole;
    bool is_whole = false;
  };

  Buffer& own();
  static void append(Buffer& buffer, const PositionedGlyph& glyph);
  static PositionedGlyph decode(const Buffer& buffer, size_type i) {
    const Packed& p = buffer.packed[i];
    const Look& look = buffer.looks[p.look];
    PositionedGlyph g;
    g.glyph_id = p.glyph_id;
    g.cluster = static_cast<std::uint32_t>(std::int64_t{buffer.cluster_base} +
                                           std::int64_t{p.code & ((1u << kClusterBits) - 1)} -
                                           kClusterBias);
    g.x = p.x;
    g.y = look.y;
    g.width = p.width;
    g.height = look.height;
    g.dilation = look.dilation;
    const std::uint32_t character = p.code >> kClusterBits;
    if (character != kNoCharacter) g.character = GlyphCharacter(char32_t{character});
    g.font_index = look.font_index;
    g.color_index = look.color_index;
    g.underline = look.underline;
    g.italic = look.italic;
    g.bold = look.bold;
    g.fallback = look.fallback;
    return g;
  }
  static void unpack(Buffer& buffer);

  std::shared_ptr<Buffer> buffer_;
};

}  // namespace vmr::typeset
