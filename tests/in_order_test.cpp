// Results of a range made on many threads, or on the caller's alone, reach
// the writer in index order, and a writer that fails stops the work.
#include "cli/in_order.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace shiftdiv {
namespace {

TEST(WriteInOrder, UnevenJobsArriveInIndexOrder) {
  // Early indices take longest, so later ones finish first on other threads.
  for (const std::uint64_t count : {1u, 7u, 5000u}) {
    std::vector<std::uint64_t> seen;
    const bool wrote = Write_In_Order(
        count,
        [&](std::uint64_t i) {
          if (i < 8) std::this_thread::sleep_for(std::chrono::milliseconds(8 - i));
          return i * i;
        },
        [&](std::uint64_t square) {
          seen.push_back(square);
          return true;
        });
    EXPECT_TRUE(wrote);
    ASSERT_EQ(seen.size(), count);
    for (std::uint64_t i = 0; i < count; ++i) EXPECT_EQ(seen[i], i * i) << i;
  }
}

TEST(WriteInOrder, FailedWriteStopsTheWork) {
  std::atomic<std::uint64_t> made{0};
  std::uint64_t written = 0;
  const std::uint64_t count = std::uint64_t{1} << 40;  // never finished
  const bool wrote = Write_In_Order(
      count, [&](std::uint64_t i) { ++made; return i; },
      [&](std::uint64_t) { return ++written < 100; });
  EXPECT_FALSE(wrote);
  EXPECT_EQ(written, 100u);
  EXPECT_LT(made.load(), count);
}

TEST(WriteInOrder, IdleIsCalledOnTheWritersThreadWhileAResultIsLate) {
  const std::thread::id writer = std::this_thread::get_id();
  int idle = 0;
  bool elsewhere = false;
  std::vector<std::uint64_t> seen;
  const bool wrote = Write_In_Order(
      3,
      [&](std::uint64_t i) {
        if (i == 1) std::this_thread::sleep_for(4 * Idle_Period);
        return i;
      },
      [&](std::uint64_t i) {
        seen.push_back(i);
        return true;
      },
      [&] {
        ++idle;
        elsewhere = elsewhere || std::this_thread::get_id() != writer;
      });
  EXPECT_TRUE(wrote);
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{0, 1, 2}));
  // Four periods of waiting: at least one call, however loaded the machine.
  EXPECT_GE(idle, 1);
  EXPECT_FALSE(elsewhere);
}

// On the caller's thread alone each result is written before the next is
// made, so a failed write stops at once.
TEST(WriteInOrder, CallerOnlyMakesEachResultAfterTheLastIsWritten) {
  std::uint64_t made = 0, written = 0;
  std::vector<std::uint64_t> seen;
  const bool wrote = Write_In_Order(
      std::uint64_t{1} << 40,
      [&](std::uint64_t i) {
        EXPECT_EQ(made, written);
        ++made;
        return i;
      },
      [&](std::uint64_t i) {
        seen.push_back(i);
        return ++written < 100;
      },
      No_Idle{}, Spread::Caller_Only);
  EXPECT_FALSE(wrote);
  EXPECT_EQ(made, 100u);
  ASSERT_EQ(seen.size(), 100u);
  for (std::uint64_t i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
}

}  // namespace
}  // namespace shiftdiv
