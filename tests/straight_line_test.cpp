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
    const std::uint64_t t = x - x / 4;
    ASSERT_EQ(run.values, (std::vector<std::uint64_t>{t, t + t / 16 > 9}))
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
    EXPECT_EQ(wrapped.values.back(), 2 * x);
  }
}

// A statement keeps its value modulo 2^width, as the machine does; only a
// wrapped value that is then shifted right is a fault.
TEST(Evaluate, ReducesAStatementValueModuloTheWidth) {
  Program program;
  program.input_bits = 8;
  program.width = 8;
  Statement up{"u", {}};
  Append_Node(up, Op::Add, Append_Node(up, Op::Input),
              Append_Node(up, Op::Const, -1, -1, 1));
  Statement half{"h", {}};
  Append_Node(half, Op::Shr, Append_Node(half, Op::Value, -1, -1, 0), -1, 1);
  program.statements = {up, half};
  EXPECT_EQ(Evaluate(program, 254).values,
            (std::vector<std::uint64_t>{255, 127}));
  EXPECT_EQ(Evaluate(program, 255).values, (std::vector<std::uint64_t>{0, 0}));
  EXPECT_EQ(Evaluate(program, 255).fault, Fault::None);
}

TEST(Evaluate, RunsSixtyFourBitProductsExactly) {
  Program program;
  program.input_bits = 32;
  program.width = 64;
  Statement p{"p", {}};
  const std::int32_t x = Append_Node(p, Op::Input);
  Append_Node(p, Op::Sub, Append_Node(p, Op::Shl, x, -1, 32), x);
  program.statements = {p};
  const std::uint64_t x_max = 0xFFFFFFFFu;
  const Evaluation run = Evaluate(program, x_max);
  ASSERT_EQ(run.fault, Fault::None);
  EXPECT_EQ(run.values.back(), x_max * x_max);
  EXPECT_EQ(Evaluate_Modular(program, x_max), x_max * x_max);
  EXPECT_FALSE(Batch_Evaluator(program).Usable());
}

// m = 0 - (x >> 7) and n = (x ^ m) - m on the 8-bit pattern of a signed x:
// the xor reads m reduced to 0 or 255, so n is |x|, 128 for -128.
TEST(Evaluate, XorActsOnReducedValuesOfSignedPatterns) {
  Program program;
  program.input_bits = 8;
  program.width = 8;
  program.input_signed = true;
  Statement m{"m", {}};
  Append_Node(m, Op::Sub, Append_Node(m, Op::Const),
              Append_Node(m, Op::Shr, Append_Node(m, Op::Input), -1, 7));
  Statement n{"n", {}};
  const std::int32_t mask = Append_Node(n, Op::Value, -1, -1, 0);
  Append_Node(n, Op::Sub,
              Append_Node(n, Op::Xor, Append_Node(n, Op::Input), mask), mask);
  program.statements = {m, n};
  Batch_Evaluator batch(program);
  ASSERT_TRUE(batch.Run_Range(0, 256));
  for (std::int64_t v = -128; v < 128; ++v) {
    const std::uint64_t x = Input_Pattern(program, v);
    const Evaluation run = Evaluate(program, x);
    ASSERT_EQ(run.fault, Fault::None) << "x = " << v;
    EXPECT_EQ(run.values[1], static_cast<std::uint64_t>(v < 0 ? -v : v))
        << "x = " << v;
    EXPECT_EQ(batch.Values(1)[x], run.values[1]) << "x = " << v;
  }
}

