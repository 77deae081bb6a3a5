#include "core/exact/monotone_quotient.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace shiftdiv {

// f(v) = sum of c_i floor(v / 2^j_i) grows by the sum of c_i over j_i <= t
// where v + 1 is an odd multiple of 2^t: it never falls as v grows
// exactly when no such prefix sum is negative.
bool Never_Falls(std::vector<Shifted> terms) {
  std::sort(terms.begin(), terms.end(),
            [](const Shifted& a, const Shifted& b) { return a.shift < b.shift; });
  int sum = 0;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    sum += terms[i].sign;
    const bool last_of_shift =
        i + 1 == terms.size() || terms[i + 1].shift != terms[i].shift;
    if (last_of_shift && sum < 0) return false;
  }
  return true;
}

namespace {

// A value read by a statement: the input, or an earlier statement.
using Leaf = std::size_t;
constexpr Leaf Input_Leaf = Division_Layout::From_Input;

// Collects node i as sign times a sum of +-(leaf >> j) over one leaf;
// false for any other shape.
bool Collect(const std::vector<Node>& nodes, std::int32_t i, int sign,
             Op shift_op, std::optional<Leaf>& leaf,
             std::vector<Shifted>& terms) {
  const Node& n = nodes[i];
  auto read = [&](const Node& at, std::uint64_t shift) {
    if ((at.op != Op::Input && at.op != Op::Value) || shift > 64) return false;
    const Leaf l = at.op == Op::Input ? Input_Leaf : at.imm;
    if (leaf && *leaf != l) return false;
    leaf = l;
    terms.push_back({sign, static_cast<int>(shift)});
    return true;
  };
  switch (n.op) {
    case Op::Input:
    case Op::Value: return read(n, 0);
    case Op::Add:
      return Collect(nodes, n.a, sign, shift_op, leaf, terms) &&
             Collect(nodes, n.b, sign, shift_op, leaf, terms);
    case Op::Sub:
      return Collect(nodes, n.a, sign, shift_op, leaf, terms) &&
             Collect(nodes, n.b, -sign, shift_op, leaf, terms);
    default:
      return n.op == shift_op && n.a >= 0 && read(nodes[n.a], n.imm);
  }
}

// How far f can fall, f(v) - f(v') for v' >= v - fall_of_v: f(v) is
// C v - sum of c_i frac_i with each frac_i in [0, 1 - 2^-j_i], so at most
// C fall_of_v + sum of |c_i| (1 - 2^-j_i), worked out over 2^64; nullopt
// when C < 0 or the bound passes Most_Checked_Runs.
std::optional<Wide> Fall(const std::vector<Shifted>& terms, Wide fall_of_v) {
  if (fall_of_v == 0 && Never_Falls(terms)) return 0;
  const Wide one = Power_Of_Two_Wide(64);
  Wide slope = 0, loss = 0;
  for (const Shifted& term : terms) {
    const Wide part = Power_Of_Two_Wide(64 - term.shift);
    slope += term.sign * part;
    loss += one - part;
  }
  if (slope < 0 || fall_of_v > Most_Checked_Runs) return std::nullopt;
  const Wide fall = (fall_of_v * slope + loss) / one;
  if (fall > Most_Checked_Runs) return std::nullopt;
  return fall;
}

// The slope c of node i when it is c n + constant exactly, made of left
// shifts, additions and subtractions of such values and constants; slope
// gives each leaf's, nullopt for a leaf that is not affine in n.
std::optional<Wide> Affine_Slope(
    const std::vector<Node>& nodes, std::int32_t i,
    const std::function<std::optional<Wide>(Leaf)>& slope) {
  const Node& n = nodes[i];
  auto operand = [&](std::int32_t at) {
    return at >= 0 && at < i ? Affine_Slope(nodes, at, slope)
                             : std::optional<Wide>();
  };
  switch (n.op) {
    case Op::Input:
      return slope(Input_Leaf);
    case Op::Value:
      return slope(n.imm);
    case Op::Const:
      return Wide{0};
    case Op::Shl: {
      const std::optional<Wide> a = operand(n.a);
      if (!a || n.imm > 32 || *a > Most_Checked_Runs * Most_Checked_Runs)
        return std::nullopt;
      return *a * Power_Of_Two_Wide(static_cast<int>(n.imm));
    }
    case Op::Add:
    case Op::Sub: {
      const std::optional<Wide> a = operand(n.a), b = operand(n.b);
      if (!a || !b) return std::nullopt;
      return n.op == Op::Add ? *a + *b : *a - *b;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<Shift_Sum> As_Shift_Sum(const Statement& statement,
                                      bool arithmetic) {
  std::optional<Leaf> leaf;
  Shift_Sum sum;
  const std::vector<Node>& nodes = statement.nodes;
  const Op shift_op = arithmetic ? Op::Sar : Op::Shr;
  // (v + c) >> j, nodes v, c, +, >>.
  if (nodes.size() == 4 && nodes[3].op == shift_op && nodes[3].a == 2 &&
      nodes[2].op == Op::Add && nodes[2].a == 0 && nodes[2].b == 1 &&
      (nodes[0].op == Op::Input || nodes[0].op == Op::Value) &&
      nodes[1].op == Op::Const && nodes[3].imm < 64) {
    sum.leaf = nodes[0].op == Op::Input ? Input_Leaf : nodes[0].imm;
    sum.terms = {{1, static_cast<int>(nodes[3].imm)}};
    sum.offset = nodes[1].imm;
    return sum;
  }
  if (statement.nodes.empty() ||
      !Collect(statement.nodes, static_cast<std::int32_t>(statement.nodes.size()) - 1, 1,
               arithmetic ? Op::Sar : Op::Shr, leaf, sum.terms))
    return std::nullopt;
  sum.leaf = *leaf;
  return sum;
}

Monotone_Quotient::Monotone_Quotient(const Program& program,
                                     const Division_Layout& layout,
                                     std::uint64_t divisor)
    : program_(program), layout_(layout), divisor_(divisor),
      evaluator_(program) {
  const bool from_input = layout.dividend == Division_Layout::From_Input;
  // fall[s]: how far statement s can fall as n grows, if it is in the chain.
  std::vector<std::optional<Wide>> fall(layout.quotient + 1);
  auto fall_of = [&](Leaf leaf) -> std::optional<Wide> {
    if (leaf == Input_Leaf) return from_input ? std::optional<Wide>(0)
                                              : std::nullopt;
    return leaf < fall.size() ? fall[leaf] : std::nullopt;
  };
  if (!from_input) fall[layout.dividend] = 0;
  first_ = from_input ? 0 : layout.dividend + 1;
  // slope[s]: c where statement s is c n + constant exactly, such as a
  // product n * m + a, which never falls when c >= 0.
  std::vector<std::optional<Wide>> slope(layout.quotient + 1);
  if (!from_input) slope[layout.dividend] = 1;
  const auto slope_of = [&](Leaf leaf) -> std::optional<Wide> {
    if (leaf == Input_Leaf)
      return from_input ? std::optional<Wide>(1) : std::nullopt;
    return leaf < slope.size() ? slope[leaf] : std::nullopt;
  };
  std::optional<Leaf> last_leaf;  // and terms, of the quotient statement
  std::vector<Shifted> last_terms;
  for (std::size_t s = first_; s <= layout.quotient; ++s) {
    const std::vector<Node>& nodes = program.statements[s].nodes;
    if (!nodes.empty() && s < layout.quotient) {
      slope[s] = Affine_Slope(
          nodes, static_cast<std::int32_t>(nodes.size()) - 1, slope_of);
      if (slope[s] && *slope[s] >= 0) {
        fall[s] = 0;
        continue;
      }
    }
    std::optional<Leaf> leaf;
    std::vector<Shifted> terms;
    if (nodes.empty() ||
        !Collect(nodes, static_cast<std::int32_t>(nodes.size()) - 1, 1,
                 Op::Shr, leaf, terms) ||
        (*leaf != Input_Leaf && *leaf >= s))
      continue;
    if (const std::optional<Wide> below = fall_of(*leaf))
      fall[s] = Fall(terms, *below);
    if (s == layout.quotient) {
      last_leaf = leaf;
      last_terms = std::move(terms);
    }
  }
  // q = s >> k reads s; any other quotient is s itself, with k = 0.
  if (!last_leaf) return;
  std::optional<Wide> s_fall = fall[layout.quotient];
  s_ = layout.quotient;
  if (last_terms.size() == 1 && last_terms[0].sign > 0) {
    s_ = *last_leaf;
    k_ = last_terms[0].shift;
    s_fall = fall_of(s_);
  }
  if (!s_fall || k_ > 62 || *s_fall >= Power_Of_Two_Wide(k_)) return;
  drop_ = *s_fall;
  applies_ = true;
}

std::optional<Wide> Monotone_Quotient::S_At(Wide n, bool negative) const {
  if (s_ == Division_Layout::From_Input) return n;
  const Wide width_power = Power_Of_Two_Wide(program_.width);
  const auto x = static_cast<std::uint64_t>(negative ? width_power - n : n);
  const Evaluation run = evaluator_.Run(x);
  if (run.values.size() <= s_) return std::nullopt;
  return static_cast<Wide>(run.values[s_]);
}

// floor(s / 2^k) = j for every n in [a, b]: from a upwards until s clears
// j 2^k by D, and from b downwards until it stays D below (j + 1) 2^k.
std::optional<bool> Monotone_Quotient::Right_On_Run(Wide j, Wide a, Wide b,
                                                    bool negative) const {
  const Wide low = j << k_, high = ((j + 1) << k_) - 1;
  for (int end = 0; end < 2; ++end) {
    const bool up = end == 0;
    Wide n = up ? a : b;
    for (int tried = 0;; ++tried) {
      if (tried == Most_Tried_Per_End) return std::nullopt;
      const std::optional<Wide> s = S_At(n, negative);
      if (!s || *s < low || *s > high) return false;
      if ((up ? *s - low : high - *s) >= drop_ || n == (up ? b : a)) break;
      n += up ? 1 : -1;
    }
  }
  return true;
}

std::optional<bool> Monotone_Quotient::Right_On(Wide lo, Wide hi,
                                                bool negative) const {
  if (hi / divisor_ - lo / divisor_ >= Most_Checked_Runs) return std::nullopt;
  for (Wide j = lo / divisor_; j <= hi / divisor_; ++j) {
    const std::optional<bool> right =
        Right_On_Run(j, std::max(lo, j * divisor_),
                     std::min(hi, j * divisor_ + divisor_ - 1), negative);
    if (!right || !*right) return right;
  }
  return true;
}

}  // namespace shiftdiv
