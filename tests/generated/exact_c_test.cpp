// The C that shiftdiv --exact and --multiply write, compiled into this
// program and run on every input of its width (at 64 bits, on the inputs
// where faults show): quotient and remainder against the / and % of this
// compiler, unsigned and signed, x * C against a 64-bit product.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "generated_set.h"

namespace generated {
// The .inc file is a list of SHIFTDIV_SET(name) lines, so the macro's current meaning decides what
// an inclusion yields: declarations here, table addresses below. The #undef lets the next use
// redefine it.
#define SHIFTDIV_SET(name) extern const Set<Exact_Entry> name;
#include "exact_sets.inc"
#undef SHIFTDIV_SET
#define SHIFTDIV_SET(name) extern const Set<Multiply_Entry> name;
#include "multiply_sets.inc"
#undef SHIFTDIV_SET
}  // namespace generated

namespace {

using Exact_Set = generated::Set<generated::Exact_Entry>;
using Multiply_Set = generated::Set<generated::Multiply_Entry>;

// The list must name at least one set, since standard C++ has no zero-length arrays.
const Exact_Set* const exact_sets[] = {
#define SHIFTDIV_SET(name) &generated::name,
#include "exact_sets.inc"
#undef SHIFTDIV_SET
};

const Multiply_Set* const multiply_sets[] = {
#define SHIFTDIV_SET(name) &generated::name,
#include "multiply_sets.inc"
#undef SHIFTDIV_SET
};

template <typename Set>
std::string Set_Name(const ::testing::TestParamInfo<const Set*>& info) {
  // GoogleTest takes this as the test's suffix, so set names must be unique within a suite and
  // hold only letters, digits and underscores.
  return info.param->name;
}

class Generated_Exact_C : public ::testing::TestWithParam<const Exact_Set*> {};

// Every input pattern of a set's width, or at 64 bits both ends, zero,
// multiples of d and powers of two with their neighbours, and random ones.
std::vector<std::uint64_t> Inputs(const Exact_Set& set, std::uint64_t d) {
  // At 64 bits the list has 10 + 63 * 20 + 100000 * 6 = 601270 entries, some of them repeated.
  std::vector<std::uint64_t> inputs;
  const bool is_signed = generated::Is_Signed(set);
  if (set.bits < 64) {
    const std::uint64_t count = std::uint64_t{1} << set.bits;
    // Signed patterns are sign-extended to 64 bits. For 8 bits, count is 256 and ~(128 - 1) is
    // 0xffffffffffffff80, or -128; adding i then wraps past zero and ends at 127.
    const std::uint64_t least = is_signed ? ~((count >> 1) - 1) : 0;
    for (std::uint64_t i = 0; i < count; ++i) inputs.push_back(least + i);
    return inputs;
  }
  // Seeding with d gives a divisor the same inputs on every run, so a failure can be reproduced.
  std::mt19937_64 random(d);
  auto around = [&](std::uint64_t v) {
    // Covers v - 2 to v + 2. Unsigned wrap-around is intended: around(0) also yields the two
    // largest patterns, which are -2 and -1 when signed.
    for (std::uint64_t k = 0; k < 5; ++k) inputs.push_back(v + k - 2);
  };
  around(0);
  around(std::uint64_t{1} << 63);
  for (int k = 1; k < 64; ++k) {
    const std::uint64_t power = std::uint64_t{1} << k;
    around(power);
    around(0 - power);
    // Rounds down to a multiple of d, where the quotient steps: for d = 7 and power = 16 this
    // gives 14, and the next line its negation, -14.
    around(power / d * d);
    around(0 - power / d * d);
  }
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t x = random();
    inputs.push_back(x);
    around(x / d * d);
  }
  return inputs;
}

TEST_P(Generated_Exact_C, QuotientAndRemainderOnEveryX) {
  const Exact_Set& set = *GetParam();
  const bool is_signed = generated::Is_Signed(set);
  for (std::size_t i = 0; i < set.count; ++i) {
    const generated::Exact_Entry& e = set.entries[i];
    EXPECT_TRUE(e.types_match) << "d = " << e.divisor
                               << ": argument or result is not the smallest type holding "
                               << set.bits << " bits";
    // The divisor must be nonzero and, for signed sets, fit int64_t.
    const auto signed_d = static_cast<std::int64_t>(e.divisor);
    std::uint64_t wrong = 0, first = 0;
    for (const std::uint64_t x : Inputs(set, e.divisor)) {
      const auto v = static_cast<std::int64_t>(x);
      // Signed results are compared as sign-extended 64-bit patterns. Division truncates toward
      // zero, so -7 by 2 must give -3 rest -1.
      const bool right =
          is_signed
              ? e.quotient(x) == static_cast<std::uint64_t>(v / signed_d) &&
                    e.remainder(x) == static_cast<std::uint64_t>(v % signed_d)
              : e.quotient(x) == x / e.divisor &&
                    e.remainder(x) == x % e.divisor;
      // The && counts only wrong inputs, and first is set while the count is still zero.
      if (!right && wrong++ == 0) first = x;
    }
    EXPECT_EQ(wrong, 0u) << "d = " << e.divisor << ": first wrong at x = "
                         << (is_signed ? std::to_string(static_cast<std::int64_t>(first))
                                       : std::to_string(first))
                         << ", giving " << static_cast<std::int64_t>(e.quotient(first))
                         << " rest " << static_cast<std::int64_t>(e.remainder(first));
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, Generated_Exact_C, ::testing::ValuesIn(exact_sets),
                         Set_Name<Exact_Set>);

class Generated_Multiply_C : public ::testing::TestWithParam<const Multiply_Set*> {};

TEST_P(Generated_Multiply_C, ProductOnEveryX) {
  const Multiply_Set& set = *GetParam();
  // Needs set.bits below 64, as a shift by the full width is undefined.
  const std::uint64_t end = std::uint64_t{1} << set.bits;
  for (std::size_t i = 0; i < set.count; ++i) {
    const generated::Multiply_Entry& e = set.entries[i];
    EXPECT_TRUE(e.types_match) << "C = " << e.constant
                               << ": argument or result type is not the smallest that holds it";
    std::uint64_t wrong = 0, first = 0;
    for (std::uint64_t x = 0; x < end; ++x) {
      if (e.product(x) != x * e.constant && wrong++ == 0) first = x;
    }
    EXPECT_EQ(wrong, 0u) << "C = " << e.constant << ": first wrong at x = " << first
                         << ", giving " << e.product(first);
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, Generated_Multiply_C, ::testing::ValuesIn(multiply_sets),
                         Set_Name<Multiply_Set>);

}  // namespace
