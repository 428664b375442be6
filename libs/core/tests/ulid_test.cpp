#include "vmr/core/ids.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

using namespace vmr::core;

TEST(Ulid, ParsesAndFormatsTheTextForm) {
  const auto id = parse_ulid("01ARZ3NDEKTSV4RRFFQ69G5FAV");
  ASSERT_TRUE(id) << id.error().display();
  EXPECT_EQ(format_ulid(*id), "01ARZ3NDEKTSV4RRFFQ69G5FAV");

  const auto lower = parse_ulid("01arz3ndektsv4rrffq69g5fav");
  ASSERT_TRUE(lower);
  EXPECT_EQ(*lower, *id);

  const auto max = parse_ulid("7ZZZZZZZZZZZZZZZZZZZZZZZZZ");
  ASSERT_TRUE(max);
  EXPECT_EQ(max->hi, ~0ull);
  EXPECT_EQ(max->lo, ~0ull);
  EXPECT_EQ(format_ulid(Ulid{}), "00000000000000000000000000");
  EXPECT_EQ(format_ulid(Ulid{0, 1}), "00000000000000000000000001");
  EXPECT_EQ(format_ulid(Ulid{1ull << 63, 0}), "40000000000000000000000000");
}

TEST(Ulid, RejectsMalformedTextWithItsFixedMessage) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string ok = "01ARZ3NDEKTSV4RRFFQ69G5FAV";
  const std::string len = "ULID string must be 26 characters long";
  const std::string big = "ULID value exceeds 128 bits";
  const std::string bad = "Invalid character in ULID string";
  const Case cases[] = {
      {"", len},
      {ok.substr(1), len},
      {ok + "0", len},
      {"0\xD7\x91" + ok.substr(2), len},  // 26 characters, 27 bytes
      {"8" + ok.substr(1), big},
      {"Z" + ok.substr(1), big},
      {"z" + ok.substr(1), big},
      {"U" + ok.substr(1), bad},
      {"01ARZ3NDEKTSV4RRFFQ69G5FAO", bad},
      {"01ARZ3NDEKTSV4RRFFQ69G5FAI", bad},
      {"01ARZ3NDEK-SV4RRFFQ69G5FAV", bad},
      {"01ARZ3NDEK SV4RRFFQ69G5FAV", bad},
      {std::string(25, '0') + '\0', bad},
  };
  for (const Case& c : cases) {
    const auto r = parse_ulid(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().display(), c.message) << c.text;
  }
}

TEST(Ulid, GeneratedIdsAreUniqueAndCarryTheTime) {
  const auto now_ms = [] {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
  };
  const std::uint64_t before = now_ms();
  std::unordered_set<Ulid> seen;
  constexpr int kCount = 200000;
  seen.reserve(kCount);
  for (int i = 0; i < kCount; ++i) {
    const Ulid id = new_ulid();
    ASSERT_TRUE(seen.insert(id).second) << "repeated id " << format_ulid(id);
    if (i % 1000 == 0) {
      ASSERT_EQ(parse_ulid(format_ulid(id)).value(), id);
    }
  }
  const std::uint64_t after = now_ms();
  const Ulid last = new_ulid();
  EXPECT_GE(ulid_timestamp_ms(last), before);
  EXPECT_LE(ulid_timestamp_ms(last), after + 1000);
}

TEST(Ulid, IdsOfLaterMillisecondsSortAfterEarlierOnes) {
  std::vector<Ulid> early, late;
  for (int i = 0; i < 50; ++i) early.push_back(new_ulid());
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  for (int i = 0; i < 50; ++i) late.push_back(new_ulid());
  const Ulid max_early = *std::max_element(early.begin(), early.end());
  const Ulid min_late = *std::min_element(late.begin(), late.end());
  ASSERT_LT(ulid_timestamp_ms(max_early), ulid_timestamp_ms(min_late));
  EXPECT_LT(max_early, min_late);
  EXPECT_LT(format_ulid(max_early), format_ulid(min_late));  // text order is value order
}

TEST(Ulid, ThreadsNeverShareAnId) {
  constexpr int kThreads = 4, kEach = 20000;
  std::vector<std::vector<Ulid>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&results, t] {
      for (int i = 0; i < kEach; ++i) results[t].push_back(new_ulid());
    });
  for (auto& th : threads) th.join();
  std::unordered_set<Ulid> all;
  for (const auto& r : results)
    for (const Ulid& id : r) EXPECT_TRUE(all.insert(id).second);
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
}

}  // namespace
