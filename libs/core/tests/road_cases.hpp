#pragma once
// Reading one input on the text road and on the tree road, for tables of
// cases: what each road gives, as "ok " and the value written back compact,
// or the error's display text.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "vmr/json/road.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::core::test_roads {

enum class Road { kText, kTree };

// A paragraph id for the cases, and the same id in small letters.
inline const std::string kId = "01ARZ3NDEKTSV4RRFFQ69G5FAV";
inline const std::string kIdLower = "01arz3ndektsv4rrffq69g5fav";

template <class R>
std::string run(Road road, std::string_view text) {
  auto v = road == Road::kText ? json::read_text<R>(text) : json::read_text_through_tree<R>(text);
  if (!v) return v.error().display();
  std::string out;
  json::Writer w(out, json::Layout::kCompact);
  if (auto st = R::write(w, *v); !st) return "not written: " + std::string(st.error().reason);
  return "ok " + out;
}

inline std::string without_position(const std::string& display) {
  const auto at = display.rfind(" at line ");
  return at == std::string::npos ? display : display.substr(0, at);
}

// One input and what the two roads give; an empty `tree` stands for the
// text road's display without its position.
struct RoadCase {
  std::string input;
  std::string text;
  std::string tree;
  std::string tree_display() const { return tree.empty() ? without_position(text) : tree; }
};

template <class R>
void expect_roads(const RoadCase& c) {
  EXPECT_EQ(run<R>(Road::kText, c.input), c.text) << "text road: " << c.input;
  EXPECT_EQ(run<R>(Road::kTree, c.input), c.tree_display()) << "tree road: " << c.input;
}

}  // namespace vmr::core::test_roads
