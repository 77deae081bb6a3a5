#include "core/scale/scale_bounds.h"

#include <algorithm>
#include <utility>

#include "core/scale/linear_mod.h"

namespace shiftdiv {

namespace {

// Products and sums that say when they would leave 126 bits, so that a
// bound past them is unsettled rather than wrong.
constexpr Wide Most = Wide{1} << 126;

bool Times(Wide a, Wide b, Wide* out) {
  return !__builtin_mul_overflow(a, b, out) && *out < Most && *out > -Most;
}
bool Plus(Wide a, Wide b, Wide* out) {
  return !__builtin_add_overflow(a, b, out) && *out < Most && *out > -Most;
}

Wide Ceil_Div(Wide n, Wide d) { return -Floor_Div(-n, d); }

// E = B m - 2^s A, as B (m - 2^s q) - 2^s R with A = q B + R, so that no
// product is far larger than E itself.
std::optional<Wide> Slope(const Scaled_Constant& c, Wide m, Wide power) {
  const Wide q = c.numerator / c.denominator;
  const Wide rest = c.numerator % c.denominator;
  Wide tq, over, scaled, tr, e;
  if (!Times(power, q, &tq) || !Plus(m, -tq, &over) ||
      !Times(over, c.denominator, &scaled) || !Times(power, rest, &tr) ||
      !Plus(scaled, -tr, &e))
    return std::nullopt;
  return e;
}

// The extremes of x E + K ((x P + beta) mod N) over x in [first, last].
std::optional<Linear_Mod_Extremes> Over_Range(Wide e, Wide k, Wide p,
                                              Wide beta, Wide n, Wide first,
                                              Wide last) {
  // x = first + t: x P + beta = t P + (first P + beta), reduced mod N.
  const Wide q = Floor_Mod(Floor_Mod(first, n) * Floor_Mod(p, n) + beta, n);
  std::optional<Linear_Mod_Extremes> found =
      Extremes_Of_Linear_Mod(e, k, Floor_Mod(p, n), q, n, last - first);
  Wide shift;
  if (!found || !Times(first, e, &shift) || !Plus(found->min, shift, &found->min) ||
      !Plus(found->max, shift, &found->max))
    return std::nullopt;
  return found;
}

}  // namespace

std::optional<Addend_Range> Proven_Addends(const Scaled_Constant& c,
                                           const Rounding_Rule& rule, Wide m,
                                           int s, Wide first, Wide last) {
  if (s < 0 || s > 60 || first > last) return std::nullopt;
  const Wide power = Power_Of_Two_Wide(s), b = c.denominator;
  const std::optional<Wide> e = Slope(c, m, power);
  if (!e) return std::nullopt;
  const auto low = Over_Range(*e, power, c.numerator, rule.low, b, first, last);
  const auto high =
      Over_Range(*e, power, c.numerator, rule.high, b, first, last);
  if (!low || !high) return std::nullopt;
  // B a >= 2^s low - min, and B a <= 2^s (high + B) - 1 - max.
  return Addend_Range{Ceil_Div(power * rule.low - low->min, b),
                      Floor_Div(power * (rule.high + b) - 1 - high->max, b)};
}

Fraction Reduced_Fraction(Wide numerator, Wide denominator) {
  Wide a = numerator < 0 ? -numerator : numerator, b = denominator;
  while (b != 0) {
    const Wide t = a % b;
    a = b;
    b = t;
  }
  if (a <= 1) return {numerator, denominator};
  return {numerator / a, denominator / a};
}

namespace {

// Whether p / q < r / t for non-negative fractions, by their continued
// fractions: whole parts first, then the inverted remainders, so that no
// product is formed.
bool Below(Wide p, Wide q, Wide r, Wide t) {
  bool flipped = false;
  for (;;) {
    const Wide a = p / q, b = r / t;
    if (a != b) return (a < b) != flipped;
    p %= q;
    r %= t;
    if (p == 0 || r == 0) return (p == 0 && r != 0) != flipped;
    // p / q < r / t exactly when q / p > t / r.
    std::swap(p, q);
    std::swap(r, t);
    flipped = !flipped;
  }
}

}  // namespace

Fraction Larger(const Fraction& a, const Fraction& b) {
  return Below(a.numerator, a.denominator, b.numerator, b.denominator) ? b : a;
}

std::optional<Fraction> Largest_Error(const Scaled_Constant& c, Wide m,
                                      Wide a, int s, Wide first, Wide last) {
  if (s < 0 || s > 60 || first > last) return std::nullopt;
  const Wide power = Power_Of_Two_Wide(s), b = c.denominator;
  const std::optional<Wide> e = Slope(c, m, power);
  if (!e) return std::nullopt;
  const auto ends = Over_Range(*e, -b, m, a, power, first, last);
  Wide ba, most, least;
  if (!ends || !Times(b, a, &ba) || !Plus(ends->max, ba, &most) ||
      !Plus(ends->min, ba, &least))
    return std::nullopt;
  return Reduced_Fraction(std::max(most, -least), power * b);
}

std::optional<Fraction> Largest_Rounding_Error(const Scaled_Constant& c,
                                               Wide beta, Wide first,
                                               Wide last) {
  if (first > last) return std::nullopt;
  const Wide b = c.denominator;
  const auto ends = Over_Range(0, 1, c.numerator, beta, b, first, last);
  if (!ends) return std::nullopt;
  return Reduced_Fraction(std::max(beta - ends->min, ends->max - beta), b);
}

}  // namespace shiftdiv
