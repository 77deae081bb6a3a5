// A constant the user writes, A/B or a decimal times 2^F, as one exact
// fraction, and the rounding of x * constant that a program must give.
#ifndef SHIFTDIV_SCALE_SCALED_CONSTANT_H
#define SHIFTDIV_SCALE_SCALED_CONSTANT_H

#include <optional>
#include <string>

#include "core/wide.h"

namespace shiftdiv {

enum class Rounding { Floor, Ceil, Nearest, Zero, Faithful };

// "floor", "ceil", "nearest", "zero", "faithful".
const char* Rounding_Name(Rounding rounding);
std::optional<Rounding> Rounding_Named(const std::string& name);

// numerator / denominator in lowest terms: A/B as given, or for a decimal
// the decimal's exact value times 2^frac. Numerators stay below 2^92 and
// denominators at or below 10^18 (at most 18 digits of a decimal, frac at
// most 32), which every bound in the search assumes.
struct Scaled_Constant {
  std::string text;      // as given
  bool decimal = false;  // a decimal with --frac, rather than A/B
  int frac = 0;          // F: y approximates x * c * 2^F
  Wide numerator = 0;
  Wide denominator = 1;
};

// The constant of A/B (B > 0) or of digits / 10^places * 2^frac, reduced.
Scaled_Constant Fraction_Constant(const std::string& text, Wide a, Wide b);
Scaled_Constant Decimal_Constant(const std::string& text, Wide digits,
                                 int places, int frac);

// A decimal's constant times 2^frac, reduced again.
Scaled_Constant With_Frac(Scaled_Constant c, int frac);

// A constant whose floor, ceil and nearest roundings of x c equal c's for
// every |x| <= order: c itself where its denominator is at most order,
// else the simplest fraction between c's neighbours among the fractions
// of denominators up to order, their mediant. floor(x t) and ceil(x t)
// only change where t passes such a fraction (nearest: of denominators up
// to 2 order, which the caller asks for), so they are the same for every
// t strictly between the neighbours.
Scaled_Constant Same_Roundings(const Scaled_Constant& c, Wide order);

// floor(n / d) and the least non-negative n mod d, for d > 0.
Wide Floor_Div(Wide n, Wide d);
Wide Floor_Mod(Wide n, Wide d);

// The results a rounding allows for x * c, c = numerator / denominator:
// every y with floor((x A + low) / B) <= y <= floor((x A + high) / B).
// One rule holds for each sign of x (they differ for zero and nearest).
struct Rounding_Rule {
  Wide low = 0;
  Wide high = 0;
};
Rounding_Rule Rule_For(Rounding rounding, const Scaled_Constant& c,
                       bool negative_x);

// The least and the largest allowed y at x, from the rule.
struct Allowed {
  Wide least = 0;
  Wide most = 0;
};
Allowed Allowed_At(Rounding rounding, const Scaled_Constant& c, Wide x);

}  // namespace shiftdiv

#endif  // SHIFTDIV_SCALE_SCALED_CONSTANT_H
