#pragma once
// A record or any value written by its reader's write rules into a value
// tree instead of text: the form in which answers are handed to the shell,
// which prints them with the compact writer. Keys come out in byte order,
// f32 values as the doubles of the same value, numbers that are not finite
// as null (writer.hpp).
#include <expected>
#include <utility>

#include <nlohmann/json.hpp>

#include "vmr/json/write_status.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::json {

template <class Reader>
std::expected<nlohmann::json, WriteFault> write_tree(const typename Reader::Value& value) {
  nlohmann::json tree;
  Writer writer(tree);
  if (auto s = Reader::write(writer, value); !s) return std::unexpected(std::move(s.error()));
  return tree;
}

// The compact text of a value tree, every number by the shared formatter.
std::string compact_text(const nlohmann::json& value);

}  // namespace vmr::json
