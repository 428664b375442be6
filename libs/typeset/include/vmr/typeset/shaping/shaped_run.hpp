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

// System: a face of the machine's fonts (system_faces.hpp), asked for when
// no face of the chain has a character.
struct FaceUsed {
  enum class Kind : std::uint8_t { Primary, Fallback, Estimated, System };
  Kind kind = Kind::Estimated;
  std::size_t fallback_index = 0;  // into the chain's fallbacks, or the system face's index

  friend bool operator==(const FaceUsed&, const FaceUsed&) = default;
};

// A stretch of a run set in one face, when the run needs more than one.
struct FacePiece {
  std::uint32_t start = 0, end = 0;              // bytes of the run's text
  std::uint32_t first_glyph = 0, glyph_count = 0;  // in the run's glyphs
  float width = 0;
  FaceUsed face_used;

  friend bool operator==(const FacePiece&, const FacePiece&) = default;
};

struct ShapedRun {
  // Shaper order, left to right; with pieces, piece after piece in the text's
  // order, each piece's glyphs left to right.
  std::vector<ShapedGlyph> glyphs;
  float width = 0;  // sum of x_advance
  float font_size = 0;
  bool rtl = false;
  FaceUsed face_used;               // the first piece's face when there are pieces
  std::vector<FacePiece> pieces;    // empty when face_used sets the whole run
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
