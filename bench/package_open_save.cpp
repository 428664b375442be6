// Opening and saving a project package through the workspace session: the
// generated 600-page book with 120 images of 256 KiB, saved once by the
// package writer; then opened into a session (the package read whole, the
// font store refreshed) and saved again over its own file (every entry
// deflated, flushed and renamed into place), as the open and save commands
// do. MB/s counts the package file's bytes over the wall time (the save
// deflates on several threads); each case reports its own peak.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "document_generator.hpp"
#include "peak_memory.hpp"
#include "vmr/core/document_json.hpp"
#include "vmr/engine/package_writer.hpp"
#include "vmr/engine/session_open_save.hpp"
#include "vmr/engine/shared_document.hpp"

namespace {

namespace engine = vmr::engine;
namespace fs = std::filesystem;
using vmr::bench::reset_peak_rss;
using vmr::bench::status_mb;

struct BookPackage {
  fs::path folder;
  fs::path path;
  std::string document_json;
  std::uint64_t bytes = 0;
  ~BookPackage() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

const BookPackage& book_package() {
  static const BookPackage book = [] {
    BookPackage b;
    b.folder = fs::temp_directory_path() / ("vmr-bench-open-save-" + std::to_string(::getpid()));
    fs::create_directories(b.folder);
    b.path = b.folder / "book.vmr";
    const vmr::core::DocumentRoot document = vmr::bench::generate_book();
    (void)vmr::core::write_document_json(b.document_json, document);
    engine::PackageAssets assets;
    assets.manifest = engine::new_package_manifest();
    vmr::bench::detail::Rng rng(7);
    for (int i = 0; i < 120; ++i) {
      engine::PackageBytes image(256 * 1024);
      for (auto& byte : image) byte = static_cast<std::uint8_t>(rng.next());
      assets.assets["images/plate-" + std::to_string(i) + ".png"] = std::move(image);
    }
    (void)engine::save_package(document, engine::manifest_for_document(document), b.path, &assets);
    b.bytes = fs::file_size(b.path);
    return b;
  }();
  return book;
}

void report(benchmark::State& state, const BookPackage& book, double rss_before) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * book.bytes));
  state.counters["package_MB"] = static_cast<double>(book.bytes) / 1e6;
  state.counters["document_MB"] = static_cast<double>(book.document_json.size()) / 1e6;
  state.counters["rss_before_MB"] = rss_before;
  state.counters["peak_rss_MB"] = status_mb("VmHWM:");
}

void BM_OpenPackageInSession(benchmark::State& state) {
  const BookPackage& book = book_package();
  reset_peak_rss();
  const double before = status_mb("VmRSS:");
  for (auto _ : state) {
    engine::WorkspaceSession session = engine::new_workspace_session();
    auto opened = engine::open_document_in_session(session, book.path, std::nullopt);
    if (!opened) {
      state.SkipWithError(opened.error().display().c_str());
      return;
    }
    benchmark::DoNotOptimize(opened);
  }
  report(state, book, before);
}

// The session holds the opened package, as after an open; each save reads
// the front end's document text and writes the whole package over itself.
void BM_SavePackageFromSession(benchmark::State& state) {
  const BookPackage& book = book_package();
  engine::WorkspaceSession session = engine::new_workspace_session();
  if (auto opened = engine::open_document_in_session(session, book.path, std::nullopt); !opened) {
    state.SkipWithError(opened.error().display().c_str());
    return;
  }
  reset_peak_rss();
  const double before = status_mb("VmRSS:");
  for (auto _ : state) {
    auto saved = engine::save_session_package(session, book.document_json, book.path, std::nullopt,
                                              book.path);
    if (!saved) {
      state.SkipWithError(saved.error().display().c_str());
      return;
    }
  }
  report(state, book, before);
}

BENCHMARK(BM_OpenPackageInSession)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SavePackageFromSession)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
