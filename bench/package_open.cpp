// Opening a project package: the generated 600-page book as document.json
// with 120 images of 256 KiB (stored, as image data does not deflate),
// written to a temporary file and read back whole by the package reader.
// MB/s counts the package file's bytes; the peak is of the read alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "document_generator.hpp"
#include "peak_memory.hpp"
#include "vmr/core/document_json.hpp"
#include "vmr/engine/package_manifest.hpp"
#include "vmr/engine/package_reader.hpp"
#include "zip_builder.hpp"

namespace {

using vmr::bench::reset_peak_rss;
using vmr::bench::status_mb;

// Measures reading an archive that is built once per process and then read from the same path on
// every pass. The static object holding the path and sizes keeps the file on disk until its
// destructor removes it at exit; the sizes feed the rate and the counters.
struct PackageFile {
  std::filesystem::path path;
  std::uint64_t bytes = 0;
  std::uint64_t document_bytes = 0;
  ~PackageFile() {
    // With an error_code a failed removal is not thrown, which from a destructor would end the
    // process.
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

const PackageFile& package_file() {
  static const PackageFile file = [] {
    PackageFile f;
    f.path = std::filesystem::temp_directory_path() /
             ("vmr-bench-package-" + std::to_string(::getpid()) + ".vmr");
    std::vector<vmr::engine::testing::ZipEntry> entries;
    std::string document;
    (void)vmr::core::write_document_json(document, vmr::bench::generate_book());
    // Taken now because the string is moved into its entry below.
    f.document_bytes = document.size();
    entries.push_back(vmr::engine::testing::file_entry(
        "manifest.json", vmr::engine::write_manifest_json(vmr::engine::new_package_manifest())));
    entries.push_back(vmr::engine::testing::file_entry("document.json", std::move(document)));
    // The fixed seed gives the same image bytes in every run, so runs stay comparable.
    vmr::bench::detail::Rng rng(7);
    for (int i = 0; i < 120; ++i) {
      vmr::engine::testing::ZipEntry image;
      image.name = "assets/images/plate-" + std::to_string(i) + ".png";
      image.data.resize(256 * 1024);
      for (char& c : image.data) c = static_cast<char>(rng.next());
      entries.push_back(std::move(image));
    }
    const std::string zip = vmr::engine::testing::build_zip(entries);
    f.bytes = zip.size();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the first read.
    std::ofstream(f.path, std::ios::binary)
        .write(zip.data(), static_cast<std::streamsize>(zip.size()));
    return f;
  }();
  return file;
}

void BM_OpenPackage(benchmark::State& state) {
  const PackageFile& file = package_file();
  // Comes after package_file(), so that a peak reached while building the archive is not counted;
  // the new peak still includes what is resident now, which is why rss_before_MB is reported
  // beside it.
  reset_peak_rss();
  const double before = status_mb("VmRSS:");
  for (auto _ : state) {
    auto read = vmr::engine::read_package_archive(file.path);
    if (!read) {
      state.SkipWithError(read.error().display().c_str());
      return;
    }
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes));
  state.counters["package_MB"] = static_cast<double>(file.bytes) / 1e6;
  state.counters["document_MB"] = static_cast<double>(file.document_bytes) / 1e6;
  state.counters["rss_before_MB"] = before;
  state.counters["peak_rss_MB"] = status_mb("VmHWM:");
}

BENCHMARK(BM_OpenPackage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
