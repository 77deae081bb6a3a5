// The search for the cheapest proven program for floor(n / d), n in
// [0, largest]: candidates are built, ranked by operations, screened on a
// sample of inputs and proven, cheapest first.
#ifndef SHIFTDIV_EXACT_SEARCH_H
#define SHIFTDIV_EXACT_SEARCH_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/straight_line.h"
#include "core/target_cost.h"
#include "core/wide.h"

namespace shiftdiv {

// What the unsigned core divides, and in what width it computes.
struct Core_Frame {
  std::uint64_t divisor = 0;
  int bits = 0;      // n < 2^bits
  Wide largest = 0;  // n <= largest < 2^bits
  int width = 0;
  Target target = Target::Generic;  // whose cost the search minimises
};

// A core program: statements [0, quotient_end) leave floor(n / d) in
// statement quotient_end - 1, and the last statement is n - q * d; its
// input x stands for n.
struct Core_Program {
  Program program;
  std::size_t quotient_end = 0;
  int ops = 0;            // of the quotient
  int remainder_ops = 0;  // that the remainder adds
  int cost = 0;           // of the quotient on the target
  int remainder_cost = 0;
  // Where the quotient corrects an estimate q0 (statement estimate) by the
  // remainder r0 = n - q0 d: the correction is right whenever floor(n / d)
  // - q0 lies in [least_short, most_short]; most_short < 0 otherwise.
  std::size_t estimate = 0;
  int least_short = 0, most_short = -1;
  bool run_ends = false;  // proven by Prove_By_Run_Ends, the prover says
};

// Turns a core program into the whole program and proves it: true when
// proven, with run_ends set when that proof showed it. Called for
// candidates cheapest first.
using Core_Prover = std::function<bool(Core_Program& core)>;

// The cheapest core program the prover accepts: the lowest quotient cost
// on the frame's target, then the lowest remainder cost (on the generic
// target, fewest operations). Estimates that may be one high (corrected by
// r >>> (width - 1)) are tried last, and below_over, when given, receives
// the best found before them: a chip's narrow types may make it the
// cheaper. Throws std::logic_error when none is found (the bench shows
// that for d up to 2^32 - 1 and widths up to 64 one always is).
Core_Program Search_Core(const Core_Frame& frame, const Core_Prover& prove,
                         std::optional<Core_Program>* below_over = nullptr);

// The same search for a program whose quotient costs less than `below` on
// the target; nullopt when the prover accepts none.
std::optional<Core_Program> Search_Core_Below(const Core_Frame& frame,
                                              const Core_Prover& prove,
                                              int below);

}  // namespace shiftdiv

#endif  // SHIFTDIV_EXACT_SEARCH_H
