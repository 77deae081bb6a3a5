#include "core/error_analysis.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <utility>

namespace shiftdiv {
namespace {

// Bit j of x contributes 2^(j - shift) to x >> shift when j >= shift, and
// nothing otherwise. So any signed sum of the terms is a sum over the bits of
// x of a fixed weight per bit, which this returns for the first `count`
// terms.
std::array<std::int64_t, Max_Input_Bits> Bit_Weights(
    const std::vector<Shift_Term>& terms, std::size_t count, int bits) {
  std::array<std::int64_t, Max_Input_Bits> weight{};
  for (std::size_t i = 0; i < count; ++i) {
    for (int j = terms[i].shift; j < bits; ++j) {
      weight[j] += terms[i].sign * (std::int64_t{1} << (j - terms[i].shift));
    }
  }
  return weight;
}

// The extremes of a sum over the bits of x with the given weights: the
// maximum sets exactly the bits of positive weight, the minimum those of
// negative weight, and leaving zero-weight bits clear gives the smallest x.
Sum_Range Weighted_Range(const std::array<std::int64_t, Max_Input_Bits>& weight,
                         int bits) {
  Sum_Range range;
  for (int j = 0; j < bits; ++j) {
    const std::uint64_t bit = std::uint64_t{1} << j;
    if (weight[j] > 0) {
      range.max.value += weight[j];
      range.max.at |= bit;
    } else if (weight[j] < 0) {
      range.min.value += weight[j];
      range.min.at |= bit;
    }
  }
  return range;
}

// Extremes of g(x) = sum of bit_j(x) * weight_j + (x mod d), by dynamic
// programming over the bits with the residue mod d as the state.
//
// best[j][r] is the best value that bits 0..j-1 can add, counting the term
// (r + their part of x) mod d, when the bits above have left residue r:
//   best[0][r]   = r
//   best[j+1][r] = better(best[j][r], weight_j + best[j][(r + 2^j) mod d]).
// The answer is best[bits][0]. Only two rows of values are live; what each
// row keeps is whether leaving bit j clear still reaches the optimum, so
// that walking down from the top bit and keeping every bit clear that may
// stay clear gives the smallest x. All of it (48 KiB for d = 1024) lives in
// the programme itself, on the caller's stack: a table of a thousand
// divisors allocates none of it, and leaves no heap grown by rows a little
// longer each time.
class Residue_Programme {
 public:
  Residue_Programme(std::int32_t divisor, int bits,
                    const std::array<std::int64_t, Max_Input_Bits>& weight)
      : d_(static_cast<std::size_t>(divisor)), bits_(bits), weight_(weight) {
    assert(divisor >= 1 && divisor <= Max_Divisor);
  }

  template <typename Better>
  Extreme Solve(Better better) {
    // Locals, which the stores of bytes below cannot alias.
    const std::size_t d = d_;
    std::int64_t* below = rows_[0].data();
    std::int64_t* row = rows_[1].data();
    for (std::size_t r = 0; r < d; ++r) below[r] = static_cast<std::int64_t>(r);
    std::size_t step = 1 % d;  // 2^j mod d
    for (int j = 0; j < bits_; ++j) {
      std::uint8_t* clear = clear_[static_cast<std::size_t>(j)].data();
      const std::int64_t weight = weight_[j];
      const auto relax = [&](std::size_t r, std::size_t to) {
        const std::int64_t kept = below[r], set = weight + below[to];
        const bool keep = better(kept, set) == kept;
        clear[r] = keep;
        row[r] = keep ? kept : set;
      };
      // (r + step) mod d runs over two contiguous stretches of the row
      // below: r + step, and from r = d - step on, r - (d - step).
      const std::size_t wrap = d - step;
      for (std::size_t r = 0; r < wrap; ++r) relax(r, r + step);
      for (std::size_t r = wrap; r < d; ++r) relax(r, r - wrap);
      std::swap(below, row);
      step = (step * 2) % d;
    }
    return Smallest_Argument(below[0]);
  }

 private:
  Extreme Smallest_Argument(std::int64_t best) const {
    Extreme result{best, 0};
    std::size_t residue = 0;
    for (int j = bits_ - 1; j >= 0; --j) {
      if (clear_[static_cast<std::size_t>(j)][residue]) continue;
      result.at |= std::uint64_t{1} << j;
      residue = (residue + ((std::uint64_t{1} << j) % d_)) % d_;
    }
    return result;
  }

  std::size_t d_;
  int bits_;
  const std::array<std::int64_t, Max_Input_Bits>& weight_;
  std::array<std::array<std::int64_t, Max_Divisor>, 2> rows_;
  std::array<std::array<std::uint8_t, Max_Divisor>, Max_Input_Bits> clear_;
};

}  // namespace

std::vector<Shift_Term> Real_Terms(const Term_List& terms) {
  std::vector<Shift_Term> real;
  for (std::int32_t i = 0; i < terms.count && Is_Term(terms.index[i]); ++i) {
    const std::int32_t k = terms.index[i];
    real.push_back({k >= 0 ? 1 : -1, Shift_Of(k)});
  }
  return real;
}

Sum_Range Prefix_Range(const std::vector<Shift_Term>& terms, std::size_t count,
                       int bits) {
  return Weighted_Range(Bit_Weights(terms, count, bits), bits);
}

// d * S(x) - x has the weight d * w_j - 2^j on bit j, where w_j is the bit's
// weight in S. Both it and d * (S(x) - floor(x/d)) = d * S(x) - x + (x mod d)
// are exact in 64 bits: |w_j| < 2^31 and d <= 1024.
Sum_Analysis Analyse_Sum(std::int32_t divisor,
                         const std::vector<Shift_Term>& terms, int bits) {
  Sum_Analysis analysis;
  analysis.divisor = divisor;
  analysis.bits = bits;
  analysis.terms = terms;
  for (const Shift_Term& term : terms) {
    // 2^-shift, exact, without libm's ldexp, whose constants alone add
    // 64 KiB to a table's memory.
    analysis.factor +=
        term.sign / static_cast<double>(std::uint64_t{1} << term.shift);
  }
  // factor * d - 1 is exact: the factor has at most 21 significant bits and
  // d at most 11, so only the final division rounds.
  analysis.factor_error = (analysis.factor * divisor - 1.0) / divisor;

  analysis.wrap_free = true;
  for (std::size_t count = 1; count <= terms.size(); ++count) {
    const Sum_Range partial = Prefix_Range(terms, count, bits);
    analysis.wrap_free = analysis.wrap_free && partial.min.value >= 0 &&
                         partial.max.value < (std::int64_t{1} << bits);
  }

  auto weight = Bit_Weights(terms, terms.size(), bits);
  for (int j = 0; j < bits; ++j) {
    weight[j] = weight[j] * divisor - (std::int64_t{1} << j);
  }
  const Sum_Range scaled = Weighted_Range(weight, bits);
  analysis.scaled_error_min = scaled.min;
  analysis.scaled_error_max = scaled.max;

  Residue_Programme programme(divisor, bits, weight);
  Extreme low = programme.Solve(
      [](std::int64_t a, std::int64_t b) { return b < a ? b : a; });
  Extreme high = programme.Solve(
      [](std::int64_t a, std::int64_t b) { return b > a ? b : a; });
  assert(low.value % divisor == 0 && high.value % divisor == 0);
  low.value /= divisor;
  high.value /= divisor;
  analysis.quotient_error_min = low;
  analysis.quotient_error_max = high;
  return analysis;
}

}  // namespace shiftdiv
