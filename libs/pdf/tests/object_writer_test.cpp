/*
 * Checks the text the PDF writer produces, from single numbers and strings through dictionaries to
 * a whole file with its cross-reference table. Number text is compared with std::to_chars output
 * over sweeps and random floats. A number that cannot be written becomes 0 and is remembered until
 * it is taken; that memory outlives the call, so a test that causes one must take it before a
 * later check relies on finding none. The last tests write objects, finish the file and follow the
 * offsets back.
 */
#include "vmr/pdf/object_writer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace vmr::pdf {
namespace {

TEST(ObjectWriter, RealsAreShortestSinglePrecisionText) {
  struct Case {
    float value;
    const char* text;
  };
  // The sums are done in single precision, so the text shows the float that results and not the
  // decimal sum: 56.69 + 28.346 prints as 85.035995 and not 85.036. Floats just below 2^31 are 128
  // apart, which gives 2147483520.
  const Case cases[] = {
      {3.0f, "3"},
      {-12.0f, "-12"},
      {0.25f, "0.25"},
      {56.69f + 28.346f, "85.035995"},
      {28.346f - 5.67f - 14.17f, "8.5060005"},
      {595.28f + (28.346f + 28.346f), "651.97205"},
      {-0.0f, "0"},
      {1e-7f, "0.0000001"},  // never an exponent form
      {2147483520.0f, "2147483520"},  // the largest below 2^31
  };
  for (const Case& c : cases) EXPECT_EQ(real_text(c.value), c.text) << c.text;
  EXPECT_EQ(take_unwritable_real(), std::nullopt);
  // Every finite text reads back to the same float.
  for (const float v : {0.1f, 1.0f / 3.0f, 841.89f, 1e9f, 123456.79f})
    EXPECT_EQ(std::strtof(real_text(v).c_str(), nullptr), v);
}

// The general shortest-digits text, which every number's text must equal
// byte for byte whichever road wrote it.
std::string general_text(float value) {
  if (!writable_real(value)) value = 0.0f;
  // Negative zero compares equal to zero, so this replaces it with plain zero and keeps to_chars
  // from writing -0.
  if (value == 0.0f) value = 0.0f;
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

// Counts the values whose text differs from the general one, showing the
// first few.
class TextCheck {
 public:
  void operator()(float v) {
    for (const float w : {v, -v}) {
      const std::string text = real_text(w), general = general_text(w);
      if (text == general) continue;
      // Prints five mismatches at most, while wrong_ goes on counting for the destructor's final
      // check.
      if (++wrong_ <= 5) ADD_FAILURE() << std::hexfloat << w << ": " << text << " against " << general;
    }
  }
  // v and its float neighbours on each side.
  void around(float v, int neighbours) {
    float below = v, above = v;
    (*this)(v);
    for (int i = 0; i < neighbours; ++i) {
      below = std::nextafter(below, -std::numeric_limits<float>::infinity());
      above = std::nextafter(above, std::numeric_limits<float>::infinity());
      (*this)(below);
      (*this)(above);
    }
  }
  // The verdict falls at the end of the scope. Each check is declared after its SCOPED_TRACE and
  // is therefore destroyed first, so a failure here still carries the name of the sweep.
  ~TextCheck() { EXPECT_EQ(wrong_, 0); }

 private:
  long wrong_ = 0;
};

TEST(ObjectWriter, RealTextsEqualTheGeneralShortestText) {
  struct Sweep {
    const char* what;
    std::int64_t first, last, step;  // hundredths
    int neighbours;
  };
  // The two-decimal limit is 65536, or 6553600 hundredths. The last sweep ends at 17000000, past
  // 2^24 = 16777216, above which a float can no longer hold each whole number. The steps 61 and
  // 9973 thin out the long ranges.
  const Sweep sweeps[] = {
      {"every hundredth of a page's range", 0, 200000, 1, 1},
      {"hundredths up to the two-decimal limit", 200000, 6600000, 61, 1},
      {"hundredths just below the two-decimal limit", 6550000, 6553600, 1, 2},
      {"numbers up to and past the whole-number limit", 6600000, 1700000000, 9973, 1},
  };
  for (const Sweep& s : sweeps) {
    SCOPED_TRACE(s.what);
    TextCheck check;
    // k stays a whole number of hundredths, so long sweeps gather no rounding error; the division
    // is done in double and narrowed to float once.
    for (std::int64_t k = s.first; k <= s.last; k += s.step)
      check.around(static_cast<float>(static_cast<double>(k) / 100.0), s.neighbours);
  }
  {
    SCOPED_TRACE("limits and special values");
    TextCheck check;
    for (const float v : {65536.0f, 16777216.0f, 2147483648.0f, 1.0f, 0.01f, 0.005f, 0.125f,
                          0.0f, std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::min(), 1e-7f, 8388608.0f, 32768.0f})
      check.around(v, 4);
    check(std::numeric_limits<float>::infinity());
    check(std::nanf(""));
    check(std::numeric_limits<float>::max());
  }
  {
    SCOPED_TRACE("floats of every magnitude");
    TextCheck check;
    std::mt19937 random(20260101);
    // Every 32-bit pattern is a float, so random ones spread over all exponents and can include
    // NaN and infinities; the fixed seed repeats the same patterns in each run.
    for (int i = 0; i < 200000; ++i) check(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
    // Numbers as a page computes them: sums and products of hundredths.
    std::uniform_int_distribution<int> hundredths(-200000, 200000);
    for (int i = 0; i < 50000; ++i) {
      const float a = static_cast<float>(hundredths(random)) / 100.0f;
      const float b = static_cast<float>(hundredths(random)) / 100.0f;
      check(a + b);
      check(a * 0.001f * b);
      check(std::round(a * b) / 100.0f);
    }
  }
  // Clears the value left by the infinities and out-of-range floats above; otherwise the next test
  // would take that one, since the first is kept.
  take_unwritable_real();
}

TEST(ObjectWriter, NumbersAReaderCannotTakeAreWrittenAsZeroAndKept) {
  const float inf = std::numeric_limits<float>::infinity();
  for (const float v : {std::nanf(""), inf, -inf, 1e30f, -2147483648.0f}) {
    EXPECT_EQ(real_text(v), "0") << v;
    // A good number written in between must not disturb the remembered one.
    EXPECT_EQ(real_text(5.0f), "5");
    const auto kept = take_unwritable_real();
    ASSERT_TRUE(kept) << v;
    EXPECT_TRUE(std::isnan(v) ? std::isnan(*kept) : *kept == v) << v;
    EXPECT_EQ(take_unwritable_real(), std::nullopt) << "taking clears it";
  }
  // The first one is kept.
  real_text(inf);
  real_text(-1e30f);
  EXPECT_EQ(take_unwritable_real(), inf);
}

TEST(ObjectWriter, NamesStringsAndTextStrings) {
  struct Case {
    const char* what;
    std::string (*write)(std::string_view);
    std::string_view input;
    std::string_view expected;
  };
  const auto name = [](std::string_view s) {
    std::string out;
    append_name(out, s);
    return out;
  };
  const auto text = [](std::string_view s) {
    std::string out;
    append_text_string(out, s);
    return out;
  };
  const auto bytes = [](std::string_view s) {
    std::string out;
    append_byte_string(out, s);
    return out;
  };
  const auto utf16 = [](std::string_view s) {
    std::string out;
    append_utf16_literal(out, s);
    return out;
  };
  // Explicit lengths keep the embedded NULs, where a plain literal would end. One byte of 80 or
  // more puts the whole byte string into hex, so the opening bracket before 81 becomes 28. In the
  // UTF-16 literal each byte is escaped on its own: U+5C29 is the bytes 5C 29, a backslash and a
  // closing bracket, and each gets a backslash before it. U+1D11E becomes the surrogate pair D834
  // DD1E.
  const Case cases[] = {
      {"plain name", name, "CS_Spot1", "/CS_Spot1"},
      {"name with space and delimiters", name, "Gold Ink (2)#", "/Gold#20Ink#20#282#29#23"},
      {"name with UTF-8", name, "זהב", "/#D7#96#D7#94#D7#91"},
      {"NUL is left out of a name", name, std::string_view("A\0B", 3), "/AB"},
      {"ASCII text", text, "a (b) \\c", "(a \\(b\\) \\\\c)"},
      {"Hebrew text", text, "אב", "<FEFF05D005D1>"},
      {"astral text", text, "\xF0\x9D\x84\x9E", "<FEFFD834DD1E>"},
      {"control text is UTF-16", text, "a\tb", "<FEFF006100090062>"},
      {"low bytes", bytes, std::string_view("\x00\x41\x0A\x0D\x29", 5),
       std::string_view("(\x00"
                        "A\\n\\r\\))",
                        10)},
      {"high bytes", bytes, std::string_view("\x00\x80", 2), "<0080>"},
      {"a delimiter before a high byte is written in hex", bytes, "(\x81\x29", "<288129>"},
      {"no bytes", bytes, "", "()"},
      {"UTF-16 literal: units whose bytes are delimiters or line ends are escaped", utf16,
       "(\n\u0A0D\u5C29\U0001D11E",
       std::string_view("(\xFE\xFF\x00\\(\x00\\n\\n\\r\\\\\\)\xD8\x34\xDD\x1E)", 22)},
      {"empty UTF-16 literal", utf16, "", "(\xFE\xFF)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.write(c.input), c.expected) << c.what;
}

TEST(ObjectWriter, DictionariesKeepTheirKeyOrder) {
  Dict tail;
  tail.integer("N", 4);
  const std::string d = Dict()
                            .name("Type", "Page")
                            .reference("Parent", 2)
                            .real("Width", 1.5f)
                            .text("Title", "x")
                            .raw("Box", "[0 0 1 1]")
                            .append(tail)
                            .str();
  EXPECT_EQ(d, "<< /Type /Page /Parent 2 0 R /Width 1.5 /Title (x) /Box [0 0 1 1] /N 4 >>");
  EXPECT_EQ(Dict().str(), "<< >>");
}

TEST(ObjectWriter, CrossReferenceTablePointsAtEveryObject) {
  ObjectWriter writer;
  writer.raw("%PDF-1.3\n");
  writer.object(3, "(three)");
  writer.stream(2, "abc", Dict().name("Type", "XML"));
  writer.object(1, "<< /Type /Catalog >>");
  std::array<std::uint8_t, 16> id{};
  id[0] = 0xAB;
  writer.finish(1, 3, id);
  const std::string pdf = writer.take();

  EXPECT_NE(pdf.find("2 0 obj\n<< /Length 3 /Type /XML >>\nstream\nabc\nendstream\nendobj\n"),
            std::string::npos);
  const std::size_t xref = pdf.find("xref\n0 4\n0000000000 65535 f \n");
  ASSERT_NE(xref, std::string::npos);
  for (int n = 1; n <= 3; ++n) {
    // 29 is the length of the two header lines, 5 + 4, plus the 20-byte entry for object 0. Each
    // entry is a 10-digit offset and 10 more characters, so object 2 starts at 49.
    const std::string entry = pdf.substr(xref + 29 + std::size_t(n - 1) * 20, 20);
    ASSERT_EQ(entry.substr(10), " 00000 n \n");
    const std::size_t offset = std::stoul(entry.substr(0, 10));
    EXPECT_EQ(pdf.compare(offset, 8, std::to_string(n) + " 0 obj\n"), 0) << n;
  }
  EXPECT_NE(
      pdf.find(
          "trailer\n<< /Size 4 /Root 1 0 R /Info 3 0 R /ID [<AB000000000000000000000000000000> "
          "<AB000000000000000000000000000000>] >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n"),
      std::string::npos);
}

TEST(ObjectWriter, ANumberHandedOutButNotWrittenIsAProgrammingError) {
  ObjectWriter writer;
  writer.object(2, "null");
  // Object 1 was never written, so the table would have a hole at that number.
  EXPECT_THROW(writer.finish(2, 2, {}), std::logic_error);
  ObjectWriter twice;
  twice.object(1, "null");
  EXPECT_THROW(twice.object(1, "null"), std::logic_error);
}

}  // namespace
}  // namespace vmr::pdf
