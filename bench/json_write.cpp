// document.json writing speed on a generated 600-page book, and the value
// tree of the open document that the front end is handed, with its text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "document_generator.hpp"
#include "vmr/core/document_json.hpp"
#include "vmr/core/document_value.hpp"
#include "vmr/json/tree_writer.hpp"

namespace {

// Both benchmarks measure one shared book, built on the first call of book() and only read after
// that; each fetches it before its loop, so generating it is not timed. One writes JSON straight
// into a string, the other builds a value tree and prints that compactly.
const vmr::core::DocumentRoot& book() {
  static const vmr::core::DocumentRoot doc = vmr::bench::generate_book();
  return doc;
}

void BM_WriteDocumentJson(benchmark::State& state) {
  const auto& doc = book();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new string each pass, so its allocation is timed too.
    std::string out;
    if (!vmr::core::write_document_json(out, doc)) state.SkipWithError("write failed");
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["document_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_WriteDocumentJson)->Unit(benchmark::kMillisecond);

void BM_DocumentValueAnswer(benchmark::State& state) {
  const auto& doc = book();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto value = vmr::core::document_to_value(doc);
    if (!value) {
      state.SkipWithError("value failed");
      // SkipWithError does not leave the loop by itself, and the failed result must not be
      // dereferenced below.
      break;
    }
    const std::string text = vmr::json::compact_text(*value);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["answer_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_DocumentValueAnswer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
