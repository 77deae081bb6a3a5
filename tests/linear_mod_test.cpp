#include "core/scale/linear_mod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "core/wide.h"

namespace shiftdiv {
namespace {

constexpr Wide None = -1;  // no t, in the tables

std::string Text(Wide v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  Wide_Unsigned magnitude =
      negative ? -static_cast<Wide_Unsigned>(v) : static_cast<Wide_Unsigned>(v);
  std::string digits;
  for (; magnitude != 0; magnitude /= 10)
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
  return negative ? "-" + digits : digits;
}

Wide Residue(Wide x, Wide n) {
  const Wide r = x % n;
  return r < 0 ? r + n : r;
}

Wide Or_None(std::optional<Wide> t) { return t ? *t : None; }

// Uniform enough in [lo, hi], for hi - lo below 2^127.
Wide Between(std::mt19937_64& random, Wide lo, Wide hi) {
  const Wide_Unsigned draw =
      (static_cast<Wide_Unsigned>(random()) << 64) | random();
  return lo + static_cast<Wide>(draw % static_cast<Wide_Unsigned>(hi - lo + 1));
}

// A value of random size below 2^bits, of either sign.
Wide Signed_Below_Bits(std::mt19937_64& random, int bits) {
  const int size = static_cast<int>(random() % (bits + 1));
  const Wide limit = (Wide{1} << size) - 1;
  return Between(random, -limit, limit);
}

// The smallest t in one period of the residues, by trying each.
Wide Brute_First(Wide a, Wide b, Wide m, Wide lo, Wide hi) {
  a = Residue(a, m);
  b = Residue(b, m);
  Wide r = b;
  for (Wide t = 0; t < m; ++t) {
    if (lo <= r && r <= hi) return t;
    r = (r + a) % m;
  }
  return None;
}

struct First_Case {
  Wide a, b, m, lo, hi;
  Wide t;  // None when there is none
};

const Wide Two_100 = Wide{1} << 100;

const First_Case First_Cases[] = {
    {3, 0, 10, 7, 7, 9},
    {2, 1, 10, 4, 4, None},  // only odd residues
    {6, 0, 10, 1, 1, None},  // only even ones
    {0, 5, 10, 5, 5, 0},
    {0, 5, 10, 6, 9, None},
    {7, 3, 10, 3, 3, 0},
    {-3, 0, 10, 1, 1, 3},
    {3, -1, 10, 0, 0, 7},
    {4, 0, 10, 1, 3, 3},
    {9, 0, 10, 1, 8, 2},
    {5, 7, 1, 0, 0, 0},
    {1, 0, 10, -5, 2, 0},      // lo below 0 is cut to 0
    {1, 5, 10, 8, 20, 3},      // hi above m - 1 is cut to m - 1
    {1, 5, 10, 12, 20, None},  // nothing left
    {1, 0, 10, 7, 3, None},    // empty range
    {1, 0, Two_100, Two_100 / 2, Two_100 / 2, Two_100 / 2},
    {-1, 0, Two_100, 1, 1, Two_100 - 1},
    {3, 0, Two_100, 1, 1, (2 * Two_100 + 1) / 3},
    {Two_100 + 3, -Two_100 * 5, Two_100, 1, 1, (2 * Two_100 + 1) / 3},
    {Two_100 / 4, 1, Two_100, 2, Two_100 / 4 + 1, 1},
    {Two_100 / 4, 1, Two_100, Two_100 / 2 + 2, Two_100 - 1, 3},
    {Two_100 / 4, 1, Two_100, 2, Two_100 / 4, None},
};

TEST(FirstInResidueRange, Table) {
  for (const First_Case& c : First_Cases) {
    EXPECT_EQ(Text(Or_None(First_In_Residue_Range(c.a, c.b, c.m, c.lo, c.hi))),
              Text(c.t))
        << Text(c.a) << " t + " << Text(c.b) << " mod " << Text(c.m) << " in ["
        << Text(c.lo) << ", " << Text(c.hi) << "]";
  }
}

TEST(FirstInResidueRange, RefusesModuliOutsideItsRange) {
  EXPECT_THROW(First_In_Residue_Range(1, 0, 0, 0, 0), std::invalid_argument);
  EXPECT_THROW(First_In_Residue_Range(1, 0, -7, 0, 0), std::invalid_argument);
  EXPECT_THROW(First_In_Residue_Range(1, 0, Most_Residue_Modulus + 1, 0, 0),
               std::invalid_argument);
  const Wide m = Most_Residue_Modulus;
  EXPECT_EQ(Text(Or_None(First_In_Residue_Range(-1, 0, m, 1, 1))), Text(m - 1));
}

TEST(FirstInResidueRange, MatchesBruteForce) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 6000; ++i) {
    const Wide m = Between(random, 1, i % 4 == 0 ? 2000 : 60);
    const bool huge = random() % 5 == 0;
    const Wide a =
        huge ? Signed_Below_Bits(random, 110) : Between(random, -3 * m, 3 * m);
    const Wide b =
        huge ? Signed_Below_Bits(random, 110) : Between(random, -3 * m, 3 * m);
    Wide lo = Between(random, 0, m - 1);
    Wide hi = random() % 3 == 0 ? lo : Between(random, 0, m - 1);
    if (lo > hi) std::swap(lo, hi);
    ASSERT_EQ(Text(Or_None(First_In_Residue_Range(a, b, m, lo, hi))),
              Text(Brute_First(a, b, m, lo, hi)))
        << Text(a) << " t + " << Text(b) << " mod " << Text(m) << " in ["
        << Text(lo) << ", " << Text(hi) << "]";
  }
}

