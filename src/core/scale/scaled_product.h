// y = x * c rounded as asked, c = A/B or a decimal times 2^F, for every
// B-bit x, unsigned or two's complement: the cheapest of a product and a
// shift, y = (x m + a) >> s (proven by the extremes of its residues,
// Proven_Addends), the same for c's fraction plus a product by its whole
// part, n = x A + beta divided exactly by B (the exact division's own
// program and proof), and for B = 2^k the halves of x apart, which keeps
// 32-bit words for 32-bit x. Nothing is returned unproven.
#ifndef SHIFTDIV_SCALE_SCALED_PRODUCT_H
#define SHIFTDIV_SCALE_SCALED_PRODUCT_H

#include <stdexcept>

#include "core/exact/exact_division.h"
#include "core/scale/scale_bounds.h"
#include "core/scale/scaled_constant.h"
#include "core/straight_line.h"
#include "core/target_cost.h"

namespace shiftdiv {

struct Scaled_Product {
  Scaled_Constant constant;
  Rounding rounding = Rounding::Floor;
  int bits = 0;
  bool is_signed = false;
  // y is the last statement; a signed program works on x's sign-extended
  // pattern and y is read as a two's complement word of its width.
  Program program;
  int ops = 0;
  int adders = 0;
  Target target = Target::Generic;  // the chip the search minimised for
  int cost = 0;                     // there, in Cost_Unit(target)
  Proof proof = Proof::Bound;
  // How y is made and proven: a product and a shift (proven by the
  // extremes of its residues), floor(n / B) of n = x A + beta by an exact
  // division (proof is then the division's), or for B = 2^k x split into
  // h = x >> k and l = x mod 2^k, y = A h + ((A l + beta) >> k), an
  // identity whose words are shown to hold every value; or for any B,
  // h = floor(x / B) and l = x mod B by the exact division of x, y = A h +
  // floor((A l + beta) / B), the last part a product and a shift proven for
  // every l (all in 32-bit words).
  enum class Method { Shift, Division, Split, Split_Division } method =
      Method::Shift;
  // The exact largest |y - x c| over every x.
  Fraction max_error;
  // The least and largest y, and the bits that hold them (with a sign bit
  // where y can be negative).
  Wide least = 0;
  Wide most = 0;
  int result_bits = 1;
  bool result_signed = false;
};

// No proven program fits 64-bit words (a long decimal rounded exactly at
// 32 bits, say).
class No_Scaled_Program : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// bits from 1 to 32; the fewest operations, or on a chip the least cost
// (Program_Cost), then the fewest operations. Throws No_Scaled_Program.
Scaled_Product Find_Scaled_Product(const Scaled_Constant& c, Rounding rounding,
                                   int bits, bool is_signed,
                                   Target target = Target::Generic);

// The additions and subtractions of a program.
int Count_Adders(const Program& program);

}  // namespace shiftdiv

#endif  // SHIFTDIV_SCALE_SCALED_PRODUCT_H
