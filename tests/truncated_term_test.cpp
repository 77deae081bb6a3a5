#include "core/exact/truncated_term.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/exact/exact_division.h"

namespace shiftdiv {
namespace {

// C's x / d at every x (unsigned, or two's complement) through the tool's
// evaluator, which checks every range rule: the form's exact arithmetic
// and the statements built from it must agree.
void Expect_Quotient_Everywhere(const Program& program, std::int64_t d, int bits,
                                bool is_signed = false) {
  const Exact_Evaluator evaluator(program);
  const std::int64_t first = is_signed ? -(std::int64_t{1} << (bits - 1)) : 0;
  for (std::int64_t x = first; x < first + (std::int64_t{1} << bits); ++x) {
    const Evaluation run = evaluator.Run(Input_Pattern(program, x));
    ASSERT_EQ(run.fault, Fault::None) << "x = " << x;
    ASSERT_EQ(run.values.back(), static_cast<std::uint32_t>(x / d)) << "x = " << x;
  }
}

// Each program found costs less than the bound given, computes the
// quotient at every input, and the cheapest is as few operations as the
// form allows for these (the search's reciprocals take 8 to 10).
TEST(TruncatedTerm, FindsCheaperQuotientsRightAtEveryInput) {
  struct Case {
    std::uint64_t divisor;
    int bits;
    bool is_signed;
    int below, ops;
  };
  for (const Case& c : {
           Case{1009, 16, false, 8, 6},  // (x + 15 (x >> 10) + 15) >> 10
           Case{1018, 16, false, 8, 6},
           Case{39, 16, false, 10, 9},
           Case{1008, 16, false, 6, 5},  // no product of x at all
           Case{35, 8, false, 7, 5},     // (x - 3 (x >> 5)) >> 5
           Case{1009, 16, true, 10, 9},  // the same and a bias for x < 0
           Case{205, 16, true, 9, 8},
           Case{641, 20, false, 17, 12},  // where a reciprocal overflows
       }) {
    SCOPED_TRACE("d = " + std::to_string(c.divisor) + (c.is_signed ? " signed" : ""));
    const std::vector<Program> found =
        Truncated_Term_Quotients(c.divisor, c.bits, c.is_signed, c.below);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(Count_Ops(found.front(), 0, found.front().statements.size()), c.ops);
    for (const Program& program : found) {
      EXPECT_LT(Count_Ops(program, 0, program.statements.size()), c.below);
      Expect_Quotient_Everywhere(program, static_cast<std::int64_t>(c.divisor), c.bits,
                                 c.is_signed);
    }
    // Nothing as cheap as the cheapest found, less one.
    EXPECT_TRUE(
        Truncated_Term_Quotients(c.divisor, c.bits, c.is_signed, c.ops).empty());
  }
}

TEST(TruncatedTerm, OnlyWhereEveryInputCanBeTried) {
  EXPECT_TRUE(Truncated_Term_Quotients(1009, 23, false, 20).empty());
  EXPECT_TRUE(Truncated_Term_Quotients(64, 16, false, 20).empty());    // a shift
  EXPECT_TRUE(Truncated_Term_Quotients(300, 8, false, 20).empty());    // above x
  EXPECT_TRUE(Truncated_Term_Quotients(200, 8, true, 20).empty());     // above |x|
}

// The exact division takes the form where it is cheaper, proven by trying
// every input, with its remainder; elsewhere it keeps its own.
TEST(TruncatedTerm, TheSearchTakesItWhereCheaper) {
  const Exact_Division found = Find_Exact_Division(1009, 16);
  EXPECT_LE(found.ops, 6);
  EXPECT_EQ(found.proof, Proof::Exhaustive);
  const Exact_Evaluator evaluator(found.program);
  for (std::uint64_t x = 0; x < 65536; ++x) {
    const Evaluation run = evaluator.Run(x);
    ASSERT_EQ(run.fault, Fault::None) << "x = " << x;
    ASSERT_EQ(run.values[found.layout.quotient_end - 1], x / 1009) << "x = " << x;
    ASSERT_EQ(run.values.back(), x % 1009) << "x = " << x;
  }
  // 7 at 16 bits is a reciprocal of 8 operations; no truncated term beats it.
  EXPECT_EQ(Find_Exact_Division(7, 16).proof, Proof::Bound);
  // Signed, 10 operations before: the remainder keeps the sign of x.
  const Exact_Division with_sign = Find_Exact_Division(1009, 16, true);
  EXPECT_LE(with_sign.ops, 9);
  EXPECT_EQ(with_sign.proof, Proof::Exhaustive);
  const Exact_Evaluator signed_evaluator(with_sign.program);
  for (std::int64_t x = -32768; x < 32768; ++x) {
    const Evaluation run = signed_evaluator.Run(Input_Pattern(with_sign.program, x));
    ASSERT_EQ(run.fault, Fault::None) << "x = " << x;
    ASSERT_EQ(run.values.back(), static_cast<std::uint32_t>(x % 1009)) << "x = " << x;
  }
}

}  // namespace
}  // namespace shiftdiv
