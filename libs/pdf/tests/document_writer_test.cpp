/*
 * Writes small laid-out books to PDF and checks the resulting bytes: object numbers, page boxes,
 * metadata, fonts, compression and refusals. Most tests build pages with text_page, write them in
 * one call through write and pick single objects out of the text by number, so a change in
 * numbering shows up in many of them. The rest hand the same pages to a stream writer in batches,
 * or run on different thread counts, and require the identical file. A stream writer is opened on
 * an output, given batches in page order and then finished; an error in one batch holds for the
 * calls after it.
 */
#include "vmr/pdf/document_writer.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <sstream>
#include <utility>

#include "document_metadata.hpp"
#include "fixture_book.hpp"

namespace vmr::pdf {
namespace {

using typeset::PageLayout;

std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Content streams, font files and XMP stay readable in the output, so tests can search for
// operators and compare lengths directly.
PdfDocumentConfig uncompressed() {
  PdfDocumentConfig config;
  config.compress_streams = false;
  return config;
}

std::string write(std::span<const PageLayout> pages, const PdfDocumentConfig& config) {
  const auto pdf = write_pdf_document(pages, config, testing::font_store());
  // The message is evaluated only when the check fails, so error() is not called on a result that
  // holds a file. After a failure the caller gets an empty text and its own checks fail in turn.
  EXPECT_TRUE(pdf.has_value()) << pdf.error().display();
  return pdf ? as_text(*pdf) : std::string();
}

// The text of object `n` between "n 0 obj\n" and "\nendobj".
std::string object(const std::string& pdf, int n) {
  // The leading line break keeps a search for object 1 from matching the end of "11 0 obj". An
  // absent object gives an empty text.
  const std::string head = "\n" + std::to_string(n) + " 0 obj\n";
  const std::size_t at = pdf.find(head);
  if (at == std::string::npos) return {};
  const std::size_t begin = at + head.size();
  return pdf.substr(begin, pdf.find("\nendobj", begin) - begin);
}

// One page with one line of Frank Ruhl Libre in a spot colour.
PageLayout text_page(core::Color color = testing::kGold) {
  PageLayout page;
  page.dimensions = {0, 0, 595.28f, 841.89f};
  auto lines = testing::paragraph_lines("שלום", "Frank Ruhl Libre", 12, 300, true);
  // Just the first line is coloured. With the default spot colour the page needs a colour space
  // object, which takes number 5 and moves the page itself to 6; a page without a spot ink is
  // object 5.
  lines.front().colors = {color};
  page.frames.push_back(testing::frame("main", {85, 70, 300, 100}, lines, 15));
  return page;
}

// The pages come first, each ink and image just before the first page that
// uses it, and the fonts, the shared resources and the page tree after the
// last page, so that the file can be written as the pages come.
TEST(DocumentWriter, ObjectNumbersFollowThePasses) {
  const std::vector<PageLayout> pages{text_page(), text_page()};
  PdfDocumentConfig config = uncompressed();
  config.pdfx4 = true;
  const std::string x4 = write(pages, config);
  EXPECT_TRUE(x4.starts_with("%PDF-1.6\n%\x80\x80\x80\x80\n\n"));
  // Numbers 1 to 4 are the catalog, page tree, info dictionary and shared resources, although the
  // page tree and resources are written late. Both pages use the same ink, so it appears once, as
  // object 5; the pages and their contents take 6 to 9. The one font takes five objects, 10 to 14:
  // the composite font, its descendant, the descriptor, the font file and the character map.
  EXPECT_EQ(object(x4, 4),
            "<< /Font << /F1 10 0 R >> /ColorSpace << /CS_Spot1 5 0 R >> >>");
  // A space cannot stand in a PDF name, so the ink's name carries it as #20.
  EXPECT_TRUE(object(x4, 5).starts_with("[/Separation /Gold#20Ink /DeviceCMYK"));
  EXPECT_TRUE(object(x4, 6).starts_with("<< /Type /Page /Parent 2 0 R"));
  EXPECT_TRUE(object(x4, 6).ends_with("/Resources 4 0 R /Contents 7 0 R >>"));
  EXPECT_TRUE(object(x4, 8).ends_with("/Contents 9 0 R >>"));
  EXPECT_TRUE(object(x4, 10).find("/Subtype /Type0") != std::string::npos);
  EXPECT_TRUE(object(x4, 11).find("/Subtype /CIDFontType2") != std::string::npos);
  EXPECT_TRUE(object(x4, 12).find("/Type /FontDescriptor") != std::string::npos);
  EXPECT_TRUE(object(x4, 13).find("/Length1") != std::string::npos);
  EXPECT_TRUE(object(x4, 14).find("beginbfrange") != std::string::npos);
  EXPECT_TRUE(object(x4, 15).find("/N 4") != std::string::npos);
  EXPECT_TRUE(object(x4, 16).find("/Type /Metadata /Subtype /XML") != std::string::npos);
  EXPECT_NE(x4.find("trailer\n<< /Size 17 /Root 1 0 R /Info 3 0 R /ID"), std::string::npos);
  EXPECT_EQ(object(x4, 2), "<< /Type /Pages /Count 2 /Kids [6 0 R 8 0 R] >>");
  EXPECT_TRUE(
      object(x4, 1).starts_with("<< /Type /Catalog /Pages 2 0 R /Metadata 16 0 R /OutputIntents ["
                                "<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier "
                                "(Custom) /Info (Velmora approximation of Coated FOGRA39"));

  config.pdfx4 = false;
  const std::string x1a = write(pages, config);
  EXPECT_TRUE(x1a.starts_with("%PDF-1.3\n"));
  // The colour profile keeps number 15, but there is no metadata object after it, so the trailer's
  // size, one more than the highest number, falls from 17 to 16.
  EXPECT_TRUE(object(x1a, 15).find("/N 4") != std::string::npos);
  EXPECT_NE(x1a.find("trailer\n<< /Size 16 "), std::string::npos);
  EXPECT_EQ(object(x1a, 1).find("/Metadata"), std::string::npos);
}

TEST(DocumentWriter, PageBoxes) {
  struct Case {
    float width, height, bleed, marks;
    std::string media, bleed_box, trim;
  };
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  // In the first case the media is 595.28 + 2 * 28.346 = 651.972 wide, the trim starts at 28.346
  // and the bleed box at 28.346 - 8.504 = 19.842. When the bleed of 10 exceeds the marks offset of
  // 5, the larger one sets the margin, giving 100 + 2 * 10 = 120. A NaN or negative page size
  // falls back to A4, and a negative bleed or infinite offset counts as 0.
  const Case cases[] = {
      {595.28f, 841.89f, 8.504f, 28.346f, "[0 0 651.97205 898.58203]",
       "[19.842001 19.842001 632.13007 878.74005]", "[28.346 28.346 623.62604 870.236]"},
      {595.28f, 841.89f, 0, 0, "[0 0 595.28 841.89]", "[0 0 595.28 841.89]", "[0 0 595.28 841.89]"},
      {100, 200, 10, 5, "[0 0 120 220]", "[0 0 120 220]", "[10 10 110 210]"},
      {nan, -5, -1, inf, "[0 0 595.28 841.89]", "[0 0 595.28 841.89]", "[0 0 595.28 841.89]"},
  };
  for (const Case& c : cases) {
    PageLayout page;
    page.dimensions = {0, 0, c.width, c.height};
    PdfDocumentConfig config = uncompressed();
    config.bleed_pt = c.bleed;
    config.marks_offset_pt = c.marks;
    // These pages use no ink, so the page follows the shared resources directly as object 5.
    const std::string p = object(write(std::vector<PageLayout>{page}, config), 5);
    EXPECT_NE(p.find("/MediaBox " + c.media + " /BleedBox " + c.bleed_box + " /TrimBox " + c.trim +
                     " /CropBox " + c.media),
              std::string::npos)
        << p;
  }
}

// The four numbers of a box as written after its key.
std::array<double, 4> written_box(const std::string& page, const std::string& key) {
  std::array<double, 4> box{};
  const std::size_t at = page.find("/" + key + " [");
  EXPECT_NE(at, std::string::npos) << key;
  if (at == std::string::npos) return box;
  // The 3 covers the slash before the key and the space and bracket after it, so reading starts at
  // the first number. A missing key has already failed the test and gives a box of zeros.
  std::istringstream in(page.substr(at + key.size() + 3));
  for (double& v : box) in >> v;
  return box;
}

bool nests(const std::array<double, 4>& inner, const std::array<double, 4>& outer) {
  // Boxes are left, bottom, right, top. Equal edges count as nested, and there is no tolerance:
  // the decimals are compared as written, so a rounding difference between two boxes of the same
  // page fails.
  return outer[0] <= inner[0] && outer[1] <= inner[1] && inner[2] <= outer[2] &&
         inner[3] <= outer[3];
}

TEST(DocumentWriter, BoxesNestAsWrittenForEverySizeBleedAndMarks) {
  struct Size {
    const char* name;
    float width, height;
  };
  // The millimetre size is converted at 72 points to 25.4 mm, about 481.89 by 680.31 points, which
  // gives the box sums fractions that do not come out even.
  const Size sizes[] = {{"A4", 595.28f, 841.89f},
                        {"Letter", 612, 792},
                        {"170x240mm", 170 * 72 / 25.4f, 240 * 72 / 25.4f},
                        {"B5", 498.9f, 708.66f}};
  for (const Size& size : sizes)
    for (const bool bleed : {true, false})
      for (const bool marks : {true, false}) {
        PageLayout page;
        page.dimensions = {0, 0, size.width, size.height};
        PdfDocumentConfig config = uncompressed();
        config.bleed_pt = bleed ? kDefaultBleedPt : 0;
        // The export's rule: the marks need their offset, else the media ends at the bleed.
        config.marks_offset_pt = marks ? kMarksOffsetPt : config.bleed_pt;
        config.crop_marks = marks;
        const std::string p = object(write(std::vector<PageLayout>{page}, config), 5);
        const auto media = written_box(p, "MediaBox");
        const auto bleed_box = written_box(p, "BleedBox");
        const auto trim = written_box(p, "TrimBox");
        const std::string what = fmt::format("{} bleed {} marks {}: {}", size.name, bleed, marks, p);
        EXPECT_TRUE(nests(trim, bleed_box)) << what;
        EXPECT_TRUE(nests(bleed_box, media)) << what;
        EXPECT_EQ(written_box(p, "CropBox"), media) << what;
        // Without marks the offset equals the bleed, so nothing lies between the bleed box and the
        // media. Without bleed the bleed box falls on the trim; with neither, the media, bleed and
        // trim boxes are equal.
        if (!marks) {
          EXPECT_EQ(bleed_box, media) << what;
        }
        if (!bleed) {
          EXPECT_EQ(bleed_box, trim) << what;
        }
      }
}

TEST(DocumentWriter, APageWithANumberPdfCannotHoldIsRefused) {
  struct Case {
    const char* what;
    float x, y;
    const char* number;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {{"infinite x", inf, 0, "inf"},
                        {"1e30 x", 1e30f, 0, "1e+30"},
                        {"-1e30 rise", 0, -1e30f, "-1e+30"}};
  for (const Case& c : cases) {
    PageLayout bad = text_page();
    // The line's first glyph in the order of its text is the first drawn.
    std::uint32_t first = UINT32_MAX;
    for (const auto& g : bad.frames[0].lines[0].glyphs) first = std::min(first, g.cluster);
    // Each glyph of the lowest cluster is moved, not just one, so the case's number is what the
    // writer meets first whichever glyph of that cluster it draws first. The error text is
    // compared with that number, so another value turning up earlier would fail the check.
    bad.frames[0].lines[0].glyphs.transform([&](typeset::PositionedGlyph& g) {
      if (g.cluster != first) return;
      g.x = c.x;
      g.y = c.y;
    });
    // The bad page is second, and the error counts pages from 1, so it must say 2.
    const std::vector<PageLayout> pages{text_page(), bad};
    const auto pdf = write_pdf_document(pages, uncompressed(), testing::font_store());
    ASSERT_FALSE(pdf.has_value()) << c.what;
    EXPECT_EQ(pdf.error().kind, PdfWriteErrorKind::UnwritableNumber) << c.what;
    EXPECT_EQ(pdf.error().page, 2u) << c.what;
    EXPECT_EQ(pdf.error().display(),
              std::string("page 2 holds a number a PDF file cannot hold: ") + c.number);
    // Far into a book, past the pages written first, the first bad page is named.
    std::vector<PageLayout> book(150, text_page());
    // Indexes 99 and 140 are both bad. The error must name page 100, the lower one, even if pages
    // are worked on side by side and the later one fails first.
    book[99] = book[140] = bad;
    const auto late = write_pdf_document(book, uncompressed(), testing::font_store());
    ASSERT_FALSE(late.has_value()) << c.what;
    EXPECT_EQ(late.error().page, 100u) << c.what;
  }
  // A page too large for the boxes' numbers is refused the same way.
  PageLayout huge;
  // This page has no text at all, so the refusal has to come from writing the boxes.
  huge.dimensions = {0, 0, 1e30f, 100};
  const auto pdf = write_pdf_document(std::vector<PageLayout>{huge}, uncompressed(),
                                      testing::font_store());
  ASSERT_FALSE(pdf.has_value());
  EXPECT_EQ(pdf.error().display(), "page 1 holds a number a PDF file cannot hold: 1e+30");
  // The refusal leaves nothing behind for the next export on the thread.
  EXPECT_FALSE(write(std::vector<PageLayout>{text_page()}, uncompressed()).empty());
}

TEST(DocumentWriter, AnEmptyDocumentIsOneA4PageWithoutFonts) {
  // The default configuration draws crop marks, so the single page gets the 28.346 margin around
  // its A4 trim. The first mark runs from 8.506 to 22.676, which is 14.17 long and ends 5.67 short
  // of the trim edge.
  const std::string pdf = write({}, uncompressed());
  EXPECT_EQ(object(pdf, 2), "<< /Type /Pages /Count 1 /Kids [5 0 R] >>");
  EXPECT_NE(object(pdf, 5).find("/TrimBox [28.346 28.346 623.62604 870.236]"), std::string::npos);
  EXPECT_EQ(object(pdf, 4), "<< /Font << >> >>");
  EXPECT_NE(object(pdf, 6).find("8.5060005 28.346 m\n22.676 28.346 l\nS\n"), std::string::npos);
  EXPECT_NE(object(pdf, 6).find("S\n0 0 0 1 k\nendstream"), std::string::npos);

  PdfDocumentConfig no_marks = uncompressed();
  no_marks.crop_marks = false;
  // With the marks off, the content is just the setting of black as fill colour, and "0 0 0 1 k"
  // is 9 bytes long.
  EXPECT_NE(object(write({}, no_marks), 6).find("<< /Length 9 >>\nstream\n0 0 0 1 k\nendstream"),
            std::string::npos);
}

TEST(DocumentWriter, InfoDictionaryAndXmpPacket) {
  PdfDocumentConfig config = uncompressed();
  // The surrounding white space is trimmed. The ampersand and angle brackets stand unchanged in a
  // PDF string but must be escaped in XML, which the checks on the XMP packet below cover.
  config.title = "  Tom & <Jerry>\t";
  config.author = "";
  // With no modification date given, the creation date serves for both entries, rewritten from
  // 2025-03-01T10:20:30Z to D:20250301102030Z.
  config.creation_date = "2025-03-01T10:20:30Z";
  const std::string x1a = write(std::vector<PageLayout>{text_page()}, config);
  EXPECT_EQ(object(x1a, 3),
            "<< /Title (Tom & <Jerry>) /Author () /Creator (Velmora Native Pre-Press Engine 2026) "
            "/Trapped /False /CreationDate (D:20250301102030Z) /ModDate (D:20250301102030Z) "
            "/GTS_PDFXVersion (PDF/X-1:2001) /GTS_PDFXConformance (PDF/X-1a:2001) >>");

  config.pdfx4 = true;
  // A title of white space alone counts as missing and is replaced by the default one. That title
  // is Hebrew, so the info dictionary holds it as hexadecimal UTF-16 with the FEFF mark in front.
  config.title = " \t ";
  config.creation_date = "";
  config.modification_date = "2025-03-01 10:20:<script>";  // dates come from outside
  const std::string x4 = write(std::vector<PageLayout>{text_page()}, config);
  const std::string info = object(x4, 3);
  EXPECT_NE(info.find("/Title <FEFF"), std::string::npos);   // the default Hebrew title
  EXPECT_EQ(info.find("/CreationDate"), std::string::npos);  // an empty text gives no date
  EXPECT_NE(info.find("/GTS_PDFXVersion (PDF/X-4) >>"), std::string::npos);
  // One page with one ink: 5 is the ink, 6 and 7 the page and its contents, 8 to 12 the font, 13
  // the profile and 14 the packet.
  const std::string xmp = object(x4, 14);
  EXPECT_NE(xmp.find("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"),
            std::string::npos);
  EXPECT_NE(xmp.find("<rdf:li xml:lang=\"x-default\">מסמך מעומד</rdf:li>"), std::string::npos);
  // The two places treat an empty creation date differently: the info dictionary leaves the entry
  // out, while the packet writes a fixed date. A fixed date, unlike the clock, keeps equal inputs
  // giving equal bytes.
  EXPECT_NE(xmp.find("<xmp:CreateDate>2026-01-01T00:00:00Z</xmp:CreateDate>"), std::string::npos);
  EXPECT_NE(xmp.find("<xmp:ModifyDate>2025-03-01T10:20:&lt;script&gt;</xmp:ModifyDate>\n"
                     "   <xmp:MetadataDate>2025-03-01T10:20:&lt;script&gt;</xmp:MetadataDate>"),
            std::string::npos);
  EXPECT_TRUE(xmp.ends_with("</x:xmpmeta>\n<?xpacket end=\"r\"?>\nendstream"));
  EXPECT_NE(xmp.find("<dc:creator><rdf:Seq><rdf:li></rdf:li></rdf:Seq></dc:creator>"),
            std::string::npos);

  config.title = "A&B";
  EXPECT_NE(write(std::vector<PageLayout>{text_page()}, config).find(">A&amp;B</rdf:li>"),
            std::string::npos);
}

TEST(DocumentWriter, XmpDocumentId) {
  const FileId id{0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5, 0xA6, 0xB7,
                  0xC8, 0xD9, 0xEA, 0xFB, 0x0C, 0x1D, 0x2E, 0x3F};
  // The sixteen bytes are written in order as lower-case hex in groups of 4, 2, 2, 2 and 6 bytes.
  // No bits are altered, and 0x0C keeps its leading zero.
  EXPECT_EQ(xmp_document_id(id), "uuid:a0b1c2d3-e4f5-a6b7-c8d9-eafb0c1d2e3f");
}

TEST(DocumentWriter, EqualInputsGiveEqualBytes) {
  const auto pages = testing::fixture_book();
  PdfDocumentConfig config;
  config.page_numbers = true;
  config.creation_date = "2025-05-05T05:05:05Z";
  const std::string a = write(pages, config);
  const std::string b = write(pages, config);
  EXPECT_EQ(a, b);
  config.creation_date = "2025-05-05T05:05:06Z";
  const std::string c = write(pages, config);
  // Takes the rest of the file from the identifier on. Dates one second apart must lead to
  // different identifiers, so the identifier depends on the configuration as well as the pages.
  const auto id = [](const std::string& pdf) { return pdf.substr(pdf.find("/ID [")); };
  EXPECT_NE(id(a), id(c));
}

// Pages are marked and written side by side: the file is the same on one
// thread as on many, and when the writer drops the lines as it goes; its
// fonts come in the order the pages first use them, wherever in the book.
TEST(DocumentWriter, TheBytesDoNotDependOnTheThreads) {
  const auto rashi = testing::paragraph_lines("שלום", "Noto Rashi Hebrew", 12, 300, true);
  std::vector<PageLayout> pages(70, text_page());
  // The second face first appears on page 46 and the fallback on page 67, far from the start, so
  // the font order checked below has to hold however the pages are shared out among threads.
  pages[45].frames[0].lines = rashi;
  pages[66].frames[0].lines.front().glyphs = {};  // set in the fallback face
  pages[66].frames[0].lines.front().text = "אב";
  for (const PdfDocumentConfig& config : {uncompressed(), PdfDocumentConfig{}}) {
    std::string one;
    // An arena of one thread keeps the writer's parallel loops on the calling thread; the call
    // after it uses the default arena.
    tbb::task_arena(1).execute([&] { one = write(pages, config); });
    const std::string many = write(pages, config);
    EXPECT_EQ(one, many);
    // The consuming call empties the pages it is given, so it works on a copy and the originals
    // stay usable for the next configuration. The vector keeps its 70 pages, each without frames.
    std::vector<PageLayout> given = pages;
    const auto dropped =
        write_pdf_document_consuming(std::move(given), config, testing::font_store());
    ASSERT_TRUE(dropped.has_value());
    EXPECT_EQ(as_text(*dropped), one);
    ASSERT_EQ(given.size(), pages.size());  // NOLINT: the writer took the lines only
    EXPECT_TRUE(std::all_of(given.begin(), given.end(),
                            [](const PageLayout& p) { return p.frames.empty(); }));
    // The plus sign ends the subset tag in front of a font's name, and find gives its first use.
    // Since an absent name gives the largest position, the two order checks also fail if either of
    // the first two fonts is missing.
    const std::size_t frank = one.find("+FrankRuhlLibre");
    const std::size_t noto = one.find("+NotoRashiHebrew");
    const std::size_t fallback = one.find("+NotoSerifHebrew");
    ASSERT_NE(fallback, std::string::npos);
    EXPECT_LT(frank, noto);
    EXPECT_LT(noto, fallback);
  }
}

// Collects what the writer sends out in the order it arrives. A test can look at text between two
// batches to see what has been written so far.
class RecordedOutput final : public PdfOutput {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

// The pages handed to a stream writer `batch` at a time; the file.
std::string write_in_batches(const std::vector<PageLayout>& pages, const PdfDocumentConfig& config,
                             std::size_t batch) {
  RecordedOutput output;
  auto writer = PdfStreamWriter::open(config, testing::font_store(), output);
  EXPECT_TRUE(writer.has_value());
  for (std::size_t start = 0; start < pages.size(); start += batch) {
    const auto end = pages.begin() + static_cast<std::ptrdiff_t>(std::min(pages.size(), start + batch));
    // The batch is a copy because add_pages takes the pages over, while the caller reuses its own
    // for the next batch size. The last batch is shorter when the page count is not a multiple of
    // the batch size.
    EXPECT_TRUE(writer->add_pages(std::vector<PageLayout>(pages.begin() + static_cast<std::ptrdiff_t>(start), end)));
  }
  const auto size = writer->finish();
  EXPECT_TRUE(size.has_value());
  // The size reported by finish must equal the bytes that reached the output, so nothing is
  // counted without being written.
  EXPECT_EQ(size.value_or(0), output.text.size());
  return output.text;
}

// Cantillated verses on pages side by side and across the writer's windows,
// handed in batches of whole pairs of pages: each page's points and accents
// are drawn from the copies its own lines were marked with, though a freed
// batch's lines leave their room to the next batch's.
TEST(DocumentWriter, PointedPagesInBatchesGiveTheSameFile) {
  const std::string verses[] = {
      "בְּרֵאשִׁ֖ית בָּרָ֣א אֱלֹהִ֑ים אֵ֥ת הַשָּׁמַ֖יִם וְאֵ֥ת הָאָֽרֶץ׃",
      "וְהָאָ֗רֶץ הָיְתָ֥ה תֹ֙הוּ֙ וָבֹ֔הוּ וְחֹ֖שֶׁךְ עַל־פְּנֵ֣י תְה֑וֹם וְר֣וּחַ אֱלֹהִ֔ים מְרַחֶ֖פֶת "
      "עַל־פְּנֵ֥י הַמָּֽיִם׃",
      "וַיֹּ֥אמֶר אֱלֹהִ֖ים יְהִ֣י א֑וֹר וַֽיְהִי־אֽוֹר׃",
  };
  std::vector<PageLayout> pages(70, text_page());
  // Pages 3 to 5 are neighbours within the book, and 63 and 64 fall in different batches at sizes
  // 2 and 4 but in the same one at 66, where 67 lands in the second batch. The line widths vary
  // with the page, from 200 to 260, so the verses do not all break alike.
  for (const std::size_t page : {3, 4, 5, 63, 64, 67})
    pages[page].frames[0].lines = testing::paragraph_lines(verses[page % 3], "Frank Ruhl Libre", 13,
                                                           200 + 20 * float(page % 4), true);
  for (const PdfDocumentConfig& config : {uncompressed(), PdfDocumentConfig{}}) {
    const std::string whole = write(pages, config);
    for (const std::size_t batch : {2, 4, 66}) {
      SCOPED_TRACE(batch);
      // Comparing inside EXPECT_TRUE keeps a failure from printing two whole PDF files.
      EXPECT_TRUE(write_in_batches(pages, config, batch) == whole);
    }
  }
}

// Pages handed in batches of any size make the file written at once, and a
// batch's pages are out before the writer takes the batch after the next;
// pointed verses on pages side by side (their marks drawn from moved copies,
// each with a code of its own) and a parenthesis drawn with its mirror's
// glyph give the same codes whatever pages a batch starts with.
TEST(DocumentWriter, BatchesOfAnySizeGiveTheSameFile) {
  std::vector<PageLayout> pages(70, text_page());
  pages[45].frames[0].lines = testing::paragraph_lines("שלום", "Noto Rashi Hebrew", 12, 300, true);
  const std::string verses[] = {
      "מִזְמוֹר לְדָוִד יְהוָה רֹעִי לֹא אֶחְסָר׃",
      "בִּנְאוֹת דֶּשֶׁא יַרְבִּיצֵנִי (עַל־מֵי) מְנֻחוֹת יְנַהֲלֵנִי׃",
      "וַיֹּ֥אמֶר אֱלֹהִ֖ים יְהִ֣י א֑וֹר וַֽיְהִי־אֽוֹר׃",
  };
  for (const std::size_t page : {10, 11, 12, 13, 50, 51})
    pages[page].frames[0].lines =
        testing::paragraph_lines(verses[page % 3], "Frank Ruhl Libre", 13, 220, true);
  pages[66].frames[0].lines.front().glyphs = {};  // set in the fallback face
  pages[66].frames[0].lines.front().text = "אב";
  // The numbers alternate between digits and Hebrew letters, so neighbouring pages draw on
  // different glyphs of the fallback font, and the codes given to them must not depend on where a
  // batch begins.
  for (std::size_t i = 0; i < pages.size(); ++i)
    pages[i].page_number_gematria = i % 2 ? "יא" : "12";
  PdfDocumentConfig config;
  config.page_numbers = true;
  const std::string whole = write(pages, config);
  // The sizes run from single pages to the whole book of 70 at once. 64 and 65 leave short last
  // batches of 6 and 5 pages, and 3 leaves a single page.
  for (const std::size_t batch : {1, 3, 64, 65, 70}) {
    SCOPED_TRACE(batch);
    RecordedOutput output;
    auto writer = PdfStreamWriter::open(config, testing::font_store(), output);
    ASSERT_TRUE(writer.has_value());
    for (std::size_t start = 0; start < pages.size(); start += batch) {
      const auto end = pages.begin() + static_cast<std::ptrdiff_t>(std::min(pages.size(), start + batch));
      ASSERT_TRUE(writer->add_pages(std::vector<PageLayout>(pages.begin() + static_cast<std::ptrdiff_t>(start), end)));
      // Looks at the output just after the second batch is accepted, before finish. The space
      // after "/Type /Page" keeps the page tree's "/Type /Pages" from matching. At size 70 there
      // is no second batch, so nothing is checked here.
      if (start == batch) {
        EXPECT_NE(output.text.find("/Type /Page "), std::string::npos);
      }
    }
    const auto size = writer->finish();
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(*size, whole.size());
    EXPECT_TRUE(output.text == whole);
  }

  // Batches handed in from the last stage of a pipeline on the thread pool,
  // while the pool is busy: the writer's own loops never run the pipeline's
  // stages (and so the writer again) inside them.
  RecordedOutput piped;
  auto writer_in_pipeline = PdfStreamWriter::open(config, testing::font_store(), piped);
  std::size_t next = 0;
  tbb::parallel_pipeline(
      8,
      tbb::make_filter<void, std::vector<PageLayout>>(
          tbb::filter_mode::serial_in_order,
          [&](tbb::flow_control& control) {
            // After stop, the returned empty batch is dropped and not passed on. This stage runs
            // serially, so next needs no lock.
            if (next >= pages.size()) {
              control.stop();
              return std::vector<PageLayout>{};
            }
            const std::size_t n = std::min<std::size_t>(2, pages.size() - next);
            std::vector<PageLayout> batch(pages.begin() + static_cast<std::ptrdiff_t>(next),
                                          pages.begin() + static_cast<std::ptrdiff_t>(next + n));
            next += n;
            return batch;
          }) &
          tbb::make_filter<std::vector<PageLayout>, std::vector<PageLayout>>(
              tbb::filter_mode::parallel,
              [](std::vector<PageLayout> batch) {
                // The inner loop keeps the pool's threads occupied while the last stage writes. It
                // numbers pages from 0 within each batch, and the file must still equal the one
                // written at once, so page_index may not influence the bytes.
                tbb::parallel_for(std::size_t{0}, batch.size(),
                                  [&](std::size_t i) { batch[i].page_index = i; });
                return batch;
              }) &
          tbb::make_filter<std::vector<PageLayout>, void>(
              tbb::filter_mode::serial_in_order, [&](std::vector<PageLayout> batch) {
                // The last stage is serial and in order: the writer is entered by one batch at a
                // time, and the batches arrive in page order although the middle stage may finish
                // them out of order.
                EXPECT_TRUE(writer_in_pipeline->add_pages(std::move(batch)));
              }));
  ASSERT_TRUE(writer_in_pipeline->finish());
  EXPECT_TRUE(piped.text == whole);

  // A family the store lacks, met in a later batch, fails the writer from then on.
  RecordedOutput output;
  auto writer = PdfStreamWriter::open(config, testing::font_store(), output);
  // Five good pages go in first, so the failure meets a writer that has already accepted work.
  ASSERT_TRUE(writer->add_pages(std::vector<PageLayout>(pages.begin(), pages.begin() + 5)));
  std::vector<PageLayout> bad{text_page()};
  bad[0].frames[0].lines[0].fonts = {"No Such Family"};
  const auto refused = writer->add_pages(std::move(bad));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, PdfWriteErrorKind::UnregisteredFont);
  // A page that would be accepted by a fresh writer is refused here, and finish reports the first
  // error's kind again, so a caller that overlooks one failed batch still learns of it at the end.
  EXPECT_FALSE(writer->add_pages(std::vector<PageLayout>{text_page()}).has_value());
  const auto failed = writer->finish();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, PdfWriteErrorKind::UnregisteredFont);
}

TEST(DocumentWriter, CompressionSwitch) {
  const std::vector<PageLayout> pages{text_page()};
  const std::string plain = write(pages, uncompressed());
  EXPECT_EQ(plain.find("/FlateDecode"), std::string::npos);
  const std::string file = object(plain, 11);
  // The space in "/Length " keeps it from matching "/Length1"; 8 and 9 are the lengths of the two
  // search texts, and stoul stops after the digits. /Length1 is the size of the font program
  // before compression, so the two agree only in an uncompressed file.
  const std::size_t length = std::stoul(file.substr(file.find("/Length ") + 8));
  const std::size_t length1 = std::stoul(file.substr(file.find("/Length1 ") + 9));
  EXPECT_EQ(length, length1);

  const std::string packed = write(pages, PdfDocumentConfig{});
  const std::string font_file = object(packed, 11);
  EXPECT_NE(font_file.find("/Filter /FlateDecode /Length1 "), std::string::npos);
  EXPECT_NE(object(packed, 12).find("/Filter /FlateDecode >>"), std::string::npos);
  EXPECT_NE(object(packed, 13).find("/Filter /FlateDecode /N 4 >>"), std::string::npos);
}

TEST(DocumentWriter, FontFailuresStopTheWriter) {
  PageLayout page = text_page(core::DeviceCmyk{0, 0, 0, 1});
  page.frames[0].lines[0].fonts.push_back("No Such Family");  // named, though no glyph uses it
  const auto missing =
      write_pdf_document(std::vector<PageLayout>{page}, uncompressed(), testing::font_store());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().display(),
            "font 'No Such Family' used by the layout is not registered");

