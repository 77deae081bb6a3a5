// The correction that finishes a division program's quotient, q + h(r)
// with r = n - d q: its shape in a statement, and whether h(r) is
// floor(r / d) on a range of r, which the proofs ask as their cases
// narrow.
#ifndef SHIFTDIV_EXACT_CORRECTION_CHECK_H
#define SHIFTDIV_EXACT_CORRECTION_CHECK_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/straight_line.h"
#include "core/wide.h"

namespace shiftdiv {

// Statement f is q + h(r): every node is the final addition, the reading of
// q, or part of h, which reads nothing but one statement r and constants.
struct Correction_Parts {
  std::int32_t h_root;
  std::size_t q_statement, r_statement;
};

std::optional<Correction_Parts> Correction_Shape(
    const std::vector<Node>& nodes);

// Whether h(r) = floor(r / d) for every r in [L, R], learnt lazily: a
// nondecreasing h needs checking only at the ends of each run of equal
// floor(r / d), any other h at every r. A negative r is read by h as its
// pattern r + 2^width, which grows with r on each side of 0 (no run
// crosses 0), and h(r) must be floor(r / d) modulo 2^width.
class Correction_Check {
 public:
  Correction_Check(const Program& program, std::size_t statement,
                   const Correction_Parts& parts, std::uint64_t divisor);

  // True when shown on [L, R]; false when h is wrong at some r there or r
  // is beyond what is checked.
  bool Holds_On(Wide L, Wide R);

  // Whether h reads r's sign, r >>> k: only such an h can be right for a
  // negative r, whose pattern lies above every remainder's.
  bool Reads_Sign() const { return reads_sign_; }

 private:
  bool Holds_Up_To(Wide R);
  bool Right_At(Wide r);

  const Program& program_;
  std::size_t statement_;
  Correction_Parts parts_;
  Wide divisor_;
  bool monotone_;
  std::vector<std::uint64_t> values_;
  Wide shown_ = -1;     // shown on [0, shown_]
  Wide shown_low_ = 0;  // and on [shown_low_, -1]
  bool broken_ = false, broken_low_ = false;  // wrong just past them
  bool reads_sign_ = false;
};

}  // namespace shiftdiv

#endif  // SHIFTDIV_EXACT_CORRECTION_CHECK_H
