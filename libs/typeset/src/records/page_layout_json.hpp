#pragma once
// The record tables of a typeset page and its pieces, as the typeset answer
// carries them: pages, frames, lines, placed glyphs, visual runs, break
// tokens, rectangles, column rules, layout warnings with their waivers, and
// the image and ornament placements. The answer writes them as text in the
// answer layout (json/writer.hpp), so their keys arrive in byte order; the
// public face is records/page_answer.hpp.
#include <nlohmann/json.hpp>

#include "vmr/base/utf8.hpp"
#include "vmr/json/optional_reader.hpp"
#include "vmr/json/scalar_readers.hpp"
#include "vmr/json/sequence_readers.hpp"

#include "vmr/core/color_json.hpp"
#include "vmr/core/enum_json.hpp"
#include "vmr/core/enum_names.hpp"
#include "vmr/core/ulid_json.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"
#include "vmr/json/write_status.hpp"
#include "vmr/typeset/records/page_layout.hpp"

VMR_CORE_ENUM_NAMES(vmr::typeset::DiagnosticSeverity, "Info", "Warning", "Error");

namespace vmr::typeset {

// A glyph's character: a string of one code point, or null for none.
struct GlyphCharacterReader {
  using Value = GlyphCharacter;
  template <class S>
  static json::ReadResult<GlyphCharacter> read(S& src) {
    auto text = json::Optional<json::String>::read(src);
    if (!text) return json::read_failure(text.error());
    if (!*text) return GlyphCharacter{};
    const std::u32string code_points = utf8::to_u32(**text);
    if (code_points.size() != 1)
      return json::read_failure("invalid value: string \"" + **text +
                                "\", expected a string of one character");
    return GlyphCharacter(code_points.front());
  }
  static json::WriteStatus write(json::Writer& w, GlyphCharacter c) {
    if (!c) {
      w.null_value();
      return {};
    }
    std::string text;  // short enough to stay in the string itself
    utf8::append(text, *c);
    w.string_value(text);
    return {};
  }
};

const json::RecordDescriptor<PositionedGlyph>& positioned_glyph_descriptor();
const json::RecordDescriptor<VisualRun>& visual_run_descriptor();
const json::RecordDescriptor<LineLayout>& line_layout_descriptor();
const json::RecordDescriptor<FrameLayout>& frame_layout_descriptor();
const json::RecordDescriptor<BreakToken>& break_token_descriptor();
const json::RecordDescriptor<PageLayout>& page_layout_descriptor();

using PositionedGlyphReader = json::RecordOf<PositionedGlyph, &positioned_glyph_descriptor>;
using VisualRunReader = json::RecordOf<VisualRun, &visual_run_descriptor>;
using LineLayoutReader = json::RecordOf<LineLayout, &line_layout_descriptor>;
using FrameLayoutReader = json::RecordOf<FrameLayout, &frame_layout_descriptor>;
using BreakTokenReader = json::RecordOf<BreakToken, &break_token_descriptor>;
using PageLayoutReader = json::RecordOf<PageLayout, &page_layout_descriptor>;

const json::RecordDescriptor<Rect>& rect_descriptor();
const json::RecordDescriptor<DiagnosticWaiver>& diagnostic_waiver_descriptor();
const json::RecordDescriptor<LayoutDiagnostic>& layout_diagnostic_descriptor();
const json::RecordDescriptor<ImagePlacement>& image_placement_descriptor();
const json::RecordDescriptor<OrnamentPlacement>& ornament_placement_descriptor();

using RectReader = json::RecordOf<Rect, &rect_descriptor>;
using DiagnosticWaiverReader = json::RecordOf<DiagnosticWaiver, &diagnostic_waiver_descriptor>;
using LayoutDiagnosticReader = json::RecordOf<LayoutDiagnostic, &layout_diagnostic_descriptor>;
using ImagePlacementReader = json::RecordOf<ImagePlacement, &image_placement_descriptor>;
using OrnamentPlacementReader = json::RecordOf<OrnamentPlacement, &ornament_placement_descriptor>;

}  // namespace vmr::typeset

template <>
struct vmr::json::DefaultReader<vmr::typeset::DiagnosticSeverity> {
  using type = vmr::core::EnumReader<vmr::typeset::DiagnosticSeverity>;
};
template <>
struct vmr::json::DefaultReader<vmr::typeset::GlyphCharacter> {
  using type = vmr::typeset::GlyphCharacterReader;
};
template <>
struct vmr::json::DefaultReader<vmr::typeset::PositionedGlyph> {
  using type = vmr::typeset::PositionedGlyphReader;
};
// A line's glyphs are handed out whole, one PositionedGlyph each.
template <>
struct vmr::json::DefaultReader<vmr::typeset::GlyphList> {
  using type = vmr::json::Collection<vmr::typeset::GlyphList, vmr::typeset::PositionedGlyphReader>;
};
template <class T>
struct vmr::json::DefaultReader<vmr::typeset::SharedList<T>> {
  using type = vmr::json::Collection<vmr::typeset::SharedList<T>, vmr::json::default_reader_t<T>>;
};
template <>
struct vmr::json::DefaultReader<vmr::typeset::VisualRun> {
  using type = vmr::typeset::VisualRunReader;
};
template <>
struct vmr::json::DefaultReader<vmr::typeset::LineLayout> {
  using type = vmr::typeset::LineLayoutReader;
};
template <>
struct vmr::json::DefaultReader<vmr::typeset::FrameLayout> {
  using type = vmr::typeset::FrameLayoutReader;
};
template <>
struct vmr::json::DefaultReader<vmr::typeset::BreakToken> {
  using type = vmr::typeset::BreakTokenReader;
};
template <>
struct vmr::json::DefaultReader<vmr::typeset::PageLayout> {
  using type = vmr::typeset::PageLayoutReader;
};
template <>
struct vmr::json::DefaultReader<vmr::typeset::Rect> {
  using type = vmr::typeset::RectReader;
};
template <>
struct vmr::json::DefaultReader<vmr::typeset::DiagnosticWaiver> {
  using type = vmr::typeset::DiagnosticWaiverReader;
};
template <>
struct vmr::json::DefaultReader<vmr::typeset::LayoutDiagnostic> {
  using type = vmr::typeset::LayoutDiagnosticReader;
};
template <>
struct vmr::json::DefaultReader<vmr::typeset::ImagePlacement> {
  using type = vmr::typeset::ImagePlacementReader;
};
template <>
struct vmr::json::DefaultReader<vmr::typeset::OrnamentPlacement> {
  using type = vmr::typeset::OrnamentPlacementReader;
};
