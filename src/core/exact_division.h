// Exact division by a constant with shifts, additions, subtractions and
// comparisons only: floor(x / d) and x mod d for every x in [0, 2^bits),
// d = 2..1024, bits = 1..32. Nothing is returned unproven.
#ifndef SHIFTDIV_EXACT_DIVISION_H
#define SHIFTDIV_EXACT_DIVISION_H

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

// The cheapest program found for floor(x / divisor) and x mod divisor.
Exact_Division Find_Exact_Division(std::int32_t divisor, int bits,
                                   const Progress& progress = {});

}  // namespace shiftdiv

#endif  // SHIFTDIV_EXACT_DIVISION_H