  PdfDocumentConfig config = uncompressed();
  // The fallback font is checked when the writer starts, even for a document without pages that
  // would never draw with it. The first four bytes are no known font signature, which gives the
  // "unknown magic" text.
  config.fallback_font = std::vector<std::uint8_t>{'n', 'o', 'p', 'e', 0, 0, 0, 0};
  const auto bad_fallback = write_pdf_document({}, config, testing::font_store());
  ASSERT_FALSE(bad_fallback.has_value());
  EXPECT_EQ(bad_fallback.error().display(),
            "font 'custom font' could not be embedded: unknown magic");
}

TEST(DocumentWriter, FallbackRecordOnlyWhenNeeded) {
  const std::vector<PageLayout> pages{text_page()};
  // Without page numbers object 13 is the colour profile, as the page's own font ends at 12. Once
  // a number is drawn, the fallback font begins at 13 and the profile moves behind it.
  EXPECT_EQ(object(write(pages, uncompressed()), 13).find("/Subtype /Type0"), std::string::npos);
  PdfDocumentConfig config = uncompressed();
  config.page_numbers = true;
  std::vector<PageLayout> numbered = pages;
  numbered[0].page_number_gematria = "א";
  const std::string pdf = write(numbered, config);
  EXPECT_NE(object(pdf, 13).find("/Subtype /Type0 /BaseFont /"), std::string::npos);
  EXPECT_NE(object(pdf, 13).find("+NotoSerifHebrew-Regular"), std::string::npos);
}

}  // namespace
}  // namespace vmr::pdf
