#pragma once
// The record table of the dependency tracker, and its page-number map keys.
#include "vmr/core/dependency_tracker.hpp"
#include "vmr/core/ulid_json.hpp"
#include "vmr/json/map_key.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::core {

// A page number as a map key: exactly one JSON integer between the quotes,
// read by the usize rule ("-1" and "1.5" fail as such values do, "07" is
// an invalid number, a leading space, `+` or letter is no number at all).
struct PageNumberKey {
  using Value = PageNumber;
  static json::ReadResult<PageNumber> from_key(const json::MapKey& key);
  static std::string to_key(PageNumber page);
};

const json::RecordDescriptor<DocumentDependencyTracker>& dependency_tracker_descriptor();
using DependencyTrackerReader =
    json::RecordOf<DocumentDependencyTracker, &dependency_tracker_descriptor>;

}  // namespace vmr::core

template <>
struct vmr::json::DefaultKey<vmr::core::PageNumber> {
  using type = vmr::core::PageNumberKey;
};
template <>
struct vmr::json::DefaultReader<vmr::core::DocumentDependencyTracker> {
  using type = vmr::core::DependencyTrackerReader;
};
