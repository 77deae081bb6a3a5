// Quotients with a truncated term, on x of up to 22 bits in a 32-bit word:
//   q = (x A +- ((x B) >> k) C + a) >> s
// The truncation lets the multiplier A + B C / 2^k carry fraction bits that
// no integer product of the same cost has, and the fraction it loses, less
// than C, falls within the slack of floor(x / d) (for 35 at 8 bits,
// (x - 3 (x >> 5)) >> 5). A, B and C are products the product table makes
// in few operations.
#ifndef SHIFTDIV_EXACT_TRUNCATED_TERM_H
#define SHIFTDIV_EXACT_TRUNCATED_TERM_H

#include <cstdint>
#include <vector>

#include "core/straight_line.h"

namespace shiftdiv {

// The widest x the search takes: every candidate is checked on all 2^bits
// inputs. Past 22 bits x A fits 32 bits only for A below 2^10, too coarse
// to gain anything.
constexpr int Most_Truncated_Term_Bits = 22;

// Quotient programs of this form for C's x / d, x of `bits` bits
// (2..Most_Truncated_Term_Bits), unsigned or two's complement, d not a
// power of two, of fewer than `below` operations, the cheapest first: at
// most a few, each right at every x by exact arithmetic on the form, its
// last statement q. For signed x the shifts are arithmetic, and a bias
// (x >>> 31) & c may round the negative side toward zero. Still to be
// proven as written (Proof::Exhaustive), as every program is.
std::vector<Program> Truncated_Term_Quotients(std::uint64_t divisor, int bits,
                                              bool is_signed, int below);

}  // namespace shiftdiv

#endif  // SHIFTDIV_EXACT_TRUNCATED_TERM_H
