// The pieces that candidate division programs are built from: a first sum
// of shifted inputs, steps that repeat its pattern, a final shift, the
// remainder r = n - q * d and a correction q + floor(r / d).
#ifndef SHIFTDIV_EXACT_CANDIDATES_H
#define SHIFTDIV_EXACT_CANDIDATES_H

#include <cstdint>
#include <optional>
#include <vector>

#include "core/product/shift_add_search.h"
#include "core/straight_line.h"
#include "core/target_cost.h"
#include "core/wide.h"

namespace shiftdiv {

// sign * (x >> shift).
struct Term {
  int sign = 1;
  int shift = 0;
};

// q ~ x * 2^e / d before its final shift: a first sum of terms, steps
// q = q +- (q >> s1) +- (q >> s2) ... (a shift -s stands for a subtracted
// term), and q >> e, or (q + bias) >> e, which lifts an estimate whose
// truncations err both ways to one that errs high only.
struct Approximation {
  std::vector<Term> q_terms;
  std::vector<std::vector<int>> steps;
  int final_shift = 0;
  std::uint64_t bias = 0;  // only with a final shift
  int ops = 0;
  int cost = 0;  // on the search's target; ops on the generic one
};

int Approximation_Ops(const Approximation& a);

// q before the final shift as k x + E, E in [-low, high], from the
// truncations of a's terms and steps, in floating point: only to rank and
// prune candidates.
struct Estimate_Error {
  double k = 0, low = 0, high = 0;
};
Estimate_Error Error_Before_Final_Shift(const Approximation& a);
// The coefficient of x in q, likewise.
double X_Coefficient(const Approximation& a);

// floor(r / d) over a range of r: nothing (the range lies in [0, d)), a sum
// of comparisons (r > d - 1) + (r > 2d - 1) ..., (r * m + c) >> k, or,
// for r in [-d, d) in a width that wraps, r >>> (width - 1): all ones, -1,
// where r is negative, else 0.
struct Correction {
  enum class Kind { None, Compare, Scaled, Over } kind = Kind::None;
  int comparisons = 0;
  std::uint64_t m = 1;
  std::int64_t c = 0;
  int k = 0;
  int ops = 0;
  int cost = 0;  // on the target it was chosen for
};

// The cheapest correction on the target that is floor(r / d) at every r in
// [lo, hi] with every value in [0, 2^width), or for a negative lo >= -d
// and hi < d at width 32 or 64, Over; nullopt when none is worth building
// (it would add more than Most_Corrected_Quotient to q).
constexpr int Most_Corrected_Quotient = 1 << 10;
// The statement q = q + h(r) costed on its own on the target (ops on the
// generic one).
int Correction_Cost(const Correction& correction, std::uint64_t divisor,
                    int width, Target target);
std::optional<Correction> Cheapest_Correction(
    Wide lo, Wide hi, std::uint64_t d, int width,
    Target target = Target::Generic);

// An unsigned program on x in [0, 2^bits), of the given width; unless the
// width is 32 or 64, its statements must stay in range.
Program Empty_Program(int bits, int width);
void Append_Approximation(Program& program, const Approximation& a);
// The plan of q * d in r = x - q * d: the cheaper of the product search's
// plans for d below Most_Searched_Divisor whose named values are sums of
// shifted q of at most q * d (so in range at any width and shown so by the
// proofs), else the signed digits.
constexpr std::uint64_t Most_Searched_Divisor = 1u << 16;
Shift_Add_Plan Remainder_Product(std::uint64_t divisor);
// r = x - q * d with that plan, q the latest quotient; values of the plan
// used twice are statements t1, t2, ... before r. Where d's digits pass
// the width, the form of r that costs least on the target.
void Append_Remainder(Program& program, std::uint64_t divisor,
                      const Shift_Add_Plan& product,
                      Target target = Target::Generic);
// c = (x >>> (width - 1)) & bias: bias (a width-bit pattern) where x is
// negative, 0 elsewhere; the signed quotients' rounding toward zero.
void Append_Sign_Bias(Program& program, std::uint64_t bias);
// node sum + c (or - |c|) in the statement; sum itself for c = 0.
std::int32_t Append_Constant_Term(Statement& statement, std::int32_t sum,
                                  std::int64_t c);
// r = x - ((0 - q) & d), q the latest quotient, for a q of 0 or 1: 0 - q
// is 0 or all ones, and the and keeps d or nothing, in three operations
// whatever d is.
void Append_Selected_Remainder(Program& program, std::uint64_t divisor);
// q = q + h(r) for a correction other than None.
void Append_Correction(Program& program, const Correction& correction,
                       std::uint64_t divisor);

// The number of nonzero signed digits of n < 2^62.
int Signed_Weight(std::uint64_t n);
// count digits of 2^e / d (d odd, 2^e < d) after the binary point.
std::vector<int> Expansion(std::uint64_t d, int e, int count);
// The first `length` of those digits as a number.
std::uint64_t Leading(const std::vector<int>& bits, int length);
// x * n / 2^(length + extra) as terms, from n's signed digits or its plain
// binary digits; terms shifted by `bits` or more are left out.
std::vector<Term> Terms_Of(std::uint64_t n, int length, int extra, int bits,
                           bool signed_digits);

// The period of 1/d in binary (the order of 2 modulo odd d > 1) when it is
// at most `most`, else most + 1: the search only repeats patterns that fit
// a 64-bit word, so it never counts further.
int Period_Up_To(std::uint64_t d, int most);

}  // namespace shiftdiv

#endif  // SHIFTDIV_EXACT_CANDIDATES_H
