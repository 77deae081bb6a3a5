#include "core/scale/scaled_product.h"

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/product/product_program.h"
#include "core/scale/scaled_forms.h"

namespace shiftdiv {

int Count_Adders(const Program& program) {
  int adders = 0;
  for (const Statement& s : program.statements)
    for (const Node& node : s.nodes)
      adders += node.op == Op::Add || node.op == Op::Sub;
  return adders;
}

namespace {

using namespace scaled;

// The program's y at x, its word read as two's complement where the
// program is signed.
Wide Value_At(const Program& p, Wide x) {
  const std::uint64_t pattern =
      p.input_signed ? Input_Pattern(p, static_cast<std::int64_t>(x))
                     : static_cast<std::uint64_t>(x);
  const Wide y = Evaluate_Modular(p, pattern);
  if (!p.input_signed || y < Power_Of_Two_Wide(p.width - 1)) return y;
  return y - Power_Of_Two_Wide(p.width);
}

// The program is checked against the rounding on every x up to 16 bits
// and on samples beyond, ends included: a guard against a fault in the
// building, not the proof.
void Check_Samples(const Request& r, const Program& p) {
  const Wide low = r.halves.front().first, high = r.halves.back().last;
  std::vector<Wide> xs;
  if (high - low < (Wide{1} << 16)) {
    for (Wide x = low; x <= high; ++x) xs.push_back(x);
  } else {
    std::mt19937_64 random(1);
    for (Wide k = 0; k < 256; ++k) {
      for (const Wide x : {low + k, high - k, k, -k - 1})
        if (x >= low && x <= high) xs.push_back(x);
    }
    for (int i = 0; i < 4096; ++i)
      xs.push_back(low + static_cast<Wide>(random() % static_cast<std::uint64_t>(high - low + 1)));
  }
  for (const Wide x : xs) {
    const Allowed allowed = Allowed_At(r.rounding, r.c, x);
    const Wide y = Value_At(p, x);
    if (y < allowed.least || y > allowed.most)
      throw std::logic_error("a scaled product's program fails its samples");
  }
}

}  // namespace

Scaled_Product Find_Scaled_Product(const Scaled_Constant& c, Rounding rounding,
                                   int bits, bool is_signed, Target target) {
  if (bits < 1 || bits > 32 || c.denominator < 1 ||
      c.numerator < 0)
    throw std::invalid_argument("scaled product out of range");
  // A constant of a long decimal is searched as the simplest one with the
  // same roundings at every x, when it is not asked to be faithful.
  const Wide most_x = is_signed ? Power_Of_Two_Wide(bits - 1)
                                : Power_Of_Two_Wide(bits) - 1;
  const Scaled_Constant same =
      rounding == Rounding::Faithful
          ? c
          : Same_Roundings(c, rounding == Rounding::Nearest ? 2 * most_x : most_x);
  Request r{c, rounding, bits, is_signed, {}, target};
  if (is_signed) {
    r.halves.push_back({-Power_Of_Two_Wide(bits - 1), -1, true});
    r.halves.push_back({0, Power_Of_Two_Wide(bits - 1) - 1, false});
  } else {
    r.halves.push_back({0, Power_Of_Two_Wide(bits) - 1, false});
  }
  // The searches see the simpler constant; Choose_Addends takes the half
  // of x >= 0 first.
  Request search{same, rounding, bits, is_signed, r.halves, target};
  Request by_sign = search;
  if (is_signed) std::swap(by_sign.halves[0], by_sign.halves[1]);
  Plans plans;
  std::optional<Candidate> best;
  Best_Division_Form(search, plans, best);
  // x * 1/d rounded as C rounds x / d is that division itself, in the
  // division's own words.
  const bool division = same.numerator == 1 &&
                        (rounding == (is_signed ? Rounding::Zero : Rounding::Floor));
  if (!(division && best)) Best_Shift_Forms(by_sign, plans, same, 0, best);
  Best_Split_Form(search, plans, best);
  Best_Divided_Split_Form(search, plans, best);
  const Wide whole = same.numerator / same.denominator;
  if (whole > 0 && whole < Most_Multiplier && same.denominator > 1) {
    const Scaled_Constant fraction{same.text, same.decimal, same.frac,
                                   same.numerator % same.denominator,
                                   same.denominator};
    Best_Shift_Forms(by_sign, plans, fraction, whole, best);
  }
  if (!best)
    throw No_Scaled_Program("no proven program in 64-bit words for x * " +
                            c.text + " rounded " + Rounding_Name(rounding) +
                            " on " + std::to_string(bits) + "-bit x");
  // The roundings are c's own; so is their error.
  if (same.denominator != c.denominator) {
    const std::optional<Fraction> e = Rounding_Error(r, rounding);
    if (!e)
      throw No_Scaled_Program("the error of x * " + c.text +
                              " passes what the bounds settle");
    best->max_error = *e;
  }
  Check_Samples(r, best->program);
  Scaled_Product result;
  result.constant = c;
  result.rounding = rounding;
  result.bits = bits;
  result.is_signed = is_signed;
  result.program = std::move(best->program);
  result.ops = best->ops;
  result.target = target;
  result.cost = best->cost;
  result.adders = best->adders;
  result.proof = best->proof;
  result.method = best->method;
  result.max_error = best->max_error;
  // y never falls on either half, so its extremes are at their ends.
  result.least = result.most = Value_At(result.program, r.halves.front().first);
  for (const Half& h : r.halves) {
    for (const Wide x : {h.first, h.last}) {
      result.least = std::min(result.least, Value_At(result.program, x));
      result.most = std::max(result.most, Value_At(result.program, x));
    }
  }
  result.result_signed = result.least < 0;
  int need = 1;
  while (Power_Of_Two_Wide(need - (result.result_signed ? 1 : 0)) <= result.most ||
         (result.result_signed && -Power_Of_Two_Wide(need - 1) > result.least))
    ++need;
  result.result_bits = need;
  return result;
}

}  // namespace shiftdiv
