#include "core/exact_division.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "core/signed_digits.h"

namespace shiftdiv {
namespace {

// Widths above 24 are searched with bound proofs only: an exhaustive proof
// of 32 bits takes seconds.
const Search_Options Bound_Only{24};

// Quotient and remainder of the found program at x, through the exact
// evaluator, which checks every range rule on the way.
void Expect_Right_At(const Exact_Division& found, std::uint64_t x) {
  const Evaluation run = Evaluate(found.program, x);
  ASSERT_EQ(run.fault, Fault::None)
      << "d = " << found.divisor << " bits " << found.bits << " x = " << x;
  const auto d = static_cast<std::uint64_t>(found.divisor);
  ASSERT_EQ(static_cast<std::uint64_t>(run.values[found.quotient_end - 1]),
            x / d)
      << "d = " << d << " bits " << found.bits << " x = " << x;
  ASSERT_EQ(static_cast<std::uint64_t>(run.values.back()), x % d)
      << "d = " << d << " bits " << found.bits << " x = " << x;
}

void Expect_Consistent(const Exact_Division& found, std::int32_t d, int bits) {
  EXPECT_EQ(found.divisor, d);
  EXPECT_EQ(found.bits, bits);
  EXPECT_EQ(found.program.input_bits, bits);
  EXPECT_EQ(found.program.width, bits);
  ASSERT_LT(found.quotient_end, found.program.statements.size());
  EXPECT_EQ(found.ops, Count_Ops(found.program, 0, found.quotient_end));
  EXPECT_EQ(found.remainder_ops,
            Count_Ops(found.program, found.quotient_end,
                      found.program.statements.size()));
}

void Expect_Exact_Everywhere(std::int32_t d, int bits) {
  const Exact_Division found = Find_Exact_Division(d, bits);
  Expect_Consistent(found, d, bits);
  for (std::uint64_t x = 0; x < (std::uint64_t{1} << bits); ++x) {
    Expect_Right_At(found, x);
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(FindExactDivision, EveryDivisorIsExactForEveryEightBitInput) {
  for (std::int32_t d = 2; d <= 1024; ++d) {
    Expect_Exact_Everywhere(d, 8);
    if (HasFatalFailure()) return;
  }
}

TEST(FindExactDivision, ASpreadOfDivisorsIsExactForEverySixteenBitInput) {
  for (const std::int32_t d : {3, 6, 11, 100, 171, 641, 1000, 1023}) {
    Expect_Exact_Everywhere(d, 16);
    if (HasFatalFailure()) return;
  }
}

// Wide inputs: the program's own proof, an exhaustive proof over all of
// them for 24 bits, and the exact evaluator at the ends and at random.
TEST(FindExactDivision, IsProvenAtTheEdgeWidthsOfEachDivisor) {
  std::mt19937_64 random(7);
  for (const std::int32_t d : {3, 10, 641, 1000, 1024}) {
    const int length = Bit_Length(static_cast<std::uint64_t>(d));
    for (const int bits : {1, 2, length - 1, length, length + 1, 24, 31, 32}) {
      const Exact_Division found = Find_Exact_Division(d, bits, Bound_Only);
      Expect_Consistent(found, d, bits);
      EXPECT_TRUE(Prove_Exact(found.program, found.quotient_end, d,
                              found.proof))
          << "d = " << d << " bits " << bits;
      if (bits == 24) {
        EXPECT_TRUE(Prove_Exact(found.program, found.quotient_end, d,
                                Proof::Exhaustive))
            << "d = " << d;
      }
      const std::uint64_t top = std::uint64_t{1} << bits;
      for (std::uint64_t i = 0; i < 1024 && i < top; ++i) {
        Expect_Right_At(found, i);
        Expect_Right_At(found, top - 1 - i);
        Expect_Right_At(found, random() % top);
      }
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_EQ(Find_Exact_Division(1000, 9).ops, 0);  // every x is below d
  EXPECT_EQ(Find_Exact_Division(1024, 32).ops, 1);  // x >> 10
}

struct Target {
  std::int32_t divisor;
  int ops;  // the well-known hand-written 32-bit routine's
};

// 6, 11 and 100 reach theirs only with an exhaustive proof of all 2^32
// inputs (seconds each), so they are left to the benchmarks.
TEST(FindExactDivision, MatchesOrBeatsTheHandWrittenRoutinesWithBoundProofs) {
  const Target targets[] = {{3, 17}, {5, 17},  {7, 16},  {9, 15},
                            {10, 17}, {12, 17}, {13, 20}, {1000, 23}};
  for (const Target& target : targets) {
    const Exact_Division found =
        Find_Exact_Division(target.divisor, 32, Bound_Only);
    EXPECT_LE(found.ops, target.ops) << "d = " << target.divisor;
    EXPECT_EQ(found.proof, Proof::Bound) << "d = " << target.divisor;
  }
}

// The program without statement s; later readings of it read the previous
// statement of the same name instead.
Program Without(Program program, std::size_t s) {
  std::size_t previous = s;
  while (previous-- > 0 &&
         program.statements[previous].name != program.statements[s].name) {
  }
  program.statements.erase(program.statements.begin() +
                           static_cast<std::ptrdiff_t>(s));
  for (std::size_t later = s; later < program.statements.size(); ++later) {
    for (Node& node : program.statements[later].nodes) {
      if (node.op != Op::Value || node.imm < s) continue;
      node.imm = node.imm == s ? previous : node.imm - 1;
    }
  }
  return program;
}

// q = q + (q >> s): a doubling step.
bool Is_Step(const Statement& statement) {
  return statement.nodes.size() == 3 && statement.nodes[1].op == Op::Shr &&
         statement.nodes[2].op == Op::Add;
}

void Expect_Broken_Variants_Rejected(const Exact_Division& found,
                                     Proof proof) {
  const std::int32_t d = found.divisor;
  ASSERT_TRUE(Prove_Exact(found.program, found.quotient_end, d, proof));
  // One correction short: the quotient is the approximation itself.
  const Program uncorrected = Without(found.program, found.quotient_end - 1);
  EXPECT_FALSE(Prove_Exact(uncorrected, found.quotient_end - 1, d, proof))
      << "d = " << d << " bits " << found.bits;
  std::size_t step = 0;
  while (step < found.quotient_end && !Is_Step(found.program.statements[step]))
    ++step;
  ASSERT_LT(step, found.quotient_end) << "no doubling step";
  const Program short_step = Without(found.program, step);
  EXPECT_FALSE(Prove_Exact(short_step, found.quotient_end - 1, d, proof))
      << "d = " << d << " bits " << found.bits;
}

TEST(ProveExact, RejectsACandidateOneCorrectionOrOneStepShort) {
  for (const std::int32_t d : {3, 7, 10}) {
    const Exact_Division wide = Find_Exact_Division(d, 32, Bound_Only);
    ASSERT_EQ(wide.proof, Proof::Bound);
    Expect_Broken_Variants_Rejected(wide, Proof::Bound);
    Program narrow = wide.program;
    narrow.input_bits = narrow.width = 16;
    Exact_Division narrowed = wide;
    narrowed.program = narrow;
    narrowed.bits = 16;
    Expect_Broken_Variants_Rejected(narrowed, Proof::Exhaustive);
  }
}

TEST(ProveExact, ReportsItsProgressFromOneThreadUpToTheEnd) {
  const Exact_Division found = Find_Exact_Division(10, 22);
  std::vector<double> reported;
  ASSERT_TRUE(Prove_Exact(found.program, found.quotient_end, 10,
                          Proof::Exhaustive,
                          [&](double done) { reported.push_back(done); }));
  ASSERT_FALSE(reported.empty());
  for (std::size_t i = 1; i < reported.size(); ++i)
    EXPECT_LE(reported[i - 1], reported[i]);
  EXPECT_EQ(reported.back(), 1.0);
}

TEST(FindExactDivision, RefusesDivisorsAndWidthsOutsideItsRange) {
  EXPECT_THROW(Find_Exact_Division(1, 16), std::invalid_argument);
  EXPECT_THROW(Find_Exact_Division(1025, 16), std::invalid_argument);
  EXPECT_THROW(Find_Exact_Division(3, 0), std::invalid_argument);
  EXPECT_THROW(Find_Exact_Division(3, 33), std::invalid_argument);
}

}  // namespace
}  // namespace shiftdiv
