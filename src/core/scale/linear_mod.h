// Exact extremes of a line plus a multiple of a linear residue,
// t*E + K*((t*P + Q) mod N) over an interval of t, without visiting the t
// one by one. A program y = floor((x*M + a) / 2^s) meets a rational
// floor((x*A + beta) / B) on a range of x exactly when the gap between the
// two, written as such a sum, stays within bounds; these give the bounds.
#ifndef SHIFTDIV_SCALE_LINEAR_MOD_H
#define SHIFTDIV_SCALE_LINEAR_MOD_H

#include <optional>

#include "core/wide.h"

namespace shiftdiv {

// The largest modulus First_In_Residue_Range takes: every sum it forms
// stays below 2^127.
constexpr Wide Most_Residue_Modulus = Wide{1} << 120;

// The smallest t >= 0 with lo <= (a*t + b) mod m <= hi, the residue the
// least non-negative one, or nullopt where there is none. a and b may have
// either sign and any size; lo and hi are cut to [0, m - 1], so an empty
// range has no t. Throws std::invalid_argument unless
// 0 < m <= Most_Residue_Modulus. Takes O(log m) steps.
std::optional<Wide> First_In_Residue_Range(Wide a, Wide b, Wide m, Wide lo,
                                           Wide hi);

// The limits Extremes_Of_Linear_Mod holds to, so that each value it forms
// fits: N at most 2^100, last at most 2^64, |E| * last and |K| * N each
// below 2^120.
constexpr Wide Most_Linear_Mod_Modulus = Wide{1} << 100;
constexpr Wide Most_Linear_Mod_Last = Wide{1} << 64;
constexpr Wide Linear_Mod_Product_Limit = Wide{1} << 120;

// The least and greatest of f(t) = t*E + K*((t*P + Q) mod N) over the
// integers t in [0, last], and for each the smallest t attaining it.
struct Linear_Mod_Extremes {
  Wide min;
  Wide max;
  Wide min_at;
  Wide max_at;
};

// The extremes of f above, exact, the residue the least non-negative one
// (N > 0; P and Q of either sign, reduced mod N). nullopt when the inputs
// pass the limits above (or N < 1, last < 0): the caller then has no bound.
// Takes O(log N) residue searches, each O(log N).
std::optional<Linear_Mod_Extremes> Extremes_Of_Linear_Mod(Wide E, Wide K,
                                                          Wide P, Wide Q,
                                                          Wide N, Wide last);

}  // namespace shiftdiv

#endif  // SHIFTDIV_SCALE_LINEAR_MOD_H
