/*
 * Relates a line's glyphs, held in visual order, to its text in logical order. LineWords::find
 * splits both at spaces and pairs the pieces, and LineWords::clusters then tells which characters
 * each glyph of a paired word stands for. It reads the glyph view that find stored, so find must
 * run first, and both work through one scratch list of clusters. Apart from that class,
 * logical_order gives the order in which to draw the glyphs, and mark_shifts works out how far the
 * marks on right-to-left letters are to be moved.
 */
#include "line_words.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "rounding.hpp"
#include "vmr/base/utf8.hpp"

namespace vmr::pdf {
namespace {

bool is_space(const typeset::PositionedGlyph& g) {
  return g.character && *g.character == U' ';
}

// UTF-8 continuation bytes have the form 10xxxxxx. An offset at or past the end is refused too, so
// a cluster outside its word fails here.
bool starts_character(std::string_view text, std::size_t at) {
  return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

}  // namespace

void LineWords::find(const typeset::LineLayout& line,
                     std::span<const typeset::PositionedGlyph> glyphs) {
  glyphs_ = glyphs;
  words_.clear();
  for (std::size_t i = 0; i < glyphs.size();) {
    if (is_space(glyphs[i])) {
      ++i;
      continue;
    }
    LineWord word;
    word.first = i;
    word.first_cluster = glyphs[i].cluster;
    // The lowest cluster is not always the first glyph's: in a right-to-left run the leftmost
    // glyph has the highest one.
    for (; i < glyphs.size() && !is_space(glyphs[i]); ++i)
      word.first_cluster = std::min(word.first_cluster, glyphs[i].cluster);
    word.end = i;
    words_.push_back(word);
  }

  texts_.clear();
  const std::string_view text = line.text;
  for (std::size_t pos = 0; pos < text.size();) {
    // Without a further space find gives npos, which is cut to the text's size; pos then passes
    // the end and the loop stops. Adjacent spaces yield no empty word.
    const std::size_t space = std::min(text.find(' ', pos), text.size());
    if (space > pos) texts_.push_back(text.substr(pos, space - pos));
    pos = space + 1;
  }
  // With differing counts no pairing can be relied on, so every word keeps its empty text.
  if (texts_.size() != words_.size()) return;

  order_.resize(words_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
  // Two right-to-left words whose first clusters are 6 and 0 get the order 1, 0, so the first text
  // goes to the second run.
  std::stable_sort(order_.begin(), order_.end(), [this](std::size_t a, std::size_t b) {
    return words_[a].first_cluster < words_[b].first_cluster;
  });
  for (std::size_t k = 0; k < order_.size(); ++k) {
    LineWord& word = words_[order_[k]];
    // The text is set before the check because fits reads it from the word.
    word.text = texts_[k];
    if (!fits(word)) word.text = {};
  }
}

void LineWords::sorted_clusters(const LineWord& word) {
  clusters_.clear();
  for (std::size_t i = word.first; i < word.end; ++i) clusters_.push_back(glyphs_[i].cluster);
  std::sort(clusters_.begin(), clusters_.end());
  clusters_.erase(std::unique(clusters_.begin(), clusters_.end()), clusters_.end());
}

// Every glyph's cluster begins a character of the word, and the glyph's own
// character is one of its cluster's.
bool LineWords::fits(const LineWord& word) {
  sorted_clusters(word);
  for (std::size_t i = word.first; i < word.end; ++i) {
    const typeset::PositionedGlyph& g = glyphs_[i];
    // Offsets count from the word's lowest cluster, so the subtraction cannot wrap, and the word's
    // place in the line does not matter.
    const std::size_t at = g.cluster - word.first_cluster;
    if (!starts_character(word.text, at)) return false;
    if (!g.character) continue;
    // A cluster's characters end where the next higher cluster of the word begins, or at the
    // word's end. In "office" with clusters 0, 1, 4 and 5, the glyph at 1 covers bytes 1 to 3,
    // "ffi".
    const auto next = std::upper_bound(clusters_.begin(), clusters_.end(), g.cluster);
    const std::size_t end =
        next == clusters_.end() ? word.text.size() : std::min<std::size_t>(*next - word.first_cluster, word.text.size());
    bool found = false;
    for (std::size_t pos = at; pos < end && !found;) {
      const auto d = utf8::decode(word.text, pos);
      found = d.code_point == *g.character;
      pos += d.length;
    }
    if (!found) return false;
  }
  return true;
}

// Gives one entry per glyph, in the word's visual order, or none when the word has no text. The
// entries are views into the line's text.
void LineWords::clusters(const LineWord& word, std::vector<Cluster>& out) {
  out.clear();
  if (word.text.empty()) return;
  sorted_clusters(word);
  for (std::size_t i = word.first; i < word.end; ++i) {
    const std::uint32_t cluster = glyphs_[i].cluster;
    const std::size_t at = cluster - word.first_cluster;
    const auto next = std::upper_bound(clusters_.begin(), clusters_.end(), cluster);
    const std::size_t end = next == clusters_.end()
                                ? word.text.size()
                                : std::min<std::size_t>(*next - word.first_cluster, word.text.size());
    std::size_t sharing = 0;
    // Counts the glyphs of this cluster, itself included. A letter and its mark in one cluster
    // both get the cluster's full text, and neither is alone.
    for (std::size_t j = word.first; j < word.end; ++j) sharing += glyphs_[j].cluster == cluster;
    out.push_back({word.text.substr(at, end - at), sharing == 1});
  }
}

// Counts code points by skipping continuation bytes, spaces included: "office" drawn with 4 glyphs
// gives 4 < 6, so true.
bool may_hold_ligatures(const typeset::LineLayout& line) {
  std::size_t characters = 0;
  for (const char c : line.text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return line.glyphs.size() < characters;
}

bool default_ignorable(char32_t c) {
  // Letters and marks are met most; none below U+2000 but these few is
  // default-ignorable.
  if (c < 0x2000 && c != 0x00AD && c != 0x034F && c != 0x061C && (c < 0x115F || c > 0x180F))
    return false;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}


namespace {

// Nonspacing marks have a bidi class of their own and give false here, so a cluster's direction
// comes from its letters.
bool right_to_left(const typeset::PositionedGlyph& g) {
  if (!g.character) return false;
  if (*g.character >= 0x05D0 && *g.character <= 0x05EA) return true;  // Hebrew letters
  const UCharDirection d = u_charDirection(static_cast<UChar32>(*g.character));
  return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}

}  // namespace

void logical_order(std::span<const typeset::PositionedGlyph> glyphs,
                   std::vector<std::size_t>& order) {
  const std::size_t n = glyphs.size();
  order.resize(n);
  // Both stay true when all clusters are equal or there are fewer than two glyphs; such a line
  // counts as read straight.
  bool rising = true, falling = true;
  for (std::size_t i = 1; i < n; ++i) {
    rising = rising && glyphs[i - 1].cluster <= glyphs[i].cluster;
    falling = falling && glyphs[i - 1].cluster >= glyphs[i].cluster;
  }
  // Sorted by cluster, the glyphs of one cluster in visual order: a line of
  // one direction is read straight or backwards, any other is sorted.
  for (std::size_t i = 0; i < n; ++i) order[i] = falling && !rising ? n - 1 - i : i;
  const auto by_cluster = [&](std::size_t a, std::size_t b) {
    return glyphs[a].cluster < glyphs[b].cluster;
  };
  if (!rising && !falling) std::stable_sort(order.begin(), order.end(), by_cluster);
  const bool backwards = falling && !rising;
  // Equal clusters are now adjacent in the order, so one pass finds each group.
  for (std::size_t first = 0; first < n;) {
    std::size_t end = first + 1;
    while (end < n && glyphs[order[end]].cluster == glyphs[order[first]].cluster) ++end;
    // For right-to-left glyphs with clusters 2, 0, 0 the order starts as 2, 1, 0: the pair is
    // already reversed and stays. In a sorted line the pair would still be 1, 2 and is turned
    // here.
    if (end - first > 1) {
      bool rtl = false;
      for (std::size_t k = first; k < end && !rtl; ++k) rtl = right_to_left(glyphs[order[k]]);
      // Reversed once the line is read backwards; a right-to-left cluster
      // wants its visual order reversed.
      if (rtl != backwards) std::reverse(order.begin() + first, order.begin() + end);
    }
    first = end;
  }
}

}  // namespace vmr::pdf

namespace vmr::pdf {
namespace {

// Hebrew points and accents (the nonspacing marks from U+0591 to U+05C7)
// answer without a property lookup, since pointed text asks for every glyph.
bool is_mark(const typeset::PositionedGlyph& g) {
  if (!g.character) return false;
  const char32_t c = *g.character;
  if (c < 0x0591) return c >= 0x0300 && u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK;
  // The code points left out, U+05BE, U+05C0, U+05C3 and U+05C6, are punctuation and not marks.
  if (c <= 0x05C7)
    return c <= 0x05BD || c == 0x05BF || c == 0x05C1 || c == 0x05C2 || c == 0x05C4 || c == 0x05C5 ||
           c == 0x05C7;
  if (c < 0x0600) return false;
  return u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK;
}

// Converts points to font units at the given size: 0.54 points at size 12 with 1000 units per em
// is 45. The range is checked before the cast, since converting a value that does not fit is
// undefined.
std::optional<std::int16_t> font_units(double points, float size, std::uint16_t upem,
                                       bool round_up) {
  const double units = points * upem / size;
  const double whole = round_up ? std::ceil(units) : round_half_away(units);
  if (!std::isfinite(whole) || std::fabs(whole) > 32767) return std::nullopt;
  return static_cast<std::int16_t>(whole);
}

}  // namespace

bool mark_shifts(std::span<const typeset::PositionedGlyph> glyphs, const FaceUnits& units,
                 std::vector<std::optional<MarkShift>>& out) {
  out.clear();
  const auto first_mark = std::find_if(glyphs.begin(), glyphs.end(), is_mark);
  // Lines without marks leave here, with the output empty.
  if (first_mark == glyphs.end()) return false;
  out.assign(glyphs.size(), std::nullopt);
  bool any = false;
  // From the cluster of the first mark.
  std::size_t from = static_cast<std::size_t>(first_mark - glyphs.begin());
  while (from > 0 && glyphs[from - 1].cluster == glyphs[from].cluster) --from;
  for (std::size_t first = from; first < glyphs.size();) {
    // A cluster of one right-to-left letter and its marks.
    std::size_t end = first, letters = 0, letter = 0;
    bool marks = false;
    const std::uint32_t cluster = glyphs[first].cluster;
    for (; end < glyphs.size() && glyphs[end].cluster == cluster; ++end) {
      if (is_mark(glyphs[end])) {
        marks = true;
      } else {
        // Holds the last glyph that is no mark, so it names the letter only while the count is 1.
        letter = end;
        ++letters;
      }
    }
    // With two letters in the cluster there is no single origin to measure from.
    if (marks && letters == 1 && right_to_left(glyphs[letter])) {
      const float letter_x = glyphs[letter].x;
      for (std::size_t i = first; i < end; ++i) {
        const typeset::PositionedGlyph& g = glyphs[i];
        // The height is the divisor in font_units, so it must be finite and above zero.
        if (i == letter || !std::isfinite(g.height) || !(g.height > 0)) continue;
        const std::uint16_t upem = units.of(g);
        if (upem == 0) continue;
        // Rounded up so that the margin is kept. A mark at 103 with its letter at 100, size 12 and
        // 1000 units per em needs 3.04 points, or 253.3 units; 254 puts the origin at 99.952,
        // while 253 would fall short of the margin.
        const auto dx = font_units(static_cast<double>(g.x) - letter_x + kMarkShiftMargin, g.height,
                                   upem, true);
        const auto dy = font_units(g.y, g.height, upem, false);
        // A shift that does not fit 16 bits leaves this mark without one; the others still get
        // theirs.
        if (!dx || !dy) continue;
        const MarkShift shift{*dx, *dy};
        // A zero shift would change nothing, so the glyph keeps no entry and does not count
        // towards the result.
        if (shift == MarkShift{}) continue;
        out[i] = shift;
        any = true;
      }
    }
    first = end;
  }
  // Callers thus find either one entry per glyph or an empty list.
  if (!any) out.clear();
  return any;
}

}  // namespace vmr::pdf
