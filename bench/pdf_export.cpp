// PDF/X export of a 600-page book: pages of pointed Hebrew laid out by the
// paragraph layout (body text in Frank Ruhl Libre, a note frame in Noto
// Rashi Hebrew per page, a spot-coloured heading line every ten pages), then
// written as PDF/X-1a and PDF/X-4 with compressed streams. The pages are built
// once; each iteration is one whole export (page streams are built and
// deflated on all cores). Reports pages per second of wall time, the
// file size and the peak resident memory of the export.
#include <benchmark/benchmark.h>

#include <vector>

#include "peak_memory.hpp"
#include "pointed_hebrew_generator.hpp"
#include "vmr/core/style_resolution.hpp"
#include "vmr/pdf/document_writer.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/paragraph/drop_cap_layout.hpp"

namespace {

namespace ts = vmr::typeset;

constexpr std::size_t kPages = 600;
constexpr std::size_t kBodyLines = 38;
constexpr std::size_t kNoteLines = 6;
constexpr float kMeasure = 425.0f;

struct Book {
  ts::FontStore store = ts::build_font_store();
  std::vector<ts::PageLayout> pages;

  std::vector<ts::LineLayout> lines(vmr::bench::PointedHebrewGenerator& generator,
                                    const std::string& family, float size, std::size_t count) {
    vmr::core::ParagraphStyle style = vmr::core::default_body_style();
    style.font_family = family;
    style.font_size_pt = size;
    style.line_height_pt = size * 1.3f;
    style.alignment = vmr::core::Alignment::Justified;
    std::vector<ts::LineLayout> out;
    while (out.size() < count) {
      vmr::core::ParagraphNode p;
      p.id = vmr::core::new_ulid();
      p.style_id = style.id;
      p.text = generator.paragraph(40, 120);
      auto laid_out =
          ts::layout_styled_paragraph(store, nullptr, p, &style, family,
                                      ts::uniform_line_shape(kMeasure), size, style.line_height_pt);
      for (auto& line : laid_out)
        if (out.size() < count) out.push_back(std::move(line));
    }
    for (std::size_t i = 0; i < out.size(); ++i) out[i].baseline_y = size * 1.3f * float(i + 1);
    return out;
  }

  Book() {
    vmr::bench::PointedHebrewGenerator generator(2024);
    for (std::size_t n = 0; n < kPages; ++n) {
      ts::PageLayout page;
      page.page_index = n;
      page.page_number_gematria = std::to_string(n + 1);
      page.dimensions = {0, 0, 595.28f, 841.89f};
      ts::FrameLayout body{"frame_main",
                           "main",
                           {85, 71, kMeasure, 560},
                           lines(generator, "Frank Ruhl Libre", 11, kBodyLines)};
      if (n % 10 == 0)
        body.lines.front().colors = {vmr::core::Spot{"Gold", 1, {0, 0.25f, 0.9f, 0.1f}}};
      page.frames.push_back(std::move(body));
      page.frames.push_back(ts::FrameLayout{"frame_notes",
                                            "notes",
                                            {85, 650, kMeasure, 100},
                                            lines(generator, "Noto Rashi Hebrew", 8, kNoteLines)});
      pages.push_back(std::move(page));
    }
  }
};

const Book& book() {
  static const Book b;
  return b;
}

void export_book(benchmark::State& state, bool pdfx4, bool compress = true) {
  const Book& b = book();
  vmr::pdf::PdfDocumentConfig config;
  config.pdfx4 = pdfx4;
  config.compress_streams = compress;
  config.page_numbers = true;
  config.creation_date = "2026-01-01T00:00:00Z";
  vmr::bench::reset_peak_rss();
  const double before = vmr::bench::status_mb("VmRSS:");
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto pdf = vmr::pdf::write_pdf_document(b.pages, config, b.store);
    if (!pdf) {
      state.SkipWithError(pdf.error().display().c_str());
      return;
    }
    bytes = pdf->size();
    benchmark::DoNotOptimize(pdf->data());
  }
  state.counters["pages_per_s"] = benchmark::Counter(
      static_cast<double>(b.pages.size()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["rss_before_MB"] = before;
  state.counters["peak_rss_MB"] = vmr::bench::status_mb("VmHWM:");
}

void BM_ExportPdfX1a(benchmark::State& state) {
  export_book(state, false);
}
void BM_ExportPdfX4(benchmark::State& state) {
  export_book(state, true);
}
BENCHMARK(BM_ExportPdfX1a)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ExportPdfX4)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
// The same without deflating, which shows what compression costs.
void BM_ExportPdfX1aUncompressed(benchmark::State& state) {
  export_book(state, false, false);
}
BENCHMARK(BM_ExportPdfX1aUncompressed)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The stream writer with the book handed in batches of range(0) pages, the
// bytes counted and dropped: what small batches cost against the whole book.
class CountingOutput final : public vmr::pdf::PdfOutput {
 public:
  void write(std::string_view bytes) override { size += bytes.size(); }
  std::size_t size = 0;
};

void BM_ExportPdfX1aInBatches(benchmark::State& state) {
  const Book& b = book();
  vmr::pdf::PdfDocumentConfig config;
  config.page_numbers = true;
  config.creation_date = "2026-01-01T00:00:00Z";
  const auto batch = static_cast<std::size_t>(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    CountingOutput output;
    auto writer = vmr::pdf::PdfStreamWriter::open(config, b.store, output);
    const std::span<const ts::PageLayout> pages(b.pages);
    for (std::size_t start = 0; writer && start < pages.size(); start += batch)
      if (!writer->add_pages(pages.subspan(start, std::min(batch, pages.size() - start)))) break;
    const auto size = writer ? writer->finish() : std::unexpected(writer.error());
    if (!size) {
      state.SkipWithError(size.error().display().c_str());
      return;
    }
    bytes = output.size;
  }
  state.counters["pages_per_s"] = benchmark::Counter(
      static_cast<double>(b.pages.size()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ExportPdfX1aInBatches)
    ->Arg(11)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
