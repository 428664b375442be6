// The UI thread's cost of vmr_get_plugins: the folder scan, every manifest
// read and every TypeScript entry read and stripped afresh, and the answer
// written. Two folders of 20 plugins, with entries of 20 kB and of 1 MB.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "vmr/app/dispatcher.hpp"
#include "vmr/json/value_tree.hpp"

namespace {

using namespace vmr::app;
namespace fs = std::filesystem;

// A plugin's TypeScript as people write it: imports, type aliases,
// interfaces, annotated functions, casts, object literals and comments.
std::string typescript_entry(std::size_t bytes) {
  std::string out = "import type { Document, Paragraph } from \"./host\";\n";
  // The size is tested before each block is added, so the text ends on a whole block and runs past
  // the requested size by less than one block. The running number in every declared name keeps the
  // declarations distinct.
  for (int i = 0; out.size() < bytes; ++i) {
    // Doubled braces come out as single ones, and {0} puts the same number into every name of the
    // block.
    out += fmt::format(
        "\n// Counts the words of paragraph set {0}: a note, with a colon.\n"
        "type Counts{0} = Record<string, number>;\n"
        "export interface Options{0} extends BaseOptions {{\n"
        "  limit: number;\n  label?: string;\n}}\n"
        "export async function count{0}(doc: Document, options?: Options{0}): Promise<number> {{\n"
        "  const seen = {{ total: 0, name: label{0}, size: 3 }} as const;\n"
        "  for (const p of doc.paragraphs as Paragraph[]) {{\n"
        "    seen.total += (p.text as string).split(\" \").length;\n"
        "  }}\n"
        "  return seen.total;\n}}\n"
        "const shout{0} = (text: string, times: number): string => text.repeat(times);\n",
        i);
  }
  return out;
}

// Fills the data folder with twenty plugins that differ only in their number and share one entry
// text, then returns the folder that the benchmark sets as plugins_dir.
fs::path plugins_folder(const fs::path& data, std::size_t entry_bytes) {
  const fs::path plugins = data / "plugins";
  const std::string entry = typescript_entry(entry_bytes);
  for (int i = 0; i < 20; ++i) {
    const fs::path folder = plugins / fmt::format("plugin-{:02}", i);
    fs::create_directories(folder);
    // The stream is a temporary, so the manifest is flushed and closed at the end of this
    // statement, before anything scans the folder.
    std::ofstream(folder / "plugin.json", std::ios::binary) << fmt::format(
        R"({{"id":"plugin-{:02}","name":"Plugin","version":"1.0.0","main":"index.ts",)"
        R"("permissions":["document"]}})",
        i);
    std::ofstream(folder / "index.ts", std::ios::binary) << entry;
  }
  return plugins;
}

void BM_GetPlugins(benchmark::State& state) {
  // mkdtemp replaces the six X characters in place, so it needs this writable string and not a
  // constant.
  std::string tmpl = (fs::temp_directory_path() / "vmr-bench-XXXXXX").string();
  const fs::path dir = ::mkdtemp(tmpl.data());
  PluginSystem plugins;
  plugins.plugins_dir = plugins_folder(dir, static_cast<std::size_t>(state.range(0)));
  plugins.state_path = dir / "plugins_state.json";
  Shell shell;
  shell.state = std::make_unique<AppState>(SettingsStore{dir / "settings.json", {}},
                                           make_path_policy(dir), std::move(plugins));
  const auto args = vmr::json::parse_value_tree("{}");
  std::size_t answer_bytes = 0;
  bool all_prepared = true;
  for (auto _ : state) {
    // The call is moved into the dispatcher below, so each iteration has to build a new one, reply
    // included.
    CommandCall call{"vmr_get_plugins", *args, false, Reply([&](bool ok, std::string text) {
                       answer_bytes = text.size();
                       // One failed answer, or one with an "error" key anywhere in its text, keeps
                       // this false for the rest of the run, so a listing with a broken entry
                       // isn't reported as a timing.
                       all_prepared &= ok && text.find("\"error\"") == std::string::npos;
                     })};
    invoke_dispatcher(shell, program_command_handlers(), std::move(call));
  }
  if (!all_prepared) state.SkipWithError("an entry was not prepared");
  state.counters["answer_bytes"] = static_cast<double>(answer_bytes);
  fs::remove_all(dir);
}
// The arguments are 20,480 and 1,048,576 bytes per entry, so with twenty plugins the larger case
// holds at least 20 MiB of TypeScript.
BENCHMARK(BM_GetPlugins)->Arg(20 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
