#pragma once
// A small streaming ZIP writer on zlib for the package writer: every entry is
// deflated at level 6 and dated 1980-01-01 00:00:00, no folder entries, no
// extra fields, no encryption. ZIP64 records are written when the archive
// needs them.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/engine/storage_error.hpp"

namespace vmr::engine {

// One entry to write: its name, taken as given, and its data, borrowed.
struct ZipEntryData {
  std::string name;
  std::string_view data;
};

class ZipWriter {
 public:
  explicit ZipWriter(int fd) : fd_(fd) {}
  // Writes the entries in the given order. They are deflated on the thread
  // pool a few at a time (their order on disk and their bytes stay those of
  // a one-by-one write); the first failure stops the writing.
  StorageResult<void> add_entries(std::span<const ZipEntryData> entries);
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
  struct Deflated {
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::string data;
  };
  StorageResult<void> add_deflated(std::string_view name, const Deflated& entry);
  StorageResult<void> write(std::string_view bytes);
  int fd_;
  std::uint64_t offset_ = 0;
  std::vector<Central> entries_;
};

}  // namespace vmr::engine
