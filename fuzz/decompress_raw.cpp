// The raw decompression job on any text: strict Base64, then the bounded
// raw inflater. It must answer or fail with a text, never crash; an answer
// decodes back to bytes within the bound, and Base64 round-trips.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base64.hpp"
#include "decompress_raw.hpp"
#include "raw_inflate.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto answer = vmr::app::decompress_raw_job(text);
  if (answer) {
    const auto bytes = vmr::app::base64_decode(*answer);
    if (!bytes || bytes->size() > vmr::app::kInflateLimit) std::abort();
  }
  // The raw bytes straight into the inflater, and through Base64 and back.
  (void)vmr::app::inflate_raw(text, 1 << 20);
  const auto round = vmr::app::base64_decode(vmr::app::base64_encode(text));
  if (!round || *round != text) std::abort();
  return 0;
}
