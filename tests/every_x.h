// The reference for the error analysis: the sum evaluated term by term at
// every x in [0, 2^bits), keeping each extreme with the smallest x that
// reaches it. Shared by the analysis test and the benchmark that times the
// analysis against it.
#ifndef SHIFTDIV_TESTS_EVERY_X_H
#define SHIFTDIV_TESTS_EVERY_X_H

#include <cstdint>
#include <vector>

#include "core/error_analysis.h"

namespace shiftdiv {

struct Every_X_Extremes {
  Extreme scaled_min{INT64_MAX, 0}, scaled_max{INT64_MIN, 0};
  Extreme quotient_min{INT64_MAX, 0}, quotient_max{INT64_MIN, 0};
};

inline void Keep_Extreme(Extreme& low, Extreme& high, std::int64_t value,
                         std::uint64_t x) {
  if (value < low.value) low = {value, x};
  if (value > high.value) high = {value, x};
}

inline Every_X_Extremes Try_Every_X(std::int32_t d,
                                    const std::vector<Shift_Term>& terms,
                                    int bits) {
  Every_X_Extremes found;
  for (std::uint64_t x = 0; x < (std::uint64_t{1} << bits); ++x) {
    std::int64_t sum = 0;
    for (const Shift_Term& t : terms) {
      sum += t.sign * static_cast<std::int64_t>(x >> t.shift);
    }
    const auto xs = static_cast<std::int64_t>(x);
    Keep_Extreme(found.scaled_min, found.scaled_max, d * sum - xs, x);
    Keep_Extreme(found.quotient_min, found.quotient_max, sum - xs / d, x);
  }
  return found;
}

}  // namespace shiftdiv

#endif  // SHIFTDIV_TESTS_EVERY_X_H
