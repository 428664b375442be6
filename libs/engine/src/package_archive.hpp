#pragma once
// The package reader over bytes already in memory (the fuzz target's road);
// the file road opens the file and then reads the same way.
#include <string_view>

#include "vmr/engine/package_reader.hpp"

namespace vmr::engine {

StorageResult<PackageContents> read_package_bytes(std::string_view bytes,
                                                  const PackageLimits& limits = {});

}  // namespace vmr::engine
