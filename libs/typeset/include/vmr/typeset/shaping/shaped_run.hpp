#pragma once
// The shaper's output: glyphs in points, ready for the line breaker.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vmr::typeset {

inline constexpr std::uint32_t kNoCharacter = 0xFFFFFFFF;

struct ShapedGlyph {
  std::uint32_t ch = kNoCharacter;  // the character this glyph stands for
  std::uint32_t glyph_id = 0;       // the code point for estimated runs
  std::uint32_t cluster = 0;        // byte offset of the glyph's cluster
  float x_advance = 0;
  float y_advance = 0;
  float x_offset = 0;
  float y_offset = 0;

  friend bool operator==(const ShapedGlyph&, const ShapedGlyph&) = default;
};

struct FaceUsed {
  enum class Kind : std::uint8_t { Primary, Fallback, Estimated };
  Kind kind = Kind::Estimated;
  std::size_t fallback_index = 0;  // meaningful for Fallback only

  friend bool operator==(const FaceUsed&, const FaceUsed&) = default;
};

struct ShapedRun {
  std::vector<ShapedGlyph> glyphs;  // shaper order: left to right
  float width = 0;                  // sum of x_advance
  float font_size = 0;
  bool rtl = false;
  FaceUsed face_used;
};

// One OpenType feature request; the tag's four characters big-endian.
struct FeatureRequest {
  std::uint32_t tag = 0;
  std::uint32_t value = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0xFFFFFFFF;

  friend bool operator==(const FeatureRequest&, const FeatureRequest&) = default;
};

}  // namespace vmr::typeset
