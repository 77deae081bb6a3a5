// A quotient q = s >> k, s built from the dividend n by sums of shifts, is
// floor(n / d) on an interval of n when it is near both ends of every run
// of equal floor(n / d) there: s never falls by more than a bound D as n
// grows, so once s clears a run's lower limit by D it stays above it, and
// likewise below the upper one. The proof's way with a quotient whose last
// truncation the affine forms leave open, when the interval holds few runs.
#ifndef SHIFTDIV_EXACT_MONOTONE_QUOTIENT_H
#define SHIFTDIV_EXACT_MONOTONE_QUOTIENT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/exact/symbolic_proof.h"
#include "core/straight_line.h"
#include "core/wide.h"

namespace shiftdiv {

// One term +-(v >> shift) of a sum of shifts.
struct Shifted {
  int sign;
  int shift;
};

// A statement's value as a sum of +-(v >> j) over one value v: the input
// (Division_Layout::From_Input) or an earlier statement, its leaf; with
// `arithmetic`, of +-(v >>> j).
struct Shift_Sum {
  std::size_t leaf = Division_Layout::From_Input;
  std::vector<Shifted> terms;
  // (v + offset) >> j, a biased final shift: the one term then shifts
  // v + offset.
  std::uint64_t offset = 0;
};
std::optional<Shift_Sum> As_Shift_Sum(const Statement& statement,
                                      bool arithmetic = false);

// Whether sum of sign_i floor(v / 2^shift_i) never falls as v grows: the
// steps where v + 1 is a multiple of 2^j are the same for negative v.
bool Never_Falls(std::vector<Shifted> terms);

// The most runs one interval is checked on, and the most values of s
// tried at each end of a run before the check gives up.
constexpr Wide Most_Checked_Runs = Wide{1} << 16;
constexpr int Most_Tried_Per_End = 64;

class Monotone_Quotient {
 public:
  Monotone_Quotient(const Program& program, const Division_Layout& layout,
                    std::uint64_t divisor);

  // Whether the quotient statement has that shape: each statement from n
  // to s a sum of +-(v >> j) over one earlier such value v, with a bound
  // D < 2^k on how far s falls.
  bool Applies() const { return applies_; }
  // The first statement of that chain: from here to the quotient no
  // statement may wrap on the interval checked.
  std::size_t First() const { return first_; }

  // For n in [lo, hi] (x = n, or x = -n when negative): true when the
  // quotient is floor(n / d) on all of them, false when it is not at some
  // n, nullopt when the interval holds more than Most_Checked_Runs runs or
  // a run's end needs more than Most_Tried_Per_End values. Only where
  // Applies().
  std::optional<bool> Right_On(Wide lo, Wide hi, bool negative) const;

 private:
  // s at n, or nullopt when a range rule breaks on the way.
  std::optional<Wide> S_At(Wide n, bool negative) const;
  std::optional<bool> Right_On_Run(Wide j, Wide a, Wide b,
                                   bool negative) const;

  const Program& program_;
  Division_Layout layout_;
  Wide divisor_;
  std::size_t first_ = 0;
  // The statement s (Division_Layout::From_Input: n itself), k and D.
  std::size_t s_ = Division_Layout::From_Input;
  int k_ = 0;
  Wide drop_ = 0;
  bool applies_ = false;
  Exact_Evaluator evaluator_;
};

}  // namespace shiftdiv

#endif  // SHIFTDIV_EXACT_MONOTONE_QUOTIENT_H
