// Shift-and-add approximation of 1/d: the power-of-two terms 2^-2 .. 2^-22,
// the nearest-term search and the two greedy decompositions. Pure single-
// precision arithmetic; no input or output.
#ifndef SHIFTDIV_SHIFT_TERMS_H
#define SHIFTDIV_SHIFT_TERMS_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace shiftdiv {

// Entry k (0..20) is exactly 2^-(k+2); entries 21..29 are zero. The zero
// entries make the search stop for any nonzero remainder below 2^-22.
constexpr std::size_t Div_Table_Size = 30;
constexpr std::int32_t Max_Term = 20;  // largest index naming a real term
constexpr std::int32_t Min_Shift = 2;  // shift of entry 0, the largest term

constexpr std::array<float, Div_Table_Size> Make_Div_Table() {
  std::array<float, Div_Table_Size> table{};
  float power = 0.25f;
  for (std::int32_t k = 0; k <= Max_Term; ++k, power /= 2) table[k] = power;
  return table;
}
constexpr std::array<float, Div_Table_Size> Div_Table = Make_Div_Table();

// Index that Find_Index gives a zero remainder: it names no term.
constexpr std::int32_t End_Marker = static_cast<std::int32_t>(Div_Table_Size);

// Term indices in the order found. Index k in 0..20 stands for +2^-(k+2),
// k in -20..-1 for -2^-(2-k); any other index is an end marker.
struct Term_List {
  static constexpr std::int32_t Capacity = 10;
  std::array<std::int32_t, Capacity> index{};
  std::int32_t count = 0;
};

// The divisors a conversion accepts, and the term counts of a division.
constexpr std::int32_t Min_Divisor = 2;
constexpr std::int32_t Max_Divisor = 1024;
constexpr std::int32_t Min_Count = 2;
constexpr std::int32_t Max_Count = 8;

// A precision is accepted from 0 up to 0.1 compared in double, so that 0.1
// itself, held as 0.100000001490116 in single precision, is rejected and
// every single-precision value below it accepted.
constexpr bool Precision_Accepted(float p) {
  return p >= 0.0f && static_cast<double>(p) <= 0.1;
}

// Most terms Decompose_By_Precision takes, however fine the precision.
constexpr std::int32_t Max_Precision_Terms = 8;
static_assert(Max_Precision_Terms <= Term_List::Capacity);

float my_fabs(float x);

// True when k names a real term rather than an end marker.
constexpr bool Is_Term(std::int32_t k) {
  return -Max_Term <= k && k <= Max_Term;
}

// The right shift that term k stands for: k + 2 for k >= 0, 2 - k for k < 0.
constexpr std::int32_t Shift_Of(std::int32_t k) {
  return k >= 0 ? Min_Shift + k : Min_Shift - k;
}

// The signed value of term k; zero for an end marker.
float Term_Value(std::int32_t k);

// The remainder left after taking term k: remainder - Term_Value(k). Exact
// whenever the term lies within a factor of two of the remainder.
float Step(float remainder, std::int32_t k);

// single(1.0 / d): the division in double precision, rounded once.
float Starting_Remainder(std::int32_t divisor);

// Nearest table entry to |x|, carrying x's sign. Entries equal to |x| are
// passed over and a tie between neighbours goes to the larger power, so
// |x| >= 0.1875 gives 0. A nonzero |x| below 2^-23 gives 21 (-21 when x < 0),
// a zero remainder gives End_Marker.
std::int32_t Find_Index(float x);

// Exactly max_com greedy terms of 1/divisor (at most Term_List::Capacity).
Term_List Decompose_By_Count(std::int32_t divisor, std::int32_t max_com);

// Greedy terms of 1/divisor until the remainder's magnitude is at most
// precision, or Max_Precision_Terms terms have been taken. Takes at least one
// term whenever precision < 1.
Term_List Decompose_By_Precision(std::int32_t divisor, float precision);

}  // namespace shiftdiv

#endif  // SHIFTDIV_SHIFT_TERMS_H
