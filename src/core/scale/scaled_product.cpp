#include "core/scale/scaled_product.h"

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/product/product_program.h"
#include "core/product/shift_add_search.h"
#include "core/signed_digits.h"

namespace shiftdiv {

int Count_Adders(const Program& program) {
  int adders = 0;
  for (const Statement& s : program.statements)
    for (const Node& node : s.nodes)
      adders += node.op == Op::Add || node.op == Op::Sub;
  return adders;
}

namespace {

// The products' multipliers stay within what the shift-and-add search
// takes, and shifts within what Proven_Addends settles.
constexpr Wide Most_Multiplier = Wide{1} << 32;
constexpr int Most_Shift = 60;
// Product searches of one constant part: each takes up to a tenth of a
// second for a 32-bit multiplier.
constexpr int Most_Searched = 32;

// The x of one sign, which one rounding rule covers.
struct Half {
  Wide first = 0;
  Wide last = 0;
  bool negative = false;
};

struct Request {
  const Scaled_Constant& c;
  Rounding rounding;
  int bits;
  bool is_signed;
  std::vector<Half> halves;
  Target target = Target::Generic;
};

struct Candidate {
  Program program;
  int cost = 0;  // on the target; the operations on the generic one
  int ops = 0;
  int adders = 0;
  Proof proof = Proof::Bound;
  Scaled_Product::Method method = Scaled_Product::Method::Shift;
  Fraction max_error;
};

bool Cheaper(const Candidate& a, const Candidate& b) {
  return std::tie(a.cost, a.ops, a.adders) < std::tie(b.cost, b.ops, b.adders);
}

void Count(Candidate& c, Target target) {
  const std::size_t end = c.program.statements.size();
  c.ops = Count_Ops(c.program, 0, end);
  c.adders = Count_Adders(c.program);
  c.cost = Program_Cost(c.program, 0, end, target);
}

// x * m with the fewest operations, as --multiply finds it; one search
// per m.
class Plans {
 public:
  const Shift_Add_Plan& Of(std::uint64_t m) {
    auto found = plans_.find(m);
    if (found == plans_.end())
      found = plans_
                  .emplace(m, Fewest_Adders_At_Its_Operations(
                                  m, Find_Shift_Add_Plan(
                                         m, Product_Measure::Operations)))
                  .first;
    return found->second;
  }

