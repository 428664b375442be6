/*
 * Turns document dates into and out of PDF and XMP notation, and escapes text for the XMP packet.
 * parse_pdf_date strips the prefix with date_body, picks the dashed or the compact reader by where
 * the hyphens stand, and fills a PdfDate through set_day, set_time and set_offset, which clamp
 * what they are given. format_pdf_date writes a PdfDate back and stops at the first part that is
 * unset. to_xmp_date rearranges the text itself without building a PdfDate, while reads_as_date is
 * a strict test that accepts real calendar dates only. The functions share no state.
 */
#include "vmr/pdf/pdf_date.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "vmr/base/utf8.hpp"
#include "vmr/base/white_space.hpp"

namespace vmr::pdf {
namespace {

// A UTF-8 continuation byte has the form 10xxxxxx, so a position in front of one lies inside a
// character. The end of the text counts as a boundary.
bool is_boundary(std::string_view s, std::size_t at) {
  return at >= s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80;
}

// s[begin, end) as an unsigned decimal (a leading "+" allowed); nullopt when
// the range leaves the text, splits a character or holds another byte.
std::optional<std::uint32_t> read_unsigned(std::string_view s, std::size_t begin, std::size_t end) {
  if (end > s.size() || begin >= end || !is_boundary(s, begin) || !is_boundary(s, end))
    return std::nullopt;
  std::string_view field = s.substr(begin, end - begin);
  // The sign goes first, so "+7" reads as 7, and a lone "+" leaves an empty field, which is
  // refused.
  if (field.front() == '+') field.remove_prefix(1);
  if (field.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Stopping here keeps the next multiplication by ten far below the 32-bit limit, however many
    // digits the range holds.
    if (value > 0xFFFFFF) return std::nullopt;
  }
  return value;
}

// A signed decimal of the range -128..127.
std::optional<int> read_signed(std::string_view s, std::size_t begin, std::size_t end) {
  if (end > s.size() || begin >= end || !is_boundary(s, begin) || !is_boundary(s, end))
    return std::nullopt;
  bool negative = false;
  std::size_t at = begin;
  if (s[at] == '-') {
    negative = true;
    ++at;
  } else if (s[at] == '+') {
    ++at;
  }
  if (at == end) return std::nullopt;
  int value = 0;
  for (; at < end; ++at) {
    if (s[at] < '0' || s[at] > '9') return std::nullopt;
    value = value * 10 + (s[at] - '0');
    // 128 has to pass here because the sign is applied later: "-128" is valid, while "128" is
    // refused by the test after the loop.
    if (value > 128) return std::nullopt;
  }
  value = negative ? -value : value;
  if (value > 127) return std::nullopt;
  return value;
}

// The trimmed text without its "D:" prefix; nullopt when shorter than 2 bytes.
std::optional<std::string_view> date_body(std::string_view text) {
  std::string_view s = utf8::trim_white_space(text);
  if (s.size() < 2) return std::nullopt;
  if (s.starts_with("D:")) s.remove_prefix(2);
  return s;
}

// Values beyond the clock are lowered to its last one, so a leap second of 60 is stored as 59.
void set_time(PdfDate& date, std::uint32_t h, std::uint32_t m, std::uint32_t s) {
  date.hour = static_cast<std::uint8_t>(std::min<std::uint32_t>(h, 23));
  date.minute = static_cast<std::uint8_t>(std::min<std::uint32_t>(m, 59));
  date.second = static_cast<std::uint8_t>(std::min<std::uint32_t>(s, 59));
}

// Out-of-range fields move to the nearest limit and are not refused: month 0 becomes 1, month 13
// becomes 12.
void set_day(PdfDate& date, std::uint32_t y, std::uint32_t m, std::uint32_t d) {
  date.year = static_cast<std::uint16_t>(std::min<std::uint32_t>(y, 9999));
  date.month = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(m, 1, 12));
  date.day = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(d, 1, 31));
}

