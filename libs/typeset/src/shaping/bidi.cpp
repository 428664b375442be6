#include "vmr/typeset/shaping/bidi.hpp"

#include <algorithm>
#include <limits>
#include <memory>

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include "vmr/base/utf8.hpp"

namespace vmr::typeset {
namespace {

struct BidiCloser {
  void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

// Text whose only strong characters are right to left, without numbers,
// explicit marks and controls or paragraph separators, comes out of the
// algorithm at level 1 throughout: the paragraph is right to left, marks take
// the class of what comes before them (or of the paragraph's start), and
// neutrals between right-to-left letters and the paragraph's edges resolve
// right to left. Most of a Hebrew book is such text, and skips the algorithm.
bool only_right_to_left(std::string_view text) {
  bool strong = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = utf8::decode(text, pos);
    pos += d.length;
    switch (u_charDirection(static_cast<UChar32>(d.code_point))) {
      case U_RIGHT_TO_LEFT:
        strong = true;
        break;
      case U_DIR_NON_SPACING_MARK:
      case U_WHITE_SPACE_NEUTRAL:
      case U_OTHER_NEUTRAL:
      case U_SEGMENT_SEPARATOR:
      case U_COMMON_NUMBER_SEPARATOR:
      case U_EUROPEAN_NUMBER_SEPARATOR:
      case U_EUROPEAN_NUMBER_TERMINATOR:
        break;
      default:
        return false;
    }
  }
  return strong;
}

}  // namespace

BidiLevels paragraph_bidi_levels(std::string_view text) {
  BidiLevels out;
  if (only_right_to_left(text)) {
    out.levels.assign(text.size(), 1);
    out.is_rtl = true;
    return out;
  }
  out.levels.assign(text.size(), 0);
  if (text.empty()) return out;

  // UTF-16 for the algorithm, remembering where each code point starts in
  // both forms; invalid bytes count as U+FFFD, one unit each.
  std::vector<UChar> units;
  units.reserve(text.size());
  std::vector<std::size_t> byte_starts;  // parallel to the code points
  std::vector<std::size_t> unit_starts;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = utf8::decode(text, pos);
    byte_starts.push_back(pos);
    unit_starts.push_back(units.size());
    if (d.code_point >= 0x10000) {
      units.push_back(static_cast<UChar>(0xD800 + ((d.code_point - 0x10000) >> 10)));
      units.push_back(static_cast<UChar>(0xDC00 + ((d.code_point - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<UChar>(d.code_point));
    }
    pos += d.length;
  }
  if (units.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return out;

  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, BidiCloser> bidi(
      ubidi_openSized(static_cast<std::int32_t>(units.size()), 0, &status));
  if (U_FAILURE(status) || !bidi) return out;
  ubidi_setPara(bidi.get(), units.data(), static_cast<std::int32_t>(units.size()),
                UBIDI_DEFAULT_LTR, nullptr, &status);
  if (U_FAILURE(status)) return out;
  const UBiDiLevel* levels = ubidi_getLevels(bidi.get(), &status);
  if (U_FAILURE(status) || levels == nullptr) return out;

  out.is_rtl = (ubidi_getParaLevel(bidi.get()) & 1) != 0;
  for (std::size_t i = 0; i < byte_starts.size(); ++i) {
    const std::size_t end = i + 1 < byte_starts.size() ? byte_starts[i + 1] : text.size();
    std::fill(out.levels.begin() + static_cast<std::ptrdiff_t>(byte_starts[i]),
              out.levels.begin() + static_cast<std::ptrdiff_t>(end), levels[unit_starts[i]]);
  }
  return out;
}

std::vector<std::size_t> visual_order(std::span<const std::uint8_t> levels) {
  std::vector<std::size_t> order;
  visual_order(levels, order);
  return order;
}

void visual_order(std::span<const std::uint8_t> levels, std::vector<std::size_t>& order) {
  order.resize(levels.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (levels.empty()) return;
  const auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
  const std::uint8_t lowest_odd = (*lo & 1) ? *lo : static_cast<std::uint8_t>(*lo + 1);
  for (int level = *hi; level >= lowest_odd; --level) {
    for (std::size_t i = 0; i < order.size();) {
      if (levels[order[i]] < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < order.size() && levels[order[j]] >= level) ++j;
      std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                   order.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
}

}  // namespace vmr::typeset
