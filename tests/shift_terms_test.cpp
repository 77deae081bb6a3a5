#include "core/shift_terms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace shiftdiv {
namespace {

std::vector<std::int32_t> Indices(const Term_List& terms) {
  return {terms.index.begin(), terms.index.begin() + terms.count};
}

TEST(DivTable, HoldsThePowersTwoToTheMinusTwoThroughMinusTwentyTwoThenZeros) {
  for (std::int32_t k = 0; k < static_cast<std::int32_t>(Div_Table.size());
       ++k) {
    const float expected = k <= 20 ? std::ldexp(1.0f, -(k + 2)) : 0.0f;
    EXPECT_EQ(Div_Table[k], expected) << "entry " << k;
  }
}

struct Nearest_Case {
  float remainder;
  std::int32_t index;
};

TEST(FindIndex, MatchesTheNearestEntryWithTiesToTheLargerPower) {
  const float two_to_minus_23 = std::ldexp(1.0f, -23);
  const Nearest_Case cases[] = {
      {0.5f, 0},
      {0.3f, 0},
      {0.25f, 0},  // above or at the top
      {0.1875f, 0},
      {0.09375f, 1},  // ties go up
      {0.1875001f, 0},
      {0.1874999f, 1},  // just either side of a tie
      {0.125f, 1},
      {0.2f, 0},
      {-0.2f, 0},  // entry 0 has no sign
      {-0.025f, -3},
      {0.1f, 1},
      {-0.1f, -1},
      {std::ldexp(1.0f, -22), 20},
      {two_to_minus_23, 20},
      {-two_to_minus_23, -20},
      {std::nextafter(two_to_minus_23, 0.0f), 21},
      {1e-9f, 21},
      {-1e-9f, -21},
      {1e-45f, 21},
  };
  for (const Nearest_Case& c : cases) {
    EXPECT_EQ(Find_Index(c.remainder), c.index) << "remainder " << c.remainder;
  }
}

TEST(FindIndex, GivesAnEndMarkerForZeroThatStepsNothing) {
  for (const float zero : {0.0f, -0.0f}) {
    const std::int32_t k = Find_Index(zero);
    EXPECT_FALSE(Is_Term(k));
    EXPECT_EQ(Step(zero, k), 0.0f);
  }
  EXPECT_EQ(Step(0.125f, 21), 0.125f);
  EXPECT_EQ(Step(0.125f, -21), 0.125f);
}

TEST(FindIndex, LeavesAZeroRemainderForAnExactPower) {
  EXPECT_EQ(Step(0.25f, Find_Index(0.25f)), 0.0f);
  EXPECT_EQ(Step(-0.0078125f, Find_Index(-0.0078125f)), 0.0f);
}

struct Worked_Result {
  std::int32_t divisor;
  std::int32_t count;  // 0: by precision
  float precision;
  std::vector<std::int32_t> indices;
};

TEST(Decompose, ReproducesTheWorkedResults) {
  const Worked_Result cases[] = {
      {3, 4, 0, {0, 2, 4, 6}},
      {5, 4, 0, {0, -2, 4, -6}},
      {6, 2, 0, {1, 3}},
      {10, 4, 0, {1, -3, 5, -7}},
      {7, 8, 0, {1, 4, 7, 10, 13, 16, 19, 21}},
      {17, 8, 0, {2, -6, 10, -14, 18, -21, -21, -21}},
      {100, 8, 0, {5, 7, 10, -15, -17, -20, 21, 21}},
      {2, 2, 0, {0, 0}},
      {4, 2, 0, {0, End_Marker}},
      {1024, 3, 0, {8, End_Marker, End_Marker}},
      {3, 0, 0.01f, {0, 2, 4}},
      {10, 0, 0.001f, {1, -3, 5, -7}},
      {100, 0, 0.01f, {5}},
      {7, 0, 0.0f, {1, 4, 7, 10, 13, 16, 19, 21}},
      {5, 0, 0.05f, {0}},  // |0.2f - 0.25| lies just inside 0.05f
  };
  for (const Worked_Result& c : cases) {
    const Term_List terms =
        c.count > 0 ? Decompose_By_Count(c.divisor, c.count)
                    : Decompose_By_Precision(c.divisor, c.precision);
    EXPECT_EQ(Indices(terms), c.indices)
        << "d " << c.divisor << " count " << c.count << " precision "
        << c.precision;
  }
}

TEST(Decompose, ByPrecisionTakesOneTermForAPowerOfTwo) {
  for (const float p : {0.0f, 1e-7f, 0.001f, 0.099999994f}) {
    EXPECT_EQ(Indices(Decompose_By_Precision(1024, p)),
              std::vector<std::int32_t>{8})
        << "precision " << p;
  }
}

TEST(Decompose, ByCountStaysWithinTheListCapacity) {
  EXPECT_EQ(Decompose_By_Count(3, 50).count, Term_List::Capacity);
  EXPECT_EQ(Decompose_By_Count(3, -1).count, 0);
}

// True when no power 2^-2 .. 2^-22, nor zero, is strictly nearer to r than
// the term taken for it.
bool Is_Nearest(double r, double term) {
  const double distance = std::fabs(std::fabs(r) - std::fabs(term));
  if (std::fabs(r) < distance) return false;
  for (int shift = 2; shift <= 22; ++shift) {
    if (std::fabs(std::fabs(r) - std::ldexp(1.0, -shift)) < distance) {
      return false;
    }
  }
  return true;
}

// The remainders left after each term of terms, stepping exactly in double
// precision from single(1.0 / d).
std::vector<double> Exact_Remainders(std::int32_t d, const Term_List& terms) {
  std::vector<double> remainders{static_cast<float>(1.0 / d)};
  for (std::int32_t n = 0; n < terms.count; ++n) {
    remainders.push_back(remainders.back() - Term_Value(terms.index[n]));
  }
  return remainders;
}

// Every divisor with every count: each term is the nearest power to the
// remainder it matched, within a factor of two of it, and every float step
// is exact, so the terms and the last remainder add up to single(1.0 / d).
TEST(DecomposeSweep, EveryDivisorAndCountIsGreedyAndExact) {
  for (std::int32_t d = 2; d <= 1024; ++d) {
    const float start = static_cast<float>(1.0 / d);
    ASSERT_EQ(1.0f / static_cast<float>(d), start) << "d " << d;
    for (std::int32_t count = 2; count <= 8; ++count) {
      const Term_List terms = Decompose_By_Count(d, count);
      ASSERT_EQ(terms.count, count);
      const std::vector<double> exact = Exact_Remainders(d, terms);
      float remainder = start;
      double sum = 0;
      for (std::int32_t n = 0; n < count; ++n) {
        const std::int32_t k = terms.index[n];
        const double r = exact[n], term = Term_Value(k);
        if (Is_Term(k)) {
          ASSERT_TRUE(k == 0 || (k > 0) == (r > 0)) << "d " << d << " #" << n;
          ASSERT_TRUE(std::fabs(term) <= 2 * std::fabs(r) &&
                      std::fabs(r) <= 2 * std::fabs(term))
              << "d " << d << " #" << n;
          ASSERT_TRUE(Is_Nearest(r, term)) << "d " << d << " #" << n;
        } else {
          ASSERT_LT(std::fabs(r), std::ldexp(1.0, -23)) << "d " << d;
        }
        remainder = Step(remainder, k);
        ASSERT_EQ(remainder, exact[n + 1]) << "d " << d << " #" << n;
        sum += term;
      }
      ASSERT_EQ(sum + remainder, start) << "d " << d << " count " << count;
    }
  }
}

// By precision is the shortest run of the same greedy terms whose remainder
// is within the bound, or all eight when none is.
TEST(DecomposeSweep, ByPrecisionStopsAtTheFirstRemainderWithinTheBound) {
  const float precisions[] = {0.0f,   1e-7f,  2.5e-6f, 1e-5f, 1e-4f,
                              0.001f, 0.003f, 0.01f,   0.05f, 0.099999994f};
  for (std::int32_t d = 2; d <= 1024; ++d) {
    const Term_List eight = Decompose_By_Count(d, 8);
    const std::vector<double> exact = Exact_Remainders(d, eight);
    for (const float p : precisions) {
      std::int32_t expected = 1;
      while (expected < 8 && std::fabs(exact[expected]) > p) ++expected;
      const Term_List terms = Decompose_By_Precision(d, p);
      ASSERT_EQ(terms.count, expected) << "d " << d << " precision " << p;
      for (std::int32_t n = 0; n < expected; ++n) {
        ASSERT_EQ(terms.index[n], eight.index[n]) << "d " << d << " #" << n;
      }
    }
  }
}

}  // namespace
}  // namespace shiftdiv
