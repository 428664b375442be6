// The decoded pixels of one export share one budget: of twelve distinct
// images at the single-image limit, eight are embedded and the preflight
// names the four left out. Run with the release probe, since the decoding
// under a sanitizer would take many times as long.
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace vmr::testing {
namespace {

namespace fs = std::filesystem;

// Used for both the width and the height. document_of_images writes the same 8192 as text for the
// intrinsic sizes, so a change here needs one there. Eight such images make 8 x 2^26 = 2^29
// pixels.
constexpr std::uint32_t kSide = 8192;  // 2^26 pixels

// PNG stores its integers with the high byte first, so the shift runs from 24 down to 0: 8192
// (0x2000) becomes the bytes 00 00 20 00.
void put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The length counts the data alone, while the checksum covers the type and the data, which is why
// the two are joined into one body before crc32 runs over it.
void put_chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = type + data;
  out += body;
  put32(out, static_cast<std::uint32_t>(
                 ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// A gray 8192 x 8192 PNG of one shade: some 64 KB that inflate to 64 MiB.
std::string png_bomb(std::uint8_t shade) {
  std::string rows;
  z_stream z{};
  deflateInit(&z, 9);
  // One scanline is a filter byte and 8192 gray bytes, 8193 in all. The same row is fed to deflate
  // for every y, so the full image is never held in memory here.
  std::string row(kSide + 1, static_cast<char>(shade));
  row[0] = 0;  // filter None
  std::vector<unsigned char> buffer(1 << 16);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    z.next_in = reinterpret_cast<Bytef*>(row.data());
    z.avail_in = static_cast<uInt>(row.size());
    // Only the last row, y = 8191, ends the stream. Before that deflate may keep its input back,
    // so many rows add nothing to the output.
    const int flush = y + 1 == kSide ? Z_FINISH : Z_NO_FLUSH;
    // A completely filled buffer can mean that more output is waiting, so deflate is called again
    // until it leaves some room; by then it has taken the whole row.
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, flush);
      rows.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  std::string header;
  put32(header, kSide);
  put32(header, kSide);
  // The length 5 is given because the literal holds zero bytes: without it the string would stop
  // after the first byte and the header would be too short.
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit gray, not interlaced
  std::string png = "\x89PNG\r\n\x1a\n";
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", rows);
  put_chunk(png, "IEND", "");
  return png;
}

// Starting at 10 keeps every number at two digits, so the twelve names run from bomb-10.png to
// bomb-21.png. The files on disk and the document's asset paths both come from here and must
// agree.
std::string image_name(int i) {
  return "bomb-" + std::to_string(10 + i) + ".png";
}

// One section of twelve image paragraphs, each naming its own asset.
std::string document_of_images(int count) {
  std::string paragraphs;
  for (int i = 0; i < count; ++i) {
    if (i > 0) paragraphs += ',';
    // The two digits complete a 26-character id, so this form holds for counts up to 90.
    paragraphs += R"({"id":"01HWQ0MK0000010000000002)" + std::to_string(10 + i) +
                  R"(","index":"a)" + std::to_string(10 + i) +
                  R"(","style_id":"body","text":"","image":{"asset_path":"images/)" +
                  image_name(i) +
                  R"(","width_pt":60,"height_pt":60,"intrinsic_width_px":8192,)"
                  R"("intrinsic_height_px":8192}})";
  }
  return R"({"id":"01HWQ0MK000001000000000101","metadata":{"title":"t","author":"a",)"
         R"("progression":"Rtl","primary_language":"he","schema_version":"1.0"},)"
         R"("paragraph_styles":[],"character_styles":[],"sections":[{"id":)"
         R"("01HWQ0MK000001000000000102","name":"s","page_style":"default","flows":[{"id":)"
         R"("main","flow_type":"Main","paragraphs":[)" +
         paragraphs + "]}]}]}";
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ExportImageBudget, TwelveImagesAtTheLimitEmbedEightAndNameFour) {
  const fs::path probe = release_probe();
  ASSERT_TRUE(!probe.empty() && fs::exists(probe))
      << "the release probe is missing (VMR_RELEASE_PROBE=" << probe.string()
      << "); scripts/test.sh builds it";
  const fs::path dir =
      fs::temp_directory_path() / ("vmr-image-budget-" + std::to_string(::getpid()));
  fs::create_directories(dir / "assets" / "images");
  // Shades go from 0 to 176 in steps of 16, so no two files have the same bytes and none can stand
  // in for another. Each stream is a temporary, closed before the probe starts.
  for (int i = 0; i < 12; ++i)
    std::ofstream(dir / "assets" / "images" / image_name(i), std::ios::binary)
        << png_bomb(static_cast<std::uint8_t>(i * 16));
  std::ofstream(dir / "doc.json") << document_of_images(12);

  const ChildRun pdf = run_child({probe.string(), "render-pdf", "--assets",
                                  (dir / "assets").string(), (dir / "out.pdf").string()},
                                 dir / "doc.json");
  ASSERT_TRUE(pdf.exited && pdf.exit_code == 0) << pdf.out;
  std::ifstream in(dir / "out.pdf", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(count(bytes, "/Subtype /Image"), 8u);

  const ChildRun report = run_child(
      {probe.string(), "preflight", "--assets", (dir / "assets").string()}, dir / "doc.json");
  ASSERT_TRUE(report.exited && report.exit_code == 0) << report.out;
  EXPECT_EQ(count(report.out, "is beyond the export's image budget"), 4u) << report.out;
  // Places 8 to 11 are bomb-18.png to bomb-21.png, the last four in document order. Checking each
  // name for exactly one message rules out a total of four made by repeats.
  for (int i = 8; i < 12; ++i)
    EXPECT_EQ(count(report.out, image_name(i) + " is beyond the export's image budget"), 1u)
        << image_name(i) << " in " << report.out;
  EXPECT_NE(report.out.find("4 of 12 image(s)"), std::string::npos) << report.out;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vmr::testing
