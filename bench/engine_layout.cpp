// The engine's paragraph layout on a 600-page book: cold layout through the
// cache on 1, 8 and all threads, the re-layout after a one-character edit of
// one paragraph (every other paragraph a hit), and the peak memory.
// Usage: bench_engine_layout [PARAGRAPHS | BOOK.json] [THREADS,...]
//   PARAGRAPHS: a generated book of running pointed Hebrew at the A4 measure
//   (4,500 paragraphs when nothing is given); BOOK.json: a document file, such
//   as the one the peers' generator writes. THREADS: the thread counts to run
//   (1, 8 and all when not given), e.g. "1" for a profile of one thread.
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "layout_digest.hpp"
#include "process_clock.hpp"
#include "running_text_generator.hpp"
#include "vmr/core/document_root_json.hpp"
#include "vmr/core/json_road.hpp"
#include "vmr/typeset/cache/layout_cache.hpp"
#include "vmr/typeset/pages/page_area.hpp"
#include "vmr/typeset/typeset_engine.hpp"

namespace {

using vmr::bench::Clock;
using vmr::bench::peak_memory;
using vmr::bench::process_cpu_seconds;
using vmr::bench::seconds_since;

std::vector<vmr::typeset::ParagraphWorkItem> work_items(const vmr::core::DocumentRoot& book,
                                                        float width) {
  std::vector<vmr::typeset::ParagraphWorkItem> items;
  const vmr::core::Flow& flow = book.sections[0].flows[0];
  for (std::size_t i = 0; i < flow.paragraphs.size(); ++i) {
    items.push_back({&flow.paragraphs[i], 0, i, width, flow.id});
  }
  return items;
}

std::size_t count_lines(const std::vector<std::vector<vmr::typeset::LineLayout>>& paragraphs) {
  std::size_t lines = 0;
  for (const auto& p : paragraphs) lines += p.size();
  return lines;
}

// Cold layout (best of three, each on a fresh engine; the first of them also
// starts with every thread's shaped-word memo empty, as the first layout
// after the program starts does), then five re-layouts after a one-character
// edit of the middle paragraph, on `threads` threads.
void run_config(vmr::core::DocumentRoot book, int threads) {
  const std::size_t paragraphs = book.sections[0].flows[0].paragraphs.size();
  const vmr::typeset::PageSetup setup = vmr::typeset::read_page_setup(book);
  const float width = vmr::typeset::page_content_area(setup, false).width;
  const vmr::typeset::FontStore fonts = vmr::typeset::build_font_store();
  const tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                  static_cast<std::size_t>(threads));
  double best = 1e30;
  double first = 0;
  double cpu = 0;
  std::size_t lines = 0;
  std::uint64_t digest = 0;
  for (int round = 0; round < 3; ++round) {
    vmr::typeset::TypesetEngine engine(setup, fonts);
    const auto items = work_items(book, width);
    const double cpu_start = process_cpu_seconds();
    const auto start = Clock::now();
    const auto laid_out = vmr::typeset::layout_paragraphs_cached(engine, book, items);
    const double wall = seconds_since(start);
    if (round == 0) first = wall;
    if (wall < best) {
      best = wall;
      cpu = process_cpu_seconds() - cpu_start;
    }
    lines = count_lines(laid_out);
    digest = vmr::bench::layout_digest(laid_out);
  }

  vmr::typeset::TypesetEngine engine(setup, fonts);
  vmr::typeset::layout_paragraphs_cached(engine, book, work_items(book, width));
  double relayout = 1e30;
  for (int round = 0; round < 5; ++round) {
    book.sections[0].flows[0].paragraphs[paragraphs / 2].text += "א";
    const auto items = work_items(book, width);
    const auto start = Clock::now();
    const auto laid_out = vmr::typeset::layout_paragraphs_cached(engine, book, items);
    relayout = std::min(relayout, seconds_since(start));
  }
  std::printf(
      "%2d threads: cold %7.1f ms, %6.0f paragraphs/s (cpu %7.1f ms; first run %7.1f ms, %6.0f/s); "
      "re-layout after one edit %6.2f ms; %zu lines (about %zu pages), digest %016llx; peak "
      "memory%s\n",
      threads, best * 1e3, static_cast<double>(paragraphs) / best, cpu * 1e3, first * 1e3,
      static_cast<double>(paragraphs) / first, relayout * 1e3, lines, lines / 49,
      static_cast<unsigned long long>(digest), peak_memory().c_str());
}

// The book named on the command line, or none (said why on stdout).
std::optional<vmr::core::DocumentRoot> load_book(const std::string& arg) {
  vmr::core::DocumentRoot book;
  if (arg.ends_with(".json")) {
    std::ifstream in(arg, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto read = vmr::core::read_document_text<vmr::core::DocumentRootReader>(text);
    if (!read) {
      std::printf("%s: %s\n", arg.c_str(), read.error().display().c_str());
      return std::nullopt;
    }
    book = std::move(*read);
  } else {
    book = vmr::bench::generate_running_text_book(std::strtoul(arg.c_str(), nullptr, 10));
  }
  if (book.sections.empty() || book.sections[0].flows.empty() ||
      book.sections[0].flows[0].paragraphs.empty()) {
    std::printf("the book has no paragraphs in its first flow\n");
    return std::nullopt;
  }
  return book;
}

}  // namespace

// Each thread count runs in a process of its own, so that its peak memory is
// its own, and reads the book there: reading may start the thread pool, and
// a child forked from a process whose pool runs does not get the thread count
// it asks for.
int main(int argc, char** argv) {
  const std::string arg = argc > 1 ? argv[1] : "4500";
  std::vector<int> thread_counts;
  if (argc > 2) {
    for (const char* at = argv[2]; *at != '\0';) {
      char* end = nullptr;
      const long n = std::strtol(at, &end, 10);
      if (end == at || n < 1 || n > 1024) {
        std::printf("bad thread list: %s\n", argv[2]);
        return 2;
      }
      thread_counts.push_back(static_cast<int>(n));
      at = *end == ',' ? end + 1 : end;
    }
  } else {
    thread_counts = {1, 8, tbb::info::default_concurrency()};
  }
  for (std::size_t k = 0; k < thread_counts.size(); ++k) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      std::optional<vmr::core::DocumentRoot> book = load_book(arg);
      if (book && k == 0)
        std::printf("book: %s, %zu paragraphs\n",
                    arg.ends_with(".json") ? arg.c_str() : "generated",
                    book->sections[0].flows[0].paragraphs.size());
      if (book) run_config(std::move(*book), thread_counts[k]);
      std::fflush(stdout);
      _exit(book ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status)) {
      std::printf("%2d threads: the run failed\n", thread_counts[k]);
    } else if (WEXITSTATUS(status) != 0) {
      return 1;  // the book could not be read: every run would say so
    }
  }
  return 0;
}
