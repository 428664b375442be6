/*
 * Holds a list of variant names together with a ready phrase that names them in error messages.
 * The construction paths fill the variants first and call build_list last, since the phrase is
 * made from the list and does not follow later changes to it.
 */
#include "vmr/json/variant_reader.hpp"

namespace vmr::json {

VariantTable::VariantTable(std::initializer_list<Variant> variants) : variants_(variants) { build_list(); }

VariantTable::VariantTable(std::vector<Variant> variants) : variants_(std::move(variants)) { build_list(); }

VariantTable VariantTable::units(std::span<const std::string_view> names) {
  VariantTable table;
  for (const auto name : names) table.variants_.push_back({name, VariantContent::kUnit});
  table.build_list();
  return table;
}

// One name gives `A`, two give `A` or `B`, and three give one of `A`, `B`, `C`; an empty table
// leaves the phrase empty.
void VariantTable::build_list() {
  expected_list_.clear();
  if (variants_.size() == 1) {
    expected_list_ = fmt::format("`{}`", variants_[0].name);
  } else if (variants_.size() == 2) {
    expected_list_ = fmt::format("`{}` or `{}`", variants_[0].name, variants_[1].name);
  } else if (!variants_.empty()) {
    expected_list_ = "one of ";
    for (std::size_t i = 0; i < variants_.size(); ++i) {
      if (i > 0) expected_list_ += ", ";
      expected_list_ += fmt::format("`{}`", variants_[i].name);
    }
  }
}

// Compares exact bytes and returns the number of variants when none matches, so a caller must test
// for that before indexing.
std::size_t VariantTable::index_of(std::string_view name) const {
  for (std::size_t i = 0; i < variants_.size(); ++i)
    if (variants_[i].name == name) return i;
  return variants_.size();
}

std::string VariantTable::unknown_variant_message(std::string_view name) const {
  return fmt::format("unknown variant `{}`, expected {}", name, expected_list_);
}

}  // namespace vmr::json