void set_offset(PdfDate& date, int hours, std::uint32_t minutes) {
  date.offset_hours = static_cast<std::int8_t>(std::clamp(hours, -23, 23));
  date.offset_minutes = static_cast<std::uint8_t>(std::min<std::uint32_t>(minutes, 59));
}

// Fields are read by fixed position, as in YYYY-MM-DDThh:mm:ss+hh:mm. The caller has made sure of
// at least 10 bytes and of both hyphens.
std::optional<PdfDate> parse_dashed(std::string_view s) {
  const auto y = read_unsigned(s, 0, 4);
  const auto m = read_unsigned(s, 5, 7);
  const auto d = read_unsigned(s, 8, 10);
  if (!y || !m || !d) return std::nullopt;
  PdfDate date;
  set_day(date, *y, *m, *d);
  // A date with no time after the day is taken as midnight UTC.
  if (s.size() == 10 || (s[10] != 'T' && s[10] != ' ')) {
    set_time(date, 0, 0, 0);
    set_offset(date, 0, 0);
    return date;
  }
  // The length is tested first, so that index 16 lies inside the text. A time of another shape is
  // dropped and the date is kept without one.
  if (s.size() - 11 < 8 || s[13] != ':' || s[16] != ':') return date;
  const auto hh = read_unsigned(s, 11, 13);
  const auto mm = read_unsigned(s, 14, 16);
  const auto ss = read_unsigned(s, 17, 19);
  if (!hh || !mm || !ss) return std::nullopt;
  set_time(date, *hh, *mm, *ss);
  // Z, or anything else that is not a sign, is read as UTC.
  if (s.size() == 19 || (s[19] != '+' && s[19] != '-')) {
    set_offset(date, 0, 0);
    return date;
  }
  const int sign = s[19] == '+' ? 1 : -1;
  const std::size_t r = 20;  // the offset text starts here
  const std::size_t colon = s.find(':', r);
  if (colon != std::string_view::npos) {
    const auto hours = read_signed(s, r, colon);
    // At most two bytes after the colon are read as minutes. An offset that ends in the colon
    // leaves an empty range and fails the parse.
    const auto minutes = read_unsigned(s, colon + 1, std::min(colon + 3, s.size()));
    if (!hours || !minutes) return std::nullopt;
    set_offset(date, *hours * sign, *minutes);
  } else if (s.size() - r > 1) {
    const auto hours = read_signed(s, r, r + 2);
    if (!hours) return std::nullopt;
    set_offset(date, *hours * sign, 0);
  }
  return date;
}

// The length decides how much is read: 8 to 11 bytes give a date alone, 12 or 13 add hours and
// minutes with zero seconds, 14 or more add the seconds.
std::optional<PdfDate> parse_compact(std::string_view s) {
  if (s.size() < 8) return std::nullopt;
  const auto y = read_unsigned(s, 0, 4);
  const auto m = read_unsigned(s, 4, 6);
  const auto d = read_unsigned(s, 6, 8);
  if (!y || !m || !d) return std::nullopt;
  PdfDate date;
  set_day(date, *y, *m, *d);
  if (s.size() < 12) return date;
  const auto hh = read_unsigned(s, 8, 10);
  const auto mm = read_unsigned(s, 10, 12);
  if (!hh || !mm) return std::nullopt;
  const auto ss = s.size() >= 14 ? read_unsigned(s, 12, 14) : std::optional<std::uint32_t>(0);
  // Seconds that cannot be read count as 0, unlike an unreadable hour or minute, which has already
  // failed the parse.
  set_time(date, *hh, *mm, ss.value_or(0));
  set_offset(date, 0, 0);
  return date;
}

// Exactly `width` ASCII digits at s[at..] as a number, nullopt otherwise.
std::optional<unsigned> digits(std::string_view s, std::size_t at, std::size_t width) {
  if (at + width > s.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(s[i] - '0');
  }
  return value;
}

