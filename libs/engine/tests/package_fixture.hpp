#pragma once
// Packages for the tests: a valid document.json (the sample's), its manifest,
// and a temporary folder that files are written to and removed with.
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "vmr/core/document_json.hpp"
#include "vmr/engine/package_manifest.hpp"
#include "vmr/engine/sample_document.hpp"
#include "zip_builder.hpp"

namespace vmr::engine::testing {

inline std::string sample_document_json(std::size_t paragraphs = 2) {
  std::string out;
  (void)core::write_document_json(out, *build_sample_document(paragraphs));
  return out;
}

inline std::string manifest_json(std::string_view schema_version = "1.0.0") {
  VmrManifest m = new_package_manifest();
  m.schema_version = std::string(schema_version);
  return write_manifest_json(m);
}

// manifest.json and document.json, then the extra entries.
inline std::vector<ZipEntry> package_entries(std::vector<ZipEntry> extra = {}) {
  std::vector<ZipEntry> entries{file_entry("manifest.json", manifest_json()),
                                file_entry("document.json", sample_document_json())};
  for (ZipEntry& e : extra) entries.push_back(std::move(e));
  return entries;
}

class TempFolder {
 public:
  TempFolder() {
    path_ = std::filesystem::temp_directory_path() /
            ("vmr-engine-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::filesystem::path write(const std::string& name, std::string_view bytes) const {
    const auto file = path_ / name;
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path path_;
};

}  // namespace vmr::engine::testing
