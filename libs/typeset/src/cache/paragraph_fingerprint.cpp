/*
 * Reduces a paragraph, or a style together with the typography settings, to one 64-bit number that
 * the layout cache compares in place of the content. Both entry points start a fresh byte buffer,
 * append the fields to it in a fixed order and hash the whole buffer at the end. The order and
 * form of the writes are therefore the format: moving, adding or dropping one gives other hashes.
 * A field left out here can change without changing the key, and the cache would then go on
 * serving lines laid out for the old value.
 */
#include "cache/paragraph_fingerprint.hpp"

#include <bit>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "records/siphash.hpp"

namespace vmr::typeset {
namespace {

// The byte string a fingerprint is taken over. Each piece has a fixed form:
// texts end in 0xFF, counts and presence flags are eight bytes, numbers are
// little-endian, enumerations one byte of their variant number.
class FingerprintBytes {
 public:
  // The end byte keeps neighbouring texts apart: "ab" then "c" gives other bytes than "a" then
  // "bc". 0xFF occurs in no valid UTF-8, so text in that encoding cannot contain the mark itself.
  void text(std::string_view s) {
    bytes_.append(s);
    bytes_.push_back(static_cast<char>(0xFF));
  }
  void count(std::uint64_t n) { little_endian(n, 8); }
  void u16(std::uint16_t n) { little_endian(n, 2); }
  void u32(std::uint32_t n) { little_endian(n, 4); }
  // Hashes the bit pattern, not the numeric value: 1.0 becomes 00 00 80 3F. 0.0 and -0.0 compare
  // equal yet hash apart, which costs at most a needless new layout.
  void f32(float f) { little_endian(std::bit_cast<std::uint32_t>(f), 4); }
  void boolean(bool b) { bytes_.push_back(b ? 1 : 0); }
  template <class E>
  requires std::is_enum_v<E>
  void variant(E e) { bytes_.push_back(static_cast<char>(static_cast<std::uint8_t>(e))); }

  // A presence flag, then the value when there is one.
  template <class T, class Write>
  void flagged(const std::optional<T>& value, Write write) {
    // The flag takes eight bytes even for a one-byte value. An absent weight is eight zero bytes;
    // a weight of 700 is 01, seven zeros, then BC 02.
    count(value ? 1 : 0);
    if (value) write(*value);
  }
  void flagged_text(const std::optional<std::string>& s) {
    flagged(s, [&](const std::string& v) { text(v); });
  }
  // The value when there is one, nothing at all when there is none.
  template <class T, class Write>
  void if_present(const std::optional<T>& value, Write write) {
    if (value) write(*value);
  }
  void if_present_f32(const std::optional<float>& f) {
    if_present(f, [&](float v) { f32(v); });
  }

  void color(const core::Color& c) {
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          // The leading byte names the colour model, so that equal component values in two models
          // do not give the same bytes. The last branch takes whatever alternative is neither of
          // the first two.
          if constexpr (std::is_same_v<T, core::Rgb>) {
            bytes_.push_back(0);
            f32(v.r);
            f32(v.g);
            f32(v.b);
          } else if constexpr (std::is_same_v<T, core::DeviceCmyk>) {
            bytes_.push_back(1);
            f32(v.c);
            f32(v.m);
            f32(v.y);
            f32(v.k);
          } else {
            bytes_.push_back(2);
            text(v.name);
            f32(v.tint);
            for (float component : v.fallback_cmyk) f32(component);
          }
        },
        c);
  }

  void features(const core::FeatureSettings& list) {
    // The length goes first to mark where the list ends. The settings follow in list order, so the
    // same settings in another order count as different.
    count(list.size());
    for (const core::OpenTypeFeatureSetting& setting : list) {
      text(setting.tag);
      u32(setting.value);
    }
  }
  void flagged_features(const std::optional<core::FeatureSettings>& list) {
    flagged(list, [&](const core::FeatureSettings& v) { features(v); });
  }

  void drop_cap(const core::DropCapConfig& d) {
    boolean(d.enabled);
    count(d.lines);
    count(d.characters_count);
    boolean(d.whole_word);
    flagged_text(d.font_family);
    u16(d.font_weight);
    f32(d.margin_pt);
    if_present_f32(d.font_size_pt);
  }
  void optical_margin(const core::OpticalMarginConfig& o) {
    boolean(o.enabled);
    f32(o.factor);
    boolean(o.protrude_punctuation);
    boolean(o.protrude_glyphs);
  }
  void last_line(const core::LastLineConstraintConfig& l) {
    f32(l.min_width_pt);
    f32(l.min_width_ratio);
    count(l.min_words);
    boolean(l.balance_slack);
  }

  // Leaves the buffer as it is; the result covers what has been appended so far.
  std::uint64_t hash() const { return siphash13(bytes_); }

 private:
  void little_endian(std::uint64_t n, int width) {
    // Lowest byte first by shifting, so the bytes do not depend on the machine's byte order:
    // 0x0102 at width 2 gives 02 01. Bytes of n above the width are dropped; the width must not
    // exceed 8, the size of n.
    for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  }

  // Grows with each write and is not cleared, so one object serves one fingerprint.
  std::string bytes_;
};

