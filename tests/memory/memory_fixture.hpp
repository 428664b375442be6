#pragma once
// What the memory tests share: a temporary folder for their generated
// inputs, the release probe (a test fails plainly when it is missing), and
// a small document and manifest to build inputs from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "child_process.hpp"

namespace vmr::testing {

class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    probe_ = release_probe();
    ASSERT_FALSE(probe_.empty()) << "VMR_RELEASE_PROBE is not set (CTest sets it)";
    ASSERT_TRUE(std::filesystem::exists(probe_))
        << "the release probe is missing: " << probe_ << " (scripts/test.sh builds it)";
    folder_ = std::filesystem::temp_directory_path() /
              ("vmr-memory-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }

  std::filesystem::path write(const std::string& name, std::string_view bytes) const {
    const auto file = folder_ / name;
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  ChildRun probe(std::vector<std::string> args, const std::filesystem::path& in = {},
                 std::uint64_t address_space_limit = 0) const {
    args.insert(args.begin(), probe_.string());
    return run_child(args, in, address_space_limit);
  }

  std::filesystem::path probe_;
  std::filesystem::path folder_;
};

// A document of one section whose flow "main" holds one paragraph, with
// `members` (text ending in a comma, or empty) first in the root object.
inline std::string small_document(std::string_view text, std::string_view grep_rules = "",
                                  std::string_view members = "",
                                  std::string_view title = "\"t\"") {
  std::string out = "{";
  out += members;
  out += R"("id":"01MAVDQ8E1MZ0892825XVFTK23","metadata":{"title":)";
  out += title;
  out += R"(,"author":"a","progression":"Rtl","primary_language":"he","schema_version":"1.0"},)"
         R"("paragraph_styles":[],"character_styles":[],"sections":[{"id":"01MAVDQ8E24MXBTZZ85GHFX7MN",)"
         R"("name":"s","page_style":"p","flows":[{"id":"main","flow_type":"Main","paragraphs":[)"
         R"({"id":"01ARZ3NDEKTSV4RRFFQ69G5FA0","index":"m","style_id":"b","text":")";
  out += text;
  out += R"("}]}]}],"grep_rules":[)";
  out += grep_rules;
  out += "]}";
  return out;
}

inline const std::string kManifest =
    R"({"schema_version":"1.0.0","document_id":"01MAVDQ8E1MZ0892825XVFTK23","title":"t",)"
    R"("author":"a","created_at":"2026-01-01T00:00:00Z","modified_at":"2026-01-01T00:00:00Z",)"
    R"("master_book_id":null,"embedded_assets":[],"page_count":0,"custom_metadata":{}})";

inline constexpr long kMiB = 1024;  // ru_maxrss counts KiB

}  // namespace vmr::testing
