#include "line_words.hpp"

#include <algorithm>

#include "vmr/base/utf8.hpp"

namespace vmr::pdf {
namespace {

bool is_space(const typeset::PositionedGlyph& g) {
  return g.character && *g.character == U' ';
}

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
    for (; i < glyphs.size() && !is_space(glyphs[i]); ++i)
      word.first_cluster = std::min(word.first_cluster, glyphs[i].cluster);
    word.end = i;
    words_.push_back(word);
  }

  texts_.clear();
  const std::string_view text = line.text;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t space = std::min(text.find(' ', pos), text.size());
    if (space > pos) texts_.push_back(text.substr(pos, space - pos));
    pos = space + 1;
  }
  if (texts_.size() != words_.size()) return;

  order_.resize(words_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
  std::stable_sort(order_.begin(), order_.end(), [this](std::size_t a, std::size_t b) {
    return words_[a].first_cluster < words_[b].first_cluster;
  });
  for (std::size_t k = 0; k < order_.size(); ++k) {
    LineWord& word = words_[order_[k]];
    word.text = texts_[k];
    word.logical = k;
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
    const std::size_t at = g.cluster - word.first_cluster;
    if (!starts_character(word.text, at)) return false;
    if (!g.character) continue;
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
    for (std::size_t j = word.first; j < word.end; ++j) sharing += glyphs_[j].cluster == cluster;
    out.push_back({word.text.substr(at, end - at), sharing == 1});
  }
}

bool may_hold_ligatures(const typeset::LineLayout& line) {
  std::size_t characters = 0;
  for (const char c : line.text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return line.glyphs.size() < characters;
}

}  // namespace vmr::pdf
