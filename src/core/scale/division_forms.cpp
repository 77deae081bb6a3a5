// The forms built on divisions: n = x A + beta divided exactly by B, and
// x's halves apart for B = 2^k.
#include <algorithm>
#include <utility>

#include "core/exact/exact_division.h"
#include "core/product/product_program.h"
#include "core/scale/scaled_forms.h"

namespace shiftdiv {
namespace scaled {

// n = x A + beta (+ B K, so that n >= 0 for signed x, and + the sign's
// bias where the halves' rules differ), then floor(n / B) by the exact
// division of n's width, then y = q - K; for signed x rounded toward zero
// C's own x A / B, the signed division of n = x A.
void Best_Division_Form(const Request& r, Plans& plans,
                        std::optional<Candidate>& best) {
  const Wide a = r.c.numerator, b = r.c.denominator;
  if (a <= 0 || a >= Most_Multiplier || b < 2 || b >= Most_Multiplier) return;
  const bool truncated = r.is_signed && r.rounding == Rounding::Zero;
  // Faithful takes floor's rounding, which needs no addend.
  const Rounding rounding =
      r.rounding == Rounding::Faithful ? Rounding::Floor : r.rounding;
  const Wide low = r.halves.front().first, high = r.halves.back().last;
  Wide beta = Rule_For(rounding, r.c, false).low;
  Wide bias = 0, offset = 0;
  if (r.is_signed && !truncated) {
    bias = Rule_For(rounding, r.c, true).low - beta;
    offset = (-low * a - beta - bias + b - 1) / b;
    beta += offset * b;
  }
  const Wide least_n = truncated ? low * a : low * a + beta + bias;
  const Wide most_n = high * a + beta;
  int n_bits = 1;
  while (Power_Of_Two_Wide(n_bits - (truncated ? 1 : 0)) <= most_n ||
         (truncated && -Power_Of_Two_Wide(n_bits - 1) > least_n))
    ++n_bits;
  if (n_bits > 64 || least_n < (truncated ? -Power_Of_Two_Wide(63) : 0)) return;
  Exact_Division division;
  try {
    Search_Options options;
    options.target = r.target;
    // x * 1/d is the division itself, searched as --exact searches it; for
    // other A the division is one candidate of several, and its proof by
    // run ends, up to seconds for a wide n, gets a smaller share.
    if (a != 1) options.run_end_budget = std::uint64_t{1} << 24;
    division = Find_Exact_Division(static_cast<std::uint64_t>(b), n_bits,
                                   truncated, options);
  } catch (const std::invalid_argument&) {
    return;
  }
  const Program& d = division.program;
  const int width = std::max(d.width, 32);
  if (d.width < 32 && !d.statements_in_range) return;
  // A narrower division reads the same in a wider word only where no
  // bitwise operation sees a value that wraps differently.
  if (d.width < width && (Has_Op(d, Op::And) || Has_Op(d, Op::Xor) ||
                          Has_Op(d, Op::Or) || Has_Op(d, Op::Table)))
    return;
  Program p;
  p.input_bits = r.bits;
  p.input_signed = r.is_signed;
  p.width = width;
  std::optional<std::size_t> sign;
  if (bias != 0) sign = Append_Sign_Bias(p, bias);
  const std::string n_name = Free_Name(d, "n");
  Append_Product(p, plans, a, n_name.c_str());
  Add_Constant(p.statements.back(), p, beta);
  if (sign) Add_Value(p.statements.back(), *sign);
  const std::size_t n = p.statements.size() - 1;
  const std::size_t base = p.statements.size();
  for (std::size_t i = 0; i < division.layout.quotient_end; ++i) {
    Statement s = d.statements[i];
    for (Node& node : s.nodes) {
      if (node.op == Op::Input) {
        node.op = Op::Value;
        node.imm = n;
      } else if (node.op == Op::Value) {
        node.imm += base;
      }
    }
    p.statements.push_back(std::move(s));
  }
  p.tables = d.tables;
  if (offset != 0) {
    Statement y;
    y.name = "y";
    Append_Node(y, Op::Value, -1, -1, p.statements.size() - 1);
    Add_Constant(y, p, -offset);
    p.statements.push_back(std::move(y));
  } else {
    p.statements.back().name = "y";
  }
  Candidate c;
  c.program = std::move(p);
  Count(c, r.target);
  c.proof = division.proof;
  c.method = Scaled_Product::Method::Division;
  if (best && !Cheaper(c, *best)) return;
  const std::optional<Fraction> e = Rounding_Error(r, rounding);
  if (!e) return;
  c.max_error = *e;
  best = std::move(c);
}

// For B = 2^k: x = 2^k h + l with h = floor(x / 2^k) (an arithmetic shift
// for signed x) and l = x mod 2^k, so floor((x A + beta) / 2^k) = A h +
// floor((A l + beta) / 2^k) for every integer x: two products of A, each
// far below x A, which keeps a 32-bit x in 32-bit words where x A is not.
void Best_Split_Form(const Request& r, Plans& plans,
                     std::optional<Candidate>& best) {
  const Wide a = r.c.numerator, b = r.c.denominator;
  int k = 0;
  while (Power_Of_Two_Wide(k) < b) ++k;
  if (a <= 0 || a >= Most_Multiplier || b < 2 || Power_Of_Two_Wide(k) != b ||
      k >= r.bits)
    return;
  const Rounding rounding =
      r.rounding == Rounding::Faithful ? Rounding::Floor : r.rounding;
  const Wide beta = Rule_For(rounding, r.c, false).low;
  const Wide bias = r.is_signed ? Rule_For(rounding, r.c, true).low - beta : 0;
  const Wide low = r.halves.front().first, high = r.halves.back().last;
  // The words hold A h at both ends, A l + beta + bias and y.
  const Wide most_l = a * (b - 1) + beta + std::max<Wide>(bias, 0);
  const Wide y_low = Floor_Div(low * a + beta + bias, b);
  const Wide y_high = Floor_Div(high * a + beta, b);
  const int width =
      Word_For(std::min({Floor_Div(low, b) * a, y_low, Wide{0}}),
               std::max({Floor_Div(high, b) * a, most_l, y_high}), r.is_signed);
  if (width == 0) return;
  Program p;
  p.input_bits = r.bits;
  p.input_signed = r.is_signed;
  p.width = width;
  std::optional<std::size_t> sign;
  if (bias != 0) sign = Append_Sign_Bias(p, bias);
  Statement h;
  h.name = "h";
  Append_Node(h, r.is_signed ? Op::Sar : Op::Shr, Append_Node(h, Op::Input), -1,
              static_cast<std::uint64_t>(k));
  p.statements.push_back(std::move(h));
  const std::size_t high_part = p.statements.size() - 1;
  Statement l;
  l.name = "l";
  Append_Node(l, Op::And, Append_Node(l, Op::Input),
              Constant_Node(l, p, b - 1));
  p.statements.push_back(std::move(l));
  Plan_Use use;
  use.result = "u";
  use.operand = p.statements.size() - 1;
  Append_Plan(p, plans.Of(static_cast<std::uint64_t>(a)), use);
  Add_Constant(p.statements.back(), p, beta);
  if (sign) Add_Value(p.statements.back(), *sign);
  Statement v;
  v.name = "v";
  Append_Node(v, Op::Shr,
              Append_Node(v, Op::Value, -1, -1, p.statements.size() - 1), -1,
              static_cast<std::uint64_t>(k));
  p.statements.push_back(std::move(v));
  const std::size_t fraction = p.statements.size() - 1;
  use.result = "w";
  use.operand = high_part;
  Append_Plan(p, plans.Of(static_cast<std::uint64_t>(a)), use);
  Statement y;
  y.name = "y";
  Append_Node(y, Op::Value, -1, -1, p.statements.size() - 1);
  Add_Value(y, fraction);
  p.statements.push_back(std::move(y));
  Candidate c;
  c.program = std::move(p);
  Count(c, r.target);
  c.method = Scaled_Product::Method::Split;
  if (best && !Cheaper(c, *best)) return;
  const std::optional<Fraction> e = Rounding_Error(r, rounding);
  if (!e) return;
  c.max_error = *e;
  best = std::move(c);
}

}  // namespace scaled
}  // namespace shiftdiv
