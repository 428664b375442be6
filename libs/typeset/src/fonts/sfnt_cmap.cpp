/*
 * Maps Unicode code points to glyph numbers from a font's cmap table. The CharMap constructor
 * keeps the Unicode subtables in formats 4 and 12, in table order, and glyph_for asks them in turn
 * until one gives a nonzero glyph. Both formats are searched by bisection, which relies on ranges
 * sorted by their end.
 */
#include "vmr/typeset/fonts/sfnt.hpp"

namespace vmr::typeset::sfnt {
namespace {

std::optional<std::uint16_t> format4_glyph(Bytes sub, char32_t cp) {
  if (cp > 0xFFFF) return std::nullopt;
  const auto seg_x2 = read_u16(sub, 6);
  if (!seg_x2 || *seg_x2 < 2) return std::nullopt;
  const std::size_t segments = *seg_x2 / 2;
  const std::size_t ends = 14;
  // The extra 2 steps over the padding word between the end and start arrays.
  const std::size_t starts = ends + *seg_x2 + 2;
  const std::size_t deltas = starts + *seg_x2;
  const std::size_t range_offsets = deltas + *seg_x2;
  // First segment whose end is not below the code point.
  std::size_t low = 0;
  std::size_t high = segments;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const auto end = read_u16(sub, ends + mid * 2);
    if (!end) return std::nullopt;
    if (*end < cp)
      low = mid + 1;
    else
      high = mid;
  }
  if (low == segments) return std::nullopt;
  const auto start = read_u16(sub, starts + low * 2);
  const auto delta = read_u16(sub, deltas + low * 2);
  const auto range_offset = read_u16(sub, range_offsets + low * 2);
  if (!start || !delta || !range_offset || cp < *start) return std::nullopt;
  // The sum wraps at 16 bits, as the format intends: 0x05D0 with delta 0xFA40 is 0x10010, which
  // gives glyph 16.
  if (*range_offset == 0) return static_cast<std::uint16_t>(cp + *delta);
  // The offset counts in bytes from its own slot in the range offset array, not from the start of
  // the subtable.
  const std::size_t at = range_offsets + low * 2 + *range_offset + 2 * (cp - *start);
  const auto glyph = read_u16(sub, at);
  if (!glyph || *glyph == 0) return std::nullopt;
  return static_cast<std::uint16_t>(*glyph + *delta);
}

std::optional<std::uint16_t> format12_glyph(Bytes sub, char32_t cp) {
  const auto declared = read_u32(sub, 12);
  if (!declared || sub.size() < 16) return std::nullopt;
  // Capping the declared count to the groups that fit keeps the unchecked reads below in bounds.
  const std::size_t groups = std::min<std::size_t>(*declared, (sub.size() - 16) / 12);
  std::size_t low = 0;
  std::size_t high = groups;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (*read_u32(sub, 16 + mid * 12 + 4) < cp)
      low = mid + 1;
    else
      high = mid;
  }
  if (low == groups) return std::nullopt;
  const std::size_t at = 16 + low * 12;
  const std::uint32_t start = *read_u32(sub, at);
  const std::uint32_t first_glyph = *read_u32(sub, at + 8);
  if (cp < start) return std::nullopt;
  // Added in 64 bits so that a large first glyph cannot wrap round and pass the 16-bit check.
  const std::uint64_t glyph = std::uint64_t{first_glyph} + (cp - start);
  if (glyph > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(glyph);
}

bool is_unicode_encoding(std::uint16_t platform, std::uint16_t encoding) {
  return platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
}

}  // namespace

CharMap::CharMap(Bytes cmap) {
  const auto count = read_u16(cmap, 2);
  if (!count) return;
  for (std::size_t i = 0; i < *count; ++i) {
    const std::size_t at = 4 + i * 8;
    const auto platform = read_u16(cmap, at);
    const auto encoding = read_u16(cmap, at + 2);
    const auto offset = read_u32(cmap, at + 4);
    if (!platform || !encoding || !offset) break;
    if (!is_unicode_encoding(*platform, *encoding)) continue;
    // The subtable view runs to the end of the table, whatever length it declares; the min keeps
    // the subtraction from wrapping when the offset lies past the end.
    const auto sub =
        sub_range(cmap, *offset, cmap.size() - std::min<std::size_t>(*offset, cmap.size()));
    if (!sub) continue;
    const auto format = read_u16(*sub, 0);
    if (format && (*format == 4 || *format == 12)) subtables_.push_back(Subtable{*format, *sub});
  }
}

std::optional<std::uint16_t> CharMap::glyph_for(char32_t cp) const {
  for (const Subtable& sub : subtables_) {
    const auto glyph =
        sub.format == 4 ? format4_glyph(sub.bytes, cp) : format12_glyph(sub.bytes, cp);
    // Glyph 0 is the missing glyph, so the search goes on to the next subtable.
    if (glyph && *glyph != 0) return glyph;
  }
  return std::nullopt;
}

}  // namespace vmr::typeset::sfnt
