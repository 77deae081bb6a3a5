// The C that shiftdiv --exact and --multiply write, compiled into this
// program and run on every input of its width: floor(x / d) and x mod d
// against the / and % of this compiler, x * C against a 64-bit product.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "generated_set.h"

namespace generated {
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
  return info.param->name;
}

class Generated_Exact_C : public ::testing::TestWithParam<const Exact_Set*> {};

TEST_P(Generated_Exact_C, QuotientAndRemainderOnEveryX) {
  const Exact_Set& set = *GetParam();
  const std::uint64_t end = std::uint64_t{1} << set.bits;
  for (std::size_t i = 0; i < set.count; ++i) {
    const generated::Exact_Entry& e = set.entries[i];
    EXPECT_TRUE(e.types_match) << "d = " << e.divisor
                               << ": argument or result is not the smallest type holding "
                               << set.bits << " bits";
    std::uint64_t wrong = 0, first = 0;
    for (std::uint64_t x = 0; x < end; ++x) {
      if (e.quotient(x) != x / e.divisor || e.remainder(x) != x % e.divisor) {
        if (wrong++ == 0) first = x;
      }
    }
    EXPECT_EQ(wrong, 0u) << "d = " << e.divisor << ": first wrong at x = " << first
                         << ", giving " << e.quotient(first) << " rest "
                         << e.remainder(first);
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, Generated_Exact_C, ::testing::ValuesIn(exact_sets),
                         Set_Name<Exact_Set>);

class Generated_Multiply_C : public ::testing::TestWithParam<const Multiply_Set*> {};

TEST_P(Generated_Multiply_C, ProductOnEveryX) {
  const Multiply_Set& set = *GetParam();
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
