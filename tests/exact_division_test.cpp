#include "core/exact/exact_division.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/exact/symbolic_proof.h"
#include "core/signed_digits.h"
#include "division_variants.h"

namespace shiftdiv {
namespace {

// C's quotient and remainder of the input value v, as patterns of the
// program's width.
std::pair<std::uint64_t, std::uint64_t> C_Division(const Program& program,
                                                   std::int64_t v,
                                                   std::uint64_t d) {
  if (!program.input_signed) {
    const auto x = static_cast<std::uint64_t>(v);
    return {x / d, x % d};
  }
  const auto signed_d = static_cast<std::int64_t>(d);
  return {Input_Pattern(program, v / signed_d),
          Input_Pattern(program, v % signed_d)};
}

// The found program at input value v, through the exact evaluator, which
// checks every range rule on the way.
void Expect_Right_At(const Exact_Division& found, std::int64_t v) {
  const Program& p = found.program;
  const Evaluation run = Evaluate(p, Input_Pattern(p, v));
  ASSERT_EQ(run.fault, Fault::None)
      << "d = " << found.divisor << " bits " << found.bits << " x = " << v;
  const auto [q, r] = C_Division(p, v, found.divisor);
  ASSERT_EQ(run.values[found.layout.quotient_end - 1], q)
      << "d = " << found.divisor << " bits " << found.bits << " x = " << v;
  ASSERT_EQ(run.values.back(), r)
      << "d = " << found.divisor << " bits " << found.bits << " x = " << v;
}

void Expect_Consistent(const Exact_Division& found, std::uint64_t d,
                       int bits, bool is_signed) {
  EXPECT_EQ(found.divisor, d);
  EXPECT_EQ(found.bits, bits);
  EXPECT_EQ(found.is_signed, is_signed);
  EXPECT_EQ(found.program.input_bits, bits);
  EXPECT_EQ(found.program.input_signed, is_signed);
  // An unsigned width below 32 keeps to its own, or takes a reciprocal's
  // product in 32 bits.
  if (is_signed)
    EXPECT_EQ(found.program.width, bits > 32 ? 64 : 32);
  else
    EXPECT_TRUE(found.program.width == bits ||
                (bits < 32 && found.program.width == 32))
        << found.program.width;
  ASSERT_LT(found.layout.quotient_end, found.program.statements.size());
  EXPECT_EQ(found.ops, Count_Ops(found.program, 0, found.layout.quotient_end));
  EXPECT_EQ(found.remainder_ops,
            Count_Ops(found.program, found.layout.quotient_end,
                      found.program.statements.size()));
}

// The smallest and largest input value of a width.
std::int64_t Least(int bits, bool is_signed) {
  if (!is_signed) return 0;
  return bits == 64 ? INT64_MIN : -(std::int64_t{1} << (bits - 1));
}
std::int64_t Most(int bits, bool is_signed) {
  if (bits == 64) return is_signed ? INT64_MAX : -1;  // -1: 2^64 - 1
  const std::uint64_t top = std::uint64_t{1} << (is_signed ? bits - 1 : bits);
  return static_cast<std::int64_t>(top - 1);
}

void Expect_Exact_Everywhere(std::uint64_t d, int bits, bool is_signed) {
  const Exact_Division found = Find_Exact_Division(d, bits, is_signed);
  Expect_Consistent(found, d, bits, is_signed);
  for (std::int64_t v = Least(bits, is_signed); v <= Most(bits, is_signed);
       ++v) {
    Expect_Right_At(found, v);
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(FindExactDivision, EveryDivisorIsExactForEveryEightBitInput) {
  for (const bool is_signed : {false, true}) {
    for (std::uint64_t d = 2; d <= 1024; ++d) {
      Expect_Exact_Everywhere(d, 8, is_signed);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(FindExactDivision, ASpreadOfDivisorsIsExactForEverySixteenBitInput) {
  for (const bool is_signed : {false, true}) {
    for (const std::uint64_t d :
         {3, 6, 11, 100, 171, 641, 1000, 1023, 32767, 32768, 65535}) {
      Expect_Exact_Everywhere(d, 16, is_signed);
      if (HasFatalFailure()) return;
    }
  }
}

// Inputs where a wrong divider shows first: both ends, 0 and its
// neighbours, multiples of d and their neighbours, powers of two and their
// neighbours, and random ones.
std::vector<std::int64_t> Telling_Inputs(std::uint64_t d, int bits,
                                         bool is_signed) {
  const std::int64_t least = Least(bits, is_signed);
  const std::int64_t most = Most(bits, is_signed);
  const bool full = bits == 64 && !is_signed;  // most holds 2^64 - 1 as -1
  auto inside = [&](std::int64_t v) {
    if (full) return true;
    return v >= least && v <= most;
  };
  std::vector<std::int64_t> inputs;
  auto add = [&](std::int64_t v) {
    for (std::int64_t near = -2; near <= 2; ++near) {
      const auto w = static_cast<std::int64_t>(static_cast<std::uint64_t>(v) +
                                               static_cast<std::uint64_t>(near));
      if (inside(w)) inputs.push_back(w);
    }
  };
  add(least);
  add(most);
  add(0);
  for (int k = 1; k < 64; ++k) {
    const std::uint64_t power = std::uint64_t{1} << k;
    add(static_cast<std::int64_t>(power));
    add(static_cast<std::int64_t>(0 - power));  // -2^k, also for k = 63
    add(static_cast<std::int64_t>(power / d * d));
    add(static_cast<std::int64_t>(power / d * d + d));
  }
  std::mt19937_64 random(d * 131 + static_cast<std::uint64_t>(bits));
  const std::uint64_t mask =
      bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
  for (int i = 0; i < 4000; ++i) {
    std::uint64_t u = random() & mask;
    if (is_signed && bits < 64 && (u >> (bits - 1)) != 0)
      u |= ~mask;  // sign-extend the random pattern
    add(static_cast<std::int64_t>(u));
    add(static_cast<std::int64_t>(u / d * d));
  }
  return inputs;
}

// Wide inputs: the program's own proof and the exact evaluator on the
// inputs where faults show; at 24 bits every input as well. One test per
// divisor and signedness, so that they run side by side.
struct Wide_Case {
  std::uint64_t divisor;
  bool is_signed;
};

class Exact_At_Every_Width : public testing::TestWithParam<Wide_Case> {};

TEST_P(Exact_At_Every_Width, IsRightAtTellingInputs) {
  const auto [d, is_signed] = GetParam();
  const int length = Bit_Length(d);
  for (const int bits : {1, length, length + 1, 24, 32, 33, 64}) {
    if (bits < 1 || bits > 64) continue;
    const Exact_Division found = Find_Exact_Division(d, bits, is_signed);
    Expect_Consistent(found, d, bits, is_signed);
    EXPECT_TRUE(Prove_Exact(found, found.proof)) << "bits " << bits;
    if (bits == 24) {
      EXPECT_TRUE(Prove_Exact(found, Proof::Exhaustive));
    }
    for (const std::int64_t v : Telling_Inputs(d, bits, is_signed)) {
      Expect_Right_At(found, v);
      if (HasFatalFailure()) return;
    }
  }
}

std::vector<Wide_Case> Wide_Cases() {
  const std::uint64_t divisors[] = {3,    7,     10,      60,
                                    641,  1000,  3600,    86400,
                                    1000000, 2147483647, 4294967295};
  std::vector<Wide_Case> cases;
  for (const bool is_signed : {false, true}) {
    for (const std::uint64_t d : divisors) cases.push_back({d, is_signed});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Divisors, Exact_At_Every_Width, testing::ValuesIn(Wide_Cases()),
    [](const testing::TestParamInfo<Wide_Case>& info) {
      return std::string(info.param.is_signed ? "signed_" : "unsigned_") +
             std::to_string(info.param.divisor);
    });

TEST(FindExactDivision, KnowsWhenNoStepIsNeeded) {
  EXPECT_EQ(Find_Exact_Division(1000, 9).ops, 0);   // every x is below d
  EXPECT_EQ(Find_Exact_Division(1024, 32).ops, 1);  // x >> 10
}

// Where q is 0 or 1 (d above half the range), one comparison gives q and
// r = x - ((0 - q) & d) the remainder, whatever d: four operations at most,
// at a width whose statements stay in range as at one where they wrap.
TEST(FindExactDivision, TakesAtMostFourOperationsWhereTheQuotientIsABit) {
  for (const int bits : {10, 32}) {
    const std::uint64_t half = std::uint64_t{1} << (bits - 1);
    for (const std::uint64_t d :
         {half + 1, half + half / 3, 2 * half - 2, half * 4 / 3 + 1}) {
      const Exact_Division found = Find_Exact_Division(d, bits);
      EXPECT_LE(found.ops + found.remainder_ops, 4)
          << "d = " << d << " bits " << bits;
    }
  }
}

// x of 24 bits in a 32-bit datapath whose values wrap: /172 takes 17
// operations there against 25 when every value must stay below 2^24, and
// is right for every x.
TEST(FindExactDivision, TakesTheWiderDatapathWhereItIsCheaper) {
  const Exact_Division found = Find_Exact_Division(172, 24);
  EXPECT_EQ(found.program.width, 32);
  EXPECT_EQ(found.program.input_bits, 24);
  EXPECT_FALSE(found.program.statements_in_range);
  EXPECT_LE(found.ops, 17);
  EXPECT_TRUE(Prove_Exact(found, Proof::Exhaustive));
}

struct Target {
  std::uint64_t divisor;
  int ops;  // the well-known hand-written 32-bit routine's
};

TEST(FindExactDivision, MatchesOrBeatsTheHandWrittenRoutines) {
  const Target targets[] = {{3, 17},  {5, 17},  {7, 16},  {9, 15},
                            {10, 17}, {11, 20}, {12, 17}, {13, 20},
                            {1000, 23}};
  for (const Target& target : targets) {
    const Exact_Division found = Find_Exact_Division(target.divisor, 32);
    EXPECT_LE(found.ops, target.ops) << "d = " << target.divisor;
  }
}

// Signed, x / d rounding toward zero, against the hand-written routines:
// most as the floor of x + (d - 1) for a negative x.
TEST(FindExactDivision, MatchesOrBeatsTheHandWrittenSignedRoutines) {
  const Target targets[] = {{3, 20},  {5, 20},  {6, 20},   {7, 19},
                            {9, 21},  {10, 20}, {11, 23},  {12, 20},
                            {13, 23}, {100, 28}, {1000, 30}};
  for (const Target& target : targets) {
    const Exact_Division found = Find_Exact_Division(target.divisor, 32, true);
    EXPECT_LE(found.ops, target.ops) << "d = " << target.divisor;
  }
}

// The core of a floored division must hold for negative n as well, where
// its shifts round down: the bounds and the run ends show it at both
// signs, and reject what holds for n >= 0 alone. (At 24 bits the run ends
// are a 256th of the 32-bit ones.)
TEST(ProveExact, AFlooredSignedDivisionHoldsAtBothSigns) {
  for (const std::uint64_t d : {3, 6}) {
    const Exact_Division found = Find_Exact_Division(d, 24, true);
    ASSERT_TRUE(found.layout.floored) << d;
    EXPECT_TRUE(Prove_Exact(found, Proof::Bound)) << d;
    EXPECT_TRUE(Prove_Exact(found, Proof::Run_Ends)) << d;
    // n = x + (m & (d - 2)): one short for negative x, wrong at x = 1 - d.
    Exact_Division short_n = found;
    bool changed = false;
    for (Node& node : short_n.program.statements[found.layout.dividend].nodes)
      if (node.op == Op::Const) node.imm -= 1, changed = true;
    ASSERT_TRUE(changed);
    EXPECT_FALSE(Prove_Exact(short_n, Proof::Bound)) << d;
    EXPECT_FALSE(Prove_Exact(short_n, Proof::Run_Ends)) << d;
  }
  // The unsigned /100 core, right for every n >= 0, floors 2,624 negative
  // n one too high or low (its estimate's error grows the other way there).
  const Exact_Division hundred = Find_Exact_Division(100, 32);
  Core_Program core{hundred.program, hundred.layout.quotient_end};
  core.estimate = hundred.claim.estimate;
  core.least_short = hundred.claim.least_short;
  core.most_short = hundred.claim.most_short;
  Exact_Division floored = Signed_Floor_Around(core, 100, 32);
  floored.claim = hundred.claim;
  floored.claim.estimate += 2;
  const std::int64_t wrong_at = -2146304103;
  const Evaluation run =
      Evaluate(floored.program, Input_Pattern(floored.program, wrong_at));
  ASSERT_EQ(run.fault, Fault::None);
  ASSERT_NE(run.values[floored.layout.quotient_end - 1],
            Input_Pattern(floored.program, wrong_at / 100));
  // The bounds never settle the few wrong n: a search's budget for one
  // candidate is refused, as every larger one would be.
  EXPECT_FALSE(Prove_Symbolically(floored.program, floored.layout, 100,
                                  Search_Options{}.proof_budget));
  EXPECT_FALSE(Prove_Exact(floored, Proof::Run_Ends));
}

void Expect_Broken_Variants_Rejected(const Exact_Division& found,
                                     Proof proof) {
  ASSERT_TRUE(Prove_Exact(found, proof));
  // One correction short: the quotient is the approximation itself.
  EXPECT_FALSE(Prove_Exact(Dropping(found, found.layout.quotient), proof))
      << "d = " << found.divisor << " bits " << found.bits;
  const std::size_t step = First_Step(found);
  ASSERT_LT(step, found.layout.quotient) << "no doubling step";
  EXPECT_FALSE(Prove_Exact(Dropping(found, step), proof))
      << "d = " << found.divisor << " bits " << found.bits;
}

TEST(ProveExact, BothProofsRejectACandidateOneCorrectionOrOneStepShort) {
  for (const bool is_signed : {false, true}) {
    for (const std::uint64_t d : {3, 7, 10}) {
      Expect_Broken_Variants_Rejected(Find_Exact_Division(d, 32, is_signed),
                                      Proof::Bound);
      Expect_Broken_Variants_Rejected(Find_Exact_Division(d, 20, is_signed),
                                      Proof::Exhaustive);
    }
  }
}

// Estimates whose truncations correlate, which the bounds cannot prove:
// proven at both ends of every run of equal quotient, as cheap as the
// programs an exhaustive trial of all 2^32 inputs once gave (and z3 proves
// in tests/generated/smt_check.py), and dearer with the proof turned off,
// as with --quick, which passes up proofs of more than 2^24 runs.
TEST(ProveExact, RunEndsProveCorrelatedEstimates) {
  struct Case {
    std::uint64_t divisor;
    int ops;
  };
  for (const Case& k : {Case{6, 16}, Case{26, 17}, Case{100, 17}}) {
    const Exact_Division found = Find_Exact_Division(k.divisor, 32);
    EXPECT_EQ(found.proof, Proof::Run_Ends) << k.divisor;
    EXPECT_LE(found.ops, k.ops) << k.divisor;
    EXPECT_TRUE(Prove_Exact(found, Proof::Run_Ends)) << k.divisor;
    Search_Options none;
    none.run_end_budget = 0;
    const Exact_Division bound = Find_Exact_Division(k.divisor, 32, false, none);
    EXPECT_EQ(bound.proof, Proof::Bound) << k.divisor;
    EXPECT_GT(bound.ops, found.ops) << k.divisor;
    const Exact_Division quick =
        Find_Exact_Division(k.divisor, 32, false, Search_Options{}.Quick());
    EXPECT_EQ(quick.proof, Proof::Bound) << k.divisor;
    EXPECT_GT(quick.ops, found.ops) << k.divisor;
    EXPECT_TRUE(Prove_Exact(quick, Proof::Bound)) << k.divisor;
  }
  // At 24 bits the 2^24 / 172 runs are few: the quick search keeps their
  // proof, and the default's 17 operations (in the 32-bit datapath).
  const Exact_Division found = Find_Exact_Division(172, 24);
  const Exact_Division quick =
      Find_Exact_Division(172, 24, false, Search_Options{}.Quick());
  EXPECT_EQ(found.proof, Proof::Run_Ends);
  EXPECT_EQ(quick.proof, Proof::Run_Ends);
  EXPECT_EQ(quick.ops, found.ops);
  EXPECT_TRUE(Prove_Exact(quick, Proof::Run_Ends));
}

// Signed /100 at 32 bits is a floor: its core is proven by the run ends
// over n from -2^31 + 99 to 2^31 - 1, and the sign handling around it by
// the bounds, the core's quotient given: either one broken fails.
TEST(ProveExact, RunEndsProveTheCoreOfASignedDivision) {
  const Exact_Division found = Find_Exact_Division(100, 32, true);
  ASSERT_EQ(found.proof, Proof::Run_Ends);
  ASSERT_TRUE(found.layout.floored);
  EXPECT_LE(found.ops, 20);
  EXPECT_TRUE(Prove_Exact(found, Proof::Run_Ends));
  Exact_Division core_off = found;
  for (Node& node : core_off.program.statements[found.layout.quotient].nodes)
    if (node.op == Op::Greater) node.imm -= 1;
  EXPECT_FALSE(Prove_Exact(core_off, Proof::Run_Ends));
  // n = x + (m & 98): wrong for x = -99.
  Exact_Division n_off = found;
  for (Node& node : n_off.program.statements[found.layout.dividend].nodes)
    if (node.op == Op::Const) node.imm -= 1;
  EXPECT_FALSE(Prove_Exact(n_off, Proof::Run_Ends));
}

// On Cortex-M0 the corrections scale, q + ((r0 + c) >> k): the proof
// follows the runs of r0 the correction gets right.
TEST(ProveExact, RunEndsProveAScaledCorrection) {
  Search_Options m0;
  m0.target = shiftdiv::Target::Cortex_M0;
  const Exact_Division found = Find_Exact_Division(100, 32, false, m0);
  ASSERT_EQ(found.proof, Proof::Run_Ends);
  EXPECT_LE(found.ops, 18);
  EXPECT_TRUE(Has_Op(found.program, Op::Shr));
  EXPECT_TRUE(Prove_Exact(found, Proof::Run_Ends));
  Exact_Division off = found;
  Statement& correction = off.program.statements[found.layout.quotient];
  bool changed = false;
  for (Node& node : correction.nodes)
    if (node.op == Op::Const) node.imm += 1, changed = true;
  ASSERT_TRUE(changed);
  EXPECT_FALSE(Prove_Exact(off, Proof::Run_Ends));
}

TEST(ProveExact, RunEndsRejectBrokenEstimatesAndCorrections) {
  const Exact_Division found = Find_Exact_Division(100, 32);
  ASSERT_EQ(found.proof, Proof::Run_Ends);
  const std::size_t estimate = found.claim.estimate;
  ASSERT_LT(estimate, found.layout.quotient);
  // The correction's comparison one off: wrong at r0 = 99 only.
  Exact_Division off = found;
  bool changed = false;
  for (Node& node : off.program.statements[found.layout.quotient].nodes)
    if (node.op == Op::Greater) node.imm -= 1, changed = true;
  ASSERT_TRUE(changed);
  EXPECT_FALSE(Prove_Exact(off, Proof::Run_Ends));
  // No correction: the estimate alone is a quotient one short at times.
  EXPECT_FALSE(Prove_Exact(Dropping(found, found.layout.quotient), Proof::Run_Ends));
  // One step of the estimate short: far off on most runs.
  Exact_Division short_step = Dropping(found, estimate - 1);
  short_step.claim.estimate = estimate - 1;
  EXPECT_FALSE(Prove_Exact(short_step, Proof::Run_Ends));
  // A claim of less slack than the correction needs somewhere.
  Exact_Division tight = found;
  tight.claim.most_short = 0;
  EXPECT_FALSE(Prove_Exact(tight, Proof::Run_Ends));
  // An estimate that falls as x grows, (x >> 12) - (x >> 2), is not of
  // the shape.
  Exact_Division falling = found;
  Node& difference = falling.program.statements[0].nodes.back();
  ASSERT_EQ(difference.op, Op::Sub);
  std::swap(difference.a, difference.b);
  EXPECT_FALSE(Prove_Exact(falling, Proof::Run_Ends));
}

// An estimate that may be one high, because its truncations err both ways
// or a bias lifts it, is corrected by r's sign, q + (r >>> (width - 1)):
// shown by the bounds, and at 32 bits by the run ends with the estimate
// claimed one high to none short. One correction short, or the bias a
// whole step higher (the estimate up to two high), is rejected.
TEST(ProveExact, AnEstimateOneHighIsCorrectedByTheRemaindersSign) {
  struct Case {
    std::uint64_t divisor;
    int bits, ops;
  };
  for (const Case& k : {Case{11, 32, 17}, Case{100, 64, 20}}) {
    const Exact_Division found = Find_Exact_Division(k.divisor, k.bits);
    EXPECT_LE(found.ops, k.ops) << k.divisor;
    const std::vector<Node>& correction =
        found.program.statements[found.layout.quotient].nodes;
    ASSERT_TRUE(std::any_of(correction.begin(), correction.end(),
                            [&](const Node& node) {
                              return node.op == Op::Sar &&
                                     node.imm + 1 ==
                                         static_cast<std::uint64_t>(k.bits);
                            }))
        << k.divisor;
    const bool ends = k.bits == 32;
    EXPECT_TRUE(Prove_Exact(found, Proof::Bound)) << k.divisor;
    if (ends) {
      EXPECT_EQ(found.claim.least_short, -1);
      EXPECT_TRUE(Prove_Exact(found, Proof::Run_Ends));
    }
    for (const std::int64_t v : Telling_Inputs(k.divisor, k.bits, false)) {
      Expect_Right_At(found, v);
      if (HasFatalFailure()) return;
    }
    const Exact_Division uncorrected = Dropping(found, found.layout.quotient);
    EXPECT_FALSE(Prove_Exact(uncorrected, Proof::Bound)) << k.divisor;
    // (q + bias) >> s with the bias 2^s more.
    Exact_Division lifted = found;
    bool changed = false;
    for (Statement& statement : lifted.program.statements) {
      std::vector<Node>& nodes = statement.nodes;
      if (nodes.size() != 4 || nodes[2].op != Op::Add || nodes[3].op != Op::Shr)
        continue;
      nodes[1].imm += std::uint64_t{1} << nodes[3].imm;
      changed = true;
    }
    ASSERT_TRUE(changed) << k.divisor << ": no biased shift";
    EXPECT_FALSE(Prove_Exact(lifted, Proof::Bound)) << k.divisor;
    if (ends) {
      EXPECT_FALSE(Prove_Exact(lifted, Proof::Run_Ends));
    }
  }
}

// A proof that fails after its threads start charges the search the same
// number of cases on every run (the search's budget, and so the program it
// prints, depends on it): broken variants of 43 at 32 bits, unsigned and
// signed, some of whose proofs fail only after the first few hundred
// cases.
TEST(ProveExact, AFailedParallelProofChargesTheSameCasesEveryRun) {
  int parallel_failures = 0;
  for (const bool is_signed : {false, true}) {
    const Exact_Division found = Find_Exact_Division(43, 32, is_signed);
    for (std::size_t s = 0; s < found.layout.quotient_end; ++s) {
      const Exact_Division broken = Dropping(found, s);
      const auto prove = [&] {
        return Prove_Symbolically(broken.program, broken.layout, 43, 1 << 16);
      };
      if (prove() || Last_Proof_Cases() < 512) continue;
      ++parallel_failures;
      const std::size_t cases = Last_Proof_Cases();
      for (int run = 0; run < 4; ++run) {
        EXPECT_FALSE(prove());
        EXPECT_EQ(Last_Proof_Cases(), cases) << "statement " << s;
      }
    }
  }
  EXPECT_GT(parallel_failures, 0);
}

// A quotient with no correction, q = s >> k, is shown from its values near
// the ends of each run of equal floor(n / d). At 16 bits d = 968 takes 8
// operations that way: q = (x >> 1) + (x >> 5), q = q - (q >> 8) - (q >> 11),
// q = q >> 9, whose middle step falls by one where q crosses a multiple
// of 2^11 (the reciprocal, q = (x m + a) >> s in 32 bits, takes 7). Every
// program of either kind with a shift one more or one less than a found
// one must then be proven only where the trial finds it right.
TEST(ProveExact, ShowsAnUncorrectedQuotientAndNothingTheTrialRejects) {
  Search_Options sums;
  sums.reciprocal = false;
  sums.truncated_terms = false;
  for (const bool is_signed : {false, true}) {
    const Exact_Division found = Find_Exact_Division(968, 16, is_signed, sums);
    EXPECT_EQ(found.ops, is_signed ? 13 : 8);
    EXPECT_TRUE(Prove_Exact(found, Proof::Exhaustive));
  }
  EXPECT_EQ(Find_Exact_Division(968, 16).ops, 7);
  int rejected = 0;
  for (const bool reciprocal : {false, true}) {
    Search_Options options;
    options.reciprocal = reciprocal;
    for (const bool is_signed : {false, true}) {
      for (const std::uint64_t d : {7, 100, 216, 608, 688, 968}) {
        for (const int bits : {8, 12, 16}) {
          const Exact_Division found =
              Find_Exact_Division(d, bits, is_signed, options);
          ASSERT_TRUE(Prove_Exact(found, Proof::Exhaustive)) << "d = " << d;
          for (std::size_t s = 0; s < found.layout.quotient_end; ++s) {
            const std::vector<Node>& nodes = found.program.statements[s].nodes;
            for (std::size_t i = 0; i < nodes.size(); ++i) {
              if (nodes[i].op != Op::Shr || nodes[i].imm == 0) continue;
              for (const int change : {-1, 1}) {
                Exact_Division variant = found;
                variant.program.statements[s].nodes[i].imm += change;
                const bool shown = Prove_Symbolically(
                    variant.program, variant.layout, d, 1 << 12);
                const bool right = Prove_Exact(variant, Proof::Exhaustive);
                EXPECT_TRUE(right || !shown)
                    << "d = " << d << " bits " << bits << " statement " << s;
                rejected += !right;
              }
            }
          }
        }
      }
    }
  }
  EXPECT_GT(rejected, 0);
}

// s = t - (t >> 1) - (t >> 6) with t = x + (x >> 1) falls by one now and
// then, and q = s >> 5 is floor(x / 44) at both ends of every run of equal
// floor(x / 44) on 10-bit x (computed in 12 bits) but not everywhere
// inside them: the proof must look past the ends by as far as s can fall.
TEST(ProveExact, LooksPastTheEndsOfARunByHowFarTheQuotientFalls) {
  Program p;
  p.input_bits = 10;
  p.width = 12;
  auto statement = [&p](const char* name) -> Statement& {
    p.statements.emplace_back();
    p.statements.back().name = name;
    return p.statements.back();
  };
  Statement& t = statement("q");
  const std::int32_t x = Append_Node(t, Op::Input);
  Append_Node(t, Op::Add, x, Append_Node(t, Op::Shr, x, -1, 1));
  Statement& s = statement("q");
  const std::int32_t v = Append_Node(s, Op::Value, -1, -1, 0);
  Append_Node(s, Op::Sub,
              Append_Node(s, Op::Sub, v, Append_Node(s, Op::Shr, v, -1, 1)),
              Append_Node(s, Op::Shr, v, -1, 6));
  Statement& q = statement("q");
  Append_Node(q, Op::Shr, Append_Node(q, Op::Value, -1, -1, 1), -1, 5);
  Statement& r = statement("r");
  const std::int32_t quotient = Append_Node(r, Op::Value, -1, -1, 2);
  const std::int32_t times_44 = Append_Node(
      r, Op::Add,
      Append_Node(r, Op::Add, Append_Node(r, Op::Shl, quotient, -1, 5),
                  Append_Node(r, Op::Shl, quotient, -1, 3)),
      Append_Node(r, Op::Shl, quotient, -1, 2));
  Append_Node(r, Op::Sub, Append_Node(r, Op::Input), times_44);
  Division_Layout layout;
  layout.quotient = 2;
  layout.quotient_end = 3;
  EXPECT_FALSE(Check_Division(p, 2, 3, 44, nullptr));
  EXPECT_FALSE(Prove_Symbolically(p, layout, 44, 1 << 16));
}

// r = x + 24 q is x mod 1000 for 10-bit x modulo 2^10 (1000 + 24 wraps to
// 0), so a 10-bit datapath may use it; C code keeps it in a wider type,
// where r(1000) is 1024. Both proofs accept it only where statements may
// wrap, and the evaluator reports the wrap; the masked form is right in
// both, and the search never gives the wrapping one.
TEST(ProveExact, AcceptsAWrappingRemainderOnlyWhereStatementsMayWrap) {
  auto program = [](bool masked) {
    Program p;
    p.input_bits = 10;
    p.width = 10;
    p.statements.resize(2);
    p.statements[0].name = "q";
    Append_Node(p.statements[0], Op::Greater,
                Append_Node(p.statements[0], Op::Input), -1, 999);
    Statement& r = p.statements[1];
    r.name = "r";
    const std::int32_t q = Append_Node(r, Op::Value, -1, -1, 0);
    const std::int32_t sum = Append_Node(
        r, Op::Add, Append_Node(r, Op::Input),
        Append_Node(r, Op::Sub, Append_Node(r, Op::Shl, q, -1, 5),
                    Append_Node(r, Op::Shl, q, -1, 3)));
    if (masked)
      Append_Node(r, Op::And, sum, Append_Node(r, Op::Const, -1, -1, 1023));
    return p;
  };
  Division_Layout layout;
  layout.quotient_end = 1;
  for (const bool masked : {false, true}) {
    for (const bool in_range : {false, true}) {
      Program p = program(masked);
      p.statements_in_range = in_range;
      const bool right = masked || !in_range;
      EXPECT_EQ(Check_Division(p, 0, 1, 1000, nullptr), right)
          << masked << in_range;
      EXPECT_EQ(Prove_Symbolically(p, layout, 1000, 1 << 16), right)
          << masked << in_range;
      EXPECT_EQ(Evaluate(p, 1000).fault,
                right ? Fault::None : Fault::Out_Of_Range);
    }
  }
  for (const auto& [d, bits] : {std::pair<std::uint64_t, int>{1000, 10},
                                {86, 7}, {50000, 16}, {255, 8}}) {
    const Exact_Division found = Find_Exact_Division(d, bits);
    EXPECT_TRUE(found.program.statements_in_range);
    for (std::int64_t v = 0; v <= Most(bits, false); ++v)
      Expect_Right_At(found, v);
  }
}

TEST(ProveExact, ReportsItsProgressFromOneThreadUpToTheEnd) {
  const Exact_Division found = Find_Exact_Division(10, 22);
  std::vector<double> reported;
  ASSERT_TRUE(Prove_Exact(found, Proof::Exhaustive,
                          [&](double done) { reported.push_back(done); }));
  ASSERT_FALSE(reported.empty());
  for (std::size_t i = 1; i < reported.size(); ++i)
    EXPECT_LE(reported[i - 1], reported[i]);
  EXPECT_EQ(reported.back(), 1.0);
}

// The largest values a proof reports bound every value the program takes,
// and reach the remainder's true bound d - 1, so code may keep a name in
// the narrow type they allow. (Signed reciprocals, shown by trying every
// input, take theirs from that trial.)
TEST(ProveExact, LargestValuesBoundEveryValueOfEveryStatement) {
  for (const bool is_signed : {false, true}) {
    Search_Options symbolic;
    symbolic.reciprocal = !is_signed;
    symbolic.fewest_table = false;  // whose programs are proven by trial
    symbolic.truncated_terms = false;  // likewise
    for (const int bits : {8, 12, 16}) {
      for (const std::uint64_t d : {3u, 7u, 10u, 100u, 641u}) {
        const Exact_Division division =
            Find_Exact_Division(d, bits, is_signed, symbolic);
        const Program& p = division.program;
        std::vector<std::uint64_t> largest;
        ASSERT_TRUE(Prove_Symbolically(p, division.layout, d, 1 << 20, &largest));
        ASSERT_EQ(largest.size(), p.statements.size());
        std::vector<std::uint64_t> seen(largest.size(), 0);
        const std::int64_t low = is_signed ? -(std::int64_t{1} << (bits - 1)) : 0;
        const std::int64_t high =
            (std::int64_t{1} << (is_signed ? bits - 1 : bits)) - 1;
        for (std::int64_t v = low; v <= high; ++v) {
          const Evaluation e = Evaluate(p, Input_Pattern(p, v));
          ASSERT_EQ(e.fault, Fault::None);
          for (std::size_t s = 0; s < seen.size(); ++s)
            seen[s] = std::max(seen[s], e.values[s]);
        }
        for (std::size_t s = 0; s < seen.size(); ++s)
          EXPECT_LE(seen[s], largest[s]) << d << " " << bits << " " << s;
        if (!is_signed && static_cast<std::uint64_t>(high) >= d) {
          EXPECT_EQ(largest.back(), d - 1) << d << " " << bits;
        }
      }
    }
  }
}

// A chip keeps the remainder in the narrowest type its proven range allows.
TEST(FindExactDivision, KeepsTheRemainderInANarrowTypeForAChip) {
  Search_Options m0;
  m0.target = shiftdiv::Target::Cortex_M0;
  const Exact_Division wide = Find_Exact_Division(10, 64, false, m0);
  const std::vector<int> bits =
      Statement_Bits(wide.program, shiftdiv::Target::Cortex_M0, wide.largest);
  EXPECT_EQ(bits.front(), 64);
  EXPECT_EQ(bits.back(), 32);
  Search_Options avr;
  avr.target = shiftdiv::Target::Avr;
  const Exact_Division narrow = Find_Exact_Division(60, 32, false, avr);
  EXPECT_EQ(Statement_Bits(narrow.program, shiftdiv::Target::Avr,
                           narrow.largest)
                .back(),
            8);
  EXPECT_TRUE(Find_Exact_Division(100, 32).largest.empty());
}

TEST(FindExactDivision, RefusesDivisorsAndWidthsOutsideItsRange) {
  EXPECT_THROW(Find_Exact_Division(1, 16), std::invalid_argument);
  EXPECT_THROW(Find_Exact_Division(4294967296u, 16), std::invalid_argument);
  EXPECT_THROW(Find_Exact_Division(3, 0), std::invalid_argument);
  EXPECT_THROW(Find_Exact_Division(3, 65), std::invalid_argument);
  EXPECT_THROW(Find_Exact_Division(3, 65, true), std::invalid_argument);
}

}  // namespace
}  // namespace shiftdiv
