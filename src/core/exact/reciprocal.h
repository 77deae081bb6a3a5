// Division by multiplying with a scaled reciprocal: floor(n / d) =
// (n * m + a) >> s for every n in [0, largest], with the product made by
// the shift-and-add search, in a work width wide enough for it.
#ifndef SHIFTDIV_EXACT_RECIPROCAL_H
#define SHIFTDIV_EXACT_RECIPROCAL_H

#include <cstdint>
#include <vector>

#include "core/exact/search.h"

namespace shiftdiv {

// q = (n * m + a) >> s.
struct Reciprocal {
  std::uint64_t m = 0;
  std::uint64_t a = 0;
  int s = 0;
};

// The m = ceil(2^s / d) with a = 0, and m = floor(2^s / d) with a = m,
// that are exact on [0, largest] and whose n * m + a stays below 2^width,
// the first three of each form by s.
// The expression never falls as n grows, so it is exact exactly when it is
// right at both ends of every run of equal floor(n / d), which is what is
// checked.
std::vector<Reciprocal> Exact_Reciprocals(std::uint64_t divisor, Wide largest,
                                          int width);

// The core programs of those reciprocals at the given width (statements
// p = n * m + a, q = p >> s, r = n - q * d), cheapest first on the frame's
// target. Empty where no product fits.
std::vector<Core_Program> Reciprocal_Cores(const Core_Frame& frame, int width);

}  // namespace shiftdiv

#endif  // SHIFTDIV_EXACT_RECIPROCAL_H
