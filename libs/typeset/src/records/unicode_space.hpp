#pragma once
// The white-space sets that font names and run measuring use.
#include "vmr/base/white_space.hpp"

namespace vmr::typeset {

using utf8::is_white_space;
using utf8::trim_white_space;

}  // namespace vmr::typeset
