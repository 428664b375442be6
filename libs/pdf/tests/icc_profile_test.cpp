/*
 * Pins the bytes that write_icc_output_profile produces, reading them back with small big-endian
 * helpers instead of a colour library. The tag table gives each block's offset and size, and
 * lut_entry starts from such an offset to fetch one grid point of a lookup table. The first test
 * fixes the header and block layout, the second samples table values, and the third compares two
 * output conditions byte for byte. An intended change to the written profile therefore means new
 * numbers here.
 */
#include "vmr/pdf/icc_profile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace vmr::pdf {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t u32(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
std::uint16_t u16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

struct Tag {
  std::string signature;
  std::uint32_t offset, size;
};

std::vector<Tag> tags(const Bytes& p) {
  std::vector<Tag> out;
  // The tag count sits right after the 128-byte header and the 12-byte entries start at 132, so
  // ten entries end at 252, where the first block begins.
  for (std::uint32_t i = 0; i < u32(p, 128); ++i) {
    const std::size_t at = 132 + i * 12;
    out.push_back(
        {std::string(p.begin() + at, p.begin() + at + 4), u32(p, at + 4), u32(p, at + 8)});
  }
  return out;
}

// The entry of a lut16 block's table at a grid point (first input slowest).
std::vector<std::uint16_t> lut_entry(const Bytes& p, const Tag& tag,
                                     std::vector<std::size_t> point) {
  const std::size_t inputs = p[tag.offset + 8], outputs = p[tag.offset + 9],
                    grid = p[tag.offset + 10];
  std::size_t index = 0;
  // With a grid of 9, the point {4, 4, 4} becomes (4 * 9 + 4) * 9 + 4 = 364.
  for (const std::size_t coordinate : point) index = index * grid + coordinate;
  // The grid values follow 52 fixed bytes and the input curves, counted here as two 16-bit entries
  // (4 bytes) per input.
  const std::size_t clut = tag.offset + 52 + inputs * 4;
  std::vector<std::uint16_t> out;
  for (std::size_t o = 0; o < outputs; ++o) out.push_back(u16(p, clut + (index * outputs + o) * 2));
  return out;
}

TEST(IccProfile, LayoutOfTheFogra39Profile) {
  const Bytes p = write_icc_output_profile(OutputCondition::Fogra39);
  ASSERT_EQ(p.size(), 55744u);
  EXPECT_EQ(u32(p, 0), p.size());
  EXPECT_EQ(std::string(p.begin() + 4, p.begin() + 24),
            std::string("lcms\x02\x40\x00\x00prtrCMYKLab ", 20));
  EXPECT_EQ(std::string(p.begin() + 36, p.begin() + 40), "acsp");
  EXPECT_EQ(u16(p, 24), 2026);
  EXPECT_EQ(std::string(p.begin() + 80, p.begin() + 84), "VMR ");
  EXPECT_EQ(u32(p, 68), 0x0000F6D6u);

  const auto t = tags(p);
  ASSERT_EQ(t.size(), 10u);
  const char* names[] = {"desc", "cprt", "wtpt", "A2B0", "A2B1",
                         "A2B2", "B2A0", "B2A1", "B2A2", "gamt"};
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(t[i].signature, names[i]);
    EXPECT_EQ(t[i].offset % 4, 0u);
  }
  EXPECT_EQ(t[0].offset, 252u);
  // 58 characters of text, plus 91 bytes for the terminator and the other fields of the
  // description block.
  EXPECT_EQ(t[0].size, 58u + 91u);
  EXPECT_EQ(t[1].size, 63u);
  EXPECT_EQ(t[2].size, 20u);
  // The three A2B tags share one block: 52 fixed bytes, 16 of input curves, 9^4 * 3 * 2 of grid
  // and 12 of output curves make 39446.
  for (const std::size_t shared : {4, 5}) {
    EXPECT_EQ(t[shared].offset, t[3].offset);
    EXPECT_EQ(t[shared].size, 39446u);
  }
  for (const std::size_t shared : {7, 8}) {
    EXPECT_EQ(t[shared].offset, t[6].offset);
    EXPECT_EQ(t[shared].size, 5912u);
  }
  EXPECT_EQ(t[9].size, 9894u);
  // 9894 rounds up to 9896, so the padded last block has to end exactly where the file does.
  EXPECT_EQ(t[9].offset + ((t[9].size + 3) & ~3u), p.size());
  EXPECT_EQ(std::string(p.begin() + 264, p.begin() + 264 + 58),
            "Velmora approximation of Coated FOGRA39 (ISO 12647-2:2004)");
}

TEST(IccProfile, TellingRowsOfTheTables) {
  const Bytes p = write_icc_output_profile(OutputCondition::Fogra39);
  const auto t = tags(p);
  const Tag& a2b = t[3];
  const Tag& b2a = t[6];
  const Tag& gamut = t[9];
  using Row = std::vector<std::uint16_t>;
  EXPECT_EQ(lut_entry(p, a2b, {0, 0, 0, 0}), (Row{65280, 32769, 32762}));
  // Grid coordinates run from 0 to 8, so this is full black alone: zero lightness, with a and b at
  // their neutral middle, 32768.
  EXPECT_EQ(lut_entry(p, a2b, {0, 0, 0, 8}), (Row{0, 32768, 32768}));
  EXPECT_EQ(lut_entry(p, a2b, {0, 0, 0, 4}), (Row{34852, 32769, 32764}));
  EXPECT_EQ(lut_entry(p, a2b, {8, 0, 0, 0}), (Row{59186, 19798, 28931}));
  EXPECT_EQ(lut_entry(p, b2a, {8, 4, 4}), (Row{0, 0, 0, 0}));
  EXPECT_EQ(lut_entry(p, b2a, {0, 4, 4}), (Row{0, 0, 0, 65535}));
  EXPECT_EQ(lut_entry(p, b2a, {4, 4, 4}), (Row{1, 0, 12, 34847}));
  EXPECT_EQ(lut_entry(p, gamut, {8, 8, 8}), (Row{0}));
  EXPECT_EQ(lut_entry(p, gamut, {8, 16, 8}), (Row{65535}));
  std::size_t inside = 0;
  // Zero marks a colour inside the gamut. The 12 skips the curves of three inputs, and with one
  // two-byte output per point, i indexes the grid directly.
  for (std::size_t i = 0; i < 17 * 17 * 17; ++i)
    inside += u16(p, gamut.offset + 52 + 12 + i * 2) == 0;
  EXPECT_EQ(inside, 516u);
}

TEST(IccProfile, ConditionsDifferOnlyInTheDescription) {
  const Bytes a = write_icc_output_profile(OutputCondition::Fogra39);
  const Bytes b = write_icc_output_profile(OutputCondition::Fogra51);
  const auto ta = tags(a), tb = tags(b);
  const std::size_t grow = b.size() - a.size();
  // Blocks start on multiples of four, so the file grows by the difference of the padded sizes:
  // 149 bytes take up 152.
  EXPECT_EQ(grow, ((tb[0].size + 3) & ~3u) - ((ta[0].size + 3) & ~3u));
  // Everything after the description is the same bytes, moved.
  EXPECT_TRUE(std::equal(a.begin() + ta[1].offset, a.end(), b.begin() + tb[1].offset));
  // The first four bytes hold the file size, which changes with the description.
  EXPECT_TRUE(std::equal(a.begin() + 4, a.begin() + 128, b.begin() + 4));
  for (std::size_t i = 1; i < 10; ++i) EXPECT_EQ(tb[i].offset - ta[i].offset, grow);
}

}  // namespace
}  // namespace vmr::pdf
