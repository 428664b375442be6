// Image XObjects in a minimal PDF, as qpdf and poppler's pdfimages read them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "image_fixtures.hpp"
#include "vmr/pdf/document_writer.hpp"
#include "vmr/pdf/image_xobject.hpp"

namespace vmr::pdf {
namespace {

namespace fs = std::filesystem;

// One page that draws the image; the file's own structure is the object
// writer's.
std::string one_image_pdf(const ImageXObjectData& image) {
  ObjectWriter w;
  w.raw("%PDF-1.6\n");
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.object(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
  const std::int32_t number = write_image_xobject(w, image, 6);
  w.object(3,
           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << "
           "/Im1 " +
               std::to_string(number) + " 0 R >> >> /Contents 4 0 R >>");
  w.stream(4, "q 100 0 0 100 0 0 cm /Im1 Do Q");
  w.object(5, "<< >>");
  w.finish(1, 5, {});
  return w.take();
}

// The tool's output for a fixed command over a file we wrote.
std::string tool_output(const std::string& command, const fs::path& file) {
  const fs::path out = file.string() + ".out";
  const std::string line = command + " '" + file.string() + "' >'" + out.string() + "' 2>&1";
  if (std::system(line.c_str()) != 0) return "failed: " + line;
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ImagePdf, PrepressToolsReadTheImages) {
  const fs::path dir = fs::temp_directory_path() / ("vmr-image-pdf-" + std::to_string(getpid()));
  fs::create_directories(dir);
  test::PngSpec rgba;
  rgba.width = 2;
  rgba.color_type = 6;
  rgba.rows = {0, 255, 0, 0, 255, 0, 0, 0, 0};
  struct Case {
    const char* name;
    test::Bytes file;
    bool x1a;
    std::vector<std::string> listed;  // words of pdfimages -list
  };
  const std::vector<Case> cases = {
      {"rgba-x4", test::make_png(rgba), false, {"image", "cmyk", "smask", "gray"}},
      {"rgba-x1a", test::make_png(rgba), true, {"image", "cmyk"}},
      {"jpeg-x4", test::make_jpeg(8, 8, 3), false, {"image", "rgb", "jpeg"}},
      {"jpeg-x1a", test::make_jpeg(8, 8, 3), true, {"image", "cmyk", "4   8  image"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = build_image_xobject(c.file, c.x1a, OutputCondition::Fogra39);
    ASSERT_TRUE(image.has_value());
    const fs::path pdf = dir / (std::string(c.name) + ".pdf");
    std::ofstream(pdf, std::ios::binary) << one_image_pdf(*image);
    EXPECT_NE(tool_output("qpdf --check", pdf).find("No syntax or stream encoding errors"),
              std::string::npos);
    const std::string listed = tool_output("pdfimages -list", pdf);
    std::size_t at = 0;
    for (const std::string& word : c.listed) {
      at = listed.find(word, at);
      ASSERT_NE(at, std::string::npos) << word << " in\n" << listed;
    }
    EXPECT_EQ(listed.find("smask") != std::string::npos, !c.x1a && c.name[0] == 'r') << listed;
  }
  fs::remove_all(dir);
}

// The document writer embeds each placed image once and draws it, leaves out
// a placement whose asset is missing, and draws ornaments as paths.
TEST(ImagePdf, DocumentWriterDrawsImagesAndOrnaments) {
  const fs::path dir = fs::temp_directory_path() / ("vmr-doc-images-" + std::to_string(getpid()));
  fs::create_directories(dir);
  test::PngSpec rgb;
  rgb.rows = {0, 255, 0, 0};
  typeset::PageLayout page;
  page.dimensions = {0, 0, 200, 300};
  page.images.push_back({.asset_path = "assets/images/red.png", .rect = {10, 20, 50, 40}, .paragraph_id = std::nullopt});
  page.images.push_back({.asset_path = "missing.png", .rect = {10, 120, 50, 40}, .paragraph_id = std::nullopt});
  page.images.push_back({.asset_path = "assets/images/red.png", .rect = {10, 220, 50, 40}, .paragraph_id = std::nullopt});
  page.ornaments.push_back({"star_tailpiece", std::nullopt, {100, 100, 48, 48}});
  page.ornaments.push_back({"no_such_ornament", std::nullopt, {100, 200, 48, 48}});
  typeset::PageLayout blank = page;
  blank.is_blank = true;
  const std::vector<typeset::PageLayout> pages{page, blank};

  PdfDocumentConfig config;
  config.compress_streams = false;
  config.crop_marks = false;
  config.bleed_pt = 0;
  config.marks_offset_pt = 0;
  config.image_assets["images/red.png"] = test::make_png(rgb);
  const typeset::FontStore fonts;
  const auto pdf = write_pdf_document(pages, config, fonts);
  ASSERT_TRUE(pdf.has_value()) << pdf.error().display();
  const std::string text(pdf->begin(), pdf->end());
  EXPECT_NE(text.find("/XObject << /Im1 "), std::string::npos);
  EXPECT_EQ(text.find("/Im2"), std::string::npos);
  // The two placements of the one asset draw it; the missing one is left out.
  EXPECT_NE(text.find("q\n50 0 0 40 10 240 cm\n/Im1 Do\nQ\nq\n50 0 0 40 10 40 cm\n/Im1 Do\nQ\n"),
            std::string::npos);
  EXPECT_EQ(text.find("10 140 cm"), std::string::npos);
  // The star is drawn after the images, fitted into its box, and only on the
  // page that is not blank; the unknown ornament writes nothing.
  const std::size_t ornament = text.rfind("/Im1 Do\nQ\nq\n");
  ASSERT_NE(ornament, std::string::npos);
  const std::size_t end = text.find("endstream", ornament);
  const std::string drawing = text.substr(ornament, end - ornament);
  EXPECT_NE(drawing.find("Q\nq\n0 0 0 1 K\n1.6 w\n124 195.2 m\n140.8 166.4 l\n"), std::string::npos)
      << drawing;
  EXPECT_TRUE(drawing.ends_with("h\nf\nQ\n")) << drawing;
  EXPECT_NE(text.find("<< /Length 0 >>\nstream\n\nendstream"), std::string::npos);

  const fs::path file = dir / "placed.pdf";
  std::ofstream(file, std::ios::binary) << text;
  EXPECT_NE(tool_output("qpdf --check", file).find("No syntax or stream encoding errors"),
            std::string::npos);
  const std::string listed = tool_output("pdfimages -list", file);
  EXPECT_NE(listed.find("image       1     1  cmyk"), std::string::npos) << listed;
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 4) << listed;  // header, rule, 2 draws
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vmr::pdf
