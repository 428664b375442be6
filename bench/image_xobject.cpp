// Image XObjects for the PDF export: a full-page A4 image at 300 dpi
// (2480 x 3508 pixels) as an RGBA PNG and as an RGB JPEG, decoded, converted
// to CMYK for PDF/X-1a or kept with a soft mask for PDF/X-4, and recompressed.
// Reports megapixels per second and the peak resident memory.
#include <benchmark/benchmark.h>

#include "../libs/pdf/tests/image_fixtures.hpp"
#include "peak_memory.hpp"
#include "vmr/pdf/image_xobject.hpp"

namespace {

namespace test = vmr::pdf::test;

constexpr std::uint32_t kWidth = 2480, kHeight = 3508;

const test::Bytes& rgba_png() {
  static const test::Bytes png = [] {
    test::PngSpec s;
    s.width = kWidth;
    s.height = kHeight;
    s.color_type = 6;
    s.rows.reserve(std::size_t{kHeight} * (kWidth * 4 + 1));
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      s.rows.push_back(y % 5);  // every row filter in turn
      for (std::uint32_t x = 0; x < kWidth; ++x)
        s.rows.insert(s.rows.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                     static_cast<std::uint8_t>(x ^ y), 255});
    }
    return test::make_png(s);
  }();
  return png;
}

void run(benchmark::State& state, const test::Bytes& file, bool x1a) {
  vmr::bench::reset_peak_rss();
  for (auto _ : state) {
    auto image = vmr::pdf::build_image_xobject(file, x1a, vmr::pdf::OutputCondition::Fogra39);
    if (!image) state.SkipWithError("image not decoded");
    benchmark::DoNotOptimize(image);
  }
  state.counters["Mpx/s"] = benchmark::Counter(
      static_cast<double>(kWidth) * kHeight / 1e6 * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = vmr::bench::status_mb("VmHWM");
}

void BM_PngRgbaX1a(benchmark::State& state) {
  run(state, rgba_png(), true);
}
void BM_PngRgbaX4(benchmark::State& state) {
  run(state, rgba_png(), false);
}
void BM_JpegRgbX1a(benchmark::State& state) {
  static const test::Bytes jpeg = test::make_jpeg(kWidth, kHeight, 3, 90);
  run(state, jpeg, true);
}

BENCHMARK(BM_PngRgbaX1a)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngRgbaX4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegRgbX1a)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
