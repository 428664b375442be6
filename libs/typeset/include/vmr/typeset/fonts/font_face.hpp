#pragma once
// A loaded face: its name, metrics and the font file's bytes, shared by every
// key, chain and writer that uses it. The shaper's face object is made once
// per file and shared too.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct hb_font_t;

namespace vmr::typeset {

using FontBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// Font units, face index 0.
struct FaceMetrics {
  std::optional<std::int16_t> capital_height;
  std::optional<std::int16_t> x_height;
  std::uint16_t units_per_em = 1000;
  std::int16_t ascender = 0;
  std::int16_t descender = 0;
  std::int16_t line_gap = 0;
  std::int16_t bbox_x_min = 0, bbox_y_min = 0, bbox_x_max = 0, bbox_y_max = 0;

  friend bool operator==(const FaceMetrics&, const FaceMetrics&) = default;
};

// The shaper's view of one font file (immutable once made, so it may be used
// from many threads at once). Keeps its own reference to the bytes.
class ShapingFace {
 public:
  // Null when the shaper finds no glyphs in the bytes.
  static std::shared_ptr<const ShapingFace> create(const FontBytes& bytes);
  ~ShapingFace();
  ShapingFace(const ShapingFace&) = delete;
  ShapingFace& operator=(const ShapingFace&) = delete;

  hb_font_t* font() const { return font_; }
  std::uint32_t units_per_em() const { return upem_; }
  // The character map's glyph for a code point; nullopt when unmapped.
  std::optional<std::uint32_t> glyph_for(char32_t cp) const;

 private:
  ShapingFace() = default;
  hb_font_t* font_ = nullptr;
  std::uint32_t upem_ = 0;
};

struct FontFace {
  std::string name;
  FaceMetrics metrics;
  FontBytes data;
  std::shared_ptr<const ShapingFace> shaping;  // null when the shaper cannot read data
};

using SharedFace = std::shared_ptr<const FontFace>;

// Takes the bytes over into a shared buffer and makes the shaping face.
SharedFace make_font_face(std::string name, const FaceMetrics& metrics,
                          std::vector<std::uint8_t> bytes);

}  // namespace vmr::typeset
