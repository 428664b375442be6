// Commentary anchors of the generated book's sections: the word index
// against scanning the main text from the start for every lemma.
#include <benchmark/benchmark.h>

#include "document_generator.hpp"
#include "reference_algorithms.hpp"
#include "vmr/core/commentary_anchors.hpp"

namespace {

using namespace vmr::core;

const DocumentRoot& book() {
  static const DocumentRoot doc = vmr::bench::generate_book();
  return doc;
}

template <MultiFlowAnchorMap (*Build)(const Flow&, std::span<const Flow>)>
void run(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t anchors = 0;
    for (const SectionNode& s : book().sections)
      anchors += Build(s.flows[0], std::span<const Flow>(s.flows).subspan(1)).anchors.size();
    benchmark::DoNotOptimize(anchors);
  }
}

void BM_AnchorsWordIndex(benchmark::State& state) {
  run<&build_multi_flow_anchors>(state);
}
void BM_AnchorsScanning(benchmark::State& state) {
  run<&reference::scanning_anchors>(state);
}

BENCHMARK(BM_AnchorsWordIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchorsScanning)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
