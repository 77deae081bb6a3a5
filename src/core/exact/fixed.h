// Exact dyadic rationals for the symbolic proof: n / 2^256 with n a 384-bit
// two's complement integer, so the integer part has 128 bits (values of
// 64-bit programs and their products) and the fraction 256 (chains of
// right shifts). Anything that would round or overflow clears Ok(), and a
// proof that meets a value not Ok() fails.
#ifndef SHIFTDIV_EXACT_FIXED_H
#define SHIFTDIV_EXACT_FIXED_H

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/wide.h"

namespace shiftdiv {

class Fixed {
 public:
  static constexpr int Limbs = 6;  // the low four hold the fraction
  static constexpr int Fraction_Limbs = 4;

  static Fixed Integer(Wide v) {
    Fixed f;
    const auto u = static_cast<Wide_Unsigned>(v);
    f.limb_[Fraction_Limbs] = static_cast<std::uint64_t>(u);
    f.limb_[Fraction_Limbs + 1] = static_cast<std::uint64_t>(u >> 64);
    return f;
  }

  bool Ok() const { return ok_; }
  bool Negative() const { return (limb_[Limbs - 1] >> 63) != 0; }
  bool Zero() const {
    return std::all_of(limb_.begin(), limb_.end(),
                       [](std::uint64_t w) { return w == 0; });
  }
  bool Whole() const {
    return std::all_of(limb_.begin(), limb_.begin() + Fraction_Limbs,
                       [](std::uint64_t w) { return w == 0; });
  }

  friend Fixed operator+(const Fixed& a, const Fixed& b) {
    Fixed sum;
    std::uint64_t carry = 0;
    for (int i = 0; i < Limbs; ++i) {
      const std::uint64_t partial = a.limb_[i] + carry;
      const std::uint64_t carry_a = partial < carry ? 1 : 0;
      sum.limb_[i] = partial + b.limb_[i];
      carry = carry_a + (sum.limb_[i] < partial ? 1 : 0);
    }
    sum.ok_ = a.ok_ && b.ok_ &&
              !(a.Negative() == b.Negative() && sum.Negative() != a.Negative());
    return sum;
  }
  friend Fixed operator-(const Fixed& a) {
    Fixed inverted = a;
    for (std::uint64_t& w : inverted.limb_) w = ~w;
    Fixed one;
    one.limb_[0] = 1;
    Fixed negated = inverted + one;
    // Only the most negative value has no negation.
    negated.ok_ = a.ok_ && (a.Zero() || negated.Negative() != a.Negative());
    return negated;
  }
  friend Fixed operator-(const Fixed& a, const Fixed& b) { return a + (-b); }

  // this * 2^k, exact or not ok.
  Fixed Shifted_Left(int k) const {
    Fixed out = Raw_Left(k);
    out.ok_ = ok_ && k < Limbs * 64 && out.Raw_Right(k).limb_ == limb_;
    return out;
  }
  // this / 2^k, exact or not ok.
  Fixed Shifted_Right(int k) const {
    Fixed out = Raw_Right(k);
    out.ok_ = ok_ && k < Limbs * 64 && out.Raw_Left(k).limb_ == limb_;
    return out;
  }

  friend bool operator==(const Fixed& a, const Fixed& b) {
    return a.limb_ == b.limb_;
  }
  friend bool operator<(const Fixed& a, const Fixed& b) {
    return (a - b).Negative();
  }

  Wide Floor() const {
    const Wide_Unsigned u =
        (static_cast<Wide_Unsigned>(limb_[Limbs - 1]) << 64) |
        limb_[Fraction_Limbs];
    // Two's complement reading without an out-of-range conversion.
    if (!Negative()) return static_cast<Wide>(u);
    return -static_cast<Wide>(~u) - 1;
  }
  Wide Ceil() const { return Floor() + (Whole() ? 0 : 1); }

 private:
  Fixed Raw_Left(int k) const {
    Fixed out;
    const int whole = k / 64, part = k % 64;
    for (int i = Limbs - 1; i >= 0; --i) {
      const std::uint64_t hi = i - whole >= 0 ? limb_[i - whole] : 0;
      const std::uint64_t lo = i - whole - 1 >= 0 ? limb_[i - whole - 1] : 0;
      out.limb_[i] = part == 0 ? hi : (hi << part) | (lo >> (64 - part));
    }
    return out;
  }
  Fixed Raw_Right(int k) const {
    Fixed out;
    const std::uint64_t fill = Negative() ? ~std::uint64_t{0} : 0;
    const int whole = k / 64, part = k % 64;
    for (int i = 0; i < Limbs; ++i) {
      const std::uint64_t lo = i + whole < Limbs ? limb_[i + whole] : fill;
      const std::uint64_t hi =
          i + whole + 1 < Limbs ? limb_[i + whole + 1] : fill;
      out.limb_[i] = part == 0 ? lo : (lo >> part) | (hi << (64 - part));
    }
    return out;
  }

  std::array<std::uint64_t, Limbs> limb_{};
  bool ok_ = true;
};

}  // namespace shiftdiv

#endif  // SHIFTDIV_EXACT_FIXED_H