// Modulo 2^k an odd multiplier meets each residue v once in a period, at a
// t_v that is checked by substitution (the wrap of 128-bit products keeps
// the low k bits), so the search's answer must be the least t_v.
TEST(FirstInResidueRange, OddMultiplierModuloPowerOfTwo) {
  std::mt19937_64 random(12);
  for (int i = 0; i < 300; ++i) {
    const int k = static_cast<int>(Between(random, 40, 120));
    const Wide m = Wide{1} << k;
    const Wide_Unsigned mask = static_cast<Wide_Unsigned>(m) - 1;
    const Wide a = Signed_Below_Bits(random, 126) | 1;
    const Wide b = Signed_Below_Bits(random, 126);
    const Wide lo = Between(random, 0, m - 1);
    const Wide hi = std::min(m - 1, lo + Between(random, 0, 7));
    Wide least = None;
    for (Wide v = lo; v <= hi; ++v) {
      const std::optional<Wide> t = First_In_Residue_Range(a, b, m, v, v);
      ASSERT_TRUE(t.has_value());
      ASSERT_GE(*t, 0);
      ASSERT_LT(*t, m);
      const Wide_Unsigned at =
          static_cast<Wide_Unsigned>(a) * static_cast<Wide_Unsigned>(*t) +
          static_cast<Wide_Unsigned>(b);
      ASSERT_EQ(Text(static_cast<Wide>(at & mask)), Text(v));
      if (least == None || *t < least) least = *t;
    }
    EXPECT_EQ(Text(Or_None(First_In_Residue_Range(a, b, m, lo, hi))),
              Text(least));
  }
}

// With m = n*s, a a multiple of s and b = q*s + d, d < s, the residue is
// s*((a/s*t + q) mod n) + d: a large modulus that repeats with a small
// period n, so a brute force over one period checks it.
TEST(FirstInResidueRange, LargeModulusWithShortPeriod) {
  std::mt19937_64 random(13);
  for (int i = 0; i < 2000; ++i) {
    const Wide n = Between(random, 1, 300);
    const Wide s = Between(
        random, 1, std::max<Wide>(1, (Wide{1} << Between(random, 1, 110)) / n));
    const Wide m = n * s;
    const Wide p = Between(random, -3 * n, 3 * n);
    const Wide q = Between(random, 0, n - 1);
    const Wide d = Between(random, 0, s - 1);
    const Wide a = p * s + Between(random, -5, 5) * m;
    const Wide b = q * s + d;
    Wide lo = Between(random, 0, m - 1);
    Wide hi = random() % 4 == 0 ? lo : Between(random, 0, m - 1);
    if (lo > hi) std::swap(lo, hi);
    Wide expected = None;
    for (Wide t = 0; t < n && expected == None; ++t) {
      const Wide r = s * Residue(p * t + q, n) + d;
      if (lo <= r && r <= hi) expected = t;
    }
    ASSERT_EQ(Text(Or_None(First_In_Residue_Range(a, b, m, lo, hi))),
              Text(expected))
        << Text(a) << " t + " << Text(b) << " mod " << Text(m) << " in ["
        << Text(lo) << ", " << Text(hi) << "]";
  }
}