 private:
  std::map<std::uint64_t, Shift_Add_Plan> plans_;
};

// The integers in [low, high] with the fewest nonzero signed digits (and
// those with one more), at most `limit`: the multipliers whose products
// cost least. Each step takes the leading digit +-2^k and leaves a rest
// below 2^k in magnitude.
void Sparse_In(Wide low, Wide high, int digits, int top, Wide base,
               std::set<Wide>& out, std::size_t limit) {
  if (out.size() >= limit) return;
  if (low <= 0 && high >= 0) out.insert(base);
  if (digits == 0) return;
  for (int k = top; k >= 0; --k) {
    const Wide power = Power_Of_Two_Wide(k);
    for (const Wide v : {power, -power}) {
      // The rest, in [low - v, high - v], within (-2^k, 2^k).
      const Wide rest_low = std::max(low - v, -power + 1);
      const Wide rest_high = std::min(high - v, power - 1);
      if (rest_low > rest_high) continue;
      Sparse_In(rest_low, rest_high, digits - 1, k - 1, base + v, out, limit);
    }
  }
}

std::vector<Wide> Sparsest(Wide low, Wide high, std::size_t limit) {
  int top = 0;
  while (Power_Of_Two_Wide(top) <= high) ++top;
  for (int digits = 1; digits <= 8; ++digits) {
    std::set<Wide> found;
    Sparse_In(low, high, digits, top, 0, found, limit);
    if (!found.empty()) {
      // One digit more gives the search for shared terms its chance.
      Sparse_In(low, high, digits + 1, top, 0, found, limit);
      return {found.begin(), found.end()};
    }
  }
  return {};
}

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

std::int32_t Constant_Node(Statement& s, const Program& p, Wide v) {
  const Wide mod = Power_Of_Two_Wide(p.width);
  const Wide pattern = Floor_Mod(v, mod);
  return Append_Node(s, Op::Const, -1, -1, static_cast<std::uint64_t>(pattern));
}

// Adds v to the last node of s: an addition, or the subtraction of -v.
void Add_Constant(Statement& s, const Program& p, Wide v) {
  if (v == 0) return;
  const auto last = static_cast<std::int32_t>(s.nodes.size() - 1);
  if (v > 0) {
    Append_Node(s, Op::Add, last, Constant_Node(s, p, v));
  } else {
    Append_Node(s, Op::Sub, last, Constant_Node(s, p, -v));
  }
}

// The statement `name` = x * m, from m's plan (a constant 0 for m = 0).
void Append_Product(Program& p, Plans& plans, Wide m, const char* name) {
  if (m == 0) {
    Statement s;
    s.name = name;
    Append_Node(s, Op::Const, -1, -1, 0);
    p.statements.push_back(std::move(s));
    return;
  }
  Plan_Use use;
  use.result = name;
  Append_Plan(p, plans.Of(static_cast<std::uint64_t>(m)), use);
}

// The sign mask's bias: c = (x >>> (width - 1)) & bias, bias for x < 0
// and 0 for x >= 0, as a statement of its own.
std::size_t Append_Sign_Bias(Program& p, Wide bias) {
  Statement s;
  s.name = "c";
  const std::int32_t mask =
      Append_Node(s, Op::Sar, Append_Node(s, Op::Input), -1,
                  static_cast<std::uint64_t>(p.width - 1));
  // A bias of -1 is the mask itself.
  if (Floor_Mod(bias, Power_Of_Two_Wide(p.width)) != Power_Of_Two_Wide(p.width) - 1)
    Append_Node(s, Op::And, mask, Constant_Node(s, p, bias));
  p.statements.push_back(std::move(s));
  return p.statements.size() - 1;
}

void Add_Value(Statement& s, std::size_t statement) {
  const auto last = static_cast<std::int32_t>(s.nodes.size() - 1);
  Append_Node(s, Op::Add, last,
              Append_Node(s, Op::Value, -1, -1, statement));
}

// The least width of 32 and 64 whose words hold v (as two's complement
// where signed), or 0.
int Word_For(Wide least, Wide most, bool is_signed) {
  for (const int w : {32, 64}) {
    const Wide top = Power_Of_Two_Wide(is_signed ? w - 1 : w);
    if (most < top && least >= (is_signed ? -top : Wide{0})) return w;
  }
  return 0;
}

// The addends of y = floor((x m + a) / 2^s) for each half, chosen: one a
// for every x where the halves share one, else a for x >= 0 and a + bias
// below.
struct Addends {
  Wide a = 0;
  Wide bias = 0;
};
std::optional<Addends> Choose_Addends(const Request& r,
                                      const Scaled_Constant& part, Wide m,
                                      int s) {
  std::vector<Addend_Range> ranges;
  for (const Half& h : r.halves) {
    const auto range = Proven_Addends(
        part, Rule_For(r.rounding, part, h.negative), m, s, h.first, h.last);
    if (!range || range->Empty()) return std::nullopt;
    ranges.push_back(*range);
  }
  const auto nearest = [](const Addend_Range& range, Wide to) {
    return std::min(std::max(to, range.least), range.most);
  };
  // Unsigned: x m + a must not be negative at x = 0.
  if (!r.is_signed) {
    if (ranges[0].most < 0) return std::nullopt;
    return Addends{nearest(ranges[0], 0), 0};
  }
  const Addend_Range& positive = ranges[0];
  const Addend_Range& negative = ranges[1];
  const Addend_Range shared{std::max(positive.least, negative.least),
                            std::min(positive.most, negative.most)};
  if (!shared.Empty()) return Addends{nearest(shared, 0), 0};
  const Wide a = nearest(positive, 0);
  return Addends{a, nearest(negative, a) - a};
}

// y = floor((x m + a) / 2^s), for the constant part, into statements
// named `result` (and p, c before it), in a word that holds x m + a.
std::optional<Program> Shift_Form_Program(const Request& r, Plans& plans,
                                          Wide m, int s, const Addends& add,
                                          const char* result) {
  // x m + a is linear on each half: its extremes are at the halves' ends.
  Wide lowest = add.a, highest = add.a;
  for (const Half& h : r.halves) {
    for (const Wide x : {h.first, h.last}) {
      const Wide v = x * m + add.a + (h.negative ? add.bias : 0);
      lowest = std::min(lowest, v);
      highest = std::max(highest, v);
    }
  }
  const int width = Word_For(lowest, highest, r.is_signed);
  if (width == 0) return std::nullopt;
  Program p;
  p.input_bits = r.bits;
  p.input_signed = r.is_signed;
  p.width = width;
  std::optional<std::size_t> bias;
  if (add.bias != 0) bias = Append_Sign_Bias(p, add.bias);
  Append_Product(p, plans, m, s == 0 ? result : "p");
  Add_Constant(p.statements.back(), p, add.a);
  if (bias) Add_Value(p.statements.back(), *bias);
  if (s > 0) {
    Statement y;
    y.name = result;
    Append_Node(y, r.is_signed ? Op::Sar : Op::Shr,
                Append_Node(y, Op::Value, -1, -1, p.statements.size() - 1), -1,
                static_cast<std::uint64_t>(s));
    p.statements.push_back(std::move(y));
  }
  return p;
}

// The largest |y - x c| of the shift form over every x.
std::optional<Fraction> Shift_Form_Error(const Request& r, Wide m, int s,
                                         const Addends& add) {
  std::optional<Fraction> worst;
  for (const Half& h : r.halves) {
    const auto e = Largest_Error(r.c, m, add.a + (h.negative ? add.bias : 0),
                                 s, h.first, h.last);
    if (!e) return std::nullopt;
    worst = worst ? Larger(*worst, *e) : *e;
  }
  return worst;
}

// The cheapest y = floor((x m + a) / 2^s) over s = 0..60 for the constant
// part (all of c, or its fraction with `extra` operations to follow), the
// multipliers tried being floor(2^s c) and its neighbours, and where many
// m are proven for one s, the sparsest of them.
void Best_Shift_Forms(const Request& r, Plans& plans,
                      const Scaled_Constant& part, Wide whole,
                      std::optional<Candidate>& best) {
  const Wide q = part.numerator / part.denominator;
  const Wide rest = part.numerator % part.denominator;
  // y = whole x + the part's y: a product and an addition more.
  const int extra =
      whole == 0 ? 0 : Least_Product_Ops(static_cast<std::uint64_t>(whole)) + 1;
  struct Form {
    int least;
    int digit_ops;  // of m's signed-digit plan, which the search may beat
    Wide m;
    int s;
    Addends add;
  };
  std::vector<Form> forms;
  // Past about 20 bits beyond x, the run of proven m grows with 2^s but
  // keeps its width relative to 2^s c, so its sparsest members are those
  // of a smaller s shifted left, and dearer.
  for (int s = 0; s <= std::min(Most_Shift, r.bits + 20); ++s) {
    const Wide power = Power_Of_Two_Wide(s);
    const Wide centre = power * q + power * rest / part.denominator;
    if (centre >= 2 * Most_Multiplier) break;
    const auto feasible = [&](Wide m) {
      return m >= 0 && m < Most_Multiplier &&
             Choose_Addends(r, part, m, s).has_value();
    };
    std::set<Wide> tried;
    for (Wide m = centre - 1; m <= centre + 2; ++m)
      if (feasible(m)) tried.insert(m);
    if (tried.empty()) continue;
    // Where the proven m run wider than the neighbours, the run's ends by
    // doubling and halving steps, and its sparsest members.
    const auto run_end = [&](Wide from, Wide direction) {
      Wide step = 1;
      while (feasible(from + direction * step)) {
        from += direction * step;
        step *= 2;
      }
      // from is proven and from + step is not.
      while (step > 1) {
        step /= 2;
        if (feasible(from + direction * step)) from += direction * step;
      }
      return from;
    };
    const Wide from = run_end(*tried.begin(), -1);
    const Wide to = run_end(*tried.rbegin(), 1);
    for (const Wide m : Sparsest(from, to, 24))
      if (feasible(m)) tried.insert(m);
    for (const Wide m : tried) {
      const std::optional<Addends> add = Choose_Addends(r, part, m, s);
      const int least = Least_Product_Ops(static_cast<std::uint64_t>(m)) +
                        (add->a != 0) + (s > 0) + (add->bias != 0 ? 2 : 0) +
                        extra;
      forms.push_back({least, Signed_Digit_Plan(static_cast<std::uint64_t>(m)).ops,
                       m, s, *add});
    }
  }
  // The products are searched for in order of their least cost, then of
  // their signed digits' cost, until none left can be cheaper than the
  // best found or the searches run out.
  std::stable_sort(forms.begin(), forms.end(), [](const Form& a, const Form& b) {
    return std::tie(a.least, a.digit_ops) < std::tie(b.least, b.digit_ops);
  });
  int searched = 0;
  for (const Form& form : forms) {
    // On a chip a product's least cost is not known, only its operations.
    if (best && ((r.target == Target::Generic && form.least > best->ops) ||
                 searched == Most_Searched))
      break;
    ++searched;
    std::optional<Program> p = Shift_Form_Program(
        r, plans, form.m, form.s, form.add, whole == 0 ? "y" : "f");
    if (!p) continue;
    if (whole != 0) {
      const std::size_t fraction = p->statements.size() - 1;
      Statement y;
      y.name = "y";
      Append_Node(y, Op::Value, -1, -1, fraction);
      const auto last = static_cast<std::int32_t>(y.nodes.size() - 1);
      if (whole == 1) {
        Append_Node(y, Op::Add, last, Append_Node(y, Op::Input));
      } else {
        Append_Product(*p, plans, whole, "w");
        Add_Value(y, p->statements.size() - 1);
      }
      p->statements.push_back(std::move(y));
    }
    Candidate c;
    c.program = std::move(*p);
    Count(c, r.target);
    if (best && !Cheaper(c, *best)) continue;
    // The error of y is the part's, the whole part being exact.
    const auto e = Shift_Form_Error(
        Request{part, r.rounding, r.bits, r.is_signed, r.halves, r.target},
        form.m,
        form.s, form.add);
    if (!e) continue;
    c.max_error = *e;
    best = std::move(c);
  }
}

// The largest error of the exact rounding floor((x A + beta) / B), beta
// that of each half's rule.
std::optional<Fraction> Rounding_Error(const Request& r, Rounding rounding) {
  std::optional<Fraction> worst;
  for (const Half& h : r.halves) {
    const Wide beta = Rule_For(rounding, r.c, h.negative).low;
    const auto e = Largest_Rounding_Error(r.c, beta, h.first, h.last);
    if (!e) return std::nullopt;
    worst = worst ? Larger(*worst, *e) : *e;
  }
  return worst;
}

// Renames a name the program assigns, so that a statement put before it
// keeps a name of its own.
std::string Free_Name(const Program& p, const std::string& wanted) {
  for (const Statement& s : p.statements)
    if (s.name == wanted) return Free_Name(p, wanted + "n");
  return wanted;
}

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
  Request r{c, rounding, bits, is_signed, {}, target};
  if (is_signed) {
    r.halves.push_back({0, Power_Of_Two_Wide(bits - 1) - 1, false});
    r.halves.push_back({-Power_Of_Two_Wide(bits - 1), -1, true});
    // Ordered low to high for the word bounds.
    std::swap(r.halves[0], r.halves[1]);
  } else {
    r.halves.push_back({0, Power_Of_Two_Wide(bits) - 1, false});
  }
  // Choose_Addends takes the half of x >= 0 first.
  Request by_sign = r;
  if (is_signed) std::swap(by_sign.halves[0], by_sign.halves[1]);
  Plans plans;
  std::optional<Candidate> best;
  Best_Division_Form(r, plans, best);
  // x * 1/d rounded as C rounds x / d is that division itself, in the
  // division's own words.
  const bool division = c.numerator == 1 &&
                        (rounding == (is_signed ? Rounding::Zero : Rounding::Floor));
  if (!(division && best)) Best_Shift_Forms(by_sign, plans, c, 0, best);
  Best_Split_Form(r, plans, best);
  const Wide whole = c.numerator / c.denominator;
  if (whole > 0 && whole < Most_Multiplier && c.denominator > 1) {
    const Scaled_Constant fraction{c.text, c.decimal, c.frac,
                                   c.numerator % c.denominator, c.denominator};
    Best_Shift_Forms(by_sign, plans, fraction, whole, best);
  }
  if (!best)
    throw No_Scaled_Program("no proven program in 64-bit words for x * " +
                            c.text + " rounded " + Rounding_Name(rounding) +
                            " on " + std::to_string(bits) + "-bit x");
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
