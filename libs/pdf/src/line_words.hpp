#pragma once
// The words of a text line for the text layer: the glyphs between the line's
// space glyphs, each run matched with its word of the line's text (logical
// order) and the characters each of its clusters stands for. The glyphs are
// in visual order; the text is in logical order, one space between words, so
// the runs taken by their first cluster meet the words in turn. A run whose
// glyphs do not fit its word (a line whose text and glyphs do not tell the
// same words) gets no text: nothing is claimed for it.
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::pdf {

struct LineWord {
  std::size_t first = 0, end = 0;  // glyph indexes [first, end), visual order
  std::string_view text;           // the word, from the line's text; empty when unknown
  std::uint32_t first_cluster = 0;
};

class LineWords {
 public:
  // `glyphs` are the line's glyphs as a vector; both must outlive the result.
  void find(const typeset::LineLayout& line, std::span<const typeset::PositionedGlyph> glyphs);

  std::span<const LineWord> words() const { return words_; }

  // For each glyph of a word that has text, in order: the characters it
  // stands for (from its cluster up to the word's next cluster), and whether
  // it is the only glyph of its cluster.
  struct Cluster {
    std::string_view text;
    bool alone = false;
  };
  void clusters(const LineWord& word, std::vector<Cluster>& out);

 private:
  bool fits(const LineWord& word);
  void sorted_clusters(const LineWord& word);
  std::span<const typeset::PositionedGlyph> glyphs_;
  std::vector<LineWord> words_;
  std::vector<std::string_view> texts_;
  std::vector<std::size_t> order_;
  std::vector<std::uint32_t> clusters_;  // scratch: one word's clusters, sorted
};

// A line may hold a glyph that draws several characters (a ligature) only
// when it has fewer glyphs than its text has characters besides spaces.
bool may_hold_ligatures(const typeset::LineLayout& line);

// A character that shows nothing unless a face gives it a glyph of its own
// (joiners, direction marks, the soft hyphen).
bool default_ignorable(char32_t c);

// A character that a word's copied text leaves out: the soft hyphen, which
// only says where the word may break. Every other character that draws
// nothing (a joiner, a direction mark) belongs to the text, and a word that
// holds one gets it back from its span's text.
inline bool copied_without(char32_t c) {
  return c == 0x00AD;
}

// A glyph that shows nothing for a character that is not to be read as
// its glyph's text: a zero-width joiner, word joiner or direction mark,
// which shaping draws with the face's space glyph. Such glyphs are neither
// drawn nor marked, so that the space glyph keeps meaning a space.
inline bool draws_nothing(const typeset::PositionedGlyph& g) {
  return g.character && g.width == 0 && default_ignorable(*g.character);
}

// The order in which the text layer draws a line's glyphs (given in visual
// order): the order of the text. Readers that take glyphs as they are drawn
// then read the line as written, and readers that go by position are not
// affected. Within a right-to-left cluster the glyphs come reversed, so that
// a base letter comes before its marks, as in the text.
void logical_order(std::span<const typeset::PositionedGlyph> glyphs,
                   std::vector<std::size_t>& order);

// How far, in its face's units, the outline of a copy of a mark glyph is
// moved so that the copy's origin can stand just left of its letter's while
// its ink stays where the layout put it. Readers that order a right-to-left
// line's glyphs by their origins and then reverse it give a mark lying right
// of its letter's origin before the letter; one lying left of it comes after.
// One whose origin lies well left of it reads as a word of its own. A mark
// raised off the baseline is raised in the outline as well, so that it stays
// on its letter's line for readers that part lines by baseline.
struct MarkShift {
  std::int16_t dx = 0, dy = 0;
  friend auto operator<=>(const MarkShift&, const MarkShift&) = default;
};

// The copy's origin lies at least this far left of its letter's, more than
// the two glyphs may each stand off their places in the content.
inline constexpr double kMarkShiftMargin = 0.04;

// The units per em of the faces a line's glyphs are drawn from: `all` for
// every glyph when not 0, otherwise by the glyph's font index; 0 where a
// glyph is not to be drawn from a copy (a glyph looked up in the fallback
// face, or beyond the list).
struct FaceUnits {
  std::span<const std::uint16_t> by_font;
  std::uint16_t all = 0;

  std::uint16_t of(const typeset::PositionedGlyph& g) const {
    if (g.glyph_id > 0xFFFF) return 0;
    if (all != 0) return all;
    return g.font_index < by_font.size() ? by_font[g.font_index] : 0;
  }
};

// For each glyph of a line (visual order): the shift of the copy that draws
// it, for a mark of a right-to-left letter that does not already stand just
// left of its letter's origin on the baseline; none for every other glyph.
// Whether any glyph has one (`out` is then filled, else left empty).
bool mark_shifts(std::span<const typeset::PositionedGlyph> glyphs, const FaceUnits& units,
                 std::vector<std::optional<MarkShift>>& out);

}  // namespace vmr::pdf
