// Span normalisation: the sweep over span boundaries against layering each
// span over the pieces kept so far, on paragraphs of N overlapping spans
// (what GREP rules give a long paragraph).
#include <benchmark/benchmark.h>

#include <random>

#include "reference_algorithms.hpp"
#include "vmr/core/span_list.hpp"

namespace {

using namespace vmr::core;

std::vector<TextSpan> spans_of(std::size_t n) {
  std::mt19937_64 rng(7);
  std::vector<TextSpan> out;
  const std::size_t length = n * 8;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t start = rng() % length;
    CharacterFormat f;
    f.font_weight = static_cast<std::uint16_t>(100 * (1 + rng() % 3));
    out.push_back({start, start + 1 + rng() % 24, f});
  }
  return out;
}

template <std::vector<TextSpan> (*Normalize)(std::vector<TextSpan>, std::size_t)>
void run(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::vector<TextSpan> spans = spans_of(n);
  for (auto _ : state) benchmark::DoNotOptimize(Normalize(spans, n * 8));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void BM_NormalizeSweep(benchmark::State& state) {
  run<&normalize_spans>(state);
}
void BM_NormalizeLayered(benchmark::State& state) {
  run<&reference::layered_normalize>(state);
}

BENCHMARK(BM_NormalizeSweep)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_NormalizeLayered)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