void write_patch(FingerprintBytes& out, const core::StylePatch& p) {
  out.flagged_text(p.font_family);
  out.flagged(p.font_weight, [&](std::uint16_t w) { out.u16(w); });
  out.if_present_f32(p.font_size_pt);
  out.if_present_f32(p.line_height_pt);
  out.if_present_f32(p.first_line_indent_pt);
  out.if_present_f32(p.indent_start_pt);
  out.if_present_f32(p.indent_end_pt);
  out.if_present(p.alignment, [&](core::Alignment a) { out.variant(a); });
  out.if_present(p.drop_cap, [&](const core::DropCapConfig& d) { out.drop_cap(d); });
  out.if_present(p.optical_margin,
                 [&](const core::OpticalMarginConfig& o) { out.optical_margin(o); });
  out.if_present(p.last_line_constraint,
                 [&](const core::LastLineConstraintConfig& l) { out.last_line(l); });
  out.if_present(p.color, [&](const core::Color& c) { out.color(c); });
  out.if_present(p.column_span, [&](core::ColumnSpan s) { out.variant(s); });
  out.if_present(p.direction, [&](core::Direction d) { out.variant(d); });
  out.if_present_f32(p.tracking_em);
  out.flagged_features(p.opentype_features);
}

// The range is hashed along with the format, so moving a span's edge changes the fingerprint even
// when the format stays the same.
void write_span(FingerprintBytes& out, const core::TextSpan& span) {
  out.count(span.start);
  out.count(span.end);
  const core::CharacterFormat& f = span.format;
  out.flagged_text(f.character_style_id);
  out.flagged_text(f.font_family);
  out.if_present_f32(f.font_size_pt);
  out.if_present_f32(f.font_scale);
  out.flagged(f.font_weight, [&](std::uint16_t w) { out.u16(w); });
  // Unset, false and true stay three different states: eight zero bytes for unset, else the flag
  // followed by a byte 0 or 1.
  out.flagged(f.italic, [&](bool b) { out.boolean(b); });
  out.flagged(f.underline, [&](bool b) { out.boolean(b); });
  out.if_present(f.color, [&](const core::Color& c) { out.color(c); });
  out.if_present_f32(f.baseline_shift_pt);
  out.if_present(f.masoretic_variant, [&](core::MasoreticVariant v) { out.variant(v); });
  out.flagged_features(f.opentype_features);
}

}  // namespace

std::uint64_t paragraph_fingerprint(const core::ParagraphNode& paragraph) {
  return paragraph_fingerprint(paragraph, paragraph.spans);
}

// The spans come separately so that the cache can pass those the GREP rules produce, which makes a
// changed rule result miss without altering the paragraph. The paragraph's id and the column width
// are not hashed, as the cache key holds them in fields of their own.
std::uint64_t paragraph_fingerprint(const core::ParagraphNode& paragraph,
                                    std::span<const core::TextSpan> spans) {
  FingerprintBytes out;
  out.text(paragraph.text);
  // Only the style's name enters here; a change to the style's definition shows in
  // style_fingerprint instead.
  out.text(paragraph.style_id);
  // Patches are written in list order, so exchanging two different ones changes the bytes.
  for (const core::StylePatch& patch : paragraph.style_patches) write_patch(out, patch);
  out.if_present(paragraph.image, [&](const core::ImageAttachment& image) {
    out.text(image.asset_path);
    out.f32(image.width_pt);
    out.f32(image.height_pt);
    out.u32(image.intrinsic_width_px);
    out.u32(image.intrinsic_height_px);
    out.variant(image.alignment);
    out.flagged_text(image.caption);
  });
  out.if_present(paragraph.ornament, [&](const core::OrnamentRef& ornament) {
    out.text(ornament.ornament_id);
    out.flagged_text(ornament.asset_path);
    out.f32(ornament.width_pt);
    out.f32(ornament.height_pt);
    out.variant(ornament.placement);
    out.if_present(ornament.color, [&](const core::Color& c) { out.color(c); });
  });
  out.if_present(paragraph.overrides, [&](const core::LayoutLockOverrides& o) {
    out.boolean(o.keep_lines_together);
    out.boolean(o.force_page_break_before);
    out.boolean(o.force_page_break_after);
    // The number of breaks precedes them: an empty list is a single zero, a lock at 3 is 1 then 3.
    out.count(o.locked_line_breaks.size());
    for (std::size_t line : o.locked_line_breaks) out.count(line);
    out.f32(o.manual_leading_offset_pt);
    out.boolean(o.is_frozen);
  });
  for (const core::TextSpan& span : spans) write_span(out, span);
  return out.hash();
}

// Takes the style and the typography settings into one hash, so a change in either misses the
// cache. The style's id counts too: two styles alike in all but the id have different
// fingerprints.
std::uint64_t style_fingerprint(const core::ParagraphStyle& style,
                                const TypographySettings& typography) {
  FingerprintBytes out;
  out.text(style.id);
  out.text(style.font_family);
  out.u16(style.font_weight);
  out.f32(style.font_size_pt);
  out.f32(style.line_height_pt);
  out.f32(style.first_line_indent_pt);
  out.f32(style.indent_start_pt);
  out.f32(style.indent_end_pt);
  out.variant(style.alignment);
  out.variant(style.ahalterm_stretch);
  out.color(style.color);
  out.variant(style.column_span);
  out.if_present(style.drop_cap, [&](const core::DropCapConfig& d) { out.drop_cap(d); });
  out.if_present(style.optical_margin,
                 [&](const core::OpticalMarginConfig& o) { out.optical_margin(o); });
  out.if_present(style.last_line_constraint,
                 [&](const core::LastLineConstraintConfig& l) { out.last_line(l); });
  out.flagged_features(style.opentype_features);
  // This list is not optional, so it has no presence flag; when empty it still writes its zero
  // count.
  out.features(typography.opentype_features);
  out.boolean(typography.contextual_alternates);
  out.boolean(typography.cantillation_alternates);
  out.boolean(typography.always_ss02);
  out.boolean(typography.nun_hafukha_alternate);
  return out.hash();
}

}  // namespace vmr::typeset
