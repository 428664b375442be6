// The peak memory of a one-shot typeset run whose pages go to a consumer as
// they are decided, against the run that returns all pages at once: each
// road in a child process of its own (this program again), its peak from
// wait4's ru_maxrss, its wall time from the child; runs alternate, medians
// with ranges; "process" is the child's whole life (the document read, and
// the pages freed at its end). The streamed road's consumer drops every
// batch. The line
// "document" is the floor of both: the document read and an engine made.
// Usage: bench_streamed_pages [PARAGRAPHS | BOOK.json] [RUNS]
//   PARAGRAPHS: a generated book of running pointed Hebrew (4,500 when
//   nothing is given); BOOK.json: a document file, such as the one the
//   peers' generator writes. RUNS: runs of each road (3).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "process_clock.hpp"
#include "read_book.hpp"
#include "running_text_generator.hpp"
#include "vmr/typeset/typeset_document.hpp"
#include "vmr/typeset/typeset_engine.hpp"

namespace {

namespace ts = vmr::typeset;
using vmr::bench::Clock;
using vmr::bench::seconds_since;

std::optional<vmr::core::DocumentRoot> book_of(const std::string& arg) {
  if (arg.ends_with(".json")) return vmr::bench::read_book(arg);
  return vmr::bench::generate_running_text_book(std::strtoul(arg.c_str(), nullptr, 10));
}

// One road in this process: prints the pages and the milliseconds of the
// typeset call. The pages of the whole road are freed after the clock stops.
int run_road(const std::string& road, const std::string& arg) {
  const auto book = book_of(arg);
  if (!book) return 1;
  const auto engine = ts::new_typeset_engine(ts::read_page_setup(*book));
  engine->set_keeps_layouts(false);  // one run, as an export makes it
  std::size_t pages = 0;
  const auto start = Clock::now();
  if (road == "none") {  // the document and the engine alone: the floor of both roads
    std::printf("0 0\n");
    return 0;
  }
  if (road == "whole") {
    std::vector<ts::PageLayout> all = ts::typeset_document(*engine, *book);
    pages = all.size();
    std::printf("%zu %.1f\n", pages, seconds_since(start) * 1e3);
    return 0;
  }
  ts::typeset_document_streamed(*engine, *book,
                                [&](std::vector<ts::PageLayout>&& batch) { pages += batch.size(); });
  std::printf("%zu %.1f\n", pages, seconds_since(start) * 1e3);
  return 0;
}

struct Figures {
  std::vector<double> peak_mib;
  std::vector<double> wall_ms;
  std::vector<double> process_ms;
  std::size_t pages = 0;
};

// The median and the range.
std::string spread(std::vector<double> v, const char* unit) {
  std::sort(v.begin(), v.end());
  char text[96];
  std::snprintf(text, sizeof text, "%7.1f %s (%.1f-%.1f)", v[v.size() / 2], unit, v.front(),
                v.back());
  return text;
}

void print(const char* road, const Figures& f) {
  std::printf("%-9s %6zu pages  peak %s  typeset %s  process %s\n", road, f.pages,
              spread(f.peak_mib, "MiB").c_str(), spread(f.wall_ms, "ms").c_str(),
              spread(f.process_ms, "ms").c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--road") return run_road(argv[2], argv[3]);
  const std::string arg = argc > 1 ? argv[1] : "4500";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string self = "/proc/self/exe";
  Figures none;
  Figures whole;
  Figures streamed;
  for (int r = 0; r < runs; ++r) {
    for (auto [road, figures] : {std::pair{"none", &none}, std::pair{"whole", &whole},
                                 std::pair{"streamed", &streamed}}) {
      const auto start = Clock::now();
      const vmr::testing::ChildRun run =
          vmr::testing::run_child({self, "--road", road, arg});
      figures->process_ms.push_back(seconds_since(start) * 1e3);
      std::size_t pages = 0;
      double ms = 0;
      if (!run.exited || run.exit_code != 0 ||
          std::sscanf(run.out.c_str(), "%zu %lf", &pages, &ms) != 2) {
        std::printf("the %s road failed: %s\n", road, run.out.c_str());
        return 1;
      }
      figures->pages = pages;
      figures->peak_mib.push_back(static_cast<double>(run.peak_rss_kib) / 1024.0);
      figures->wall_ms.push_back(ms);
    }
  }
  std::printf("book: %s, %d runs of each road\n", arg.c_str(), runs);
  print("document", none);
  print("whole", whole);
  print("streamed", streamed);
  return 0;
}
