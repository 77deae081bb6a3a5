/*
 * Holds the closed analysis of a sum of signed shifts to a brute-force reference. A decomposition
 * of 1/d is cut to its real terms, analysed for a bit width, and compared with the same terms
 * evaluated at each x of that width, both in the extreme values and in the x where they occur.
 * Widths too large to try, such as 32 bits, are checked by fixed numbers and by the wrap-free flag
 * instead.
 */
#include "core/error_analysis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "every_x.h"

namespace shiftdiv {
namespace {

// d and bits only label a failure message; they take no part in the comparison.
void Expect_Same(const Extreme& analysed, const Extreme& tried,
                 const char* what, std::int32_t d, int bits) {
  EXPECT_EQ(analysed.value, tried.value) << what << " d=" << d << " B=" << bits;
  EXPECT_EQ(analysed.at, tried.at) << what << " d=" << d << " B=" << bits;
}

// Every divisor, each under three decompositions and widths, against trying
// every x: the extremes and the smallest x reaching them must agree exactly.
TEST(AnalyseSum, EqualsTryingEveryXForEveryDivisor) {
  struct Case {
    int bits;
    Term_List (*decompose)(std::int32_t);
  };
  // The widths bound the cost: 2^16 + 2^10 + 2^13 + 2 values of x, about 75,000 for each divisor.
  // The lambdas must stay without captures to convert to the plain function pointer.
  const Case cases[] = {
      {16, [](std::int32_t d) { return Decompose_By_Count(d, 8); }},
      {10, [](std::int32_t d) { return Decompose_By_Count(d, 3); }},
      {13, [](std::int32_t d) { return Decompose_By_Precision(d, 0.001f); }},
      {1, [](std::int32_t d) { return Decompose_By_Count(d, 2); }},
  };
  for (std::int32_t d = 2; d <= 1024; ++d) {
    for (const Case& c : cases) {
      const auto terms = Real_Terms(c.decompose(d));
      const Sum_Analysis a = Analyse_Sum(d, terms, c.bits);
      const Every_X_Extremes b = Try_Every_X(d, terms, c.bits);
      Expect_Same(a.scaled_error_min, b.scaled_min, "error min", d, c.bits);
      Expect_Same(a.scaled_error_max, b.scaled_max, "error max", d, c.bits);
      Expect_Same(a.quotient_error_min, b.quotient_min, "quotient min", d, c.bits);
      Expect_Same(a.quotient_error_max, b.quotient_max, "quotient max", d, c.bits);
      // One bad divisor would likely be followed by many more, so the first failing case ends the
      // test.
      if (testing::Test::HasFailure()) return;
    }
  }
}

// The terms are 1/8 - 1/32 + 1/128 - 1/512 = 51/512. At x = 408 they give 51 - 12 + 3 - 0 = 42
// against a true quotient of 40: two too high, and 42 - 40.8 = 1.2 above the real x / 10. The
// minimum lies near 2^32 because the negative factor error grows with x.
TEST(AnalyseSum, TenWithFourTermsOnThirtyTwoBits) {
  const auto terms = Real_Terms(Decompose_By_Count(10, 4));
  const Sum_Analysis a = Analyse_Sum(10, terms, 32);
  ASSERT_EQ(terms.size(), 4u);
  EXPECT_EQ(a.factor, 0.099609375);
  EXPECT_EQ(a.factor_error, -0.000390625);
  EXPECT_EQ(a.Error_Min(), -1677722.7);
  EXPECT_EQ(a.scaled_error_min.at, 4294966887u);
  EXPECT_EQ(a.Error_Max(), 1.2);
  EXPECT_EQ(a.scaled_error_max.at, 408u);
  EXPECT_EQ(a.quotient_error_min.value, -1677722);
  EXPECT_EQ(a.quotient_error_min.at, 4294965350u);
  EXPECT_EQ(a.quotient_error_max.value, 2);
  EXPECT_EQ(a.quotient_error_max.at, 408u);
}

TEST(RealTerms, StopAtTheFirstEndMarker) {
  // Eight terms are requested but five remain; the product of sign and shift puts both in one
  // number, so -8 stands for - (x >> 8).
  const auto terms = Real_Terms(Decompose_By_Count(17, 8));
  std::vector<int> shifts;
  for (const Shift_Term& t : terms) shifts.push_back(t.sign * t.shift);
  EXPECT_EQ(shifts, (std::vector<int>{4, -8, 12, -16, 20}));
}

// The widest input has the most bits of negative weight, so the lowest
// partial sums: every decomposition the tool makes adds up without wrapping.
TEST(AnalyseSum, EveryDecompositionIsWrapFree) {
  for (std::int32_t d = 2; d <= 1024; ++d) {
    for (std::int32_t n = 2; n <= 8; ++n) {
      EXPECT_TRUE(Analyse_Sum(d, Real_Terms(Decompose_By_Count(d, n)), 32)
                      .wrap_free) << d << " " << n;
    }
    for (const float p : {0.0f, 1e-5f, 0.001f, 0.01f, 0.099f}) {
      EXPECT_TRUE(Analyse_Sum(d, Real_Terms(Decompose_By_Precision(d, p)), 32)
                      .wrap_free) << d << " " << p;
    }
  }
  // A sum that dips below zero is caught: x>>2 - x>>3 - x>>3 - x>>3.
  EXPECT_FALSE(
      Analyse_Sum(3, {{1, 2}, {-1, 3}, {-1, 3}, {-1, 3}}, 8).wrap_free);
}

// A prefix x>>2 - x>>3 - x>>4 against every 6-bit x.
TEST(PrefixRange, EqualsTryingEveryX) {
  const std::vector<Shift_Term> terms = {{1, 2}, {-1, 3}, {-1, 4}, {1, 5}};
  for (std::size_t count = 1; count <= terms.size(); ++count) {
    // Both seeds are replaced at x = 0, and since only a strictly better value replaces an
    // extreme, the smallest x is kept on ties. With three terms the maximum is 15 - 7 - 3 = 5,
    // first reached at x = 60.
    Extreme low{INT64_MAX, 0}, high{INT64_MIN, 0};
    for (std::uint64_t x = 0; x < 64; ++x) {
      std::int64_t sum = 0;
      for (std::size_t i = 0; i < count; ++i) {
        // The cast to signed comes before the multiplication, so a negative term subtracts rather
        // than turning into a huge unsigned value.
        sum += terms[i].sign * static_cast<std::int64_t>(x >> terms[i].shift);
      }
      Keep_Extreme(low, high, sum, x);
    }
    const Sum_Range range = Prefix_Range(terms, count, 6);
    // A prefix has no divisor, so 0 fills that place in the message.
    Expect_Same(range.min, low, "prefix min", 0, 6);
    Expect_Same(range.max, high, "prefix max", 0, 6);
  }
}

}  // namespace
}  // namespace shiftdiv
