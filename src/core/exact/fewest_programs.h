// The shortest quotient programs of 8-bit divisions, found by enumerating
// the straight-line programs of shifts, additions, subtractions, ands and
// comparisons over a 32-bit word (bench/superopt.cpp): for each divisor
// and signedness the fewest operations any such program can take and the
// shortest program found.
#ifndef SHIFTDIV_EXACT_FEWEST_PROGRAMS_H
#define SHIFTDIV_EXACT_FEWEST_PROGRAMS_H

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/straight_line.h"

namespace shiftdiv {

// One row of the enumeration's table: no program of the enumeration's
// operations computes the quotient in fewer than `least` operations; the
// quotient's shortest program found, as the bench program prints it
// (';'-separated "code a b imm" over value indices, 0 being x), or "".
struct Fewest_Row {
  bool is_signed = false;
  std::uint8_t divisor = 0;
  std::uint8_t least = 0;
  const char* program = "";
};

// The table's row for d at 8 bits, or nullptr where it has none.
const Fewest_Row* Fewest_Row_For(std::uint64_t divisor, bool is_signed);

// The row's quotient as a 32-bit program on 8-bit x (unsigned, or signed
// as its sign-extended pattern), one statement per operation, the last one
// q; unproven. nullopt for a row without a program or one whose text does
// not parse.
std::optional<Program> Fewest_Quotient(const Fewest_Row& row);

}  // namespace shiftdiv

#endif  // SHIFTDIV_EXACT_FEWEST_PROGRAMS_H
