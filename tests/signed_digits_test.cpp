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
      if (i < 64)
        sum += digits[i] > 0 ? std::uint64_t{1} << i : -(std::uint64_t{1} << i);
    }
    EXPECT_EQ(sum, c.constant);
    EXPECT_EQ(digits.back(), 1) << c.constant;
    EXPECT_EQ(nonzero, c.nonzero) << c.constant;
  }
  EXPECT_TRUE(Signed_Digits(0).empty());
  const std::vector<int> top = Signed_Digits(~std::uint64_t{0});
  EXPECT_EQ(top.size(), 65u);  // 2^64 - 1
  EXPECT_EQ(top[0], -1);
}

// With n nonzero digits the product takes n - 1 additions or subtractions
// and a shift for every digit but digit 0.
TEST(MultiplyByConstant, IsExactForEverySixteenBitInputWithTheStatedOps) {
  for (const Digits_Case& c : Cases) {
    const Multiplication product = Multiply_By_Constant(c.constant, 16);
    const bool digit_0 = (c.constant & 1) != 0;
    EXPECT_EQ(product.ops, 2 * c.nonzero - 1 - (digit_0 ? 1 : 0)) << c.constant;
    EXPECT_EQ(product.ops, Multiple_Ops(c.constant));
    ASSERT_EQ(product.program.statements.size(), 1u);
    int width = 16;
    for (std::uint64_t rest = c.constant; rest != 0; rest >>= 1) ++width;
    EXPECT_EQ(product.program.width, width) << c.constant;
    // Every input through the batch evaluator (itself checked against the
    // exact one), the ends through the exact evaluator.
    Batch_Evaluator batch(product.program);
    for (std::uint64_t first = 0; first < (1u << 16);
         first += Batch_Evaluator::Block) {
      ASSERT_TRUE(batch.Run_Range(first, Batch_Evaluator::Block));
      for (std::uint64_t i = 0; i < Batch_Evaluator::Block; ++i)
        ASSERT_EQ(batch.Values(0)[i], (first + i) * c.constant)
            << c.constant << " x = " << first + i;
    }
    for (const std::uint64_t x : {0u, 1u, 0xFFFFu}) {
      const Evaluation run = Evaluate(product.program, x);
      ASSERT_EQ(run.fault, Fault::None) << c.constant << " x = " << x;
      EXPECT_EQ(static_cast<std::uint64_t>(run.values[0]), x * c.constant);
    }
  }
}

TEST(MultiplyByConstant, ReachesSixtyFourBitsWithTheModularEvaluator) {
  const Multiplication product = Multiply_By_Constant(0xFFFFFFFF, 32);
  ASSERT_EQ(product.program.width, 64);
  for (const std::uint64_t x : {std::uint64_t{0}, std::uint64_t{1},
                                std::uint64_t{0x12345678}, std::uint64_t{0xFFFFFFFF}})
    EXPECT_EQ(Evaluate_Modular(product.program, x), x * 0xFFFFFFFFu) << x;
}

}  // namespace
}  // namespace shiftdiv
