#pragma once
// Feature lists as readable text: "calt liga=0 ss01".
#include <span>
#include <string>

#include "vmr/typeset/shaping/shaped_run.hpp"

namespace vmr::typeset::test {

inline std::string feature_tags(std::span<const FeatureRequest> list) {
  std::string out;
  for (const FeatureRequest& r : list) {
    if (!out.empty()) out += ' ';
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((r.tag >> shift) & 0xFF);
    if (r.value != 1) out += "=" + std::to_string(r.value);
  }
  return out;
}

}  // namespace vmr::typeset::test
