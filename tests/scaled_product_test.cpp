// x * A / B and decimals rounded as asked: every x of small widths against
// the roundings computed here in plain integers, the exact largest error
// against every x at 16 bits, and the costs against a division and against
// every product-and-shift form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/exact/exact_division.h"
#include "core/product/product_program.h"
#include "core/scale/scaled_product.h"

namespace shiftdiv {
namespace {

using I = long long;

I Floor_Of(I n, I d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

// The results the rounding allows at x for c = a / b, written from the
// definitions: floor, ceil, half up (half away from zero for negative x),
// C's truncation, and faithful as floor or ceil.
std::pair<I, I> Wanted(Rounding rounding, I a, I b, I x) {
  const I n = x * a;
  const I down = Floor_Of(n, b), up = -Floor_Of(-n, b);
  switch (rounding) {
    case Rounding::Floor: return {down, down};
    case Rounding::Ceil: return {up, up};
    case Rounding::Zero: return {n / b, n / b};
    case Rounding::Faithful: return {down, up};
    case Rounding::Nearest: {
      const I magnitude = Floor_Of(2 * (x < 0 ? -n : n) + b, 2 * b);
      return {x < 0 ? -magnitude : magnitude, x < 0 ? -magnitude : magnitude};
    }
  }
  return {0, 0};
}

I Y_At(const Scaled_Product& p, I x) {
  const std::uint64_t pattern =
      p.is_signed ? Input_Pattern(p.program, x) : static_cast<std::uint64_t>(x);
  const std::uint64_t word = Evaluate_Modular(p.program, pattern);
  if (!p.is_signed || p.program.width == 64) return static_cast<I>(word);
  const std::uint64_t top = std::uint64_t{1} << (p.program.width - 1);
  return word < top ? static_cast<I>(word)
                    : static_cast<I>(word) - static_cast<I>(2 * top);
}

constexpr Rounding All_Modes[] = {Rounding::Floor, Rounding::Ceil,
                                  Rounding::Nearest, Rounding::Zero,
                                  Rounding::Faithful};

struct Case {
  std::string text;
  I a, b;  // the constant as the test computes it
  bool decimal;
  int places, frac;
};

Scaled_Constant Constant_Of(const Case& c) {
  return c.decimal ? With_Frac(Decimal_Constant(c.text, c.a, c.places, 0), c.frac)
                   : Fraction_Constant(c.text, c.a, c.b);
}

// For a decimal, a is its digits and b its 10^places, times 2^frac.
I Numerator(const Case& c) { return c.decimal ? c.a << c.frac : c.a; }

const Case Cases[] = {
    {"29/100", 29, 100, false, 0, 0},   {"9/5", 9, 5, false, 0, 0},
    {"3300/4096", 3300, 4096, false, 0, 0}, {"1/7", 1, 7, false, 0, 0},
    {"6/4", 6, 4, false, 0, 0},         {"0/3", 0, 3, false, 0, 0},
    {"11/2", 11, 2, false, 0, 0},
    // Rounded exactly, searched as the simplest constant of the same roundings.
    {"3.14159265358979", 314159265358979, 100000000000000, true, 14, 0},
    {"0.70710678", 70710678, 100000000, true, 8, 0},
    {"2.54", 254, 100, true, 2, 0},     {"0.1", 1, 10, true, 1, 4},
};

// The case of the given text.
const Case& Named(const std::string& text) {
  for (const Case& c : Cases)
    if (c.text == text) return c;
  throw std::invalid_argument(text);
}

// One test per constant, so that they run side by side.
class ScaledProductEveryX : public testing::TestWithParam<Case> {};

TEST_P(ScaledProductEveryX, RightInEveryModeAndSignedness) {
  {
    const Case& c = GetParam();
    for (const Rounding mode : All_Modes) {
      for (const bool is_signed : {false, true}) {
        for (const int bits : {1, 9}) {
          const Scaled_Product p =
              Find_Scaled_Product(Constant_Of(c), mode, bits, is_signed);
          const I low = is_signed ? -(I{1} << (bits - 1)) : 0;
          const I high = is_signed ? (I{1} << (bits - 1)) - 1 : (I{1} << bits) - 1;
          I worst_scaled = 0;  // the largest |y B - x A|
          for (I x = low; x <= high; ++x) {
            const auto [least, most] = Wanted(mode, Numerator(c), c.b, x);
            const I y = Y_At(p, x);
            ASSERT_TRUE(y >= least && y <= most)
                << c.text << " " << Rounding_Name(mode) << " " << bits
                << (is_signed ? " signed" : "") << " at x = " << x << ": " << y;
            worst_scaled = std::max(worst_scaled,
                                    std::abs(y * c.b - x * Numerator(c)));
          }
          // max_error = worst_scaled / b exactly.
          EXPECT_TRUE(p.max_error.numerator * c.b ==
                      Wide{worst_scaled} * p.max_error.denominator)
              << c.text << " " << Rounding_Name(mode) << " " << bits;
          EXPECT_EQ(p.ops, Count_Ops(p.program, 0, p.program.statements.size()));
        }
      }
    }
  }
}

// Test names from the constant's text: 29_100, 0p70710678_f0.
std::string Case_Name(const testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char c : info.param.text)
    name += c == '/' ? '_' : c == '.' ? 'p' : c;
  return name + "_f" + std::to_string(info.param.frac);
}

INSTANTIATE_TEST_SUITE_P(Constants, ScaledProductEveryX, testing::ValuesIn(Cases),
                         Case_Name);

TEST(ScaledProduct, LargestErrorIsTheTrueMaximumAtSixteenBits) {
  const struct {
    Case c;
    Rounding mode;
    bool is_signed;
  } checks[] = {
      {Named("0.70710678"), Rounding::Faithful, false},
      {Named("0.70710678"), Rounding::Faithful, true},
      {Named("2.54"), Rounding::Faithful, true},
      {{"0.70710678", 70710678, 100000000, true, 8, 12}, Rounding::Faithful, false},
      {Named("29/100"), Rounding::Nearest, true},
  };
  for (const auto& check : checks) {
    const Scaled_Product p =
        Find_Scaled_Product(Constant_Of(check.c), check.mode, 16, check.is_signed);
    const I low = check.is_signed ? -32768 : 0, high = check.is_signed ? 32767 : 65535;
    I worst = 0;
    for (I x = low; x <= high; ++x)
      worst = std::max(worst, std::abs(Y_At(p, x) * check.c.b - x * Numerator(check.c)));
    EXPECT_TRUE(p.max_error.numerator * check.c.b ==
                Wide{worst} * p.max_error.denominator)
        << check.c.text << " frac " << check.c.frac;
    // Faithful: below one everywhere.
    if (check.mode == Rounding::Faithful) {
      EXPECT_LT(worst, check.c.b);
    }
  }
}

TEST(ScaledProduct, OneOverDCostsWhatTheExactDivisionCosts) {
  for (const int bits : {8, 16, 32}) {
    for (const std::uint64_t d : {3u, 7u, 10u, 1000u}) {
      const Scaled_Product floor = Find_Scaled_Product(
          Fraction_Constant("1/d", 1, d), Rounding::Floor, bits, false);
      EXPECT_EQ(floor.ops, Find_Exact_Division(d, bits).ops) << d << " " << bits;
      const Scaled_Product zero = Find_Scaled_Product(
          Fraction_Constant("1/d", 1, d), Rounding::Zero, bits, true);
      EXPECT_EQ(zero.ops, Find_Exact_Division(d, bits, true).ops) << d << " " << bits;
    }
  }
}

// Every y = (x M + a) >> s exact for the rounding at 8 bits, M near 2^s c
// and any a, costed with --multiply's own product: none is cheaper.
TEST(ScaledProduct, NoProductAndShiftIsCheaper) {
  constexpr int Bits = 8;
  std::map<I, int> product_ops;
  for (const Case& c : {Named("29/100"), Named("9/5"), Named("1/7"), Named("2.54")}) {
    for (const Rounding mode : All_Modes) {
      const Scaled_Product p =
          Find_Scaled_Product(Constant_Of(c), mode, Bits, false);
      int cheapest = 1 << 20;
      for (int s = 0; s <= 18; ++s) {
        const I centre = (Numerator(c) << s) / c.b;
        for (I m = std::max<I>(1, centre - 3); m <= centre + 3; ++m) {
          // The addends right at every x: an interval, from each x's bounds.
          I least = 0, most = I{1} << 40;
          for (I x = 0; x < (1 << Bits); ++x) {
            const auto [lo, hi] = Wanted(mode, Numerator(c), c.b, x);
            least = std::max(least, (lo << s) - x * m);
            most = std::min(most, ((hi + 1) << s) - 1 - x * m);
          }
          if (least > most) continue;
          if (product_ops.count(m) == 0)
            product_ops[m] =
                Multiply_By_Constant(static_cast<std::uint64_t>(m), Bits).ops;
          const int ops = product_ops[m] + (least > 0) + (s > 0);
          cheapest = std::min(cheapest, ops);
        }
      }
      EXPECT_LE(p.ops, cheapest) << c.text << " " << Rounding_Name(mode);
    }
  }
}

// On AVR, where 64-bit words cost dearly, a 32-bit x times A / 2^k keeps
// 32-bit words by taking x's halves apart: right on a million samples.
TEST(ScaledProduct, HalvesApartKeepThirtyTwoBitWords) {
  const Scaled_Product p =
      Find_Scaled_Product(Fraction_Constant("3300/4096", 3300, 4096),
                          Rounding::Nearest, 32, true, Target::Avr);
  ASSERT_EQ(p.method, Scaled_Product::Method::Split);
  EXPECT_EQ(p.program.width, 32);
  std::uint64_t state = 88172645463325252u;
  for (int i = 0; i < 1000000; ++i) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    const I x = static_cast<I>(static_cast<std::int32_t>(state)) >> (i % 32);
    const auto [least, most] = Wanted(Rounding::Nearest, 3300, 4096, x);
    ASSERT_EQ(Y_At(p, x), least) << x;
    (void)most;
  }
  for (const I x : {I{-2147483647} - 1, I{-1}, I{0}, I{2147483647}})
    EXPECT_EQ(Y_At(p, x), Wanted(Rounding::Nearest, 3300, 4096, x).first) << x;
}

// On AVR, a 32-bit x times 29/100 keeps 32-bit words by dividing x by 100
// first: y = 29 h + floor((29 l + b) / 100). Right on a million samples of
// both signednesses and for the roundings whose addends differ by sign.
TEST(ScaledProduct, DividedApartKeepsThirtyTwoBitWords) {
  for (const bool is_signed : {false, true}) {
    for (const Rounding mode : {Rounding::Floor, Rounding::Nearest, Rounding::Zero}) {
      const Scaled_Product p = Find_Scaled_Product(
          Fraction_Constant("29/100", 29, 100), mode, 32, is_signed, Target::Avr);
      ASSERT_EQ(p.method, Scaled_Product::Method::Split_Division)
          << Rounding_Name(mode) << is_signed;
      EXPECT_EQ(p.program.width, 32);
      std::uint64_t state = 88172645463325252u;
      for (int i = 0; i < 1000000; ++i) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        const I x = is_signed
                        ? static_cast<I>(static_cast<std::int32_t>(state)) >> (i % 32)
                        : static_cast<I>(static_cast<std::uint32_t>(state) >> (i % 32));
        ASSERT_EQ(Y_At(p, x), Wanted(mode, 29, 100, x).first)
            << x << " " << Rounding_Name(mode);
      }
    }
  }
}

