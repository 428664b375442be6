#pragma once
// A small streaming ZIP writer on zlib for the package writer: every entry is
// deflated at level 6 and dated 1980-01-01 00:00:00, no folder entries, no
// extra fields, no encryption. ZIP64 records are written when the archive
// needs them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/engine/storage_error.hpp"

namespace vmr::engine {

class ZipWriter {
 public:
  explicit ZipWriter(int fd) : fd_(fd) {}
  // Compresses the whole entry and writes it; the name is taken as given.
  StorageResult<void> add_entry(std::string_view name, std::string_view data);
  // The central directory and end records.
  StorageResult<void> finish();

 private:
  struct Central {
    std::string name;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
  };
  StorageResult<void> write(std::string_view bytes);
  int fd_;
  std::uint64_t offset_ = 0;
  std::vector<Central> entries_;
};

}  // namespace vmr::engine
