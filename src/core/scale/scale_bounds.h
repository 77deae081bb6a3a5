// Proofs without trial for y = floor((x m + a) / 2^s) against a rounding of
// x * c, c = A / B: for every x of a range at once, from the exact extremes
// of t E + K ((t P + Q) mod N) (Extremes_Of_Linear_Mod), and the exact
// largest error of such a y.
#ifndef SHIFTDIV_SCALE_SCALE_BOUNDS_H
#define SHIFTDIV_SCALE_SCALE_BOUNDS_H

#include <optional>

#include "core/scale/scaled_constant.h"
#include "core/wide.h"

namespace shiftdiv {

// The integers a with least <= a <= most.
struct Addend_Range {
  Wide least = 0;
  Wide most = -1;
  bool Empty() const { return least > most; }
};

// Every a for which floor((x m + a) / 2^s) lies within the rule's results
// for each x in [first, last] (s at most 60). With E = B m - 2^s A and
// r(x) = (x A + beta) mod B, floor((x m + a) / 2^s) >= floor((x A + low) / B)
// exactly when x E + 2^s r_low(x) >= 2^s low - B a, and it is at most
// floor((x A + high) / B) exactly when x E + 2^s r_high(x) < 2^s (high + B)
// - B a: the extremes of the left sides over the range bound a from both
// sides. nullopt where the numbers pass what the extremes settle.
std::optional<Addend_Range> Proven_Addends(const Scaled_Constant& c,
                                           const Rounding_Rule& rule, Wide m,
                                           int s, Wide first, Wide last);

// A non-negative fraction.
struct Fraction {
  Wide numerator = 0;
  Wide denominator = 1;
};
Fraction Reduced_Fraction(Wide numerator, Wide denominator);

// The exact largest |y - x c| over x in [first, last] for y = floor((x m +
// a) / 2^s): with sigma(x) = (x m + a) mod 2^s, (y - x c) 2^s B = x E + B a
// - B sigma(x). nullopt where unsettled.
std::optional<Fraction> Largest_Error(const Scaled_Constant& c, Wide m,
                                      Wide a, int s, Wide first, Wide last);

// The same for y = floor((x A + beta) / B) itself: (beta - r(x)) / B.
std::optional<Fraction> Largest_Rounding_Error(const Scaled_Constant& c,
                                               Wide beta, Wide first,
                                               Wide last);

// The larger of two fractions.
Fraction Larger(const Fraction& a, const Fraction& b);

}  // namespace shiftdiv

#endif  // SHIFTDIV_SCALE_SCALE_BOUNDS_H
