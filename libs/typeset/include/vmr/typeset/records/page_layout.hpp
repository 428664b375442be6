#pragma once
// The typeset result: pages, their frames, lines, placed glyphs and runs of
// equal style for preview, with the images, ornaments, column rules and layout
// warnings of each page. Lengths in points; page coordinates have their origin
// at the page's top-left corner with y growing downwards, and a frame's lines
// and glyphs are positioned relative to the frame. A line's glyphs are in
// visual order, left to right, and its text in logical order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/core/color.hpp"
#include "vmr/core/ids.hpp"
#include "vmr/typeset/records/glyph_list.hpp"
#include "vmr/typeset/records/shared_list.hpp"

namespace vmr::typeset {

struct VisualRun {
  std::string text;
  std::string font_family;
  float font_size_pt = 0;
  std::uint16_t font_weight = 400;
  bool italic = false;
  bool underline = false;
  std::string color_css;
  core::Color color;

  friend bool operator==(const VisualRun&, const VisualRun&) = default;
};

// A line's glyphs, fonts, colours and visual runs are shared lists: copies of
// a line (the cache's entry, a hit's lines, the page's) read one buffer of
// each.
struct LineLayout {
  std::size_t line_index = 0;
  std::optional<core::Ulid> paragraph_id;
  float baseline_y = 0;  // bottom of the line's box, from the container's top
  float height = 0;
  float width = 0;  // sum of glyph advances after justification
  GlyphList glyphs;
  std::string text;
  bool is_rtl = false;
  SharedList<std::string> fonts;  // indexed by a glyph's font_index
  bool is_drop_cap = false;
  float x_offset = 0;
  SharedList<core::Color> colors;  // indexed by a glyph's color_index; 0 is the paragraph colour
  SharedList<VisualRun> visual_runs;

  friend bool operator==(const LineLayout&, const LineLayout&) = default;
};

struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  friend bool operator==(const Rect&, const Rect&) = default;
};

// Where the content that follows a page begins. The continuous path counts
// paragraphs in the section's list and characters in the text; multi-flow
// pages count lines in the flow's line list and bytes in the text.
struct BreakToken {
  std::size_t section_index = 0;
  std::size_t paragraph_index = 0;
  std::size_t char_offset = 0;
  std::optional<core::Ulid> paragraph_id;

  friend bool operator==(const BreakToken&, const BreakToken&) = default;
};

enum class DiagnosticSeverity : std::uint8_t { Info = 0, Warning = 1, Error = 2 };

// An approval of a diagnostic; the engine itself never sets one.
struct DiagnosticWaiver {
  std::string code;
  std::string reason;
  std::optional<std::string> approved_by;

  friend bool operator==(const DiagnosticWaiver&, const DiagnosticWaiver&) = default;
};

struct LayoutDiagnostic {
  std::string code;  // upper case with underscores
  DiagnosticSeverity severity = DiagnosticSeverity::Info;
  std::string message;  // names the page
  std::size_t page_index = 0;
  std::optional<float> bottom_delta_pt;  // column-balance residual
  std::optional<DiagnosticWaiver> waiver;

  friend bool operator==(const LayoutDiagnostic&, const LayoutDiagnostic&) = default;
};

inline constexpr const char* kColumnWidowOrphanRelaxed = "COLUMN_WIDOW_ORPHAN_RELAXED";
inline constexpr const char* kColumnBalanceDeltaExceeded = "COLUMN_BALANCE_DELTA_EXCEEDED";
// Errors of the first page: a page setting, or a font size or line height,
// that leaves no room for a line or that a PDF page cannot hold.
inline constexpr const char* kPageSetupUnusable = "PAGE_SETUP_UNUSABLE";
inline constexpr const char* kTextSizeUnusable = "TEXT_SIZE_UNUSABLE";

struct ImagePlacement {
  std::string asset_path;
  Rect rect;
  std::uint32_t intrinsic_width_px = 0;
  std::uint32_t intrinsic_height_px = 0;
  float effective_dpi_x = 0;
  float effective_dpi_y = 0;
  std::optional<core::Ulid> paragraph_id;

  friend bool operator==(const ImagePlacement&, const ImagePlacement&) = default;
};

struct OrnamentPlacement {
  std::string ornament_id;
  std::optional<std::string> asset_path;
  Rect rect;
  core::Color color = core::DeviceCmyk{0, 0, 0, 1};

  friend bool operator==(const OrnamentPlacement&, const OrnamentPlacement&) = default;
};

struct FrameLayout {
  // "frame_{page}_{flow}", "frame_{page}_b{block}_col_{column}" or
  // "frame_{page}_footnote_{flow}"; see the frame_id helpers below.
  std::string frame_id;
  std::string flow_id;
  Rect rect;
  std::vector<LineLayout> lines;  // top to bottom

  friend bool operator==(const FrameLayout&, const FrameLayout&) = default;
};

// One vertical rule per gutter: x1, y1, x2, y2 in page points.
using ColumnRule = std::array<float, 4>;

struct PageLayout {
  std::size_t page_index = 0;  // the page number minus 1
  std::string page_number_gematria;
  Rect dimensions;  // x 0, y 0 and the page size
  std::vector<FrameLayout> frames;
  std::optional<BreakToken> break_token;
  bool is_blank = false;
  std::vector<ColumnRule> column_rules;
  std::vector<LayoutDiagnostic> diagnostics;
  std::vector<ImagePlacement> images;
  std::vector<OrnamentPlacement> ornaments;

  friend bool operator==(const PageLayout&, const PageLayout&) = default;
};

// A page inserted empty so that the next content starts on a page of the
// required parity: no frames, no break token, the folio of its number.
// `page_number` counts from 1.
PageLayout make_blank_page(std::size_t page_number, float page_width, float page_height);

// An image placed in `rect`, its effective resolution computed from the pixel
// size: pixels x 72 / extent, and 0 on an axis whose extent is not above 0.
ImagePlacement make_image_placement(std::string asset_path, Rect rect, std::uint32_t width_px,
                                    std::uint32_t height_px,
                                    std::optional<core::Ulid> paragraph_id);

std::string single_frame_id(std::size_t page_number, std::string_view flow_id);
std::string column_frame_id(std::size_t page_number, std::size_t block, std::size_t column);
std::string footnote_frame_id(std::size_t page_number, std::string_view flow_id);

}  // namespace vmr::typeset
