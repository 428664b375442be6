// JSON reading speed and peak memory on the generated 600-page book's
// document.json. The whole root is read into the document model on each
// road: the core and package text roads straight from the text, the tree
// road by building the value tree and reading the root from it; the text
// road also with its lists read serially. For
// comparison, the cursor alone skipping the text, and the text read as a
// free value. peak_over_text is the growth of the resident set during the
// runs over the size of the text.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "document_generator.hpp"
#include "peak_memory.hpp"
#include "vmr/core/document_json.hpp"
#include "vmr/core/document_root_read.hpp"
#include "vmr/core/parallel_list_reader.hpp"
#include "vmr/json/default_readers.hpp"
#include "vmr/json/road.hpp"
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
  const double peak = status_mb("VmHWM:");
  state.counters["peak_rss_MB"] = peak;
  state.counters["peak_over_text"] = (peak - before) / (static_cast<double>(text.size()) / 1e6);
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

void BM_CoreRoadRoot(benchmark::State& state) {
  run(state, [](const std::string& text) {
    auto v = vmr::core::parse_document_json(text);
    benchmark::DoNotOptimize(v);
    return v.has_value();
  });
}

bool read_root(const std::string& text) {
  auto v = vmr::core::parse_document_root(text);
  benchmark::DoNotOptimize(v);
  return v.has_value();
}

void BM_TextRoadRoot(benchmark::State& state) {
  run(state, read_root);
}

// The same with every list read on the calling thread.
void BM_TextRoadRootSerial(benchmark::State& state) {
  run(state, [](const std::string& text) {
    const vmr::core::SerialListReading serial;
    return read_root(text);
  });
}

void BM_TreeRoadRoot(benchmark::State& state) {
  run(state, [](const std::string& text) {
    auto tree = vmr::json::parse_value_tree(text);
    if (!tree) return false;
    auto v = vmr::core::read_document_root_tree(*tree);
    benchmark::DoNotOptimize(v);
    return v.has_value();
  });
}

BENCHMARK(BM_CoreRoadRoot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextRoadRoot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextRoadRootSerial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeRoadRoot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextRoadSkip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextRoadValue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeRoadValue)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
