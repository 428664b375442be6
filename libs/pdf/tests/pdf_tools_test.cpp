// The written files as the prepress tools see them: qpdf's structure check,
// Ghostscript's interpreter and separations, poppler's info, fonts and text,
// and Little CMS on the output profile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fixture_book.hpp"
#include "vmr/pdf/document_writer.hpp"
#include "vmr/pdf/icc_profile.hpp"

namespace vmr::pdf {
namespace {

namespace fs = std::filesystem;

// The status starts at -1, so a pipe that never opened can't pass for a command that succeeded.
struct Outcome {
  int status = -1;
  std::string out;
};

// Runs a fixed command line (no outside input reaches it) and gathers stdout.
Outcome run(const std::string& command) {
  Outcome o;
  // The redirection binds to the last command of a pipeline; error text is dropped and doesn't mix
  // with the output the tests search.
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return o;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) o.out.append(buf, n);
  // Reading to end of file comes first, so the child can't block on a full pipe before pclose
  // waits for it. The value is a wait status, not a bare exit code, but zero still means a normal
  // exit with code 0.
  o.status = pclose(pipe);
  return o;
}

// The PDFs are written once for the whole suite and shared through dir_; tests read them and may
// add files of their own beside them. The process id in the directory name keeps parallel runs
// apart.
class PdfTools : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("vmr-pdf-tools-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    const auto pages = testing::fixture_book();
    PdfDocumentConfig config;
    config.page_numbers = true;
    // A fixed date keeps the clock out of the files, which the byte comparison of the two x1a
    // files relies on.
    config.creation_date = "2025-03-01T10:20:30Z";
    write(pages, config, "x1a.pdf");
    write(pages, config, "x1a-again.pdf");
    // The same config is reused, so this switch has to come after both x1a files are written.
    config.pdfx4 = true;
    write(pages, config, "x4.pdf");
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  // The return type must be void for ASSERT_TRUE to compile. A failed assertion leaves just this
  // function, so the setup goes on to the next file.
  static void write(std::span<const typeset::PageLayout> pages, const PdfDocumentConfig& config,
                    const std::string& name) {
    const auto pdf = write_pdf_document(pages, config, testing::font_store());
    ASSERT_TRUE(pdf.has_value()) << pdf.error().display();
    // The temporary stream closes at the end of the statement, which flushes the file before a
    // tool opens it.
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(pdf->data()),
               static_cast<std::streamsize>(pdf->size()));
  }
  static std::string path(const std::string& name) { return (dir_ / name).string(); }

  static fs::path dir_;
};

fs::path PdfTools::dir_;

TEST_F(PdfTools, StructureAndInterpretation) {
  for (const char* name : {"x1a.pdf", "x4.pdf"}) {
    const Outcome check = run("qpdf --check " + path(name));
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos);
    // PDFSTOPONERROR makes Ghostscript give up on a PDF error instead of repairing it and carrying
    // on, so the exit status tells. The nullpage device interprets the pages without producing
    // output.
    const Outcome gs =
        run("gs -q -dNOPAUSE -dBATCH -dSAFER -dPDFSTOPONERROR -sDEVICE=nullpage " + path(name));
    EXPECT_EQ(gs.status, 0) << name << gs.out;
  }
}

TEST_F(PdfTools, PdfxVersions) {
  // The searched text includes pdfinfo's column padding, so the spaces count.
  EXPECT_NE(run("pdfinfo " + path("x1a.pdf")).out.find("PDF subtype:    PDF/X-1:2001"),
            std::string::npos);
  const Outcome x4 = run("pdfinfo " + path("x4.pdf"));
  EXPECT_NE(x4.out.find("PDF subtype:    PDF/X-4"), std::string::npos) << x4.out;
  EXPECT_NE(x4.out.find("Metadata Stream: yes"), std::string::npos);
  EXPECT_NE(x4.out.find("PDF version:     1.6"), std::string::npos) << x4.out;
}

TEST_F(PdfTools, EveryFontIsAnEmbeddedCidTrueTypeSubsetWithToUnicode) {
  const Outcome fonts = run("pdffonts " + path("x1a.pdf"));
  ASSERT_EQ(fonts.status, 0);
  std::istringstream lines(fonts.out);
  std::string line;
  std::size_t rows = 0;
  // The loop's first clause swallows the two heading lines of the pdffonts table, leaving one font
  // per line.
  for (std::getline(lines, line), std::getline(lines, line); std::getline(lines, line);) {
    ++rows;
    // A subset font's name starts with six letters and a plus sign, as in ABCDEF+Name, so the plus
    // sits at index 6.
    EXPECT_EQ(line[6], '+') << line;
    // The three yes columns stand for embedded, subset and ToUnicode.
    EXPECT_NE(line.find("CID TrueType      Identity-H       yes yes yes"), std::string::npos)
        << line;
  }
  EXPECT_EQ(rows, 3u);  // Frank Ruhl Libre, David Libre and the fallback face
}

TEST_F(PdfTools, TextComesBack) {
  const Outcome text = run("pdftotext -enc UTF-8 " + path("x4.pdf") + " -");
  ASSERT_EQ(text.status, 0);
  std::string flat;
  // Line ends become spaces so that a sentence wrapped across lines in the PDF is still found
  // whole.
  for (const char c : text.out) flat += (c == '\n' ? ' ' : c);
  for (const char* words :
       {"In the beginning God created the heaven and the earth.",
        "darkness was upon the face of the deep.", "בראשית ברא אלהים את השמים ואת הארץ",
        "ויאמר אלהים יהי אור ויהי אור", "פרק ראשון", "Sources and notes in the apparatus"})
    EXPECT_NE(flat.find(words), std::string::npos) << words << "\n" << text.out;
}

TEST_F(PdfTools, SpotInkHasItsOwnPlate) {
  const fs::path plates = dir_ / "plates";
  // The directory has to exist before Ghostscript opens its output files there.
  fs::create_directories(plates);
  // The tiffsep device writes a separate file for each ink, putting the ink's name in parentheses
  // before the extension. One page at 18 dpi is enough, since just the file names are checked.
  const Outcome gs =
      run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffsep -r18 -dFirstPage=1 "
          "-dLastPage=1 -sOutputFile=" +
          (plates / "page.tif").string() + " " + path("x1a.pdf"));
  ASSERT_EQ(gs.status, 0);
  EXPECT_TRUE(fs::exists(plates / "page(Gold Ink).tif"));
  EXPECT_TRUE(fs::exists(plates / "page(Black).tif"));
}

TEST_F(PdfTools, SameDateSameBytes) {
  const auto read = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string a = read(path("x1a.pdf"));
  // A file that can't be opened reads as an empty string; without this check two missing files
  // would compare equal.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, read(path("x1a-again.pdf")));
}

TEST_F(PdfTools, LittleCmsReadsTheOutputProfile) {
  const auto profile = write_icc_output_profile(OutputCondition::Fogra39);
  std::ofstream(dir_ / "fogra39.icc", std::ios::binary)
      .write(reinterpret_cast<const char*>(profile.data()),
             static_cast<std::streamsize>(profile.size()));
  // Four zeros are CMYK with no ink, so the result should be white, with L* at 100. The quotes
  // around -o*Lab keep the shell from expanding the asterisk.
  const Outcome lab = run("echo '0 0 0 0' | transicc -n -i" + path("fogra39.icc") + " '-o*Lab'");
  EXPECT_NE(lab.out.find("100.0000 0.0039 -0.0234"), std::string::npos) << lab.out;
}

}  // namespace
}  // namespace vmr::pdf
