#pragma once
// A document file for the benchmarks that take one, such as the book the
// peers' generator writes; its reading error printed.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "vmr/core/document_root_json.hpp"
#include "vmr/core/json_road.hpp"

namespace vmr::bench {

inline std::optional<core::DocumentRoot> read_book(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto read = core::read_document_text<core::DocumentRootReader>(text);
  if (!read) {
    std::printf("%s: %s\n", path.c_str(), read.error().display().c_str());
    return std::nullopt;
  }
  return std::move(*read);
}

}  // namespace vmr::bench
