// The proof by reasoning that every printed division carries: affine forms
// over cases of the input, refined where a case does not yet show a fact.
#ifndef SHIFTDIV_EXACT_SYMBOLIC_PROOF_H
#define SHIFTDIV_EXACT_SYMBOLIC_PROOF_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/straight_line.h"

namespace shiftdiv {

// Where a division program keeps its facts.
struct Division_Layout {
  static constexpr std::size_t From_Input = static_cast<std::size_t>(-1);
  // The statement holding the unsigned dividend n = |x|; From_Input when
  // there is none, for unsigned input (n is x) or when |x| is always below
  // the divisor (the quotient is 0).
  std::size_t dividend = From_Input;
  // The statement whose value is floor(n / d).
  std::size_t quotient = 0;
  // Statement quotient_end - 1 is the result q; the last statement is r.
  std::size_t quotient_end = 0;
  // The quotient statement is floor(n / d) by another proof: the proof
  // takes it as given, and each statement between the dividend and it as
  // some value of the width, and shows the rest.
  bool quotient_given = false;
  // C's x / d by a floor: the dividend statement is x + (d - 1) for a
  // negative x and x otherwise, and the quotient statement is floor(n / d)
  // with both read as two's complement width-bit integers; the result q is
  // the quotient statement itself.
  bool floored = false;
};

// True when the program's q and r are C's x / d and x % d (floor and mod
// for unsigned x) for every input and every range rule of Program holds,
// statements_in_range included.
//
// Method: the input is split into cases x = base + 2^k y, y in [0, span];
// on each case every statement gets an affine form in y and the
// truncation symbols, with a right shift made exact where the case fixes
// the bits it drops. The quotient statement is either affine, with
// n - d q in [0, d), or q + h(r) with r = n - d q and h checked to be
// floor(r / d) on every r from 0 up to the largest r the case allows, or,
// on an interval of n, a sum of shifts of n whose fall is bounded, checked
// near the ends of each run of equal floor(n / d) (Monotone_Quotient); it
// then becomes a symbol Q = floor(n / d), and q and r must equal +-Q and
// x - d q modulo 2^width. A case that shows nothing false but not all it
// must is split, by its next low bit or by halving its interval; at most
// `budget` cases are analysed before the proof gives up (false).
// When `largest` is given and the proof succeeds, it receives for each
// statement the largest value the proof shows it can take: the largest
// over all cases of the statement's range, or 2^width - 1 where the value
// wraps or is known only modulo 2^width.
bool Prove_Symbolically(const Program& program, const Division_Layout& layout,
                        std::uint64_t divisor, std::size_t budget,
                        std::vector<std::uint64_t>* largest = nullptr);

// Cases analysed by the last Prove_Symbolically on this thread, the charge
// a search counts against its budget. A proof that fails after its threads
// have started counts only the cases before they started: how far they got
// depends on their timing, and the charge must not.
std::size_t Last_Proof_Cases();

// Whether the last Prove_Symbolically on this thread failed without being
// refuted in the cases it analysed alone: its budget ran out first, or it
// failed once its threads had started (whether they saw a wrong case or ran
// out is their timing's, which a deterministic search must not ask). A
// larger budget might then have shown the program.
bool Last_Proof_Unsettled();

}  // namespace shiftdiv

#endif  // SHIFTDIV_EXACT_SYMBOLIC_PROOF_H
