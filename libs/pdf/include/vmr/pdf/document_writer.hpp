#pragma once
// The PDF/X writer: typeset pages in, one complete PDF/X-1a:2001 or PDF/X-4
// file out, with subset fonts, CMYK and spot colours, printer's marks and the
// output intent with the system's own profile. It does no file input or
// output of its own, and equal inputs give equal bytes, however the pages
// are handed in.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vmr/pdf/output_condition.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::pdf {

inline constexpr std::string_view kDefaultTitle = "מסמך מעומד";
inline constexpr float kDefaultBleedPt = 8.504f;  // 3 mm
// From the trim edge to the media edge when printer's marks are drawn.
inline constexpr float kMarksOffsetPt = 28.346f;  // 10 mm

struct PdfDocumentConfig {
  std::string title{kDefaultTitle};
  std::string author = "Velmora";
  std::optional<std::vector<std::uint8_t>> fallback_font;  // absent: the built-in Noto Serif Hebrew
  std::optional<std::string> creation_date;
  std::optional<std::string> modification_date;
  std::map<std::string, std::vector<std::uint8_t>> image_assets;
  std::map<std::string, std::vector<std::uint8_t>> ornament_assets;
  float bleed_pt = kDefaultBleedPt;
  float marks_offset_pt = kMarksOffsetPt;
  bool pdfx4 = false;
  bool crop_marks = true;
  bool registration_marks = false;
  bool page_numbers = false;
  bool compress_streams = true;
  OutputCondition output_condition = OutputCondition::Fogra39;
};

PdfDocumentConfig default_pdf_document_config();

enum class PdfWriteErrorKind : std::uint8_t { UnregisteredFont, FontEmbedding, UnwritableNumber };

struct PdfWriteError {
  PdfWriteErrorKind kind{};
  std::string font;
  std::string message;  // FontEmbedding: the cause; UnwritableNumber: the number
  std::size_t page = 0;  // UnwritableNumber: the page, from 1
  // "font '…' used by the layout is not registered",
  // "font '…' could not be embedded: …" or
  // "page … holds a number a PDF file cannot hold: …"
  std::string display() const;
  friend bool operator==(const PdfWriteError&, const PdfWriteError&) = default;
};

// Where a file goes as it is made: its bytes in file order, handed over on
// the thread that adds the pages.
class PdfOutput {
 public:
  virtual ~PdfOutput() = default;
  virtual void write(std::string_view bytes) = 0;
};

// The writer a batch of pages at a time, in page order: each page's content
// stream is made, compressed and handed to the output before add_pages
// returns, and its lines are dropped; the fonts, the page tree and the
// trailer follow the last page. A caller that makes pages on another thread
// (the streamed typesetter) thus has the next batch made while this one is
// written. After a failure every call returns it, and the output holds no
// usable file. The configuration, the font store and the output must
// outlive the writer.
class PdfStreamWriter {
 public:
  // Fails only when the fallback face cannot be read.
  static std::expected<PdfStreamWriter, PdfWriteError> open(const PdfDocumentConfig& config,
                                                            const typeset::FontStore& store,
                                                            PdfOutput& output);
  PdfStreamWriter(PdfStreamWriter&&) noexcept;
  PdfStreamWriter& operator=(PdfStreamWriter&&) noexcept;
  ~PdfStreamWriter();

  // The next pages; they are the writer's from here on, and freed.
  std::expected<void, PdfWriteError> add_pages(std::vector<typeset::PageLayout>&& pages);
  // The next pages, only read, before this returns.
  std::expected<void, PdfWriteError> add_pages(std::span<const typeset::PageLayout> pages);
  // The same, their lines dropped as their streams are made.
  std::expected<void, PdfWriteError> add_pages_dropping_lines(std::span<typeset::PageLayout> pages);
  // The font subsets and the rest of the file after the pages (an empty
  // document gets one A4 page); the file's length.
  std::expected<std::uint64_t, PdfWriteError> finish();

 private:
  struct State;
  explicit PdfStreamWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The whole file in memory.
std::expected<std::vector<std::uint8_t>, PdfWriteError> write_pdf_document(
    std::span<const typeset::PageLayout> pages, const PdfDocumentConfig& config,
    const typeset::FontStore& store);
// The same file from pages nothing reads again: each page's lines are dropped
// as soon as its content stream is made, so a book's lines are not all held
// while its file grows. The pages keep their other fields.
std::expected<std::vector<std::uint8_t>, PdfWriteError> write_pdf_document_consuming(
    std::vector<typeset::PageLayout>&& pages, const PdfDocumentConfig& config,
    const typeset::FontStore& store);

}  // namespace vmr::pdf
