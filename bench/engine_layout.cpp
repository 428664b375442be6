// The engine's paragraph layout on a generated 600-page book (4,500
// paragraphs of running pointed Hebrew at the A4 measure): cold layout through
// the cache on 1, 8 and all threads, the re-layout after a one-character edit
// of one paragraph (every other paragraph a hit), and the peak memory.
// Usage: bench_engine_layout [PARAGRAPHS]
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "running_text_generator.hpp"
#include "vmr/typeset/layout_cache.hpp"
#include "vmr/typeset/page_area.hpp"
#include "vmr/typeset/typeset_engine.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU time of the whole process, to tell waiting on a busy machine from work.
double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string peak_memory() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return line.substr(6);
  }
  return " unknown";
}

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

}  // namespace

int main(int argc, char** argv) {
  const std::size_t paragraphs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4500;
  vmr::core::DocumentRoot book = vmr::bench::generate_running_text_book(paragraphs);
  const vmr::typeset::PageSetup setup = vmr::typeset::read_page_setup(book);
  const float width = vmr::typeset::page_content_area(setup, false).width;
  const vmr::typeset::FontStore fonts = vmr::typeset::build_font_store();
  const int all_threads = tbb::info::default_concurrency();
  std::printf("book: %zu paragraphs, measure %.2f pt\n", paragraphs, static_cast<double>(width));

  for (const int threads : {1, 8, all_threads}) {
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                    static_cast<std::size_t>(threads));
    double best = 1e30;
    double cpu = 0;
    std::size_t lines = 0;
    for (int round = 0; round < 3; ++round) {
      vmr::typeset::TypesetEngine engine(setup, fonts);
      const auto items = work_items(book, width);
      const double cpu_start = process_cpu_seconds();
      const auto start = Clock::now();
      const auto laid_out = vmr::typeset::layout_paragraphs_cached(engine, book, items);
      const double wall = seconds_since(start);
      if (wall < best) {
        best = wall;
        cpu = process_cpu_seconds() - cpu_start;
      }
      lines = count_lines(laid_out);
    }
    std::printf(
        "cold, %2d threads: %8.1f ms  %9.0f paragraphs/s  cpu %7.1f ms  (%zu lines, about %zu "
        "pages)\n",
        threads, best * 1e3, static_cast<double>(paragraphs) / best, cpu * 1e3, lines, lines / 49);
    std::printf("  peak memory so far:%s\n", peak_memory().c_str());
  }

  {
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 8);
    vmr::typeset::TypesetEngine engine(setup, fonts);
    vmr::typeset::layout_paragraphs_cached(engine, book, work_items(book, width));
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
      book.sections[0].flows[0].paragraphs[paragraphs / 2].text += "א";
      const auto items = work_items(book, width);
      const auto start = Clock::now();
      const auto laid_out = vmr::typeset::layout_paragraphs_cached(engine, book, items);
      best = std::min(best, seconds_since(start));
    }
    std::printf(
        "re-layout after a one-paragraph edit, 8 threads: %.2f ms (hits %llu, misses %llu)\n",
        best * 1e3, static_cast<unsigned long long>(engine.cache_counters->hits.load()),
        static_cast<unsigned long long>(engine.cache_counters->misses.load()));
  }
  std::printf("peak memory:%s\n", peak_memory().c_str());
  return 0;
}