struct Extremes_Case {
  Wide E, K, P, Q, N, last;
  Wide min, max, min_at, max_at;
};

const Wide Two_32 = Wide{1} << 32;
const Wide Two_64 = Wide{1} << 64;
const Wide Two_90 = Wide{1} << 90;
const Wide Near_64 = Two_64 - 59;

const Extremes_Case Extremes_Cases[] = {
    // f = t mod 5: the first t of each extreme, not a later period's.
    {0, 1, 1, 0, 5, 12, 0, 4, 0, 4},
    // f = 5*floor(t / 5): ties across each run of five.
    {1, -1, 1, 0, 5, 12, 0, 10, 0, 10},
    {-1, 1, 1, 0, 5, 12, -10, 0, 10, 0},
    // f = 0, 3, 3, 3: the greatest at three t, the first one wins.
    {1, 1, 2, 0, 3, 3, 0, 3, 0, 1},
    {2, -3, 7, -5, 11, 30, -23, 58, 2, 29},
    {-4, 3, -5, 2, 13, 40, -150, 26, 39, 1},
    {7, 3, 5, -1, 4, 0, 9, 9, 0, 0},      // one t
    {-2, 5, 3, 4, 1, 10, -20, 0, 10, 0},  // N = 1: every residue 0
    {3, 0, 4, 1, 7, 10, 0, 30, 0, 10},    // K = 0
    {0, 0, 4, 1, 7, 10, 0, 0, 0, 0},
    // f = t while t < N.
    {0, 1, 1, 0, Two_90, Two_32, 0, Two_32, 0, Two_32},
    {0, 1, 1, 0, Near_64, Two_64, 0, Near_64 - 1, 0, Near_64 - 1},
    // f = N*floor(t / N), last = N + 59.
    {1, -1, 1, 0, Near_64, Two_64, 0, Near_64, 0, Near_64},
    // f = N for every t >= 1, f(0) = 0.
    {1, 1, -1, 0, Two_90, Two_32, 0, Two_90, 0, 1},
    // f = N - 2t for t >= 1, f(0) = 0.
    {-1, 1, -1, 0, Two_90, Two_32, 0, Two_90 - 2, 0, 1},
    // Here t = last = N has residue 0: f = -N.
    {-1, 1, -1, 0, Two_32, Two_32, -Two_32, Two_32 - 2, Two_32, 1},
    // Residues 0, 2^63, 0 and 2^63, 0, 2^63: a product of exactly N.
    {1, 1, Two_64 / 2, 0, Two_64, 2, 0, Two_64 / 2 + 1, 0, 1},
    {-1, 1, Two_64 / 2, Two_64 / 2, Two_64, 2, -1, Two_64 / 2, 1, 0},
};

TEST(LinearModExtremes, Table) {
  for (const Extremes_Case& c : Extremes_Cases) {
    const std::optional<Linear_Mod_Extremes> e =
        Extremes_Of_Linear_Mod(c.E, c.K, c.P, c.Q, c.N, c.last);
    const std::string name = "E " + Text(c.E) + " K " + Text(c.K) + " P " +
                             Text(c.P) + " Q " + Text(c.Q) + " N " + Text(c.N) +
                             " last " + Text(c.last);
    ASSERT_TRUE(e.has_value()) << name;
    EXPECT_EQ(Text(e->min), Text(c.min)) << name;
    EXPECT_EQ(Text(e->max), Text(c.max)) << name;
    EXPECT_EQ(Text(e->min_at), Text(c.min_at)) << name;
    EXPECT_EQ(Text(e->max_at), Text(c.max_at)) << name;
  }
}

