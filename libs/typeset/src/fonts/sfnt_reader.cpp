/*
 * Reads TrueType and OpenType font data through bounds-checked big-endian readers. Face::parse
 * finds the table directory, records its entries and demands usable head, hhea and maxp tables;
 * the other methods read further tables only when asked and report a missing one as an empty
 * result. A Face, and the byte ranges it hands out, are views into the caller's bytes, so those
 * bytes must outlive them.
 */
#include <algorithm>

#include "vmr/typeset/fonts/sfnt.hpp"

namespace vmr::typeset::sfnt {

std::string_view error_text(SfntError kind) {
  switch (kind) {
    case SfntError::Malformed:
      return "malformed font";
    case SfntError::UnknownMagic:
      return "unknown magic";
    case SfntError::FaceIndexOutOfBounds:
      return "face index is out of bounds";
    case SfntError::BadHead:
      return "the head table is missing or malformed";
    case SfntError::BadHhea:
      return "the hhea table is missing or malformed";
    case SfntError::BadMaxp:
      return "the maxp table is missing or malformed";
  }
  // Reached only for a value outside the enumeration.
  return "malformed font";
}

std::optional<std::uint8_t> read_u8(Bytes data, std::size_t offset) {
  if (offset >= data.size()) return std::nullopt;
  return data[offset];
}

std::optional<std::uint16_t> read_u16(Bytes data, std::size_t offset) {
  // Testing the offset first keeps the subtraction from wrapping. With 10 bytes, offset 9 leaves 1
  // and fails.
  if (offset > data.size() || data.size() - offset < 2) return std::nullopt;
  return static_cast<std::uint16_t>((data[offset] << 8) | data[offset + 1]);
}

std::optional<std::int16_t> read_i16(Bytes data, std::size_t offset) {
  const auto v = read_u16(data, offset);
  if (!v) return std::nullopt;
  return static_cast<std::int16_t>(*v);
}

std::optional<std::uint32_t> read_u32(Bytes data, std::size_t offset) {
  if (offset > data.size() || data.size() - offset < 4) return std::nullopt;
  return (std::uint32_t{data[offset]} << 24) | (std::uint32_t{data[offset + 1]} << 16) |
         (std::uint32_t{data[offset + 2]} << 8) | std::uint32_t{data[offset + 3]};
}

// Offset and length are not added together, so no pair of values can overflow. A zero length at
// the very end is valid and gives an empty range.
std::optional<Bytes> sub_range(Bytes data, std::uint64_t offset, std::uint64_t length) {
  if (offset > data.size() || data.size() - offset < length) return std::nullopt;
  return data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

namespace {

constexpr std::uint32_t kTrueTypeVersion = 0x00010000;
constexpr std::uint32_t kTagTrue = make_tag("true");
constexpr std::uint32_t kTagOtto = make_tag("OTTO");
constexpr std::uint32_t kTagTtcf = make_tag("ttcf");
constexpr std::size_t kDirectoryHeader = 12;
constexpr std::size_t kTableRecordSize = 16;

}  // namespace

// Accepts a single font, whose only index is 0, or a collection, where the index picks one of
// several table directories.
Result<Face, SfntError> Face::parse(Bytes data, std::uint32_t index) {
  const auto magic = read_u32(data, 0);
  if (!magic) return fail(SfntError::Malformed);
  std::size_t directory = 0;
  if (*magic == kTagTtcf) {
    const auto count = read_u32(data, 8);
    if (!count) return fail(SfntError::Malformed);
    if (index >= *count) return fail(SfntError::FaceIndexOutOfBounds);
    // The collection header has one 4-byte offset per face after its first 12 bytes, so the offset
    // of face 1 is read from byte 16.
    const auto offset = read_u32(data, kDirectoryHeader + std::size_t{index} * 4);
    if (!offset) return fail(SfntError::Malformed);
    directory = *offset;
    const auto inner = read_u32(data, directory);
    if (!inner) return fail(SfntError::Malformed);
    if (*inner != kTrueTypeVersion && *inner != kTagTrue && *inner != kTagOtto)
      return fail(SfntError::UnknownMagic);
  } else if (*magic != kTrueTypeVersion && *magic != kTagTrue && *magic != kTagOtto) {
    return fail(SfntError::UnknownMagic);
  } else if (index != 0) {
    return fail(SfntError::FaceIndexOutOfBounds);
  }

  const auto table_count = read_u16(data, directory + 4);
  if (!table_count) return fail(SfntError::Malformed);
  // Checking the whole record array at once is what allows the unchecked reads in the loop below.
  const auto records = sub_range(data, std::uint64_t{directory} + kDirectoryHeader,
                                 std::uint64_t{*table_count} * kTableRecordSize);
  if (!records) return fail(SfntError::Malformed);

  Face face;
  face.data_ = data;
  face.tables_.reserve(*table_count);
  for (std::size_t i = 0; i < *table_count; ++i) {
    const std::size_t at = i * kTableRecordSize;
    face.tables_.push_back(TableRecord{*read_u32(*records, at), *read_u32(*records, at + 4),
                                       *read_u32(*records, at + 8), *read_u32(*records, at + 12)});
  }

  // table() searches tables_ and slices data_, so both must be filled before this point.
  const auto head = face.table(kTagHead);
  // The size test covers the fixed offsets read below. A units_per_em of zero still passes, so
  // build_font_store tests for it separately.
  if (!head || head->size() < 54) return fail(SfntError::BadHead);
  face.head_.units_per_em = *read_u16(*head, 18);
  face.head_.x_min = *read_i16(*head, 36);
  face.head_.y_min = *read_i16(*head, 38);
  face.head_.x_max = *read_i16(*head, 40);
  face.head_.y_max = *read_i16(*head, 42);
  face.head_.mac_style = *read_u16(*head, 44);
  face.head_.index_to_loc_format = *read_i16(*head, 50);

  const auto hhea = face.table(kTagHhea);
  if (!hhea || hhea->size() < 36) return fail(SfntError::BadHhea);
  face.hhea_.ascender = *read_i16(*hhea, 4);
  face.hhea_.descender = *read_i16(*hhea, 6);
  face.hhea_.line_gap = *read_i16(*hhea, 8);
  face.hhea_.number_of_h_metrics = *read_u16(*hhea, 34);

  const auto maxp = face.table(kTagMaxp);
  if (!maxp || maxp->size() < 6) return fail(SfntError::BadMaxp);
  const std::uint32_t maxp_version = *read_u32(*maxp, 0);
  // Version 0.5 carries just the glyph count, while version 1.0 must have its full 32 bytes.
  if (maxp_version != 0x00005000 && !(maxp_version == 0x00010000 && maxp->size() >= 32))
    return fail(SfntError::BadMaxp);
  face.glyph_count_ = *read_u16(*maxp, 4);
  if (face.glyph_count_ == 0) return fail(SfntError::BadMaxp);
  return face;
}

const TableRecord* Face::find_record(std::uint32_t tag) const {
  // The directory is sorted by tag; an unsorted one may hide tables, as it
  // does for other readers of the format.
  std::size_t low = 0;
  std::size_t high = tables_.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (tables_[mid].tag == tag) return &tables_[mid];
    if (tables_[mid].tag < tag)
      low = mid + 1;
    else
      high = mid;
  }
  return nullptr;
}

std::optional<Bytes> Face::table(std::uint32_t tag) const {
  const TableRecord* record = find_record(tag);
  if (record == nullptr) return std::nullopt;
  // Offsets count from the start of the file, even for a face in a collection. A record that
  // points outside the data reads as a missing table.
  return sub_range(data_, record->offset, record->length);
}

// Fields past the end of a short table stay empty rather than failing the whole table.
std::optional<Os2Table> Face::os2() const {
  const auto bytes = table(kTagOs2);
  if (!bytes) return std::nullopt;
  Os2Table os2;
  os2.bytes = *bytes;
  os2.version = read_u16(*bytes, 0);
  os2.weight_class = read_u16(*bytes, 4);
  os2.fs_type = read_u16(*bytes, 8);
  if (bytes->size() >= 64) os2.fs_selection = read_u16(*bytes, 62);
  os2.typo_ascender = read_i16(*bytes, 68);
  os2.typo_descender = read_i16(*bytes, 70);
  os2.typo_line_gap = read_i16(*bytes, 72);
  // Only version 2 and later define these two fields.
  if (os2.version && *os2.version >= 2) {
    os2.x_height = read_i16(*bytes, 86);
    os2.cap_height = read_i16(*bytes, 88);
  }
  return os2;
}

std::optional<PostTable> Face::post() const {
  const auto bytes = table(kTagPost);
  if (!bytes || bytes->size() < 32) return std::nullopt;
  PostTable post;
  // A signed 16.16 fixed-point number of degrees: 0xFFF40000 is -12.
  post.italic_angle = static_cast<std::int32_t>(*read_u32(*bytes, 4));
  post.underline_position = *read_i16(*bytes, 8);
  post.underline_thickness = *read_i16(*bytes, 10);
  post.is_fixed_pitch = *read_u32(*bytes, 12) != 0;
  return post;
}

std::vector<NameRecord> Face::name_records() const {
  std::vector<NameRecord> out;
  const auto bytes = table(kTagName);
  if (!bytes) return out;
  const auto count = read_u16(*bytes, 2);
  const auto storage_offset = read_u16(*bytes, 4);
  if (!count || !storage_offset) return out;
  // Strings are bounded by the storage area, which runs from this offset to the end of the table.
  const auto storage =
      sub_range(*bytes, *storage_offset,
                bytes->size() - std::min<std::size_t>(*storage_offset, bytes->size()));
  if (!storage) return out;
  for (std::size_t i = 0; i < *count; ++i) {
    const std::size_t at = 6 + i * 12;
    const auto record = sub_range(*bytes, at, 12);
    // A cut-off record array ends the list, while a record with a bad string range is skipped and
    // the rest are kept.
    if (!record) break;
    const auto string = sub_range(*storage, *read_u16(*record, 10), *read_u16(*record, 8));
    if (!string) continue;
    out.push_back(NameRecord{*read_u16(*record, 0), *read_u16(*record, 2), *read_u16(*record, 4),
                             *read_u16(*record, 6), *string});
  }
  return out;
}

CharMap Face::char_map() const {
  const auto bytes = table(kTagCmap);
  return bytes ? CharMap(*bytes) : CharMap();
}

std::optional<std::uint16_t> Face::advance_width(std::uint16_t glyph) const {
  const auto bytes = table(kTagHmtx);
  const std::uint16_t metrics = hhea_.number_of_h_metrics;
  if (!bytes || metrics == 0) return std::nullopt;
  // Glyphs past the last full metric share its advance: with 3 metrics, glyph 10 reads entry 2, at
  // byte 8.
  return read_u16(*bytes,
                  std::size_t{std::min(glyph, static_cast<std::uint16_t>(metrics - 1))} * 4);
}

}  // namespace vmr::typeset::sfnt
