// A proof for the unsigned division programs whose estimate of the quotient
// the symbolic bounds cannot settle, because its truncations correlate:
// q0, made from n by sums of shifts that never fall as n grows, then a
// correction from r0 = n - q0 d. The estimate is computed exactly at both
// ends of every run of equal floor(n / d), which bounds it on the whole
// run; the statements after it, which depend on n and q0 in a way worked
// out symbolically, are tried on every remainder the estimate can leave.
#ifndef SHIFTDIV_EXACT_RUN_END_PROOF_H
#define SHIFTDIV_EXACT_RUN_END_PROOF_H

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/exact/symbolic_proof.h"
#include "core/straight_line.h"

namespace shiftdiv {

// What the proof shows of the estimate: floor(n / d) - q0 lies in
// [least_short, most_short] for every n.
struct Run_End_Claim {
  std::size_t estimate = 0;  // the statement holding q0
  int least_short = 0, most_short = 0;
};

// The most remainders the statements after the estimate are tried on.
constexpr std::uint64_t Most_Tried_Remainders = std::uint64_t{1} << 22;

// Whether the unsigned program (width 32, not statements_in_range)
// computes floor(x / d) in statement layout.quotient_end - 1 and, when a
// statement follows, x mod d in its last statement, for every x in
// [least, largest], by the claim: true when shown, false when it is wrong
// or not of the shape, nullopt when the inputs hold more than most_runs
// runs of equal quotient or the claim more than Most_Tried_Remainders
// remainders. A negative least takes x as a two's complement 32-bit
// integer (largest below 2^31) and the estimate's shifts as >>>, which
// round down: floor(x / d) and x - d floor(x / d) at either sign. On every
// hardware thread.
std::optional<bool> Prove_By_Run_Ends(const Program& program,
                                      const Division_Layout& layout,
                                      std::uint64_t divisor,
                                      const Run_End_Claim& claim,
                                      std::uint64_t most_runs,
                                      std::uint64_t largest,
                                      std::int64_t least = 0);

}  // namespace shiftdiv

#endif  // SHIFTDIV_EXACT_RUN_END_PROOF_H
