// Time and peak memory of two file commands' jobs: reading a generated 50 MB
// DOCX for import (a 50 MB stored media entry and a 2 MB document part) and
// inflating a stream of 64 MiB from its Base64 text.
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base64.hpp"
#include "decompress_raw.hpp"
#include "import_file.hpp"
#include "peak_memory.hpp"
#include "raw_deflate_fixture.hpp"
#include "raw_inflate.hpp"
#include "xorshift_rng.hpp"

namespace fs = std::filesystem;

namespace {

// Runs the job once and prints its growth in memory over the starting level. The jobs return only
// a size, so their result is freed inside f, within the measured time.
template <class F>
void measure(const char* name, F&& f) {
  // Must come before the job: VmHWM is a high-water mark and would otherwise still include what
  // building the input needed.
  vmr::bench::reset_peak_rss();
  const double before = vmr::bench::status_mb("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  const std::size_t answer = f();
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-28s %8.1f ms  peak %7.1f MB above %6.1f MB  answer %zu bytes\n", name, ms,
              vmr::bench::status_mb("VmHWM:") - before, before, answer);
}

}  // namespace

int main() {
  std::string tmpl = (fs::temp_directory_path() / "vmr-bench-XXXXXX").string();
  // mkdtemp writes the final name over the X characters, so it needs the writable buffer of tmpl.
  const fs::path dir = ::mkdtemp(tmpl.data());
  const fs::path docx = dir / "big.docx";
  {
    // A fixed seed gives the same media bytes in every run. The enclosing block frees media and
    // document before anything is measured.
    vmr::bench::Rng rng(7);
    std::string media(50'000'000, '\0');
    for (char& c : media) c = static_cast<char>(rng.next() & 0xFF);
    std::string document = "<w:document><w:body>";
    while (document.size() < 2'000'000)
      document += "<w:p><w:r><w:t>בראשית ברא אלהים</w:t></w:r></w:p>";
    document += "</w:body></w:document>";
    int error = 0;
    zip_t* zip = zip_open(docx.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    const auto add = [&](const char* name, const std::string& data, zip_int32_t method) {
      // The final 0 leaves the buffer with the caller: libzip neither copies nor frees it, so data
      // must stay alive until zip_close.
      const auto index =
          zip_file_add(zip, name, zip_source_buffer(zip, data.data(), data.size(), 0), 0);
      zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), method, 0);
    };
    add("word/document.xml", document, ZIP_CM_DEFLATE);
    add("word/media/image1.bin", media, ZIP_CM_STORE);
    // Compression and writing happen here, while both strings are still in scope.
    zip_close(zip);
  }
  std::printf("DOCX of %.1f MB\n", static_cast<double>(fs::file_size(docx)) / 1e6);
  measure("vmr_read_import_file",
          [&] { return vmr::app::read_import_file_job(docx).value().size(); });
  // Built outside measure, so deflating and encoding are not timed. The stream inflates to exactly
  // kInflateLimit bytes.
  const std::string stream = vmr::app::base64_encode(
      vmr::app::testing::deflate_raw(std::string(vmr::app::kInflateLimit, 'a')));
  measure("vmr_decompress_raw 64 MiB",
          [&] { return vmr::app::decompress_raw_job(stream).value().size(); });
  fs::remove_all(dir);
}
