/*
 * Finds a command's index in kHostOperations by its name. A table built at compile time groups the
 * indices by name length, so a lookup compares only names as long as the one asked for. Events are
 * left out of the table and are therefore not found.
 */
#include "vmr/app/command_table.hpp"

namespace vmr::app {
namespace {

constexpr std::size_t kShortest = 12;
constexpr std::size_t kLongest = 31;

// The commands' indices grouped by name length, and where each group starts.
struct LengthIndex {
  std::array<std::uint8_t, kCommandCount> order{};
  // Group len runs from start[len] up to start[len + 1], so length 31 needs a slot 32 as its end.
  std::array<std::uint8_t, kLongest + 2> start{};
};

constexpr LengthIndex build_length_index() {
  LengthIndex index;
  std::size_t n = 0;
  for (std::size_t len = 0; len <= kLongest; ++len) {
    index.start[len] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < kHostOperations.size(); ++i) {
      const auto& op = kHostOperations[i];
      if (op.kind != CommandKind::kEvent && op.name.size() == len)
        index.order[n++] = static_cast<std::uint8_t>(i);
    }
  }
  index.start[kLongest + 1] = static_cast<std::uint8_t>(n);
  return index;
}

constexpr LengthIndex kIndex = build_length_index();
static_assert(kIndex.start[kLongest + 1] == kCommandCount,
              "every command name is 12 to 31 bytes long");
// Together with the check above this proves the length bounds that find_command uses to turn names
// away early.
static_assert(kIndex.start[kShortest] == 0);

}  // namespace

std::optional<std::size_t> find_command(std::string_view name) {
  if (name.size() < kShortest || name.size() > kLongest) return std::nullopt;
  for (std::size_t k = kIndex.start[name.size()]; k < kIndex.start[name.size() + 1]; ++k)
    if (kHostOperations[kIndex.order[k]].name == name) return kIndex.order[k];
  return std::nullopt;
}

}  // namespace vmr::app
