// The built-in native plugins' execute over a whole book, as a user running
// one as a command waits for it: best of five, each on a fresh copy of the
// book, with the paragraphs rewritten and the diagnostic lines written.
// Usage: bench_native_plugins BOOK.json
//   BOOK.json: a document file, such as the 600-page book the peers'
//   generator writes (--paragraphs 4500). Every tenth paragraph gets a
//   joined holy name, a name pair and an acronym typed with a quotation
//   mark, and a bold span after them, so that both plugins rewrite it.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

#include "process_clock.hpp"
#include "read_book.hpp"
#include "vmr/base/log.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/engine/workspace_session.hpp"
#include "vmr/plugins/text_plugins.hpp"

namespace {

using vmr::bench::Clock;
using vmr::bench::read_book;
using vmr::bench::seconds_since;

std::atomic<std::size_t> log_lines{0};
std::atomic<std::size_t> log_bytes{0};

// Formatting is paid as in the program; the file write is left out.
void counting_sink(vmr::log::Level, std::string_view, std::string_view message) {
  log_lines.fetch_add(1, std::memory_order_relaxed);
  log_bytes.fetch_add(message.size(), std::memory_order_relaxed);
}

std::size_t mark_every_tenth(vmr::core::DocumentRoot& book) {
  constexpr std::string_view kLead = "ברוך ה-אלהים יהוה צבאות רמב\"ם ";
  const std::size_t lead = vmr::utf8::count_code_points(kLead);
  std::size_t n = 0, marked = 0;
  for (auto& section : book.sections)
    for (auto& flow : section.flows)
      for (auto& p : flow.paragraphs) {
        if (n++ % 10 != 0) continue;
        p.text.insert(0, kLead);
        for (auto& span : p.spans) {
          span.start += lead;
          span.end += lead;
        }
        vmr::core::TextSpan bold{lead, lead + 4, {}};
        bold.format.font_weight = 700;
        if (p.spans.empty() || p.spans.front().start >= bold.end)
          p.spans.insert(p.spans.begin(), bold);
        ++marked;
      }
  return marked;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_native_plugins BOOK.json\n");
    return 2;
  }
  auto book = read_book(argv[1]);
  if (!book) return 1;
  const std::size_t marked = mark_every_tenth(*book);
  vmr::log::set_sink(&counting_sink);
  const vmr::engine::WorkspaceSession session = vmr::engine::new_workspace_session();
  std::printf("%zu paragraphs marked\n", marked);
  for (const std::string& id : session.plugins.ids()) {
    double best = 1e9;
    std::size_t ops = 0;
    for (int run = 0; run < 5; ++run) {
      vmr::core::DocumentRoot copy = *book;
      log_lines = 0;
      log_bytes = 0;
      const auto start = Clock::now();
      auto applied = session.plugins.execute(id, copy);
      best = std::min(best, seconds_since(start));
      if (!applied) {
        std::printf("%s: %s\n", id.c_str(), applied.error().display().c_str());
        return 1;
      }
      ops = applied->ops.size();
    }
    std::printf("%s: best %.1f ms of 5, %zu operations, %zu log lines (%zu bytes)\n", id.c_str(),
                best * 1e3, ops, log_lines.load(), log_bytes.load());
  }
  return 0;
}
