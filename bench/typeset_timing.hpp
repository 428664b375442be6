#pragma once
// The two figures of a typeset benchmark: a cold run (best of three, each on
// a fresh engine) and a re-typeset after a one-character edit of one
// paragraph on an engine that has set the document once (every other
// paragraph a cache hit; best of five edits).
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>

#include "process_clock.hpp"
#include "vmr/core/document.hpp"
#include "vmr/typeset/typeset_engine.hpp"

namespace vmr::bench {

struct TypesetTimes {
  std::size_t pages = 0;
  double cold = 0;      // seconds
  double cold_cpu = 0;  // process CPU seconds of the best cold run
  double edited = 0;    // seconds
};

// `typeset` answers the typeset result (its pages are dropped after the clock
// stops); `edit` changes one paragraph of the document.
template <typename Typeset>
TypesetTimes time_typesetting(const typeset::PageSetup& setup, const typeset::FontStore& fonts,
                              const Typeset& typeset, const std::function<void()>& edit) {
  TypesetTimes t;
  t.cold = 1e30;
  for (int round = 0; round < 3; ++round) {
    const typeset::TypesetEngine engine(setup, fonts);
    const double cpu_start = process_cpu_seconds();
    const auto start = Clock::now();
    const auto made = typeset(engine);
    const double wall = seconds_since(start);
    t.pages = made.size();
    if (wall < t.cold) {
      t.cold = wall;
      t.cold_cpu = process_cpu_seconds() - cpu_start;
    }
  }
  const typeset::TypesetEngine engine(setup, fonts);
  (void)typeset(engine);  // fills the cache
  t.edited = 1e30;
  for (int round = 0; round < 5; ++round) {
    edit();
    const auto start = Clock::now();
    const auto made = typeset(engine);
    t.edited = std::min(t.edited, seconds_since(start));
  }
  return t;
}

}  // namespace vmr::bench
