#include "records/page_layout_json.hpp"

#include <vector>

#include "vmr/json/tree_writer.hpp"

namespace vmr::typeset {

using json::defaulted;
using json::required;

const json::RecordDescriptor<Rect>& rect_descriptor() {
  using R = Rect;
  static const json::RecordDescriptor<R> d("struct Rect", {
                                                              required<&R::x>("x"),
                                                              required<&R::y>("y"),
                                                              required<&R::width>("width"),
                                                              required<&R::height>("height"),
                                                          });
  return d;
}

const json::RecordDescriptor<DiagnosticWaiver>& diagnostic_waiver_descriptor() {
  using R = DiagnosticWaiver;
  static const json::RecordDescriptor<R> d(
      "struct DiagnosticWaiver", {
                                     required<&R::code>("code"),
                                     required<&R::reason>("reason"),
                                     defaulted<&R::approved_by>("approved_by").null_when_absent(),
                                 });
  return d;
}

const json::RecordDescriptor<LayoutDiagnostic>& layout_diagnostic_descriptor() {
  using R = LayoutDiagnostic;
  static const json::RecordDescriptor<R> d(
      "struct LayoutDiagnostic",
      {
          required<&R::code>("code"),
          required<&R::severity>("severity"),
          required<&R::message>("message"),
          required<&R::page_index>("page_index"),
          defaulted<&R::bottom_delta_pt>("bottom_delta_pt").omit_when_absent(),
          defaulted<&R::waiver>("waiver").omit_when_absent(),
      });
  return d;
}

const json::RecordDescriptor<ImagePlacement>& image_placement_descriptor() {
  using R = ImagePlacement;
  static const json::RecordDescriptor<R> d(
      "struct ImagePlacement", {
                                   required<&R::asset_path>("asset_path"),
                                   required<&R::rect>("rect"),
                                   required<&R::intrinsic_width_px>("intrinsic_width_px"),
                                   required<&R::intrinsic_height_px>("intrinsic_height_px"),
                                   required<&R::effective_dpi_x>("effective_dpi_x"),
                                   required<&R::effective_dpi_y>("effective_dpi_y"),
                                   defaulted<&R::paragraph_id>("paragraph_id").omit_when_absent(),
                               });
  return d;
}

const json::RecordDescriptor<OrnamentPlacement>& ornament_placement_descriptor() {
  using R = OrnamentPlacement;
  static const json::RecordDescriptor<R> d(
      "struct OrnamentPlacement", {
                                      required<&R::ornament_id>("ornament_id"),
                                      defaulted<&R::asset_path>("asset_path").omit_when_absent(),
                                      required<&R::rect>("rect"),
                                      required<&R::color>("color"),
                                  });
  return d;
}

namespace {

template <class Reader>
json::WriteStatus put(nlohmann::json& object, const char* key, const typename Reader::Value& v) {
  auto value = json::write_tree<Reader>(v);
  if (!value) return json::in_member(std::unexpected(std::move(value.error())), key);
  object[key] = std::move(*value);
  return {};
}

}  // namespace

json::WriteStatus put_page_pieces(nlohmann::json& page, const PageLayout& layout) {
  if (auto s = put<RectReader>(page, "dimensions", layout.dimensions); !s) return s;
  if (auto s = put<json::default_reader_t<std::vector<ColumnRule>>>(page, "column_rules",
                                                                    layout.column_rules);
      !s)
    return s;
  if (auto s = put<json::List<LayoutDiagnosticReader>>(page, "diagnostics", layout.diagnostics); !s)
    return s;
  if (auto s = put<json::List<ImagePlacementReader>>(page, "images", layout.images); !s) return s;
  return put<json::List<OrnamentPlacementReader>>(page, "ornaments", layout.ornaments);
}

}  // namespace vmr::typeset
