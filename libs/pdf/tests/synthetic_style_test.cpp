// The PDF draws a style that a face lacks as the page does: the rows of
// tests/data/synthetic_styles.json (which the page's own test reads too), each
// typeset as one run of its family, weight and slant and written; for every
// face its letters are set in, the text matrix and the rendering mode its
// strings are shown with.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "../../typeset/tests/font_test_files.hpp"
#include "fixture_book.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/pdf/document_writer.hpp"

namespace vmr::pdf {
namespace {

using typeset::PageLayout;

nlohmann::json rows() {
  std::ifstream in(std::string(VMR_SOURCE_DIR) + "/tests/data/synthetic_styles.json");
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str()).at("rows");
}

// One line holding the row's text as one span of its family, weight and slant.
typeset::LineLayout row_line(const nlohmann::json& row) {
  core::ParagraphStyle style = core::default_body_style();
  style.font_family = "Frank Ruhl Libre";
  style.font_size_pt = 12;
  style.line_height_pt = 16;
  core::ParagraphNode paragraph;
  paragraph.id = core::Ulid{1, 2};
  paragraph.style_id = style.id;
  paragraph.text = row.at("text").get<std::string>();
  core::CharacterFormat format;
  format.font_family = row.at("family").get<std::string>();
  format.font_weight = row.at("weight").get<std::uint16_t>();
  format.italic = row.at("italic").get<bool>();
  const std::size_t characters = utf8::count_code_points(paragraph.text);
  paragraph.spans.push_back(core::TextSpan{0, characters, format});
  const auto lines = typeset::layout_styled_paragraph(
      testing::font_store(), nullptr, paragraph, &style, "Frank Ruhl Libre",
      typeset::uniform_line_shape(400), 12, 16);
  EXPECT_EQ(lines.size(), 1u);
  return lines.front();
}

// What a shown string was drawn with: the text matrix's slant, the rendering
// mode and the line width at the time.
struct Shown {
  float slant = 0;
  int mode = 0;
  float width = 1;
};

// Per font resource, how its strings are shown in a content stream.
std::map<std::string, std::vector<Shown>> shown_by_font(const std::string& content) {
  std::map<std::string, std::vector<Shown>> out;
  std::vector<std::string> operands;
  std::string font;
  Shown now;
  std::istringstream words(content);
  std::string w;
  while (words >> w) {
    if (w == "Tm" && operands.size() >= 6) {
      now.slant = std::stof(operands[operands.size() - 4]);
    } else if (w == "Tr" && !operands.empty()) {
      now.mode = std::stoi(operands.back());
    } else if (w == "w" && !operands.empty()) {
      now.width = std::stof(operands.back());
    } else if (w == "Tf" && operands.size() >= 2) {
      font = operands[operands.size() - 2].substr(1);
    } else if (w == "TJ" || w == "Tj") {
      out[font].push_back(now);
    } else {
      operands.push_back(w);
      continue;
    }
    operands.clear();
  }
  return out;
}

// The first page's content stream of an uncompressed file.
std::string page_content(const std::string& pdf) {
  const std::size_t first_page = pdf.find("/Type /Page ");
  const std::size_t contents = pdf.find("/Contents ", first_page);
  const int object = std::stoi(pdf.substr(contents + 10));
  const std::string head = "\n" + std::to_string(object) + " 0 obj\n";
  const std::size_t at = pdf.find(head);
  const std::size_t stream = pdf.find("stream\n", at) + 7;
  return pdf.substr(stream, pdf.find("\nendstream", stream) - stream);
}

TEST(SyntheticStyle, SlantAndBoldTheFaceLacksAreDrawnAsThePageDrawsThem) {
  const typeset::test::SystemFacesOff built_in_faces_only;
  for (const nlohmann::json& row : rows()) {
    const std::string where = row.at("family").get<std::string>() + " " +
                              std::to_string(row.at("weight").get<int>()) +
                              (row.at("italic").get<bool>() ? " italic " : " upright ") +
                              row.at("text").get<std::string>();
    typeset::LineLayout line = row_line(row);
    // The page draws the line's visual runs: each names its face and the
    // weight and slant the run asks for.
    std::map<std::string, bool> faces_seen;
    for (const typeset::VisualRun& run : line.visual_runs) {
      if (run.text == " ") continue;
      faces_seen[run.font_family] = true;
      EXPECT_EQ(run.font_weight, row.at("weight").get<std::uint16_t>()) << where;
      EXPECT_EQ(run.italic, row.at("italic").get<bool>()) << where;
    }
    const auto& faces = row.at("faces");
    for (const auto& [face, _] : faces.items()) EXPECT_TRUE(faces_seen[face]) << where << " " << face;
    for (const auto& [face, _] : faces_seen) EXPECT_TRUE(faces.contains(face)) << where << " " << face;

    PageLayout page;
    page.dimensions = {0, 0, 595.28f, 841.89f};
    page.frames.push_back(testing::frame("main", {85, 70, 400, 100}, {line}, 16));
    PdfDocumentConfig config;
    config.compress_streams = false;
    const auto pdf = write_pdf_document(std::vector<PageLayout>{page}, config, testing::font_store());
    ASSERT_TRUE(pdf.has_value()) << pdf.error().display();
    const auto shown = shown_by_font(page_content(std::string(pdf->begin(), pdf->end())));
    // The line's n-th font is the writer's resource F(n+1): one line, its
    // fonts met in order.
    for (const auto& [face, expected] : faces.items()) {
      const auto at = std::find(line.fonts.begin(), line.fonts.end(), face);
      ASSERT_NE(at, line.fonts.end()) << where << " " << face;
      const auto it = shown.find("F" + std::to_string(at - line.fonts.begin() + 1));
      ASSERT_NE(it, shown.end()) << where << " " << face;
      for (const Shown& s : it->second) {
        EXPECT_FLOAT_EQ(s.slant, expected.at("slanted").get<bool>() ? 0.25f : 0.0f)
            << where << " " << face;
        EXPECT_EQ(s.mode, expected.at("emboldened").get<bool>() ? 2 : 0) << where << " " << face;
        // 12 pt is 16 px: the stroke is 12 x (1/24 - 7/27 x (1/24 - 1/32)).
        if (s.mode == 2) {
          EXPECT_NEAR(s.width, 0.4676f, 1e-3) << where;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vmr::pdf
