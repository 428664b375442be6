/*
 * Tests when a Guarded value becomes poisoned, and which characters trim_white_space removes. Each
 * lock gives either a holder, dereferenced a second time to reach the value, or an error text.
 */
#include "vmr/base/guarded.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

#include "vmr/base/white_space.hpp"

namespace vmr {
namespace {

TEST(Guarded, HolderLeavingByExceptionPoisonsForGood) {
  Guarded<int> settings("Settings", 1);
  {
    auto held = settings.lock();
    ASSERT_TRUE(held.has_value());
    **held = 2;
  }
  EXPECT_FALSE(settings.poisoned());
  EXPECT_THROW(
      {
        auto held = settings.lock();
        **held = 3;
        throw std::runtime_error("holder failed");
      },
      std::runtime_error);
  // The second round shows that a refused lock does not clear the poison.
  for (int i = 0; i < 2; ++i) {
    auto again = settings.lock();
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error(), "Settings lock poisoned");
  }
}

TEST(Guarded, LockTakenDuringUnwindingDoesNotPoison) {
  Guarded<int> policy("PathPolicy", 0);
  // Unwinding destroys cleanup, so an exception is already in flight both when this lock is taken
  // and when it is released.
  struct Cleanup {
    Guarded<int>& g;
    ~Cleanup() {
      // Taken and released inside a destructor that runs while an exception
      // unwinds: this holder itself ends normally.
      auto held = g.lock();
      if (held) **held = 1;
    }
  };
  try {
    Cleanup cleanup{policy};
    throw std::runtime_error("elsewhere");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(policy.poisoned());
  // The value 1 proves that the destructor got the lock and wrote.
  EXPECT_EQ(**policy.lock(), 1);
}

TEST(WhiteSpace, TrimsUnicodeSpacesAtBothEnds) {
  // The literals are split because a hex escape takes in every hex digit after it: an "a" directly
  // after \xA0 would become part of the escape.
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"  exit  ", "exit"},
      {"\t\n\r x \v\f", "x"},
      {"\xC2\xA0"
       "a b"
       "\xE3\x80\x80",
       "a b"},
      {"\xE2\x80\x8A"
       "\xE2\x80\xAF",
       ""},
      {"", ""},
      {"\xE2\x80\x8B"
       "a",
       "\xE2\x80\x8B"
       "a"},  // zero-width space is no White_Space
  };
  for (const auto& c : cases) EXPECT_EQ(utf8::trim_white_space(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vmr
