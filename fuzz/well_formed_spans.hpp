#pragma once
// What the fuzz targets check of every span list a span function returns.
#include <cstdlib>
#include <vector>

#include "vmr/core/span_list.hpp"

namespace vmr::core {

inline void require(bool ok) {
  if (!ok) std::abort();
}

inline void check_well_formed(const std::vector<TextSpan>& spans, std::size_t length) {
  for (std::size_t i = 0; i < spans.size(); ++i) {
    require(spans[i].start < spans[i].end && spans[i].end <= length);
    require(!is_empty_format(spans[i].format));
    if (i > 0) {
      require(spans[i - 1].end <= spans[i].start);
      if (spans[i - 1].end == spans[i].start) require(!(spans[i - 1].format == spans[i].format));
    }
  }
}

}  // namespace vmr::core
