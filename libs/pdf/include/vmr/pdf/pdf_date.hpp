#pragma once
// Document dates: the free date texts of a document (normally a manifest's
// YYYY-MM-DDTHH:MM:SSZ) read as PDF dates for the Info dictionary and as XMP
// date texts for the metadata packet, and the escaping of XMP text. None of
// them fails: a text they cannot use gives no date or the default date.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vmr::pdf {

struct PdfDate {
  std::uint16_t year = 0;
  std::uint8_t month = 1;
  std::uint8_t day = 1;
  std::optional<std::uint8_t> hour, minute, second;  // all three or none
  std::optional<std::int8_t> offset_hours;
  std::uint8_t offset_minutes = 0;
  friend bool operator==(const PdfDate&, const PdfDate&) = default;
};

inline constexpr std::string_view kDefaultDateText = "2026-01-01T00:00:00Z";

std::optional<PdfDate> parse_pdf_date(std::string_view text);
// D:YYYYMMDD[HHmmSS[Z or +HH'mm]]
std::string format_pdf_date(const PdfDate& date);
std::string to_xmp_date(std::string_view text);
// Whether a date text names a real moment that both forms carry alike:
// YYYY-MM-DD, optionally followed by "T" or a space and HH:MM:SS, then
// optionally "Z" or a signed HH:MM offset (surrounding white space allowed),
// each field in its range and the day in its month. Texts that the two
// readers above only make the best of ("yesterday", a +25:00 offset, a
// 30 February) are not dates.
bool reads_as_date(std::string_view text);
std::string xml_escape(std::string_view text);

}  // namespace vmr::pdf
