/*
 * Assembles font files in memory, byte by byte and big-endian. The table functions each return one
 * table as a byte vector, SfntBuilder lays the collected tables out behind a directory, and
 * tiny_font joins both into a small font whose tables agree on the glyph count. A caller may add,
 * replace or remove entries in the builder's map before calling build, which computes offsets and
 * lengths afresh each time.
 */
#pragma once
// Builds small synthetic sfnt files for tests: only the tables a case needs,
// each field where the format puts it.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/base/utf8.hpp"

namespace vmr::typeset::test {

using ByteVec = std::vector<std::uint8_t>;

// Appends the low 16 bits, high byte first; higher bits are dropped by the casts.
inline void put16(ByteVec& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
inline void put32(ByteVec& b, std::uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}
// Overwrites two bytes in place, without a bounds check: the vector must already hold at least at
// + 2 bytes.
inline void set16(ByteVec& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}

// Fields not set here stay zero. That includes the loca format at offset 50, where zero means
// 16-bit offsets, the form in which tiny_font writes its loca table.
inline ByteVec head_table(std::uint16_t units_per_em) {
  ByteVec t(54, 0);
  set16(t, 0, 1);  // version 1.0
  set16(t, 12, 0x5F0F);
  set16(t, 14, 0x3CF5);  // magic number
  set16(t, 18, units_per_em);
  // Negative values are stored in two's complement: -50 becomes 0xFFCE. The four fields from here
  // on are the font's bounding box.
  set16(t, 36, static_cast<std::uint16_t>(-50));
  set16(t, 38, static_cast<std::uint16_t>(-200));
  set16(t, 40, 900);
  set16(t, 42, 800);
  return t;
}

inline ByteVec hhea_table(std::uint16_t metrics) {
  ByteVec t(36, 0);
  set16(t, 0, 1);
  set16(t, 4, 800);
  set16(t, 6, static_cast<std::uint16_t>(-200));
  set16(t, 8, 90);
  // The number of advance and bearing pairs in hmtx; it has to match what that table really holds.
  set16(t, 34, metrics);
  return t;
}

inline ByteVec maxp_table(std::uint16_t glyphs) {
  ByteVec t;
  // Version 0.5 of maxp ends after the glyph count, so six bytes make a complete table.
  put32(t, 0x00005000);
  put16(t, glyphs);
  return t;
}

// An OS/2 table of `length` bytes (the fields that fit are filled).
inline ByteVec os2_table(std::size_t length, std::uint16_t weight, std::uint16_t fs_type,
                         std::uint16_t fs_selection = 0, std::uint16_t version = 4) {
  // At least 90 bytes are allocated so that the writes up to offset 89 stay in bounds. The resize
  // at the end then cuts or extends: a length of 78 loses the x-height and cap height at 86 and
  // 88, and 96 leaves six zero bytes at the end.
  ByteVec t(std::max<std::size_t>(length, 90), 0);
  set16(t, 0, version);
  set16(t, 4, weight);
  set16(t, 8, fs_type);
  set16(t, 62, fs_selection);
  set16(t, 68, 700);
  set16(t, 70, static_cast<std::uint16_t>(-300));
  set16(t, 72, 100);
  set16(t, 86, 450);
  set16(t, 88, 650);
  t.resize(length);
  return t;
}

struct NameEntry {
  std::uint16_t platform;
  std::uint16_t encoding;
  std::uint16_t name_id;
  std::string text;  // UTF-8; written as UTF-16BE for platforms 0 and 3
};

inline ByteVec name_table(const std::vector<NameEntry>& entries) {
  ByteVec strings;
  ByteVec t;
  put16(t, 0);
  put16(t, static_cast<std::uint16_t>(entries.size()));
  // Where the strings start: a 6-byte header plus 12 bytes per record, so 18 for a single entry.
  put16(t, static_cast<std::uint16_t>(6 + 12 * entries.size()));
  for (const NameEntry& e : entries) {
    ByteVec s;
    if (e.platform == 1) {
      s.assign(e.text.begin(), e.text.end());
    } else {
      for (const char32_t c : utf8::to_u32(e.text)) {
        if (c >= 0x10000) {
          // Characters beyond 16 bits become a surrogate pair: U+1F600 less 0x10000 is 0xF600,
          // which gives 0xD83D and 0xDE00.
          put16(s, 0xD800 + ((c - 0x10000) >> 10));
          put16(s, 0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
          put16(s, c);
        }
      }
    }
    put16(t, e.platform);
    put16(t, e.encoding);
    put16(t, 0x409);
    put16(t, e.name_id);
    put16(t, static_cast<std::uint16_t>(s.size()));
    // The offset counts from the start of the string storage, so it must be taken before this
    // entry's bytes are appended.
    put16(t, static_cast<std::uint16_t>(strings.size()));
    strings.insert(strings.end(), s.begin(), s.end());
  }
  t.insert(t.end(), strings.begin(), strings.end());
  return t;
}

// A (3, 1) format 4 map giving the i-th code point glyph i + 1; one segment
// per code point, then the closing 0xFFFF segment.
inline ByteVec cmap_format4(std::vector<char32_t> cps) {
  // Format 4 needs its segments in ascending order. Glyph numbers therefore follow the sorted code
  // points, not the order the caller gave. The code points should be distinct and below 0xFFFF, as
  // put16 keeps 16 bits and the last segment takes 0xFFFF.
  std::sort(cps.begin(), cps.end());
  const std::size_t segs = cps.size() + 1;
  ByteVec sub;
  put16(sub, 4);
  // The subtable's length: 14 bytes of header, 2 of padding between the end and start codes, and
  // four 16-bit arrays, 8 bytes per segment.
  put16(sub, static_cast<std::uint16_t>(16 + segs * 8));
  put16(sub, 0);
  put16(sub, static_cast<std::uint16_t>(segs * 2));
  put16(sub, 0);
  put16(sub, 0);
  put16(sub, 0);
  for (const char32_t c : cps) put16(sub, c);
  put16(sub, 0xFFFF);
  put16(sub, 0);
  for (const char32_t c : cps) put16(sub, c);
  put16(sub, 0xFFFF);
  // The delta is added to the code point modulo 65536 to give the glyph. For U+05D0 in first place
  // it is 1 - 0x05D0, stored as 0xFA31, and 0x05D0 + 0xFA31 wraps to 1.
  for (std::size_t i = 0; i < cps.size(); ++i) put16(sub, (i + 1 - cps[i]) & 0xFFFF);
  // For the closing segment 0xFFFF + 1 wraps to 0, the missing glyph.
  put16(sub, 1);
  // A range offset of zero tells the reader to use the delta alone, so no glyph index array
  // follows.
  for (std::size_t i = 0; i < segs; ++i) put16(sub, 0);
  ByteVec t;
  put16(t, 0);
  put16(t, 1);
  put16(t, 3);
  put16(t, 1);
  // The subtable begins after the 4-byte cmap header and one 8-byte encoding record.
  put32(t, 12);
  t.insert(t.end(), sub.begin(), sub.end());
  return t;
}

struct SfntBuilder {
  std::map<std::string, ByteVec> tables;  // sorted by tag, as the directory must be
  std::uint32_t magic = 0x00010000;

  ByteVec build() const {
    ByteVec out;
    put32(out, magic);
    put16(out, static_cast<std::uint16_t>(tables.size()));
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    // Table data begins after the 12-byte header and 16 bytes per directory entry, a multiple of
    // four. With the padding after each table, the tables all start on 4-byte boundaries.
    std::size_t offset = 12 + 16 * tables.size();
    ByteVec body;
    for (const auto& [tag, bytes] : tables) {
      for (std::size_t i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(i < tag.size() ? tag[i] : ' '));
      // The checksum is left at zero rather than computed.
      put32(out, 0);
      put32(out, static_cast<std::uint32_t>(offset + body.size()));
      // The length recorded is the table's own, without the padding added to the body.
      put32(out, static_cast<std::uint32_t>(bytes.size()));
      body.insert(body.end(), bytes.begin(), bytes.end());
      while (body.size() % 4 != 0) body.push_back(0);
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }
};

// A TrueType font with empty outlines: `glyphs` glyphs of `advance` units
// each, the code points mapped to glyphs 1.., the family name given.
inline SfntBuilder tiny_font(const std::vector<char32_t>& cps, std::string family = "Tiny",
                             std::uint16_t advance = 500) {
  // One more than the code points, because glyph 0 is reserved for missing characters.
  const auto glyphs = static_cast<std::uint16_t>(cps.size() + 1);
  SfntBuilder b;
  b.tables["head"] = head_table(1000);
  b.tables["hhea"] = hhea_table(glyphs);
  b.tables["maxp"] = maxp_table(glyphs);
  b.tables["cmap"] = cmap_format4(cps);
  b.tables["glyf"] = ByteVec(4, 0);
  ByteVec loca;
  // loca has one entry more than there are glyphs, since a glyph's size is the difference between
  // neighbouring offsets. With zeros throughout, each outline is empty.
  for (std::size_t i = 0; i <= glyphs; ++i) put16(loca, 0);
  b.tables["loca"] = loca;
  ByteVec hmtx;
  for (std::size_t i = 0; i < glyphs; ++i) {
    put16(hmtx, advance);
    put16(hmtx, 0);
  }
  b.tables["hmtx"] = hmtx;
  b.tables["OS/2"] = os2_table(96, 400, 0);
  // An empty family leaves the name table out, which gives a font without a name.
  if (!family.empty()) b.tables["name"] = name_table({{3, 1, 1, family}});
  return b;
}

}  // namespace vmr::typeset::test
