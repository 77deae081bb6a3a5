#include "core/exact/long_division.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/exact/trial_check.h"

namespace shiftdiv {
namespace {

bool Right_At(const Exact_Division& division,
              const std::vector<std::uint64_t>* inputs) {
  const Program& p = division.program;
  return Check_Division(p, division.layout.quotient_end - 1,
                        p.statements.size() - 1, division.divisor, inputs);
}

struct Case {
  std::uint64_t divisor;
  int bits;
  bool is_signed;
  int radix_bits;
};

std::string Name(const Case& c) {
  return std::to_string(c.bits) + (c.is_signed ? "s" : "u") + "/" +
         std::to_string(c.divisor) + " a=" + std::to_string(c.radix_bits);
}

// Divisors with and without powers of two in them, remainders of 2 to 10
// bits, digits that divide the bits evenly or leave a short last step, and
// a first step that swallows everything.
const Case Cases[] = {
    {3, 16, false, 2},    {3, 16, true, 2},    {7, 16, false, 1},
    {10, 16, false, 1},   {10, 16, true, 3},   {100, 16, false, 2},
    {1000, 12, true, 1},  {24, 9, false, 4},   {999, 16, false, 3},
    {1023, 16, true, 2},  {5, 8, true, 8},     {96, 8, false, 3},
    {127, 8, true, 1},    {3, 3, true, 1},     {6, 3, false, 1},
};

TEST(LongDivision, IsExactForEveryInput) {
  for (const Case& c : Cases) {
    const Exact_Division division =
        Long_Division(c.divisor, c.bits, c.is_signed, c.radix_bits);
    EXPECT_EQ(division.proof, Proof::Tables) << Name(c);
    EXPECT_TRUE(Right_At(division, nullptr)) << Name(c);
  }
}

// At 32 and 64 bits: the inputs where long division goes wrong first, the
// ends of the range and the multiples of d beside them, and random ones.
TEST(LongDivision, IsExactAtTellingWideInputs) {
  std::mt19937_64 random(7);
  for (const Case& c : {Case{3, 32, false, 2}, Case{1000, 32, true, 3},
                        Case{641, 64, false, 2}, Case{6, 64, true, 1},
                        Case{65535, 64, false, 4}}) {
    const Exact_Division division =
        Long_Division(c.divisor, c.bits, c.is_signed, c.radix_bits);
    const std::uint64_t mask = Low_Mask(c.bits);
    std::vector<std::uint64_t> inputs = {0, 1, mask, mask >> 1,
                                         (mask >> 1) + 1};
    const std::uint64_t top = mask / c.divisor * c.divisor;
    for (const std::uint64_t base : {c.divisor, top, (mask >> 1) / c.divisor * c.divisor})
      for (std::uint64_t delta = 0; delta < 2; ++delta)
        inputs.insert(inputs.end(), {(base + delta) & mask, (base - delta - 1) & mask});
    for (int i = 0; i < 20000; ++i) inputs.push_back(random() & mask);
    EXPECT_TRUE(Right_At(division, &inputs)) << Name(c);
  }
}

// Each fault is one the trial check also sees: the proof must find it
// without trying inputs.
TEST(LongDivision, ProofRejectsAWrongEntryMaskOrDigit) {
  const Exact_Division right = Long_Division(10, 12, false, 2);
  ASSERT_TRUE(Prove_Exact(right, Proof::Tables));
  auto rejected = [](const Exact_Division& wrong) {
    return !Prove_Exact(wrong, Proof::Tables) && !Right_At(wrong, nullptr);
  };
  {
    Exact_Division wrong = right;  // one quotient digit one off
    wrong.program.tables.back().entries[9] += 1 << 3;
    EXPECT_TRUE(rejected(wrong));
  }
  {
    Exact_Division wrong = right;  // the last remainder one off
    wrong.program.tables.back().entries[6] ^= 1;
    EXPECT_TRUE(rejected(wrong));
  }
  {
    Exact_Division wrong = right;  // the low bit of x dropped from r
    Statement& r = wrong.program.statements.back();
    for (Node& node : r.nodes)
      if (node.op == Op::Const) node.imm = 0;
    EXPECT_TRUE(rejected(wrong));
  }
  {
    Exact_Division wrong = right;  // a digit read one bit too high
    for (Statement& statement : wrong.program.statements)
      for (Node& node : statement.nodes)
        if (node.op == Op::Shr && node.imm == 5) node.imm = 6;
    EXPECT_TRUE(rejected(wrong));
  }
}

TEST(LongDivision, ProofRejectsTheWrongSignHandling) {
  Exact_Division wrong = Long_Division(7, 10, true, 2);
  ASSERT_TRUE(Prove_Exact(wrong, Proof::Tables));
  // The remainder takes the divisor's sign, not x's: floored, not C's.
  Statement& r = wrong.program.statements.back();
  r.nodes = {Node{Op::Value, -1, -1, wrong.program.statements.size() - 2}};
  EXPECT_FALSE(Prove_Exact(wrong, Proof::Tables));
  EXPECT_FALSE(Right_At(wrong, nullptr));
}

}  // namespace
}  // namespace shiftdiv
