/*
 * Turns the raw bytes of a font's name record into UTF-8 text. decode_name picks the decoder by
 * platform and, for platform 3, also by encoding; other combinations give nothing.
 */
#include "vmr/base/utf8.hpp"
#include "vmr/typeset/fonts/sfnt.hpp"

namespace vmr::typeset::sfnt {
namespace {

std::string decode_utf16be(Bytes bytes) {
  std::string out;
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t unit = (char32_t{bytes[2 * i]} << 8) | bytes[2 * i + 1];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
      const char32_t low = (char32_t{bytes[2 * i + 2]} << 8) | bytes[2 * i + 3];
      if (low >= 0xDC00 && low < 0xE000) {
        // For example, D835 DC00 gives 0x10000 + 0xD400 + 0 = 0x1D400. Both units are used up,
        // hence the extra step of i.
        utf8::append(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    utf8::append(out, unit);  // a lone surrogate becomes U+FFFD
  }
  // An odd last byte is half a unit and becomes one replacement character.
  if (bytes.size() % 2 != 0) utf8::append(out, utf8::kReplacement);
  return out;
}

std::string decode_utf8_lossy(Bytes bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = utf8::decode(text, pos);
    utf8::append(out, d.code_point);
    // The loop ends only if decode reports a length of at least 1, even for a bad byte.
    pos += d.length;
  }
  return out;
}

}  // namespace

std::optional<std::string> decode_name(const NameRecord& record) {
  switch (record.platform_id) {
    case 0:
      return decode_utf16be(record.string);
    case 1:
      return decode_utf8_lossy(record.string);
    case 3:
      if (record.encoding_id == 0 || record.encoding_id == 1) return decode_utf16be(record.string);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace vmr::typeset::sfnt
