// hebrew-numeral N: the number in Hebrew letters with geresh and gershayim.
#include <iostream>

#include "parse_number.hpp"
#include "probe.hpp"
#include "vmr/typeset/records/hebrew_numerals.hpp"

namespace {

// Parses its one argument as an unsigned 64-bit integer, whose range is the one named in the
// refusal, and prints the formatter's text for it; zero is passed on like any other number.
int run_hebrew_numeral(vmr::probe::Args args) {
  if (args.size() != 1) return vmr::probe::usage_error("hebrew-numeral takes one number");
  const auto n = vmr::probe::parse_number<std::uint64_t>(args[0]);
  if (!n) return vmr::probe::usage_error("hebrew-numeral takes a whole number from 0 to 18446744073709551615");
  std::cout << vmr::typeset::format_hebrew_numeral(*n) << '\n';
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("hebrew-numeral", "N", run_hebrew_numeral);