// x >>> k on every 8-bit pattern and shift: floor(v / 2^k) for the signed
// value v, as its pattern, from every evaluator; and (x - 200) >>> 1, whose
// operand wraps first, is a range fault like a logical shift's.
TEST(Evaluate, ArithmeticShiftCopiesTheSignBitInEveryEvaluator) {
  for (int k = 0; k < 8; ++k) {
    Program program;
    program.input_bits = 8;
    program.width = 8;
    program.input_signed = true;
    Statement s{"s", {}};
    Append_Node(s, Op::Sar, Append_Node(s, Op::Input), -1,
                static_cast<std::uint64_t>(k));
    program.statements = {s};
    Batch_Evaluator batch(program);
    Wide_Batch_Evaluator wide(program);
    ASSERT_TRUE(batch.Run_Range(0, 256));
    ASSERT_TRUE(wide.Run_Range(0, 256));
    for (std::int64_t v = -128; v < 128; ++v) {
      const std::uint64_t x = Input_Pattern(program, v);
      const std::int64_t floor = v >= 0 ? v >> k : -((-v - 1) >> k) - 1;
      const std::uint64_t want = Input_Pattern(program, floor);
      const Evaluation run = Evaluate(program, x);
      ASSERT_EQ(run.fault, Fault::None);
      EXPECT_EQ(run.values[0], want) << v << " >>> " << k;
      EXPECT_EQ(Evaluate_Modular(program, x), want) << v << " >>> " << k;
      EXPECT_EQ(batch.Values(0)[x], want) << v << " >>> " << k;
      EXPECT_EQ(static_cast<std::uint64_t>(wide.Values(0)[x]), want);
    }
  }
  Program wrapped;
  wrapped.input_bits = 8;
  wrapped.width = 8;
  Statement e{"e", {}};
  Append_Node(e, Op::Sar,
              Append_Node(e, Op::Sub, Append_Node(e, Op::Input),
                          Append_Node(e, Op::Const, -1, -1, 200)),
              -1, 1);
  wrapped.statements = {e};
  EXPECT_EQ(Evaluate(wrapped, 100).fault, Fault::Out_Of_Range);
  EXPECT_EQ(Evaluate(wrapped, 250).fault, Fault::None);
  EXPECT_FALSE(Batch_Evaluator(wrapped).Run_Range(0, 256));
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

// s = (x >> 1) + (x >> 2), q = (s + x) >> 3 on 64-bit x: s + x passes
// 2^64 once x reaches 4/7 of it, where shifting it breaks the range rule.
TEST(BatchEvaluator, WideRegistersFollowValuesPastSixtyFourBits) {
  Program program;
  program.input_bits = program.width = 64;
  Statement s{"s", {}};
  const std::int32_t x = Append_Node(s, Op::Input);
  Append_Node(s, Op::Add, Append_Node(s, Op::Shr, x, -1, 1),
              Append_Node(s, Op::Shr, x, -1, 2));
  Statement q{"q", {}};
  Append_Node(q, Op::Shr,
              Append_Node(q, Op::Add, Append_Node(q, Op::Value, -1, -1, 0),
                          Append_Node(q, Op::Input)),
              -1, 3);
  program.statements = {s, q};
  EXPECT_FALSE(Batch_Evaluator(program).Usable());
  Wide_Batch_Evaluator batch(program);
  ASSERT_TRUE(batch.Usable());
  const std::uint64_t limit = (std::uint64_t{1} << 62) / 7 * 16;  // ~4/7 2^64
  std::vector<std::uint64_t> inputs;
  for (std::uint64_t k = 0; k < 1000; ++k) inputs.push_back(k * (limit / 999));
  ASSERT_TRUE(batch.Run(inputs.data(), inputs.size()));
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const Evaluation run = Evaluate(program, inputs[i]);
    ASSERT_EQ(run.fault, Fault::None) << inputs[i];
    EXPECT_EQ(batch.Values(1)[i], run.values[1]) << inputs[i];
  }
  const std::uint64_t past[] = {1, ~std::uint64_t{0}};
  EXPECT_EQ(Evaluate(program, past[1]).fault, Fault::Out_Of_Range);
  EXPECT_FALSE(batch.Run(past, 2));
  EXPECT_TRUE(batch.Run(past, 1));
}

TEST(EvaluateNode, EvaluatesOnlyWhatTheNodeNeeds) {
  const Program program = Scaled_Compare();
  // Node 2 of q is t + (t >> 4); statement 0 is given as 160.
  std::uint64_t value = 0;
  ASSERT_TRUE(Evaluate_Node(program, 1, 2, 0, {160}, &value));
  EXPECT_EQ(value, 170u);
  EXPECT_FALSE(Evaluate_Node(program, 1, 2, 0, {~std::uint64_t{0}}, &value));
}

}  // namespace
}  // namespace shiftdiv
