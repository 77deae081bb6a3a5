// The forms built on divisions: n = x A + beta divided exactly by B, x's
// halves apart for B = 2^k, and x = B h + l by the exact division of x.
#include <algorithm>
#include <utility>

#include "core/exact/exact_division.h"
#include "core/product/product_program.h"
#include "core/scale/scale_bounds.h"
#include "core/scale/scaled_forms.h"
#include "core/signed_digits.h"

namespace shiftdiv {
namespace scaled {

namespace {

// A candidate that computes the rounding's own floor((x A + beta) / B)
// exactly takes best's place when cheaper, with that rounding's error.
void Offer_Exact(const Request& r, Rounding rounding, Candidate c,
                 std::optional<Candidate>& best) {
  if (best && !Cheaper(c, *best)) return;
  const std::optional<Fraction> e = Rounding_Error(r, rounding);
  if (!e) return;
  c.max_error = *e;
  best = std::move(c);
}

// Whether a division program d computes the same in words of `width`
// bits: at its own width, or narrower where its statements stay in range
// and no bitwise operation sees a value that would wrap differently.
bool Reads_The_Same_In(const Program& d, int width) {
  return d.width == width ||
         (d.width < width && d.statements_in_range && !Has_Op(d, Op::And) &&
          !Has_Op(d, Op::Xor) && !Has_Op(d, Op::Or) && !Has_Op(d, Op::Table));
}

// Statements [0, count) of d after p's, reading statement `input` of p
// for d's x (x itself when there is none), and d's tables.
void Append_Division(Program& p, const Program& d, std::size_t count,
                     std::optional<std::size_t> input) {
  const std::size_t base = p.statements.size();
  for (std::size_t i = 0; i < count; ++i) {
    Statement s = d.statements[i];
    for (Node& node : s.nodes) {
      if (node.op == Op::Input && input) {
        node.op = Op::Value;
        node.imm = *input;
      } else if (node.op == Op::Value) {
        node.imm += base;
      }
    }
    p.statements.push_back(std::move(s));
  }
  p.tables = d.tables;
}

}  // namespace

// n = x A + beta (+ B K, so that n >= 0 for signed x, and + the sign's
// bias where the halves' rules differ), then floor(n / B) by the exact
// division of n's width, then y = q - K; for signed x rounded toward zero
// C's own x A / B, the signed division of n = x A. An A of 2^32 or more
// is W B + R: n takes R, and y adds W x.
void Best_Division_Form(const Request& r, Plans& plans,
                        std::optional<Candidate>& best) {
  const Wide b = r.c.denominator;
  const Wide whole =
      r.c.numerator >= Most_Multiplier ? r.c.numerator / b : Wide{0};
  const Wide a = whole > 0 ? r.c.numerator % b : r.c.numerator;
  if (a <= 0 || a >= Most_Multiplier || whole >= Most_Multiplier || b < 2 ||
      b >= Most_Multiplier)
    return;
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
  // The program computes in a machine word, 32 or 64 bits, that holds n,
  // W x and y as well.
  const Wide y_low = Floor_Div(least_n, b) - offset + std::min<Wide>(whole * low, 0);
  const Wide y_high = Floor_Div(most_n, b) - offset + whole * high;
  const int y_width =
      Word_For(std::min({y_low, whole * low, Wide{0}}),
               std::max({y_high, whole * high, Wide{0}}), r.is_signed);
  if (y_width == 0) return;
  const int width = std::max(d.width <= 32 ? 32 : 64, y_width);
  if (!Reads_The_Same_In(d, width)) return;
  Program p = Scaled_Program(r, width);
  std::optional<std::size_t> sign;
  if (bias != 0) sign = Append_Sign_Bias(p, bias);
  const std::string n_name = Free_Name(d, "n");
  Append_Product(p, plans, a, n_name.c_str());
  Add_Constant(p.statements.back(), p, beta);
  if (sign) Add_Value(p.statements.back(), *sign);
  const std::size_t n = p.statements.size() - 1;
  Append_Division(p, d, division.layout.quotient_end, n);
  if (offset != 0 || whole != 0) {
    const std::size_t q = p.statements.size() - 1;
    Statement y;
    y.name = "y";
    Append_Node(y, Op::Value, -1, -1, q);
    Add_Constant(y, p, -offset);
    if (whole != 0) {
      Append_Product(p, plans, whole, "w");
      Add_Value(y, p.statements.size() - 1);
    }
    p.statements.push_back(std::move(y));
  } else {
    p.statements.back().name = "y";
  }
  Candidate c;
  c.program = std::move(p);
  Count(c, r.target);
  c.proof = division.proof;
  c.method = Scaled_Product::Method::Division;
  Offer_Exact(r, rounding, std::move(c), best);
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
  Program p = Scaled_Program(r, width);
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
  Offer_Exact(r, rounding, std::move(c), best);
}

namespace {

// v = floor((l m + a(x)) / 2^s) for l in [0, B - 1], a(x) = a, or a + bias
// for negative x.
struct Small_Shift {
  Wide m = 0;
  int s = 0;
  Wide a = 0;
  Wide bias = 0;
  int ops = 0;
};

// The cheapest v above equal to floor((l A + beta(x)) / B) for every l in
// [0, B - 1], beta(x) = low for x >= 0 and high below (the same where x is
// unsigned), with l m + a(x) in [0, 2^32): m = floor(2^s A / B) or one
// more, for s up to 20 bits past l and A.
std::optional<Small_Shift> Small_Part(const Scaled_Constant& c, Wide low,
                                      Wide high, bool is_signed,
                                      Plans& plans) {
  const Wide b = c.denominator;
  const int l_bits = Bit_Length(static_cast<std::uint64_t>(b - 1));
  const int a_bits = Bit_Length(static_cast<std::uint64_t>(c.numerator));
  std::optional<Small_Shift> best;
  for (int s = 0; s <= std::min(60, l_bits + a_bits + 20); ++s) {
    const Wide power = Power_Of_Two_Wide(s);
    const Wide centre = power * c.numerator / b;
    if (centre >= Most_Multiplier) break;
    for (const Wide m : {centre, centre + 1}) {
      const auto positive = Proven_Addends(c, {low, low}, m, s, 0, b - 1);
      const auto negative =
          is_signed ? Proven_Addends(c, {high, high}, m, s, 0, b - 1) : positive;
      if (!positive || !negative || positive->Empty() || negative->Empty() ||
          positive->most < 0 || negative->most < 0)
        continue;
      const auto nearest = [](const Addend_Range& range, Wide to) {
        return std::min(std::max(to, range.least), range.most);
      };
      Small_Shift found;
      found.m = m;
      found.s = s;
      found.a = nearest(*positive, 0);
      found.bias = nearest(*negative, found.a) - found.a;
      if ((b - 1) * m + found.a + std::max<Wide>(found.bias, 0) >=
          Power_Of_Two_Wide(32))
        continue;
      const int rest = (found.a != 0) + (s > 0) + (found.bias != 0 ? 2 : 0);
      // Only a strictly cheaper m takes best's place: one whose product
      // cannot beat it even at its least cost is not searched for.
      if (best && m > 0 &&
          Least_Product_Ops(static_cast<std::uint64_t>(m)) + rest >= best->ops)
        continue;
      found.ops = (m > 0 ? plans.Of(static_cast<std::uint64_t>(m)).ops : 0) + rest;
      if (!best || found.ops < best->ops) best = found;
    }
  }
  return best;
}

// The statement `name` = statement `operand` times m.
void Append_Product_Of(Program& p, Plans& plans, Wide m, std::size_t operand,
                       const char* name) {
  if (m == 0) {
    Append_Product(p, plans, 0, name);
    return;
  }
  Plan_Use use;
  use.result = name;
  use.operand = operand;
  Append_Plan(p, plans.Of(static_cast<std::uint64_t>(m)), use);
}

}  // namespace

// For any B below 2^bits: u = x (or x + 2^(bits-1) for signed x, u A then
// being x A + K B - delta), h = floor(u / B) and l = u mod B by the exact
// division of u, so floor((x A + beta) / B) = A h + floor((A l + beta +
// delta) / B) - K for every x; the last part is a product and a shift
// proven for every l. Every word is 32 bits, where n = x A would need 64.
void Best_Divided_Split_Form(const Request& r, Plans& plans,
                             std::optional<Candidate>& best) {
  const Wide a = r.c.numerator, b = r.c.denominator;
  if (a <= 0 || a >= Most_Multiplier || b < 3 || b >= Most_Multiplier ||
      (b & (b - 1)) == 0 || b >= Power_Of_Two_Wide(r.bits))
    return;
  const Rounding rounding =
      r.rounding == Rounding::Faithful ? Rounding::Floor : r.rounding;
  const Wide lift = r.is_signed ? Power_Of_Two_Wide(r.bits - 1) : 0;
  const Wide k = (lift * a + b - 1) / b, delta = k * b - lift * a;
  const Wide low = Rule_For(rounding, r.c, false).low + delta;
  const Wide high = Rule_For(rounding, r.c, true).low + delta;
  const std::optional<Small_Shift> small =
      Small_Part(r.c, low, high, r.is_signed, plans);
  if (!small) return;
  // A h + v, before K comes off, in [0, 2^32).
  const Wide top = Power_Of_Two_Wide(r.bits) - 1;
  const Wide most = a * (top / b) + (a * (b - 1) + std::max(low, high)) / b;
  // y runs from -k (and more) to most - k.
  if (most >= Power_Of_Two_Wide(32) ||
      (r.is_signed && (most - k >= Power_Of_Two_Wide(31) ||
                       k > Power_Of_Two_Wide(31))))
    return;
  Search_Options options;
  options.target = r.target;
  Exact_Division division;
  try {
    division = Find_Exact_Division(static_cast<std::uint64_t>(b), r.bits, false,
                                   options);
  } catch (const std::invalid_argument&) {
    return;
  }
  const Program& d = division.program;
  if (d.width > 32 || !Reads_The_Same_In(d, 32)) return;
  Program p = Scaled_Program(r, 32);
  std::optional<std::size_t> sign;
  if (small->bias != 0) sign = Append_Sign_Bias(p, small->bias, Free_Name(d, "c"));
  std::optional<std::size_t> u;
  if (r.is_signed) {
    Statement lifted;
    lifted.name = Free_Name(d, "u");
    Append_Node(lifted, Op::Input);
    Add_Constant(lifted, p, lift);
    p.statements.push_back(std::move(lifted));
    u = p.statements.size() - 1;
  }
  const std::size_t base = p.statements.size();
  Append_Division(p, d, d.statements.size(), u);
  const std::size_t h = base + division.layout.quotient_end - 1;
  const std::size_t l = p.statements.size() - 1;
  Append_Product_Of(p, plans, small->m, l, small->s == 0 ? "v" : "p");
  Add_Constant(p.statements.back(), p, small->a);
  if (sign) Add_Value(p.statements.back(), *sign);
  if (small->s > 0) {
    Statement v;
    v.name = "v";
    Append_Node(v, Op::Shr,
                Append_Node(v, Op::Value, -1, -1, p.statements.size() - 1), -1,
                static_cast<std::uint64_t>(small->s));
    p.statements.push_back(std::move(v));
  }
  const std::size_t v = p.statements.size() - 1;
  Append_Product_Of(p, plans, a, h, "w");
  Statement y;
  y.name = "y";
  Append_Node(y, Op::Value, -1, -1, p.statements.size() - 1);
  Add_Value(y, v);
  Add_Constant(y, p, -k);
  p.statements.push_back(std::move(y));
  Candidate c;
  c.program = std::move(p);
  Count(c, r.target);
  c.proof = division.proof;
  c.method = Scaled_Product::Method::Split_Division;
  Offer_Exact(r, rounding, std::move(c), best);
}

}  // namespace scaled
}  // namespace shiftdiv
