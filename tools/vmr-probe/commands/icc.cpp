// vmr-probe icc CONDITION OUT.icc: writes the output profile of a printing
// condition (any text the export accepts) and prints its size and description.
#include <fstream>
#include <iostream>
#include <string>

#include "probe.hpp"
#include "vmr/pdf/icc_profile.hpp"
#include "vmr/pdf/output_condition.hpp"

namespace {

int run_icc(vmr::probe::Args args) {
  if (args.size() != 2) return vmr::probe::usage_error("icc takes CONDITION and OUT.icc");
  const auto condition = vmr::pdf::parse_output_condition(args[0]);
  const auto profile = vmr::pdf::write_icc_output_profile(condition);
  std::ofstream out(std::string(args[1]), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(profile.data()),
            static_cast<std::streamsize>(profile.size()));
  out.close();
  if (!out) return vmr::probe::usage_error("cannot write " + std::string(args[1]));
  std::cout << profile.size() << " bytes, " << vmr::pdf::approximation_text(condition) << '\n';
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("icc", "CONDITION OUT.icc", run_icc);
