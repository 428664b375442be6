#pragma once
// The manifest's custom metadata: free text keys to text values, read from an
// object only; a key met again keeps the later value.
#include <string>
#include <unordered_map>

#include "vmr/json/map_reader.hpp"
#include "vmr/json/scalar_readers.hpp"

namespace vmr::core {

using CustomMetadata = std::unordered_map<std::string, std::string>;
using CustomMetadataReader = json::Map<CustomMetadata, json::TextKey, json::String>;

}  // namespace vmr::core
