// The proof of a long division by tables, on the program as printed.
#ifndef SHIFTDIV_LONG_DIVISION_PROOF_H
#define SHIFTDIV_LONG_DIVISION_PROOF_H

#include <cstdint>

#include "core/exact/symbolic_proof.h"
#include "core/straight_line.h"

namespace shiftdiv {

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

#endif  // SHIFTDIV_LONG_DIVISION_PROOF_H
