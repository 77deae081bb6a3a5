/*
 * Checks the signed digits of a constant, lowest first, against a table: each is -1, 0 or 1, no
 * two neighbours are both nonzero, and they add up to the constant.
 */
#include "core/signed_digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace shiftdiv {
namespace {

struct Digits_Case {
  std::uint64_t constant;
  int nonzero;  // the fewest signed digits that make it
};

// For example, 7 is 8 - 1, digits -1, 0, 0, 1, so two nonzero digits where binary needs three.
const Digits_Case Cases[] = {
    {1, 1},           {3, 2},           {7, 2},          {10, 2},
    {11, 3},          {1000, 3},        {0xAAAAAAAA, 16}, {0xFFFFFFFF, 2},
    {0x80000000, 1},  {0x55555555, 16}, {0xBBBBBBBB, 10},
};

TEST(SignedDigits, AreCanonicalAndMakeTheConstant) {
  for (const Digits_Case& c : Cases) {
    const std::vector<int> digits = Signed_Digits(c.constant);
    std::uint64_t sum = 0;  // modulo 2^64, as digit 64 may be set
    int nonzero = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      ASSERT_GE(digits[i], -1);
      ASSERT_LE(digits[i], 1);
      if (digits[i] == 0) continue;
      ++nonzero;
      if (i + 1 < digits.size()) {
        EXPECT_EQ(digits[i + 1], 0) << c.constant << " digit " << i;
      }
      // Digit 64 weighs 2^64, which is 0 in this sum, and shifting a 64-bit value by 64 is
      // undefined.
      if (i < 64)
        sum += digits[i] > 0 ? std::uint64_t{1} << i : -(std::uint64_t{1} << i);
    }
    EXPECT_EQ(sum, c.constant);
    EXPECT_EQ(digits.back(), 1) << c.constant;
    EXPECT_EQ(nonzero, c.nonzero) << c.constant;
  }
  // Zero has no digits, so it stays out of the table, where back() needs one.
  EXPECT_TRUE(Signed_Digits(0).empty());
  const std::vector<int> top = Signed_Digits(~std::uint64_t{0});
  EXPECT_EQ(top.size(), 65u);  // 2^64 - 1
  EXPECT_EQ(top[0], -1);
}

}  // namespace
}  // namespace shiftdiv
