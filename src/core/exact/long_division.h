// Exact division by long division in radix 2^a with lookup tables: the
// FPGA architecture whose steps are each one level of LUTs. For
// d = 2^k m, m odd, n >> k is divided by m a digits at a time from the top;
// each table maps (remainder so far, next digit) to (quotient digit, new
// remainder), and the low k bits of n go back into r. Signed x goes
// through |x| and the sign, as the shift-and-add programs do.
#ifndef SHIFTDIV_LONG_DIVISION_H
#define SHIFTDIV_LONG_DIVISION_H

#include <cstdint>

#include "core/exact/exact_division.h"

namespace shiftdiv {

// The long-division program for C's x / d and x % d on B-bit x, in values
// of B bits or the few more a table entry needs, with digits of radix_bits bits after a first step that takes
// radix_bits more bits than the remainder has (it starts at 0). d must have
// Long_Division_Applies, radix_bits 1..8, and the remainder bits plus
// radix_bits must not pass Most_Index_Bits. Proven (Proof::Tables) or the
// function throws std::logic_error.
Exact_Division Long_Division(std::uint64_t divisor, int bits, bool is_signed,
                             int radix_bits);

// The widest index of one table.
constexpr int Most_Index_Bits = 20;

// Whether the long division applies: d has an odd factor above 1 and some
// |x| reaches it.
bool Long_Division_Applies(std::uint64_t divisor, int bits, bool is_signed);

// True when the program is a long division that gives C's x / d and x % d
// for every x and keeps the range rules of Program.
//
// Method: each value gets a meaning as an exact function of n = |x|, from a
// short list (a run of n's bits, the remainder floor(n / 2^p) mod m, an
// index (that remainder, next bits), a table entry, a quotient digit,
// floor(n / 2^p / m), the sign and its use); each operation must turn its
// operands' meanings into another of the list, and each table is checked
// on every index its operand can take. The quotient statement must mean
// floor(n / 2^k / m) with its sign, the last statement n mod d with it.
bool Prove_Long_Division(const Program& program, const Division_Layout& layout,
                         std::uint64_t divisor, int bits, bool is_signed);

}  // namespace shiftdiv

#endif  // SHIFTDIV_LONG_DIVISION_H