TEST(LinearModExtremes, RefusesInputsPastItsLimits) {
  const Wide most = std::numeric_limits<Wide>::max();
  const Wide least = -most - 1;
  EXPECT_FALSE(Extremes_Of_Linear_Mod(1, 1, 1, 0, 0, 5).has_value());
  EXPECT_FALSE(Extremes_Of_Linear_Mod(1, 1, 1, 0, -3, 5).has_value());
  EXPECT_FALSE(Extremes_Of_Linear_Mod(1, 1, 1, 0, Two_100 + 1, 5).has_value());
  EXPECT_TRUE(Extremes_Of_Linear_Mod(1, 1, 1, 0, Two_100, 5).has_value());
  EXPECT_FALSE(Extremes_Of_Linear_Mod(1, 1, 1, 0, 7, -1).has_value());
  EXPECT_FALSE(Extremes_Of_Linear_Mod(1, 1, 1, 0, 7, Two_64 + 1).has_value());
  // |K| * N below 2^120: 2^20 - 1 at N = 2^100, not 2^20.
  EXPECT_TRUE(Extremes_Of_Linear_Mod(1, (Wide{1} << 20) - 1, 1, 0, Two_100, 5)
                  .has_value());
  EXPECT_FALSE(
      Extremes_Of_Linear_Mod(1, Wide{1} << 20, 1, 0, Two_100, 5).has_value());
  EXPECT_FALSE(Extremes_Of_Linear_Mod(1, -(Wide{1} << 20), 1, 0, Two_100, 5)
                   .has_value());
  // |E| * last below 2^120: 2^56 - 1 at last = 2^64, not 2^56.
  EXPECT_TRUE(Extremes_Of_Linear_Mod(-((Wide{1} << 56) - 1), 1, 3, 0, 7, Two_64)
                  .has_value());
  EXPECT_FALSE(
      Extremes_Of_Linear_Mod(Wide{1} << 56, 1, 3, 0, 7, Two_64).has_value());
  EXPECT_FALSE(Extremes_Of_Linear_Mod(least, 1, 3, 0, 7, 1).has_value());
  EXPECT_FALSE(Extremes_Of_Linear_Mod(1, least, 3, 0, 7, 1).has_value());
  // P and Q of any size are reduced first; E has no weight at last = 0.
  const std::optional<Linear_Mod_Extremes> e =
      Extremes_Of_Linear_Mod(least, 2, least, most, 7, 0);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(Text(e->max), Text(2 * Residue(most, 7)));
}

// The extremes by trying t in [0, last] and any further ones, with the
// residue reduced first so that each product stays small.
struct Brute_Extremes {
  Wide min = 0, max = 0, min_at = -1, max_at = -1;
  void Offer(Wide t, Wide value) {
    // Offered in any order: ties keep the smaller t.
    if (min_at < 0 || value < min || (value == min && t < min_at)) {
      min = value;
      min_at = t;
    }
    if (max_at < 0 || value > max || (value == max && t < max_at)) {
      max = value;
      max_at = t;
    }
  }
};

void Expect_Same(const std::optional<Linear_Mod_Extremes>& e,
                 const Brute_Extremes& b, const std::string& name) {
  ASSERT_TRUE(e.has_value()) << name;
  ASSERT_EQ(Text(e->max), Text(b.max)) << name;
  ASSERT_EQ(Text(e->max_at), Text(b.max_at)) << name;
  ASSERT_EQ(Text(e->min), Text(b.min)) << name;
  ASSERT_EQ(Text(e->min_at), Text(b.min_at)) << name;
}

std::string Name(Wide E, Wide K, Wide P, Wide Q, Wide N, Wide last) {
  return "E " + Text(E) + " K " + Text(K) + " P " + Text(P) + " Q " + Text(Q) +
         " N " + Text(N) + " last " + Text(last);
}

