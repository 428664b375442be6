// fonts: the store's faces, aliases, weights and fallback chain.
#include <fmt/format.h>

#include "probe.hpp"
#include "vmr/typeset/fonts/font_store.hpp"

namespace {

// Builds the font store afresh and prints its tables in a fixed order, one entry a line, each
// starting with a word that tells its kind.
int run_fonts(vmr::probe::Args args) {
  if (!args.empty()) return vmr::probe::usage_error("fonts takes no arguments");
  const vmr::typeset::FontStore store = vmr::typeset::build_font_store();
  fmt::print("default {}\n", store.default_family);
  for (const auto& [key, face] : store.faces) {
    // A key equal to its face's own name is the face itself; a key that differs is an alias,
    // printed with the name it leads to.
    if (face->name == key)
      fmt::print("face {} ({} bytes)\n", key, face->data->size());
    else
      fmt::print("alias {} -> {}\n", key, face->name);
  }
  for (const auto& [family, by_weight] : store.weights)
    for (const auto& [weight, face] : by_weight)
      fmt::print("weight {} {} -> {}\n", family, weight, face);
  for (const auto& family : store.fallback_families) fmt::print("fallback {}\n", family);
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("fonts", "", run_fonts);