// Each chip's cost picks its own form; the whole part of a large constant
// times x passes the division's 32-bit word. Every x at 8 bits.
TEST(ScaledProduct, EveryTargetRightForEveryX) {
  const Case big{"10.36475273", 1036475273, 100000000, true, 8, 24};
  for (const Target target : {Target::Avr, Target::Rv32}) {
    for (const bool is_signed : {false, true}) {
      for (const Rounding mode : {Rounding::Floor, Rounding::Nearest}) {
        const Scaled_Product p =
            Find_Scaled_Product(Constant_Of(big), mode, 8, is_signed, target);
        for (I x = is_signed ? -128 : 0; x < (is_signed ? 128 : 256); ++x) {
          const auto [least, most] = Wanted(mode, Numerator(big), big.b, x);
          const I y = Y_At(p, x);
          ASSERT_TRUE(y >= least && y <= most)
              << Target_Name(target) << " " << Rounding_Name(mode) << " " << x;
        }
      }
    }
  }
}

TEST(ScaledProduct, WideCasesAreProvenAndPassSamples) {
  // 32-bit x: no trial of every input; the search checks samples itself.
  const Scaled_Product adc = Find_Scaled_Product(
      Fraction_Constant("3300/4096", 3300, 4096), Rounding::Floor, 32, false);
  EXPECT_EQ(adc.result_bits, 32);
  const Scaled_Product inch = Find_Scaled_Product(
      With_Frac(Decimal_Constant("2.54", 254, 2, 0), 0), Rounding::Faithful, 32, true);
  EXPECT_TRUE(inch.result_signed);
  for (const I x : {I{-2147483647} - 1, I{-1}, I{0}, I{1}, I{2147483647}}) {
    const I y = Y_At(inch, x);
    EXPECT_LT(std::abs(y * 100 - x * 254), 100) << x;
  }
  // The whole part's product passes 32 bits where the fraction's does not.
  for (const bool is_signed : {false, true}) {
    const Scaled_Product half = Find_Scaled_Product(
        Fraction_Constant("11/2", 11, 2), Rounding::Floor, 32, is_signed);
    for (const I x : {I{0}, I{1}, I{4294967295}, I{2147483647}, I{-1},
                      I{-2147483647} - 1}) {
      if (!is_signed && x < 0) continue;
      if (is_signed && x > 2147483647) continue;
      EXPECT_EQ(Y_At(half, x), Floor_Of(11 * x, 2)) << x;
    }
  }
  // A long decimal rounded exactly, on signed 32-bit x: a constant of the
  // same roundings with a denominator below 2^32. Unsigned, the simplest
  // such constant's denominator passes 2^32, and no program is offered.
  const Scaled_Constant pi =
      Decimal_Constant("3.14159265358979", 314159265358979, 14, 0);
  const Scaled_Product down = Find_Scaled_Product(pi, Rounding::Floor, 32, true);
  const auto exact_floor = [](I x) {
    const Wide n = static_cast<Wide>(x) * 314159265358979;
    const Wide d = 100000000000000;
    return static_cast<I>(n >= 0 ? n / d : -((-n + d - 1) / d));
  };
  std::uint64_t state = 2463534242u;
  for (int i = 0; i < 200000; ++i) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    const I x = static_cast<I>(static_cast<std::int32_t>(state)) >> (i % 32);
    ASSERT_EQ(Y_At(down, x), exact_floor(x)) << x;
  }
  EXPECT_THROW(Find_Scaled_Product(pi, Rounding::Floor, 32, false),
               No_Scaled_Program);
}

}  // namespace
}  // namespace shiftdiv
