// The typeset answer's page pieces as values: keys in byte order, the
// members left out that a piece lacks, non-finite numbers as null.
#include "records/page_layout_json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "vmr/json/tree_writer.hpp"
#include "vmr/typeset/fonts/font_analysis_json.hpp"

namespace {

using namespace vmr::typeset;
using vmr::json::compact_text;

template <class Reader>
std::string value_text(const typename Reader::Value& v) {
  auto tree = vmr::json::write_tree<Reader>(v);
  EXPECT_TRUE(tree);
  return tree ? compact_text(*tree) : std::string();
}

TEST(PageLayoutJson, DiagnosticsAndWaivers) {
  LayoutDiagnostic bare{
      "COLUMN_WIDOW_ORPHAN_RELAXED", DiagnosticSeverity::Warning, "page 3", 2, {}, {}};
  EXPECT_EQ(
      value_text<LayoutDiagnosticReader>(bare),
      R"({"code":"COLUMN_WIDOW_ORPHAN_RELAXED","message":"page 3","page_index":2,"severity":"Warning"})");
  LayoutDiagnostic waived = bare;
  waived.severity = DiagnosticSeverity::Error;
  waived.bottom_delta_pt = 12.3f;
  waived.waiver = DiagnosticWaiver{"C", "short page", {}};
  EXPECT_EQ(value_text<LayoutDiagnosticReader>(waived),
            R"({"bottom_delta_pt":12.300000190734863,"code":"COLUMN_WIDOW_ORPHAN_RELAXED",)"
            R"("message":"page 3","page_index":2,"severity":"Error",)"
            R"("waiver":{"approved_by":null,"code":"C","reason":"short page"}})");
}

TEST(PageLayoutJson, PlacementsLeaveOutWhatTheyLack) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ImagePlacement image{"assets/a.png",
                       Rect{1, 2, nan, 4},
                       300,
                       200,
                       std::numeric_limits<float>::infinity(),
                       0.5f,
                       {}};
  EXPECT_EQ(value_text<ImagePlacementReader>(image),
            R"({"asset_path":"assets/a.png","effective_dpi_x":null,"effective_dpi_y":0.5,)"
            R"("intrinsic_height_px":200,"intrinsic_width_px":300,)"
            R"("rect":{"height":4.0,"width":null,"x":1.0,"y":2.0}})");
  image.paragraph_id = vmr::core::Ulid{0, 1};
  EXPECT_NE(value_text<ImagePlacementReader>(image).find(
                R"("paragraph_id":"00000000000000000000000001")"),
            std::string::npos);

  OrnamentPlacement ornament{
      "fleuron", {}, Rect{0, 0, 10, 5}, vmr::core::DeviceCmyk{0, 0.5f, 0, 1}};
  EXPECT_EQ(value_text<OrnamentPlacementReader>(ornament),
            R"({"color":{"DeviceCmyk":{"c":0.0,"k":1.0,"m":0.5,"y":0.0}},"ornament_id":"fleuron",)"
            R"("rect":{"height":5.0,"width":10.0,"x":0.0,"y":0.0}})");
}

TEST(PageLayoutJson, PagePiecesAreAlwaysPut) {
  PageLayout page = make_blank_page(1, 400, 600);
  nlohmann::json object = nlohmann::json::object();
  ASSERT_TRUE(put_page_pieces(object, page));
  EXPECT_EQ(
      compact_text(object),
      R"({"column_rules":[],"diagnostics":[],"dimensions":{"height":600.0,"width":400.0,"x":0.0,"y":0.0},)"
      R"("images":[],"ornaments":[]})");
  page.column_rules = {{1, 2, 3, std::numeric_limits<float>::quiet_NaN()}};
  ASSERT_TRUE(put_page_pieces(object, page));
  EXPECT_EQ(compact_text(object["column_rules"]), "[[1.0,2.0,3.0,null]]");
}

TEST(FontAnalysisJson, ValueHasSortedKeysAndNullForNoPostScriptName) {
  FontAnalysis a;
  a.family_name = "Frank Ruhl Libre";
  a.embedding_permission = EmbeddingPermission::PreviewAndPrint;
  a.hebrew_coverage_pct = 12.3f;
  a.niqqud_coverage_pct = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(
      compact_text(font_analysis_to_value(a)),
      R"({"embedding_permission":"PreviewAndPrint","family_name":"Frank Ruhl Libre","fs_type":0,)"
      R"("glyph_count":0,"has_hebrew_letters":false,"hebrew_coverage_pct":12.300000190734863,)"
      R"("is_bold":false,"is_embeddable":true,"is_italic":false,"niqqud_coverage_pct":null,)"
      R"("postscript_name":null,"taamim_coverage_pct":0.0,"units_per_em":0,"weight":400})");
}

}  // namespace