// Each draws E and K at its own scale, from a few units (the residue
// decides) to thousands (the line does), and both signs.
TEST(LinearModExtremes, MatchesBruteForce) {
  std::mt19937_64 random(21);
  const Wide scales[] = {0, 1, 3, 20, 300, 5000};
  for (int i = 0; i < 4000; ++i) {
    const Wide N = Between(random, 1, i % 3 == 0 ? 3000 : 40);
    const Wide last = Between(random, 0, i % 5 == 0 ? 3000 : 100);
    const Wide e_scale = scales[random() % 6];
    const Wide k_scale = scales[random() % 6];
    const Wide E = Between(random, -e_scale, e_scale);
    const Wide K = Between(random, -k_scale, k_scale);
    const bool huge = random() % 6 == 0;
    const Wide P =
        huge ? Signed_Below_Bits(random, 120) : Between(random, -3 * N, 3 * N);
    const Wide Q =
        huge ? Signed_Below_Bits(random, 120) : Between(random, -3 * N, 3 * N);
    Brute_Extremes b;
    const Wide p = Residue(P, N);
    const Wide q = Residue(Q, N);
    for (Wide t = 0; t <= last; ++t) b.Offer(t, t * E + K * ((t * p + q) % N));
    Expect_Same(Extremes_Of_Linear_Mod(E, K, P, Q, N, last), b,
                Name(E, K, P, Q, N, last));
  }
}

// Moduli, multipliers and weights near the limits over a short range of t.
TEST(LinearModExtremes, LargeValuesOverShortRanges) {
  std::mt19937_64 random(22);
  for (int i = 0; i < 400; ++i) {
    const Wide N = Between(random, 1, Wide{1} << Between(random, 1, 100));
    const Wide last = Between(random, 0, 1500);
    const Wide k_limit = (Linear_Mod_Product_Limit - 1) / N;
    const Wide e_limit =
        (Linear_Mod_Product_Limit - 1) / std::max<Wide>(last, 1);
    const Wide K =
        Between(random, -k_limit, k_limit) >> Between(random, 0, 100);
    const Wide E =
        Between(random, -e_limit, e_limit) >> Between(random, 0, 120);
    const Wide P = Signed_Below_Bits(random, 126);
    const Wide Q = Signed_Below_Bits(random, 126);
    Brute_Extremes b;
    const Wide p = Residue(P, N);
    const Wide q = Residue(Q, N);
    for (Wide t = 0; t <= last; ++t)
      b.Offer(t, t * E + K * Residue(t * p + q, N));
    Expect_Same(Extremes_Of_Linear_Mod(E, K, P, Q, N, last), b,
                Name(E, K, P, Q, N, last));
  }
}

// N = n*s with P a multiple of s: the residue repeats every n, so f(t + n) =
// f(t) + n*E and only the first and last n of t can hold an extreme, or
// its first t. That checks long ranges, up to last = 2^64, over large N.
TEST(LinearModExtremes, LongRangesWithShortPeriod) {
  std::mt19937_64 random(23);
  for (int i = 0; i < 600; ++i) {
    const Wide n = Between(random, 1, 400);
    // Now and then s takes many factors of two, as in the moduli of binary
    // programs, so that partial products meet N exactly.
    const Wide s_limit =
        std::max<Wide>(1, (Wide{1} << Between(random, 1, 100)) / n);
    Wide s = Between(random, 1, s_limit);
    if (random() % 3 == 0)
      while (s * 2 <= s_limit) s *= 2;
    const Wide N = n * s;
    const Wide P =
        Between(random, -3 * n, 3 * n) * s + Between(random, -3, 3) * N;
    const Wide Q = Signed_Below_Bits(random, 110);
    const Wide last = Between(random, 0, Wide{1} << Between(random, 1, 64));
    const Wide k_limit = (Linear_Mod_Product_Limit - 1) / N;
    const Wide e_limit =
        (Linear_Mod_Product_Limit - 1) / std::max<Wide>(last, 1);
    const Wide K =
        Between(random, -k_limit, k_limit) >> Between(random, 0, 110);
    const Wide E =
        Between(random, -e_limit, e_limit) >> Between(random, 0, 110);
    const Wide p = Residue(P, N);
    const Wide q = Residue(Q, N);
    Brute_Extremes b;
    auto offer = [&](Wide t) {
      b.Offer(t, t * E + K * Residue(t % n * p + q, N));
    };
    for (Wide t = 0; t <= std::min(last, n - 1); ++t) offer(t);
    for (Wide t = std::max<Wide>(0, last - n + 1); t <= last; ++t) offer(t);
    Expect_Same(Extremes_Of_Linear_Mod(E, K, P, Q, N, last), b,
                Name(E, K, P, Q, N, last));
  }
}

}  // namespace
}  // namespace shiftdiv
