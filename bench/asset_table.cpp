// Decoding the whole embedded front end, as the vmr-app scheme serves it.
#include <benchmark/benchmark.h>

#include "vmr/app/app_context.hpp"
#include "vmr/app/asset_server.hpp"

namespace {

void BM_DecodeWholeTable(benchmark::State& state) {
  const vmr::app::AssetTable& table = vmr::app::embedded_asset_table();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Starts again in each iteration, so the counter reports the bytes of one pass over the table
    // and not the sum of all passes.
    bytes = 0;
    for (const auto& asset : table.files) {
      const auto response = vmr::app::serve_app_asset(table, asset.path);
      bytes += response.body.size();
      // Marks the body as used, so that the compiler can't drop the decoding being timed.
      benchmark::DoNotOptimize(response.body.data());
    }
  }
  state.counters["files"] = static_cast<double>(table.files.size());
  state.counters["decoded_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DecodeWholeTable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
