// One very long paragraph (an imported text of one line: running pointed
// Hebrew with its punctuation and cantillated verses, no paragraph breaks,
// every few words a bold, italic or code span, a Latin name or a sum in
// digits, as a Markdown file becomes) of several sizes: laid out, typeset
// into pages on the book's A4 page, and checked by the preflight report that
// every typeset answer carries. The time of each and its time per megabyte,
// so that a step that grows faster than the paragraph shows as a growing
// figure per megabyte. Each size runs in a process of its own, so that its
// peak memory is its own.
// Usage: bench_long_paragraph [MB,...]          (0.25,0.5,1,2 when not given)
//        bench_long_paragraph --write MB PATH   the document of that size, as
//                                               JSON, for vmr-probe typeset
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "layout_digest.hpp"
#include "process_clock.hpp"
#include "running_text_generator.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/core/document_json.hpp"
#include "vmr/pdf/document_writer.hpp"
#include "vmr/pdf/preflight.hpp"
#include "vmr/typeset/cache/layout_cache.hpp"
#include "vmr/typeset/pages/page_area.hpp"
#include "vmr/typeset/typeset_document.hpp"
#include "vmr/typeset/typeset_engine.hpp"

namespace {

using vmr::bench::Clock;
using vmr::bench::peak_memory;
using vmr::bench::seconds_since;

// The generated book's page and styles, its one paragraph the running text
// of about `bytes` bytes, sentence after sentence, with the marks of an
// imported Markdown line.
vmr::core::DocumentRoot one_paragraph_book(std::size_t bytes) {
  vmr::core::DocumentRoot book = vmr::bench::generate_running_text_book(1);
  vmr::bench::running_text::Writer writer(6060);
  vmr::core::ParagraphNode& p = book.sections[0].flows[0].paragraphs[0];
  p.text.clear();
  p.text.reserve(bytes + 4096);
  std::size_t chars = 0;
  std::size_t word = 0;
  const auto add = [&](std::string_view w) {
    if (!p.text.empty()) {
      p.text += ' ';
      ++chars;
    }
    const std::size_t start = chars;
    p.text += w;
    chars += vmr::utf8::count_code_points(w);
    vmr::core::CharacterFormat format;
    if (word % 7 == 3) format.font_weight = 700;
    if (word % 11 == 5) format.italic = true;
    if (word % 13 == 8) format.font_family = "monospace";
    if (!(format == vmr::core::CharacterFormat{})) p.spans.push_back({start, chars, format});
    ++word;
  };
  while (p.text.size() < bytes) {
    const std::string sentences = writer.paragraph();
    for (const std::string_view w : vmr::bench::running_text::words_of(sentences)) {
      add(w);
      if (word % 17 == 0) add(word % 2 == 0 ? "file_name" : "2 * 3");
    }
  }
  return book;
}

void run_size(double megabytes) {
  const auto bytes = static_cast<std::size_t>(megabytes * 1024 * 1024);
  const vmr::core::DocumentRoot book = one_paragraph_book(bytes);
  const vmr::typeset::PageSetup setup = vmr::typeset::read_page_setup(book);
  const float width = vmr::typeset::page_content_area(setup, false).width;
  const vmr::typeset::FontStore fonts = vmr::typeset::build_font_store();
  const vmr::core::Flow& flow = book.sections[0].flows[0];
  const double mb = static_cast<double>(flow.paragraphs[0].text.size()) / (1024.0 * 1024.0);

  vmr::typeset::TypesetEngine layout_engine(setup, fonts);
  const std::vector<vmr::typeset::ParagraphWorkItem> items{
      {&flow.paragraphs[0], 0, 0, width, flow.id}};
  auto start = Clock::now();
  const auto laid_out = vmr::typeset::layout_paragraphs_cached(layout_engine, book, items);
  const double layout = seconds_since(start);

  vmr::typeset::TypesetEngine engine(setup, fonts);
  engine.set_keeps_layouts(false);
  start = Clock::now();
  const auto pages = vmr::typeset::typeset_document(engine, book);
  const double typeset = seconds_since(start);

  start = Clock::now();
  const vmr::pdf::PreflightReport report = vmr::pdf::build_preflight_report(
      book, pages, engine.font_store(), vmr::pdf::default_pdf_document_config());
  const double preflight = seconds_since(start);

  std::printf(
      "%6.2f MB, %zu spans: layout %7.2f s (%5.2f s/MB), typeset into pages %7.2f s (%5.2f "
      "s/MB), preflight %7.2f s (%5.2f s/MB); %zu lines, %zu pages, %zu checks, digest %016llx; "
      "peak memory%s\n",
      mb, flow.paragraphs[0].spans.size(), layout, layout / mb, typeset, typeset / mb, preflight,
      preflight / mb, laid_out[0].size(), pages.size(), report.checks.size(),
      static_cast<unsigned long long>(vmr::bench::layout_digest(laid_out)), peak_memory().c_str());
}

int write_book(double megabytes, const char* path) {
  std::string out;
  const auto written = vmr::core::write_document_json(
      out, one_paragraph_book(static_cast<std::size_t>(megabytes * 1024 * 1024)));
  if (!written) {
    std::printf("%s\n", written.error().display().c_str());
    return 1;
  }
  std::ofstream file(path, std::ios::binary);
  file << out;
  return file ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--write") {
    if (argc < 4) return 2;
    return write_book(std::strtod(argv[2], nullptr), argv[3]);
  }
  std::vector<double> sizes;
  if (argc > 1) {
    for (const char* at = argv[1]; *at != '\0';) {
      char* end = nullptr;
      const double mb = std::strtod(at, &end);
      if (end == at || !(mb > 0) || mb > 1024) {
        std::printf("bad size list: %s\n", argv[1]);
        return 2;
      }
      sizes.push_back(mb);
      at = *end == ',' ? end + 1 : end;
    }
  } else {
    sizes = {0.25, 0.5, 1, 2};
  }
  for (const double mb : sizes) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      run_size(mb);
      std::fflush(stdout);
      _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
      std::printf("%6.2f MB: the run failed\n", mb);
  }
  return 0;
}
