// Affine forms over one case of inputs: each value of a program as
// constant + sum of c_j * s_j over symbols s_j that each range over a known
// box (the input's free part, the fraction lost by a truncating right
// shift, a proven quotient). A form is exact for every input of the case,
// so two values with equal forms are equal, and the form's range over the
// box bounds the value soundly.
#ifndef SHIFTDIV_EXACT_AFFINE_FORM_H
#define SHIFTDIV_EXACT_AFFINE_FORM_H

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "core/exact/fixed.h"
#include "core/straight_line.h"
#include "core/wide.h"

namespace shiftdiv {

// The inputs x = base + 2^step_bits * y for y in [0, span]: a residue class
// of the low bits, cut to an interval.
struct Input_Case {
  Wide base = 0;
  int step_bits = 0;
  Wide span = 0;
};

enum class Symbol_Kind { Constant, Input, Truncation, Quotient };

struct Symbol {
  Symbol_Kind kind;
  int shift = 0;  // Truncation: in [0, 1 - 2^-shift]
  Wide most = 0;  // Input and Quotient: in [0, most]
};

struct Form {
  std::vector<Fixed> c;  // coefficient of symbol i at i; c[0] the constant
  Fixed lo, hi;          // a plain interval the value also lies in
  // The value modulo 2^low_bits is low_value (low_bits <= 64).
  int low_bits = 0;
  Wide low_value = 0;
  // Only the value modulo 2^width is known: it may not be shifted right,
  // compared or combined bitwise.
  bool modular = false;
  // The statement's exact value left [0, 2^width) and was reduced.
  bool wrapped = false;
};

using Bounds = std::pair<Wide, Wide>;

// How the analysis of a statement ended.
enum class Outcome {
  Shown,      // the form is exact and every range rule holds
  Undecided,  // a range rule, a comparison or the remainder's bound was
              // not shown on this case; a smaller case may show it
  Failed,     // the statement cannot be analysed (shape, overflow)
};

class Affine_Analysis {
 public:
  Affine_Analysis(const Program& program, const Input_Case& input);

  Form Input() const;
  Form Constant(Wide value) const;
  // A fresh symbol for a value known to lie in [lo, hi].
  Form Fresh(Symbol_Kind kind, Wide lo, Wide hi);

  // Integer bounds on the value: the tighter of the box range, the interval
  // and the known low bits; nullopt when nothing is known.
  std::optional<Bounds> Range(const Form& f) const;

  // The form of statement s from those of the earlier ones.
  Outcome Statement(std::size_t s, const std::vector<Form>& forms, Form* out);

  // multiple * f, built from shifts so that it is exact.
  Form Times(const Form& f, std::uint64_t multiple) const;

  // Whether the last Undecided came from a value's place in the interval
  // (a comparison, a range rule, a reduction), which only a narrower
  // interval of inputs can settle, rather than from the looseness of a
  // bound, which fixing more low bits of x tightens first.
  bool Needs_Narrower_Interval() const { return needs_interval_; }
  static Form Combine(const Form& a, const Form& b, bool subtract);

  // a == b, or a == b modulo 2^width.
  bool Same(const Form& a, const Form& b) const;
  bool Same_Modulo(const Form& a, const Form& b) const;


 private:
  Outcome Node_Form(const Node& n, std::size_t s, const std::vector<Form>& forms,
                    const std::vector<Form>& nodes, Form* out);
  Outcome Shift_Right(const Form& f, int shift, Form* out);
  Outcome Reduced(const Form& f, Form* out) const;
  Fixed Extreme(const Fixed& c, const Symbol& symbol) const;
  void Box(const Form& f, Fixed* lo, Fixed* hi) const;

  const Program& program_;
  Input_Case input_;
  Wide largest_;  // 2^width - 1
  std::vector<Symbol> symbols_;
  mutable bool needs_interval_ = false;
};

}  // namespace shiftdiv

#endif  // SHIFTDIV_EXACT_AFFINE_FORM_H
