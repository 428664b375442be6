// The main thread's cost of vmr_set_setting with 1,000 settings stored: the
// dispatcher's argument reading, the store's checks and the whole file
// written through an atomic write.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "vmr/app/dispatcher.hpp"
#include "vmr/json/value_tree.hpp"

namespace {

using namespace vmr::app;
namespace fs = std::filesystem;

void BM_SetSettingWith1000Stored(benchmark::State& state) {
  std::string tmpl = (fs::temp_directory_path() / "vmr-bench-XXXXXX").string();
  const fs::path dir = ::mkdtemp(tmpl.data());
  Shell shell;
  SettingsStore store{dir / "settings.json", {}};
  // The keys run from setting.0000 to setting.0999, so the key set below already exists and the
  // store stays at 1,000 entries however many iterations run.
  for (int i = 0; i < 1000; ++i)
    store.values.emplace(fmt::format("setting.{:04}", i), std::string(40, 'v'));
  shell.state = std::make_unique<AppState>(std::move(store), make_path_policy(dir), PluginSystem{});
  const auto args =
      vmr::json::parse_value_tree(R"({"key":"setting.0500","value":"changed value"})");
  int answered = 0;
  for (auto _ : state) {
    CommandCall call{"vmr_set_setting", *args, false,
                     Reply([&](bool ok, std::string) { answered += ok; })};
    invoke_dispatcher(shell, program_command_handlers(), std::move(call));
  }
  benchmark::DoNotOptimize(answered);
  // The setup only fills the store in memory, so the file measured here is the one the timed calls
  // wrote. It has to be read before the folder is removed.
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(dir / "settings.json"));
  fs::remove_all(dir);
}
BENCHMARK(BM_SetSettingWith1000Stored)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
