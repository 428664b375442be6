// vmr_list_user_fonts over a fonts folder of 100 TrueType files (copies of
// the DejaVu faces, in turn): every listing reads and checks each file
// again, which is what the user waits for when the font tab or the
// missing-fonts dialog opens.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "vmr/app/dispatcher.hpp"

namespace {

using namespace vmr::app;
namespace fs = std::filesystem;

// Fills a temporary folder with numbered copies of the installed .ttf faces, points a Shell's
// state at it and times one dispatcher command per iteration. The reply comes back through a
// promise, so an iteration lasts until the answer has arrived. The last answer is kept and its
// entries are counted after the loop, which shows beside the timing how many fonts were really
// listed.
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

void BM_ListHundredUserFonts(benchmark::State& state) {
  // mkdtemp overwrites the X's in place, so it needs a writable string.
  std::string tmpl = (fs::temp_directory_path() / "vmr-bench-XXXXXX").string();
  const fs::path dir = ::mkdtemp(tmpl.data());
  std::vector<fs::path> faces;
  for (const auto& entry : fs::directory_iterator(kDejaVu))
    if (entry.path().extension() == ".ttf") faces.push_back(entry.path());
  // Directory order is unspecified; sorting gives each numbered copy the same face on every run.
  std::ranges::sort(faces);
  if (faces.empty()) {
    state.SkipWithError("fonts-dejavu-core is needed");
    return;
  }
  Shell shell;
  shell.state =
      std::make_unique<AppState>(SettingsStore{dir / "settings.json", {}}, make_path_policy(dir),
                                 PluginSystem{});
  shell.state->fonts_dir = dir / "fonts";
  fs::create_directories(shell.state->fonts_dir);
  std::uintmax_t bytes = 0;
  for (int i = 0; i < 100; ++i) {
    // Wraps around when the faces run out: with 20 faces, copy 20 is face 0 again.
    const fs::path& face = faces[static_cast<std::size_t>(i) % faces.size()];
    fs::copy_file(face, shell.state->fonts_dir / fmt::format("font-{:03}.ttf", i));
    bytes += fs::file_size(face);
  }
  std::string listed;
  for (auto _ : state) {
    // A promise can be set only once, so each round makes a new one. The reply captures it by
    // reference, and the wait below keeps it alive until the answer is set.
    std::promise<std::string> answer;
    CommandCall call{"vmr_list_user_fonts", nlohmann::json::object(), false,
                     Reply([&](bool, std::string payload) { answer.set_value(std::move(payload)); })};
    invoke_dispatcher(shell, program_command_handlers(), std::move(call));
    listed = answer.get_future().get();
  }
  std::size_t entries = 0;
  for (auto at = listed.find("\"fileName\""); at != std::string::npos;
       at = listed.find("\"fileName\"", at + 1))
    ++entries;
  state.counters["fonts_listed"] = static_cast<double>(entries);
  state.counters["folder_MiB"] = static_cast<double>(bytes) / (1 << 20);
  fs::remove_all(dir);
}
// Wall time is measured because the loop blocks on a future, and CPU time of this thread would
// miss work done on another.
BENCHMARK(BM_ListHundredUserFonts)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
