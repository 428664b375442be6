// JSON reading speed and peak memory on the generated 600-page book's
// document.json. The document's record readers come later; until then the
// text road reads the document as a free value (the cursor building a value
// tree), the skip case measures the cursor alone, and the tree road builds
// the tree and reads the free value from it.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "document_generator.hpp"
#include "peak_memory.hpp"
#include "vmr/core/document_json.hpp"
#include "vmr/json/road.hpp"
#include "vmr/json/default_readers.hpp"
#include "vmr/json/text_cursor.hpp"
#include "vmr/json/value_tree.hpp"

namespace {

using vmr::bench::reset_peak_rss;
using vmr::bench::status_mb;

const std::string& document_text() {
  static const std::string text = [] {
    std::string out;
    if (!vmr::core::write_document_json(out, vmr::bench::generate_book())) out.clear();
    return out;
  }();
  return text;
}

template <class Read>
void run(benchmark::State& state, Read&& read) {
  const std::string& text = document_text();
  if (text.empty()) {
    state.SkipWithError("document generation failed");
    return;
  }
  reset_peak_rss();
  const double before = status_mb("VmRSS:");
  for (auto _ : state) {
    if (!read(text)) {
      state.SkipWithError("read failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["document_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["rss_before_MB"] = before;
  state.counters["peak_rss_MB"] = status_mb("VmHWM:");
}

void BM_TextRoadSkip(benchmark::State& state) {
  run(state, [](const std::string& text) {
    vmr::json::TextCursor cursor(text);
    return cursor.skip_value().has_value() && cursor.finish().has_value();
  });
}

void BM_TextRoadValue(benchmark::State& state) {
  run(state, [](const std::string& text) {
    auto v = vmr::json::read_text<vmr::json::JsonValue>(text);
    benchmark::DoNotOptimize(v);
    return v.has_value();
  });
}

void BM_TreeRoadValue(benchmark::State& state) {
  run(state, [](const std::string& text) {
    auto tree = vmr::json::parse_value_tree(text);
    if (!tree) return false;
    auto v = vmr::json::read_tree<vmr::json::JsonValue>(*tree);
    benchmark::DoNotOptimize(v);
    return v.has_value();
  });
}

BENCHMARK(BM_TextRoadSkip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextRoadValue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeRoadValue)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
