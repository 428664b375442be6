#pragma once
// Reading one value on a road and showing what came of it, for the tables of
// cases that compare the roads: "ok " and the value written back compact, or
// the error's display text.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "vmr/core/json_road.hpp"
#include "vmr/json/road.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::core::road_cases {

// The core road is the package text road with the error wrapped.
enum class Road { kCore, kText, kTree };

template <class R, class V>
std::string shown(const V& value) {
  if (!value) return value.error().display();
  std::string out;
  json::Writer w(out, json::Layout::kCompact);
  if (auto st = R::write(w, *value); !st) return "not written: " + std::string(st.error().reason);
  return "ok " + out;
}

template <class R>
std::string run(Road road, std::string_view text) {
  switch (road) {
    case Road::kCore:
      return shown<R>(read_document_text<R>(text));
    case Road::kText:
      return shown<R>(json::read_text<R>(text));
    case Road::kTree:
      break;
  }
  return shown<R>(json::read_text_through_tree<R>(text));
}

inline std::string without_position(const std::string& display) {
  const auto at = display.rfind(" at line ");
  return at == std::string::npos ? display : display.substr(0, at);
}

using Runner = std::function<std::string(Road, std::string_view)>;

// One row of a table: what the package text road gives for the input, and
// the tree road where it differs from that text without its position.
struct Case {
  std::string type;
  std::string input;
  std::string text;
  std::string tree = {};  // empty: the text road's message without its position
};

inline void PrintTo(const Case& c, std::ostream* os) {
  *os << c.type << ' ' << c.input.substr(0, 70);
}

// The text road as the row says, the core road the same with its error
// wrapped, the tree road as the row says.
inline void expect_roads(const Runner& runner, const Case& c) {
  const std::string text = runner(Road::kText, c.input);
  EXPECT_EQ(text, c.text);
  EXPECT_EQ(runner(Road::kCore, c.input),
            text.starts_with("ok ") ? text : "Serialization error: " + text);
  EXPECT_EQ(runner(Road::kTree, c.input), c.tree.empty() ? without_position(c.text) : c.tree);
}

// A row of one reader's table: the input and what the roads give, as in Case.
struct Row {
  std::string input;
  std::string text;
  std::string tree;  // empty: the text road's message without its position
};

template <class R>
void expect_roads(const Row& row) {
  SCOPED_TRACE(row.input.substr(0, 100));
  expect_roads(Runner(run<R>), Case{"", row.input, row.text, row.tree});
}

// A paragraph id for the rows, and the same id in small letters.
inline const std::string kId = "01ARZ3NDEKTSV4RRFFQ69G5FAV";
inline const std::string kIdLower = "01arz3ndektsv4rrffq69g5fav";

}  // namespace vmr::core::road_cases
