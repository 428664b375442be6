// Project packages from any bytes: the reader refuses or reads them within
// its limits, never crashes, and whatever it reads writes back as JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "package_archive.hpp"
#include "vmr/core/document_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Small limits keep each run quick; the checks are the same at any size.
  const vmr::engine::PackageLimits limits{1000, 1 << 20, 4 << 20};
  auto read = vmr::engine::read_package_bytes(bytes, limits);
  if (!read) return 0;
  std::uint64_t total = 0;
  for (const auto* map : {&read->package.assets, &read->package.previews})
    for (const auto& [key, value] : *map) {
      if (value.size() > limits.max_entry_bytes) std::abort();
      total += value.size();
    }
  if (total > limits.max_total_bytes) std::abort();
  std::string out;
  (void)vmr::core::write_document_json(out, *read->document);
  (void)vmr::engine::write_manifest_json(read->package.manifest);
  return 0;
}
