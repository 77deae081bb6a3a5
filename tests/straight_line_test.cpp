#include "core/straight_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace shiftdiv {
namespace {

// t = x - (x >> 2); q = t + (t >> 4) > 9: a sum that stays in range and a
// comparison, on 8 bits.
Program Scaled_Compare() {
  Program program;
  program.input_bits = 8;
  program.width = 8;
  Statement t{"t", {}};
  const std::int32_t x = Append_Node(t, Op::Input);
  Append_Node(t, Op::Sub, x, Append_Node(t, Op::Shr, x, -1, 2));
  Statement q{"q", {}};
  const std::int32_t tv = Append_Node(q, Op::Value, -1, -1, 0);
  const std::int32_t sum =
      Append_Node(q, Op::Add, tv, Append_Node(q, Op::Shr, tv, -1, 4));
  Append_Node(q, Op::Greater, sum, -1, 9);
  program.statements = {t, q};
  return program;
}

// One statement e, on 8 bits: ((x - 4) << 1 >> 1) when shifted is set, else
// ((x - 4) << 1) + 8. The first shifts a wrapped value right whenever
// x < 4; the second only wraps on the way and is 2x exactly.
Program Wrapping(bool shifted) {
  Program program;
  program.input_bits = 7;
  program.width = 8;
  Statement e{"e", {}};
  const std::int32_t x = Append_Node(e, Op::Input);
  const std::int32_t less =
      Append_Node(e, Op::Sub, x, Append_Node(e, Op::Const, -1, -1, 4));
  const std::int32_t doubled = Append_Node(e, Op::Shl, less, -1, 1);
  if (shifted)
    Append_Node(e, Op::Shr, doubled, -1, 1);
  else
    Append_Node(e, Op::Add, doubled, Append_Node(e, Op::Const, -1, -1, 8));
  program.statements = {e};
  return program;
}

TEST(Evaluate, GivesEveryStatementsExactValue) {
  const Program program = Scaled_Compare();
  EXPECT_EQ(Count_Ops(program, 0, 2), 5);
  EXPECT_EQ(Count_Ops(program, 1, 2), 3);
  for (std::uint64_t x = 0; x < 256; ++x) {
    const Evaluation run = Evaluate(program, x);
    ASSERT_EQ(run.fault, Fault::None) << "x = " << x;
    const std::int64_t t = static_cast<std::int64_t>(x - x / 4);
    ASSERT_EQ(run.values, (std::vector<std::int64_t>{t, t + t / 16 > 9}))
        << "x = " << x;
  }
}

TEST(Evaluate, RejectsAWrappedValueShiftedRightButNotOneThatOnlyWraps) {
  for (std::uint64_t x = 0; x < 128; ++x) {
    const Evaluation shifted = Evaluate(Wrapping(true), x);
    if (x < 4) {
      EXPECT_EQ(shifted.fault, Fault::Out_Of_Range) << "x = " << x;
      EXPECT_EQ(shifted.failed_statement, 0u);
      EXPECT_TRUE(shifted.values.empty());
    } else {
      EXPECT_EQ(shifted.fault, Fault::None) << "x = " << x;
    }
    const Evaluation wrapped = Evaluate(Wrapping(false), x);
    ASSERT_EQ(wrapped.fault, Fault::None) << "x = " << x;
    EXPECT_EQ(wrapped.values.back(), static_cast<std::int64_t>(2 * x));
  }
}

TEST(Evaluate, RejectsAStatementValueOutOfRange) {
  Program program;
  program.input_bits = 8;
  program.width = 8;
  Statement up{"u", {}};
  Append_Node(up, Op::Add, Append_Node(up, Op::Input),
              Append_Node(up, Op::Const, -1, -1, 1));
  program.statements = {up};
  EXPECT_EQ(Evaluate(program, 254).fault, Fault::None);
  EXPECT_EQ(Evaluate(program, 255).fault, Fault::Out_Of_Range);
}

TEST(Evaluate, LeavesSixtyFourBitProductsToTheModularEvaluator) {
  Program program;
  program.input_bits = 32;
  program.width = 64;
  Statement p{"p", {}};
  const std::int32_t x = Append_Node(p, Op::Input);
  Append_Node(p, Op::Sub, Append_Node(p, Op::Shl, x, -1, 32), x);
  program.statements = {p};
  EXPECT_EQ(Evaluate(program, 5).fault, Fault::Too_Wide);
  EXPECT_FALSE(Batch_Evaluator(program).Usable());
  const std::uint64_t x_max = 0xFFFFFFFFu;
  EXPECT_EQ(Evaluate_Modular(program, x_max), x_max * x_max);
}

TEST(BatchEvaluator, AgreesWithTheExactEvaluatorAndFlagsTheBlockWithAFault) {
  const Program program = Scaled_Compare();
  Batch_Evaluator batch(program);
  ASSERT_TRUE(batch.Usable());
  ASSERT_TRUE(batch.Run_Range(0, 256));
  for (std::uint64_t x = 0; x < 256; ++x) {
    const Evaluation run = Evaluate(program, x);
    EXPECT_EQ(batch.Values(0)[x], static_cast<std::uint64_t>(run.values[0]));
    EXPECT_EQ(batch.Values(1)[x], static_cast<std::uint64_t>(run.values[1]));
  }
  const std::uint64_t scattered[] = {200, 3, 77};
  ASSERT_TRUE(batch.Run(scattered, 3));
  EXPECT_EQ(batch.Values(1)[1], 0u);
  EXPECT_EQ(batch.Values(1)[2], 1u);

  Batch_Evaluator wrapping(Wrapping(true));
  EXPECT_TRUE(wrapping.Run_Range(4, 124));
  EXPECT_FALSE(wrapping.Run_Range(0, 128));
  const std::uint64_t one_bad[] = {90, 3};
  EXPECT_FALSE(wrapping.Run(one_bad, 2));
  EXPECT_TRUE(wrapping.Run(one_bad, 1));
}

TEST(EvaluateNode, EvaluatesOnlyWhatTheNodeNeeds) {
  const Program program = Scaled_Compare();
  // Node 2 of q is t + (t >> 4); statement 0 is given as 160.
  std::int64_t value = 0;
  ASSERT_TRUE(Evaluate_Node(program, 1, 2, 0, {160}, &value));
  EXPECT_EQ(value, 170);
  EXPECT_FALSE(Evaluate_Node(program, 1, 2, 0, {-1}, &value));
}

}  // namespace
}  // namespace shiftdiv
