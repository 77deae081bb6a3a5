// The exact integer error of a shift sum on unsigned B-bit input. For the
// terms of a decomposition, S(x) = sum of sign * (x >> shift) as an exact
// integer; the extremes of S(x) - x/d and of S(x) - floor(x/d) over every x in
// [0, 2^B) are found exactly, with the smallest x attaining each.
#ifndef SHIFTDIV_ERROR_ANALYSIS_H
#define SHIFTDIV_ERROR_ANALYSIS_H

#include <cstdint>
#include <vector>

#include "core/shift_terms.h"

namespace shiftdiv {

constexpr int Max_Input_Bits = 32;

// One term of the sum: sign * (x >> shift), sign +1 or -1.
struct Shift_Term {
  int sign = 1;
  int shift = 0;
};

// The terms the report writes: the list up to its first end marker.
std::vector<Shift_Term> Real_Terms(const Term_List& terms);

// A value with the smallest x at which it is reached.
struct Extreme {
  std::int64_t value = 0;
  std::uint64_t at = 0;
};

struct Sum_Analysis {
  std::int32_t divisor = 0;
  int bits = 0;
  std::vector<Shift_Term> terms;
  double factor = 0;        // sum of sign * 2^-shift, exact
  double factor_error = 0;  // factor - 1/divisor, correctly rounded
  // d * S(x) - x: divide by the divisor for S(x) - x/d.
  Extreme scaled_error_min, scaled_error_max;
  // S(x) - floor(x/d).
  Extreme quotient_error_min, quotient_error_max;
  // Every partial sum, added left to right, lies in [0, 2^bits) for every x:
  // B-bit unsigned arithmetic computes S(x) without wrapping.
  bool wrap_free = false;

  double Error_Min() const { return Scaled_To_Error(scaled_error_min.value); }
  double Error_Max() const { return Scaled_To_Error(scaled_error_max.value); }
  // The double nearest to scaled / divisor (both are exact in double).
  double Scaled_To_Error(std::int64_t scaled) const {
    return static_cast<double>(scaled) / divisor;
  }
};

// Exact analysis of terms for x / divisor on bits-bit x (1..32), in O(bits *
// divisor) time.
Sum_Analysis Analyse_Sum(std::int32_t divisor, const std::vector<Shift_Term>& terms,
                         int bits);

// Smallest and largest value that a prefix of the sum, its first `count`
// terms, takes for x in [0, 2^bits).
struct Sum_Range {
  Extreme min, max;
};
Sum_Range Prefix_Range(const std::vector<Shift_Term>& terms, std::size_t count,
                       int bits);

}  // namespace shiftdiv

#endif  // SHIFTDIV_ERROR_ANALYSIS_H
