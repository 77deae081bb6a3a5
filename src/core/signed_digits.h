// Multiplication by a constant with shifts, additions and subtractions, in
// canonical signed-digit form: the fewest nonzero digits, no two adjacent.
// The same expansion builds q * d inside the exact divisions, and is the
// baseline the product search starts from.
#ifndef SHIFTDIV_SIGNED_DIGITS_H
#define SHIFTDIV_SIGNED_DIGITS_H

#include <cstdint>
#include <vector>

#include "core/straight_line.h"

namespace shiftdiv {

// Digit i (weight 2^i) of c in canonical signed-digit form, each -1, 0 or 1;
// no trailing zero digits, so c = 0 gives none. Up to 65 digits.
std::vector<int> Signed_Digits(std::uint64_t c);

// Operations of operand * c built by Append_Multiple: with n nonzero digits,
// 2n - 1 less one when digit 0 is nonzero (that term needs no shift).
int Multiple_Ops(std::uint64_t c);

// Appends nodes computing operand * c (c >= 1) to the statement, the terms
// +-(operand << k) from the most significant digit down, and returns the
// result node. The partial sums may wrap; only the total is meaningful.
std::int32_t Append_Multiple(Statement& statement, std::int32_t operand,
                             std::uint64_t c);

// The bits that c needs: 0 for 0, 10 for 1000.
int Bit_Length(std::uint64_t c);

// At least this many operations make x * c: with z nonzero signed digits
// a plan needs ceil(log2 z) adders (each at most doubles the digits) and
// one shift; none for c <= 1.
int Least_Product_Ops(std::uint64_t c);

// The width of x * constant for x in [0, 2^bits): the bit length of
// (2^bits - 1) * constant, the largest product. bits is at most 64.
int Product_Width(std::uint64_t constant, int bits);

}  // namespace shiftdiv

#endif  // SHIFTDIV_SIGNED_DIGITS_H
