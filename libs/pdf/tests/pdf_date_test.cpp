/*
 * Drives the date and XML text helpers through tables of literal inputs and expected strings. The
 * same text goes through two separate paths: parse_pdf_date followed by format_pdf_date gives the
 * PDF form, while to_xmp_date works straight from the text, so the two can disagree on odd input.
 * reads_as_date is held to a stricter standard than either.
 */
#include "vmr/pdf/pdf_date.hpp"

#include <gtest/gtest.h>

namespace vmr::pdf {
namespace {

// Folds a failed parse into the word "none", so one expected string per row covers both outcomes.
std::string pdf_date(std::string_view text) {
  const auto date = parse_pdf_date(text);
  return date ? format_pdf_date(*date) : "none";
}

TEST(PdfDate, PdfAndXmpForms) {
  struct Case {
    std::string_view text;
    std::string_view pdf;
    std::string_view xmp;
  };
  // The PDF path clamps out-of-range fields where the XMP path keeps them: month 13, day 45
  // becomes 1231 in one and stays 2025-13-45 in the other. Text that to_xmp_date can't use gives
  // the fixed date 2026-01-01T00:00:00Z, never an empty string.
  const Case cases[] = {
      {"2025-03-01T10:20:30Z", "D:20250301102030Z", "2025-03-01T10:20:30Z"},
      {"D:2025-03-01", "D:20250301000000Z", "2025-03-01T00:00:00Z"},
      {"2025-03-01 10:20:30", "D:20250301102030Z", "2025-03-01T10:20:30Z"},
      {"2025-03-01T10:20:30+05:30", "D:20250301102030+05'30", "2025-03-01T10:20:30+05:30"},
      {"2025-03-01T10:20:30-05:30", "D:20250301102030-05'30", "2025-03-01T10:20:30-05:30"},
      {"2025-03-01T10:20:30+5", "D:20250301102030", "2025-03-01T10:20:30+5"},
      {"2025-03-01T10:20:30+0200", "D:20250301102030+02'00", "2025-03-01T10:20:30+0200"},
      {"2025-03-01T10:20:30.5Z", "D:20250301102030Z", "2025-03-01T10:20:30.5Z"},
      {"2025-03-01T10:20", "D:20250301", "2025-03-01T10:20"},
      {"2025-03-01T1x:20:30", "none", "2025-03-01T1x:20:30Z"},
      {"20250301102030", "D:20250301102030Z", "2025-03-01T10:20:30Z"},
      {"20250301102030+02'00", "D:20250301102030Z", "2025-03-01T10:20:30Z"},
      {"D:202503011020", "D:20250301102000Z", "2026-01-01T00:00:00Z"},
      {"20250301", "D:20250301", "2026-01-01T00:00:00Z"},
      {"2025-13-45", "D:20251231000000Z", "2025-13-45T00:00:00Z"},
      {"2025-00-00T25:61:61+30:99", "D:20250101235959+23'59", "2025-00-00T25:61:61+30:99"},
      {"  2025-03-01  ", "D:20250301000000Z", "2025-03-01T00:00:00Z"},
      {"", "none", "2026-01-01T00:00:00Z"},
      {" \t ", "none", "2026-01-01T00:00:00Z"},
      {"2025-03-0\xD7\x90", "none", "2025-03-0\xD7\x90"},  // a field ends inside a character
      {"yesterday", "none", "2026-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pdf_date(c.text), c.pdf) << c.text;
    EXPECT_EQ(to_xmp_date(c.text), c.xmp) << c.text;
  }
}

TEST(PdfDate, XmlEscape) {
  EXPECT_EQ(xml_escape("a&b\t<c>\"d\"'e'"), "a&amp;b\t&lt;c&gt;&quot;d&quot;&apos;e&apos;");
  // XML 1.0 forbids control characters other than tab, line feed and carriage return, so 0x0B and
  // 0x01 vanish while the line ends stay.
  EXPECT_EQ(xml_escape("x\x0By\x01z\n\r"), "xyz\n\r");
  EXPECT_EQ(xml_escape("שלום\x7F"), "שלום\x7F");
  EXPECT_EQ(xml_escape("bad\xFF"), "bad\xEF\xBF\xBD");  // stays valid UTF-8
}

// Nothing is clamped here: a 13th month or a 29 February outside a leap year is refused, and the
// offset needs its colon, so +0530 fails although the PDF path above reads +0200.
TEST(PdfDate, WhatReadsAsADate) {
  const struct {
    const char* text;
    bool date;
  } cases[] = {
      {"2025-03-01T10:20:30Z", true},
      {" 2025-03-01 10:20:30 ", true},
      {"2025-03-01", true},
      {"2025-03-01T10:20:30+05:30", true},
      {"2025-03-01T10:20:30-23:59", true},
      {"2024-02-29T00:00:00Z", true},
      {"yesterday", false},
      {"", false},
      {"2025-03-01T10:20:30+25:00", false},
      {"2025-03-01T10:20:30+05:60", false},
      {"2025-03-01T10:20:30+0530", false},
      {"2025-02-29T00:00:00Z", false},
      {"2025-13-01", false},
      {"2025-03-00", false},
      {"2025-03-01T24:00:00Z", false},
      {"2025-03-01T10:20", false},
      {"2025-03-01T10:20:30.5Z", false},
      {"D:20250301102030Z", false},
      {"2025-03-01Tomorrow", false},
  };
  for (const auto& c : cases) EXPECT_EQ(reads_as_date(c.text), c.date) << c.text;
}

}  // namespace
}  // namespace vmr::pdf
