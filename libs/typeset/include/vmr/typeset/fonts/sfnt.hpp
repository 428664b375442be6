#pragma once
// A small bounds-checked reader of sfnt (TrueType/OpenType) font files: the
// table directory and the tables that probing, the font check and the PDF
// subsetter need. Every read is checked against the buffer; a field that lies
// outside its table is reported as absent, never read.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/base/error.hpp"

namespace vmr::typeset::sfnt {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint32_t make_tag(std::string_view four) {
  std::uint32_t tag = 0;
  for (std::size_t i = 0; i < 4; ++i)
    tag = (tag << 8) | static_cast<std::uint8_t>(i < four.size() ? four[i] : ' ');
  return tag;
}

inline constexpr std::uint32_t kTagHead = make_tag("head");
inline constexpr std::uint32_t kTagHhea = make_tag("hhea");
inline constexpr std::uint32_t kTagMaxp = make_tag("maxp");
inline constexpr std::uint32_t kTagHmtx = make_tag("hmtx");
inline constexpr std::uint32_t kTagOs2 = make_tag("OS/2");
inline constexpr std::uint32_t kTagPost = make_tag("post");
inline constexpr std::uint32_t kTagName = make_tag("name");
inline constexpr std::uint32_t kTagCmap = make_tag("cmap");
inline constexpr std::uint32_t kTagGlyf = make_tag("glyf");
inline constexpr std::uint32_t kTagLoca = make_tag("loca");
inline constexpr std::uint32_t kTagCff = make_tag("CFF ");

enum class SfntError : std::uint8_t {
  Malformed,
  UnknownMagic,
  FaceIndexOutOfBounds,
  BadHead,
  BadHhea,
  BadMaxp
};
std::string_view error_text(SfntError kind);

// Big-endian field readers; nullopt when the field does not fit.
std::optional<std::uint8_t> read_u8(Bytes data, std::size_t offset);
std::optional<std::uint16_t> read_u16(Bytes data, std::size_t offset);
std::optional<std::int16_t> read_i16(Bytes data, std::size_t offset);
std::optional<std::uint32_t> read_u32(Bytes data, std::size_t offset);
// The sub-range [offset, offset + length), or nullopt when it leaves `data`.
std::optional<Bytes> sub_range(Bytes data, std::uint64_t offset, std::uint64_t length);

struct TableRecord {
  std::uint32_t tag = 0;
  std::uint32_t checksum = 0;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

struct HeadTable {
  std::uint16_t units_per_em = 0;
  std::int16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  std::uint16_t mac_style = 0;
  std::int16_t index_to_loc_format = 0;
};

struct HheaTable {
  std::int16_t ascender = 0;
  std::int16_t descender = 0;
  std::int16_t line_gap = 0;
  std::uint16_t number_of_h_metrics = 0;
};

// OS/2 is read leniently: every field is present only when the table is long
// enough to hold it.
struct Os2Table {
  Bytes bytes;
  std::optional<std::uint16_t> version;
  std::optional<std::uint16_t> weight_class;
  std::optional<std::uint16_t> fs_type;
  std::optional<std::uint16_t> fs_selection;
  std::optional<std::int16_t> typo_ascender, typo_descender, typo_line_gap;
  std::optional<std::int16_t> x_height;    // version >= 2
  std::optional<std::int16_t> cap_height;  // version >= 2
};

struct PostTable {
  std::int32_t italic_angle = 0;  // 16.16 fixed
  std::int16_t underline_position = 0;
  std::int16_t underline_thickness = 0;
  bool is_fixed_pitch = false;
};

struct NameRecord {
  std::uint16_t platform_id = 0;
  std::uint16_t encoding_id = 0;
  std::uint16_t language_id = 0;
  std::uint16_t name_id = 0;
  Bytes string;  // inside the string storage
};

// The Unicode subtables of `cmap` (formats 4 and 12) in directory order.
class CharMap {
 public:
  CharMap() = default;
  explicit CharMap(Bytes cmap_table);
  // Glyph id of the first subtable that maps the code point to a glyph other
  // than 0; nullopt when none does.
  std::optional<std::uint16_t> glyph_for(char32_t cp) const;
  bool empty() const { return subtables_.empty(); }

 private:
  struct Subtable {
    std::uint16_t format = 0;
    Bytes bytes;  // from the subtable's start to the end of the cmap table
  };
  std::vector<Subtable> subtables_;
};

// One face of a font file. Borrows the bytes it was parsed from.
class Face {
 public:
  // Parses the table directory (of face `index` in a collection) and the
  // required head, hhea and maxp tables.
  static Result<Face, SfntError> parse(Bytes data, std::uint32_t index = 0);

  Bytes data() const { return data_; }
  std::span<const TableRecord> tables() const { return tables_; }
  // Bisecting search over the directory's sorted tags; only a table that lies
  // wholly inside the file is found.
  std::optional<Bytes> table(std::uint32_t tag) const;
  const TableRecord* find_record(std::uint32_t tag) const;

  const HeadTable& head() const { return head_; }
  const HheaTable& hhea() const { return hhea_; }
  std::uint16_t glyph_count() const { return glyph_count_; }
  std::optional<Os2Table> os2() const;
  std::optional<PostTable> post() const;
  std::vector<NameRecord> name_records() const;
  CharMap char_map() const;
  // Advance width of a glyph from hmtx (the last advance repeats).
  std::optional<std::uint16_t> advance_width(std::uint16_t glyph) const;

 private:
  Bytes data_;
  std::vector<TableRecord> tables_;
  HeadTable head_;
  HheaTable hhea_;
  std::uint16_t glyph_count_ = 0;
};

// Decodes a name record's string: UTF-16BE for Unicode and Windows (encodings
// 0 and 1), UTF-8 with replacement for Macintosh; nullopt for other encodings.
std::optional<std::string> decode_name(const NameRecord& record);

}  // namespace vmr::typeset::sfnt
