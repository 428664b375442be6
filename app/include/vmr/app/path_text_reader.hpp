#pragma once
// A path as a field of an answer's record table: written as its answer text
// (path_text), read back from a string.
#include <filesystem>
#include <string>
#include <utility>

#include "vmr/app/dispatcher.hpp"
#include "vmr/json/read_error.hpp"
#include "vmr/json/scalar_readers.hpp"
#include "vmr/json/write_status.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::app {

struct PathText {
  using Value = std::filesystem::path;
  template <class S>
  static json::ReadResult<Value> read(S& src) {
    auto text = json::String::read(src);
    if (!text) return json::read_failure(text.error());
    return Value(std::move(*text));
  }
  static json::WriteStatus write(json::Writer& w, const Value& path) {
    w.string_value(path_text(path));
    return {};
  }
};

}  // namespace vmr::app
