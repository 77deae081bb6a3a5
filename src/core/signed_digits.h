// Multiplication by a constant with shifts, additions and subtractions, in
// canonical signed-digit form: the fewest nonzero digits, no two adjacent.
#ifndef SHIFTDIV_SIGNED_DIGITS_H
#define SHIFTDIV_SIGNED_DIGITS_H

#include <cstdint>
#include <vector>

#include "core/straight_line.h"

namespace shiftdiv {

// Digit i (weight 2^i) of c in canonical signed-digit form, each -1, 0 or 1.
std::vector<int> Signed_Digits(std::uint64_t c);

struct Multiplication {
  std::uint64_t constant = 0;
  int bits = 0;     // x is in [0, 2^bits)
  Program program;  // width bits + bit length of constant; one statement
  int ops = 0;
};

// x * constant for constant 1..2^32-1, bits + bit length of constant <= 64.
Multiplication Multiply_By_Constant(std::uint64_t constant, int bits);

}  // namespace shiftdiv

#endif  // SHIFTDIV_SIGNED_DIGITS_H
