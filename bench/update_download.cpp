// The update road's costs: the resident memory a large download adds, the
// rate of progress events it sends, and how fast an installer read from the
// file cache is verified (BLAKE2b-512 and the two Ed25519 checks).
//   bench_update_download [MiB to download, 512] [MB to verify, 200]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "https_test_server.hpp"
#include "installer_download.hpp"
#include "peak_memory.hpp"
#include "shell_fixture.hpp"
#include "test_endpoints.hpp"

namespace {

using namespace vmr;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs two separate measurements, one after the other: a download from an HttpsTestServer, then
// the verification of a signed file on disk. Both make their content from generated_byte, sign its
// digest with their own TestSigner and print figures, and a failure in either ends the process
// with status 1. The sink here drops each event's name and payload and keeps a tally alone, so
// counting adds no stored event data to the memory being measured.
struct CountingEvents final : app::EventSink {
  std::uint64_t count = 0;
  void emit(std::string_view, std::string_view) override { ++count; }
};

// Hashes the content in pieces of at most 64 KiB, so a large size never has to sit in memory
// whole: 150,000 bytes go in as 65,536, 65,536 and 18,928. Each byte comes from its absolute
// offset, so the digest does not depend on the piece size.
app::updates::InstallerDigest generated_digest(std::uint64_t size) {
  app::updates::InstallerDigest d;
  std::string piece;
  for (std::uint64_t at = 0; at < size;) {
    const std::uint64_t n = std::min<std::uint64_t>(size - at, 1 << 16);
    piece.resize(n);
    for (std::uint64_t i = 0; i < n; ++i) piece[i] = app::testing::generated_byte(at + i);
    d.update(piece.data(), piece.size());
    at += n;
  }
  d.finish();
  return d;
}

void download_case(std::uint64_t mib) {
  const std::uint64_t size = mib << 20;
  app::testing::HttpsTestServer server;
  app::testing::TestSigner signer;
  app::testing::TempDir data;
  auto endpoints = app::testing::test_endpoints(server, signer);
  app::testing::TestResponse body;
  body.generated_size = size;
  server.route("/big.deb", body);
  app::testing::TestResponse sig;
  sig.body = signer.sign_digest(generated_digest(size), "big.deb");
  server.route("/big.deb.sig", sig);

  CountingEvents events;
  // Reset only after the digest is made and the routes are set, so the high-water mark read after
  // the download leaves out the preparation.
  bench::reset_peak_rss();
  const double before = bench::status_mb("VmRSS:");
  const auto start = Clock::now();
  const auto r = app::updates::download_update_installer(endpoints, data.path,
                                                         server.url("/big.deb"), &events, {});
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double peak = bench::status_mb("VmHWM:");
  if (!r.success) {
    std::printf("download failed: %s\n", r.error.c_str());
    std::exit(1);
  }
  std::printf("download %llu MiB: %.2f s, %.1f MiB/s\n", static_cast<unsigned long long>(mib),
              seconds, static_cast<double>(mib) / seconds);
  // Growth is the peak less the resident size taken just before the start. The event ceiling
  // printed next truncates before adding the final event: 2.5 s gives 20 + 1 = 21.
  std::printf("  resident before %.1f MiB, peak %.1f MiB, growth %.1f MiB (target < 16)\n",
              before, peak, peak - before);
  // The 120 ms rule allows one event per interval, and the final one.
  std::printf("  progress events %llu, %.2f per second (at most %llu in that time)\n",
              static_cast<unsigned long long>(events.count),
              static_cast<double>(events.count) / seconds,
              static_cast<unsigned long long>(seconds / 0.12) + 1);
}

// Sizes here are decimal megabytes, unlike the MiB of the download case.
void verify_case(std::uint64_t mb) {
  app::testing::TestSigner signer;
  app::testing::TempDir dir;
  const fs::path file = dir.path / "Velmora-0.38.0-x86_64.AppImage";
  {
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = app::testing::generated_byte(i);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    for (std::uint64_t written = 0; written < mb * 1'000'000;) {
      // The last write is cut to the exact size: 200 MB is 190 full blocks and one of 770,560
      // bytes.
      const std::uint64_t n = std::min<std::uint64_t>(block.size(), mb * 1'000'000 - written);
      std::fwrite(block.data(), 1, n, out);
      written += n;
    }
    // Closing flushes the buffered tail, which must reach the file before it is read back for the
    // digest.
    std::fclose(out);
  }
  const auto digest = app::updates::digest_file(file);  // also warms the file cache
  // The signature covers the file's own name as well as its digest, and is stored beside it as
  // name plus .sig, since the verifier is handed just the path and the key.
  app::testing::write_file(file.string() + ".sig",
                           signer.sign_digest(*digest, file.filename().string()));
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto start = Clock::now();
    const auto verified = app::updates::verify_installer(file, signer.key());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!verified) {
      std::printf("verification failed: %s\n", verified.error().c_str());
      std::exit(1);
    }
    best = std::min(best, seconds);
  }
  std::printf("verify %llu MB from the file cache: %.3f s, %.0f MB/s (target >= 200)\n",
              static_cast<unsigned long long>(mb), best, static_cast<double>(mb) / best);
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 512;
  const std::uint64_t mb = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 200;
  download_case(mib);
  verify_case(mb);
  return 0;
}
