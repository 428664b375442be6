#pragma once
// The outcome of writing a value. A write fails only when a value has no JSON
// form that reads back (a required number that is not finite, an enumeration
// value of no variant); the fault carries the path of the value, built while
// the failure unwinds, so the success path pays one branch per value.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace vmr::json {

struct WriteFault {
  std::string path;  // such as sections[0].flows[1].paragraphs[3].image.width_pt
  std::string_view reason;
};

using WriteStatus = std::expected<void, WriteFault>;

inline std::unexpected<WriteFault> write_fault(std::string_view reason) {
  return std::unexpected(WriteFault{{}, reason});
}

// Prefix a member key, an element index or a map entry's key to the path.
WriteStatus in_member(WriteStatus status, std::string_view key);
WriteStatus in_element(WriteStatus status, std::size_t index);
WriteStatus in_entry(WriteStatus status, std::string_view key);

}  // namespace vmr::json
