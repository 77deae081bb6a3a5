#include "core/exact/truncated_term.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/exact/exact_division.h"

namespace shiftdiv {
namespace {

// floor(x / d) at every x through the tool's evaluator, which checks every
// range rule: the form's exact arithmetic and the statements built from
// it must agree.
void Expect_Quotient_Everywhere(const Program& program, std::uint64_t d, int bits) {
  const Exact_Evaluator evaluator(program);
  for (std::uint64_t x = 0; x < (std::uint64_t{1} << bits); ++x) {
    const Evaluation run = evaluator.Run(x);
    ASSERT_EQ(run.fault, Fault::None) << "x = " << x;
    ASSERT_EQ(run.values.back(), x / d) << "x = " << x;
  }
}

// Each program found costs less than the bound given, computes the
// quotient at every input, and the cheapest is as few operations as the
// form allows for these (the search's reciprocals take 8 to 10).
TEST(TruncatedTerm, FindsCheaperQuotientsRightAtEveryInput) {
  struct Case {
    std::uint64_t divisor;
    int bits, below, ops;
  };
  for (const Case& c : {
           Case{1009, 16, 8, 6},  // (x + 15 (x >> 10) + 15) >> 10
           Case{1018, 16, 8, 6},
           Case{39, 16, 10, 9},
           Case{1008, 16, 6, 5},  // no product of x at all
           Case{35, 8, 7, 5},     // (x - 3 (x >> 5)) >> 5
       }) {
    SCOPED_TRACE("d = " + std::to_string(c.divisor));
    const std::vector<Program> found =
        Truncated_Term_Quotients(c.divisor, c.bits, c.below);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(Count_Ops(found.front(), 0, found.front().statements.size()), c.ops);
    for (const Program& program : found) {
      EXPECT_LT(Count_Ops(program, 0, program.statements.size()), c.below);
      Expect_Quotient_Everywhere(program, c.divisor, c.bits);
    }
    // Nothing as cheap as the cheapest found, less one.
    EXPECT_TRUE(Truncated_Term_Quotients(c.divisor, c.bits, c.ops).empty());
  }
}

TEST(TruncatedTerm, OnlyWhereEveryInputCanBeTried) {
  EXPECT_TRUE(Truncated_Term_Quotients(1009, 17, 20).empty());
  EXPECT_TRUE(Truncated_Term_Quotients(64, 16, 20).empty());    // a shift
  EXPECT_TRUE(Truncated_Term_Quotients(300, 8, 20).empty());    // above x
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
}

}  // namespace
}  // namespace shiftdiv
