// Image XObjects in a minimal PDF, as qpdf and poppler's pdfimages read them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "image_fixtures.hpp"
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

}  // namespace
}  // namespace vmr::pdf
