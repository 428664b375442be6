#pragma once
// The record tables of a typeset page's pieces that the typeset answer
// carries: rectangles, column rules, layout warnings with their waivers, and
// the image and ornament placements. Written into the answer's value tree
// (json/tree_writer.hpp), so their keys arrive in byte order.
#include <nlohmann/json.hpp>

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

namespace vmr::typeset {

// The members of a page object that the typeset answer takes from these
// tables, each put into `page` (an object of the answer's tree) under its
// key: `dimensions`, `column_rules`, `diagnostics`, `images`, `ornaments`.
// A list is put even when empty.
json::WriteStatus put_page_pieces(nlohmann::json& page, const PageLayout& layout);

}  // namespace vmr::typeset
