#include "core/scale/scaled_constant.h"

#include <algorithm>

namespace shiftdiv {

namespace {

Wide Gcd(Wide a, Wide b) {
  if (a < 0) a = -a;
  while (b != 0) {
    const Wide t = a % b;
    a = b;
    b = t;
  }
  return a;
}

Scaled_Constant Reduced(Scaled_Constant c) {
  const Wide g = Gcd(c.numerator, c.denominator);
  if (g > 1) {
    c.numerator /= g;
    c.denominator /= g;
  }
  return c;
}

}  // namespace

const char* Rounding_Name(Rounding rounding) {
  switch (rounding) {
    case Rounding::Floor: return "floor";
    case Rounding::Ceil: return "ceil";
    case Rounding::Nearest: return "nearest";
    case Rounding::Zero: return "zero";
    case Rounding::Faithful: return "faithful";
  }
  return "floor";
}

std::optional<Rounding> Rounding_Named(const std::string& name) {
  for (const Rounding r : {Rounding::Floor, Rounding::Ceil, Rounding::Nearest,
                           Rounding::Zero, Rounding::Faithful})
    if (name == Rounding_Name(r)) return r;
  return std::nullopt;
}

Scaled_Constant Fraction_Constant(const std::string& text, Wide a, Wide b) {
  Scaled_Constant c;
  c.text = text;
  c.numerator = a;
  c.denominator = b;
  return Reduced(c);
}

Scaled_Constant Decimal_Constant(const std::string& text, Wide digits,
                                 int places, int frac) {
  Scaled_Constant c;
  c.text = text;
  c.decimal = true;
  c.frac = frac;
  Wide ten = 1;
  for (int i = 0; i < places; ++i) ten *= 10;
  c.numerator = digits << frac;
  c.denominator = ten;
  return Reduced(c);
}

Scaled_Constant With_Frac(Scaled_Constant c, int frac) {
  c.numerator <<= frac;
  c.frac += frac;
  return Reduced(c);
}

Scaled_Constant Same_Roundings(const Scaled_Constant& c, Wide order) {
  const Wide a = c.numerator, b = c.denominator;
  if (b <= order) return c;
  // The neighbours lo < c < hi, walked down the Stern-Brocot tree in
  // runs of equal steps.
  struct Ratio {
    Wide p, q;
  };
  Ratio lo{a / b, 1}, hi{a / b + 1, 1};
  for (;;) {
    if (lo.q + hi.q > order) break;
    // c - lo and hi - c, times B and the denominators.
    const Wide below = a * lo.q - lo.p * b, above = hi.p * b - a * hi.q;
    const Wide mediant = (lo.p + hi.p) * b - a * (lo.q + hi.q);
    if (mediant < 0) {
      // lo + k hi stays below c for k < below / above.
      const Wide k = std::min((below - 1) / above, (order - lo.q) / hi.q);
      lo = {lo.p + k * hi.p, lo.q + k * hi.q};
    } else {
      const Wide k = std::min((above - 1) / below, (order - hi.q) / lo.q);
      hi = {hi.p + k * lo.p, hi.q + k * lo.q};
    }
  }
  Scaled_Constant same = c;
  same.numerator = lo.p + hi.p;
  same.denominator = lo.q + hi.q;
  return same;
}

Wide Floor_Div(Wide n, Wide d) {
  const Wide q = n / d;
  return q * d > n ? q - 1 : q;
}

Wide Floor_Mod(Wide n, Wide d) { return n - Floor_Div(n, d) * d; }

// With B the denominator and h = floor(B / 2): floor is floor(x c), ceil
// floor((x A + B - 1) / B); nearest rounds half up, floor(x c + 1/2) =
// floor((x A + h) / B), and for negative x half away from zero,
// -floor(|x| c + 1/2) = floor((x A + B - 1 - h) / B); zero is floor for
// x >= 0 and ceil below; faithful allows floor and ceil alike.
Rounding_Rule Rule_For(Rounding rounding, const Scaled_Constant& c,
                       bool negative_x) {
  const Wide b = c.denominator, up = b - 1, half = b / 2;
  switch (rounding) {
    case Rounding::Floor: return {0, 0};
    case Rounding::Ceil: return {up, up};
    case Rounding::Nearest:
      return negative_x ? Rounding_Rule{up - half, up - half}
                        : Rounding_Rule{half, half};
    case Rounding::Zero:
      return negative_x ? Rounding_Rule{up, up} : Rounding_Rule{0, 0};
    case Rounding::Faithful: return {0, up};
  }
  return {0, 0};
}

Allowed Allowed_At(Rounding rounding, const Scaled_Constant& c, Wide x) {
  const Rounding_Rule rule = Rule_For(rounding, c, x < 0);
  const Wide n = x * c.numerator;
  return {Floor_Div(n + rule.low, c.denominator),
          Floor_Div(n + rule.high, c.denominator)};
}

}  // namespace shiftdiv
