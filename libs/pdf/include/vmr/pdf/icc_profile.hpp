#pragma once
// The output profile every PDF/X file carries: a compact ICC version 2.4 CMYK
// printer profile of the system's own, labelled with the printing condition.
// Only the description depends on the condition; the lookup tables are fixed.
#include <cstdint>
#include <string>
#include <vector>

#include "vmr/pdf/output_condition.hpp"

namespace vmr::pdf {

std::vector<std::uint8_t> write_icc_output_profile(OutputCondition condition);

}  // namespace vmr::pdf
