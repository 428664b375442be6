// A 600-page book typeset into pages: cold (best of three, each on a fresh
// engine) and again after a one-character edit of one paragraph (every other
// paragraph a cache hit), with pages per second and the peak memory.
// Usage: bench_typeset_pages [PARAGRAPHS | BOOK.json]
//        bench_typeset_pages --once BOOK.json
//   PARAGRAPHS: a generated book of running pointed Hebrew (4,500 paragraphs
//   when nothing is given); BOOK.json: a document file, such as the one the
//   peers' generator writes. --once reads the file, typesets it once and
//   prints the page count and the time of each step: a whole process to time
//   against another program.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "process_clock.hpp"
#include "read_book.hpp"
#include "running_text_generator.hpp"
#include "typeset_timing.hpp"
#include "vmr/core/document_root_json.hpp"
#include "vmr/core/json_road.hpp"
#include "vmr/typeset/typeset_document.hpp"
#include "vmr/typeset/typeset_engine.hpp"

namespace {

using vmr::bench::Clock;
using vmr::bench::peak_memory;
using vmr::bench::process_cpu_seconds;
using vmr::bench::read_book;
using vmr::bench::seconds_since;

std::size_t typeset(const vmr::typeset::TypesetEngine& engine,
                    const vmr::core::DocumentRoot& book) {
  return vmr::typeset::typeset_document(engine, book).size();
}

}  // namespace

int main(int argc, char** argv) {
  namespace ts = vmr::typeset;
  const std::string arg = argc > 1 ? argv[1] : "4500";
  if (arg == "--once") {
    if (argc < 3) return 2;
    const auto start = Clock::now();
    const auto book = read_book(argv[2]);
    if (!book) return 1;
    const double read = seconds_since(start);
    const auto engine = ts::new_typeset_engine(ts::read_page_setup(*book));
    const auto typeset_start = Clock::now();
    const std::size_t pages = typeset(*engine, *book);
    std::printf("%zu pages; read %.1f ms, typeset %.1f ms\n", pages, read * 1e3,
                seconds_since(typeset_start) * 1e3);
    return 0;
  }
  std::optional<vmr::core::DocumentRoot> book;
  if (arg.ends_with(".json")) {
    book = read_book(arg);
    if (!book) return 1;
  } else {
    book = vmr::bench::generate_running_text_book(std::strtoul(arg.c_str(), nullptr, 10));
  }
  if (book->sections.empty() || book->sections[0].flows.empty() ||
      book->sections[0].flows[0].paragraphs.empty()) {
    std::printf("the book has no paragraphs in its first flow\n");
    return 1;
  }
  auto& paragraphs = book->sections[0].flows[0].paragraphs;
  std::printf("book: %s, %zu paragraphs\n", arg.ends_with(".json") ? arg.c_str() : "generated",
              paragraphs.size());

  const auto times = vmr::bench::time_typesetting(
      ts::read_page_setup(*book), ts::build_font_store(),
      [&](const ts::TypesetEngine& engine) { return ts::typeset_document(engine, *book); },
      [&] { paragraphs[paragraphs.size() / 2].text += "א"; });
  std::printf(
      "%zu pages; cold %.1f ms, %.0f pages/s (cpu %.1f ms); after one edit %.1f ms, %.0f "
      "pages/s; peak memory%s\n",
      times.pages, times.cold * 1e3, static_cast<double>(times.pages) / times.cold,
      times.cold_cpu * 1e3, times.edited * 1e3, static_cast<double>(times.pages) / times.edited,
      peak_memory().c_str());
  return 0;
}
