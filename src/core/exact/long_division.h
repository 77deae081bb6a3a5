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
// of B bits or the few more a table entry needs, with digits of radix_bits
// bits after a first step that takes radix_bits more bits than the
// remainder has (it starts at 0). Long_Division_Applies must hold,
// radix_bits be 1..8, and the remainder bits plus radix_bits must not pass
// Most_Index_Bits. Proven (Proof::Tables, Prove_Long_Division), or the
// function throws std::logic_error.
Exact_Division Long_Division(std::uint64_t divisor, int bits, bool is_signed,
                             int radix_bits);

// The widest index of one table.
constexpr int Most_Index_Bits = 20;

// d = 2^k m with m odd; the remainder of n >> k by m takes rb bits.
struct Divisor_Parts {
  int k = 0;
  std::uint64_t m = 0;
  int rb = 0;
};
Divisor_Parts Parts_Of(std::uint64_t divisor);

// The largest n = |x|: 2^bits - 1 unsigned, 2^(bits - 1) signed.
std::uint64_t Largest_Dividend(int bits, bool is_signed);

// A step's entry at an index: index / m above the rb bits of index mod m.
std::uint64_t Step_Entry(std::uint64_t index, const Divisor_Parts& parts);

// Whether the long division applies: d has an odd factor above 1 and some
// |x| reaches it.
bool Long_Division_Applies(std::uint64_t divisor, int bits, bool is_signed);

}  // namespace shiftdiv

#endif  // SHIFTDIV_LONG_DIVISION_H