// The month must be 1 to 12, since it indexes the table. Century years are leap only when
// divisible by 400, so year 1900 gives 28 days for February and 2000 gives 29.
unsigned days_in_month(unsigned year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool reads_as_date(std::string_view text) {
  const std::string_view s = utf8::trim_white_space(text);
  const auto year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
  // The digit reads are tested first: a day that was read proves that 10 bytes exist, so both
  // hyphen positions can be indexed.
  if (!year || !month || !day || s[4] != '-' || s[7] != '-') return false;
  if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month)) return false;
  if (s.size() == 10) return true;
  if (s[10] != 'T' && s[10] != ' ') return false;
  const auto hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
  if (!hour || !minute || !second || s[13] != ':' || s[16] != ':') return false;
  if (*hour > 23 || *minute > 59 || *second > 59) return false;
  const std::string_view zone = s.substr(19);
  if (zone.empty() || zone == "Z") return true;
  const auto zone_hours = digits(zone, 1, 2), zone_minutes = digits(zone, 4, 2);
  // The size test comes first and guards the three index reads after it.
  return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':' && zone_hours &&
         zone_minutes && *zone_hours <= 23 && *zone_minutes <= 59;
}

std::optional<PdfDate> parse_pdf_date(std::string_view text) {
  const auto s = date_body(text);
  if (!s) return std::nullopt;
  if (s->size() >= 10 && (*s)[4] == '-' && (*s)[7] == '-') return parse_dashed(*s);
  return parse_compact(*s);
}

std::string format_pdf_date(const PdfDate& date) {
  std::string out = fmt::format("D:{:04}{:02}{:02}", date.year, date.month, date.day);
  // The time is written only when all three of its parts are set.
  if (!date.hour || !date.minute || !date.second) return out;
  out += fmt::format("{:02}{:02}{:02}", *date.hour, *date.minute, *date.second);
  if (!date.offset_hours) return out;
  const int hours = *date.offset_hours;
  if (hours == 0 && date.offset_minutes == 0) {
    out += 'Z';
  } else {
    // The sign is written on its own and the hours are made positive, so -5 hours and 30 minutes
    // give -05'30.
    out += fmt::format("{}{:02}'{:02}", hours < 0 ? '-' : '+', hours < 0 ? -hours : hours,
                       date.offset_minutes);
  }
  return out;
}

std::string to_xmp_date(std::string_view text) {
  const auto body = date_body(text);
  // Short text gets the default, which also makes the reads at 4 and 7 valid below.
  if (!body || body->size() <= 9) return std::string(kDefaultDateText);
  const std::string_view s = *body;
  if (s[4] == '-' && s[7] == '-') {
    std::string out(s);
    if (s.size() == 10) return out + "T00:00:00Z";
    const std::size_t space = out.find(' ');
    if (space != std::string::npos) out[space] = 'T';
    // A full time without a zone is marked as UTC; a longer text keeps its own tail.
    if (s.size() == 19) out += 'Z';
    return out;
  }
  if (s.size() >= 14 &&
      std::all_of(s.begin(), s.begin() + 14, [](char c) { return c >= '0' && c <= '9'; })) {
    return fmt::format("{}-{}-{}T{}:{}:{}Z", s.substr(0, 4), s.substr(4, 2), s.substr(6, 2),
                       s.substr(8, 2), s.substr(10, 2), s.substr(12, 2));
  }
  return std::string(kDefaultDateText);
}

// Both kinds of quote are escaped too, so the result fits an attribute value as well as element
// text.
std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    // Invalid bytes become U+FFFD, so the packet stays valid UTF-8.
    const auto d = utf8::decode(text, pos);
    pos += d.length;
    switch (d.code_point) {
      case '"':
        out += "&quot;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\t':
      case '\n':
      case '\r':
        out += static_cast<char>(d.code_point);
        break;
      default:
        // Other control characters below U+0020 are dropped, because XML 1.0 cannot carry them
        // even as references.
        if (d.code_point >= 0x20) utf8::append(out, d.code_point);
    }
  }
  return out;
}

}  // namespace vmr::pdf
