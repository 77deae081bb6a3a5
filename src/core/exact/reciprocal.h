// Division by multiplying with a scaled reciprocal: floor(n / d) =
// (n * m + a) >> s for every n in [0, largest], with the product made by
// the shift-and-add search, in a work width wide enough for it.
#ifndef SHIFTDIV_EXACT_RECIPROCAL_H
#define SHIFTDIV_EXACT_RECIPROCAL_H

#include <cstdint>
#include <vector>

#include "core/exact/search.h"
#include "core/target_cost.h"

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
// target. Empty where no product fits. The products come from the product
// table when products_from_table is set, else from their own searches;
// either way with the fewest operations. Reciprocals whose quotient must
// cost more than most_cost on the target are left out unbuilt.
std::vector<Core_Program> Reciprocal_Cores(const Core_Frame& frame, int width,
                                           bool products_from_table,
                                           int most_cost);

// C's truncating x / d and x % d of a signed x of `bits` bits (at most
// Most_Signed_Reciprocal_Bits) in 32-bit words, with arithmetic shifts:
//   c = (x >>> 31) & (d - 1)    d - 1 for a negative x, else 0
//   n = x + c                   floor(n / d) is x / d rounded toward zero
//   p = n * m + a               the product from the shift-and-add search
//   q = p >>> s                 floor(n / d) for every n the inputs give
//   r = x - q * d
// For the m = floor or ceil(2^s / d) of the first few s with an a that
// makes the floor exact on the whole range of n, found from the ends of
// its runs of equal floor(n / d), and |p| below 2^31. Unproven: the
// caller tries them on every input.
constexpr int Most_Signed_Reciprocal_Bits = 16;
struct Signed_Reciprocal_Program {
  Program program;
  std::size_t quotient_statement = 0;
};
std::vector<Signed_Reciprocal_Program> Signed_Reciprocal_Programs(
    std::uint64_t divisor, int bits, Target target, bool products_from_table,
    int most_cost);

}  // namespace shiftdiv

#endif  // SHIFTDIV_EXACT_RECIPROCAL_H
