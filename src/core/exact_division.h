// Exact division by a constant with shifts, additions, subtractions and
// comparisons only: floor(x / d) and x mod d for every x in [0, 2^bits),
// d = 2..1024, bits = 1..32. Nothing is returned unproven.
#ifndef SHIFTDIV_EXACT_DIVISION_H
#define SHIFTDIV_EXACT_DIVISION_H

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/straight_line.h"

namespace shiftdiv {

enum class Proof {
  Bound,       // a sound bound on the remainder, correction checked on it
  Exhaustive,  // every x in [0, 2^bits) evaluated
};

struct Exact_Division {
  std::int32_t divisor = 0;
  int bits = 0;
  // Width bits. Statements [0, quotient_end) compute the quotient, whose
  // value is statement quotient_end - 1; the remainder is the last statement.
  Program program;
  std::size_t quotient_end = 0;
  int ops = 0;            // operations of the quotient
  int remainder_ops = 0;  // operations the remainder adds
  Proof proof = Proof::Bound;
};

// Called now and then during an exhaustive proof with the share done, 0..1.
using Progress = std::function<void(double done)>;

struct Search_Options {
  // Widest input that an exhaustive proof may cover. Up to 24 bits such a
  // proof costs milliseconds and is tried freely; above that it takes
  // seconds and is tried only where it saves operations over the best
  // bound-proven program. Below 25 the search never takes more than a few
  // milliseconds per divisor.
  int exhaustive_bits = 32;
};

// The cheapest program found for floor(x / divisor) and x mod divisor:
// fewest quotient operations, then fewest remainder operations, then a bound
// proof over an exhaustive one.
Exact_Division Find_Exact_Division(std::int32_t divisor, int bits,
                                   const Progress& progress = {});
Exact_Division Find_Exact_Division(std::int32_t divisor, int bits,
                                   const Search_Options& options,
                                   const Progress& progress = {});

// True when the given kind of proof shows that statement quotient_end - 1
// is floor(x / divisor) and the last statement x mod divisor for every x in
// [0, 2^input_bits), with every range rule of Program kept. The bound proof
// takes the shapes the search builds: affine statements (shifts, sums), at
// most one correction q + f(r) where r = x - q * divisor and f reads only r,
// then remainder statements; for anything else it answers false.
bool Prove_Exact(const Program& program, std::size_t quotient_end,
                 std::int32_t divisor, Proof proof,
                 const Progress& progress = {});

}  // namespace shiftdiv

#endif  // SHIFTDIV_EXACT_DIVISION_H
