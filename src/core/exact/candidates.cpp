#include "core/exact/candidates.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/product/product_program.h"
#include "core/signed_digits.h"

namespace shiftdiv {

namespace {

int Sum_Ops(const std::vector<Term>& terms) {
  int ops = terms.empty() ? 0 : static_cast<int>(terms.size()) - 1;
  for (const Term& term : terms) ops += term.shift > 0 ? 1 : 0;
  return ops;
}

}  // namespace

int Approximation_Ops(const Approximation& a) {
  int ops = Sum_Ops(a.q_terms) + (a.final_shift > 0) + (a.bias != 0);
  for (const std::vector<int>& step : a.steps)
    ops += 2 * static_cast<int>(step.size());
  return ops;
}

Estimate_Error Error_Before_Final_Shift(const Approximation& a) {
  Estimate_Error e;
  for (const Term& term : a.q_terms) {
    e.k += term.sign * std::ldexp(1.0, -term.shift);
    (term.sign > 0 ? e.low : e.high) += 1 - std::ldexp(1.0, -term.shift);
  }
  for (const std::vector<int>& step : a.steps) {
    double factor = 1, step_low = 0, step_high = 0;
    for (const int shift : step) {
      const double part = std::ldexp(1.0, -std::abs(shift));
      factor += shift > 0 ? part : -part;
      (shift > 0 ? step_low : step_high) += 1 - part;
    }
    e.k *= factor;
    e.low = e.low * factor + step_low;
    e.high = e.high * factor + step_high;
  }
  return e;
}

double X_Coefficient(const Approximation& a) {
  double k = 0;
  for (const Term& term : a.q_terms) k += term.sign * std::ldexp(1.0, -term.shift);
  for (const std::vector<int>& step : a.steps) {
    double factor = 1;
    for (const int shift : step)
      factor += (shift > 0 ? 1 : -1) * std::ldexp(1.0, -std::abs(shift));
    k *= factor;
  }
  return std::ldexp(k, -a.final_shift);
}

namespace {

std::int32_t Value_Node(Statement& statement, std::size_t s) {
  return Append_Node(statement, Op::Value, -1, -1, s);
}

// The latest statement called name.
std::size_t Latest(const Program& program, const char* name) {
  for (std::size_t s = program.statements.size(); s-- > 0;) {
    if (program.statements[s].name == name) return s;
  }
  return 0;
}

}  // namespace

void Append_Approximation(Program& program, const Approximation& a) {
  Statement first;
  first.name = "q";
  const std::int32_t x = Append_Node(first, Op::Input);
  std::int32_t sum = -1;
  for (const Term& term : a.q_terms) {
    const std::int32_t shifted =
        term.shift > 0 ? Append_Node(first, Op::Shr, x, -1,
                                     static_cast<std::uint64_t>(term.shift))
                       : x;
    sum = sum < 0 ? shifted
                  : Append_Node(first, term.sign > 0 ? Op::Add : Op::Sub, sum,
                                shifted);
  }
  program.statements.push_back(std::move(first));
  for (const std::vector<int>& step : a.steps) {
    Statement statement;
    statement.name = "q";
    const std::int32_t q = Value_Node(statement, program.statements.size() - 1);
    sum = q;
    for (const int shift : step) {
      sum = Append_Node(statement, shift > 0 ? Op::Add : Op::Sub, sum,
                        Append_Node(statement, Op::Shr, q, -1,
                                    static_cast<std::uint64_t>(std::abs(shift))));
    }
    program.statements.push_back(std::move(statement));
  }
  if (a.final_shift > 0) {
    Statement statement;
    statement.name = "q";
    std::int32_t q = Value_Node(statement, program.statements.size() - 1);
    if (a.bias != 0)
      q = Append_Node(statement, Op::Add, q,
                      Append_Node(statement, Op::Const, -1, -1, a.bias));
    Append_Node(statement, Op::Shr, q, -1,
                static_cast<std::uint64_t>(a.final_shift));
    program.statements.push_back(std::move(statement));
  }
}

namespace {

// Whether every named value of the plan is q f with f <= d, built from q by
// shifts and additions alone. Such a value is at most q d <= x wherever
// r >= 0, and the bound on each statement that the proofs carry shows it
// never negative; a difference such as (q << 4) - q would be bounded by
// -q from below, and its statement taken to wrap.
bool Names_Only_Sums_Up_To(const Shift_Add_Plan& plan, std::uint64_t divisor) {
  const std::vector<bool> named = Named_Nodes(plan);
  std::vector<bool> has_difference(plan.nodes.size(), false);
  for (std::size_t i = 1; i < plan.nodes.size(); ++i) {
    const Shift_Add_Node& node = plan.nodes[i];
    has_difference[i] = node.op == Op::Sub || has_difference[node.a] ||
                        (node.op != Op::Shl && has_difference[node.b]);
    if (i + 1 < plan.nodes.size() && named[i] &&
        (has_difference[i] || node.value > divisor))
      return false;
  }
  return true;
}

}  // namespace

Shift_Add_Plan Remainder_Product(std::uint64_t divisor) {
  const Shift_Add_Plan digits = Signed_Digit_Plan(divisor);
  if (divisor >= Most_Searched_Divisor) return digits;
  const Shift_Add_Plan plan = Find_Accepted_Plan(
      divisor, [divisor](const Shift_Add_Plan& p) {
        return Names_Only_Sums_Up_To(p, divisor);
      });
  return plan.ops < digits.ops ? plan : digits;
}

// r = x - q * d, q the latest quotient, with the plan's product.
// When d's signed digits reach 2^width, q << width would be undefined in
// a C type of that width; modulo 2^width, x - q d = x + q (2^width - d),
// whose digits stay below the width. That sum wraps, so a program whose
// statements must stay in range reduces it with a mask, unless the plan's
// own x - q d, computed in the wider type such code uses, costs less.
void Append_Remainder(Program& program, std::uint64_t divisor,
                      const Shift_Add_Plan& product, Target target) {
  const std::size_t q = Latest(program, "q");
  auto append_direct = [&](Program& to) {
    Plan_Use use;
    use.result = "r";
    use.operand = q;
    use.subtract_from_x = true;
    Append_Plan(to, product, use);
  };
  if (static_cast<int>(Signed_Digits(divisor).size()) <= program.width) {
    append_direct(program);
    return;
  }
  const std::size_t first = program.statements.size();
  Program direct;
  if (program.statements_in_range) {
    direct = program;
    append_direct(direct);
  }
  Statement statement;
  statement.name = "r";
  const std::int32_t x = Append_Node(statement, Op::Input);
  const std::uint64_t complement = Low_Mask(program.width) - divisor + 1;
  const std::int32_t sum = Append_Node(
      statement, Op::Add, x,
      Append_Multiple(statement, Value_Node(statement, q), complement));
  if (program.statements_in_range) {
    Append_Node(statement, Op::And, sum,
                Append_Node(statement, Op::Const, -1, -1,
                            Low_Mask(program.width)));
  }
  program.statements.push_back(std::move(statement));
  if (program.statements_in_range &&
      Program_Cost(direct, first, direct.statements.size(), target) <
          Program_Cost(program, first, program.statements.size(), target))
    program = std::move(direct);
}

void Append_Selected_Remainder(Program& program, std::uint64_t divisor) {
  Statement statement;
  statement.name = "r";
  const std::int32_t x = Append_Node(statement, Op::Input);
  const std::int32_t all_or_none = Append_Node(
      statement, Op::Sub, Append_Node(statement, Op::Const, -1, -1, 0),
      Value_Node(statement, Latest(program, "q")));
  Append_Node(statement, Op::Sub, x,
              Append_Node(statement, Op::And, all_or_none,
                          Append_Node(statement, Op::Const, -1, -1, divisor)));
  program.statements.push_back(std::move(statement));
}

namespace {

constexpr int Most_Comparisons = 4;

}  // namespace

int Correction_Cost(const Correction& correction, std::uint64_t divisor,
                    int width, Target target) {
  if (target == Target::Generic) return correction.ops;
  Program program = Empty_Program(width, width);
  for (const char* name : {"q", "r"}) {
    Statement statement;
    statement.name = name;
    Append_Node(statement, Op::Input);
    program.statements.push_back(std::move(statement));
  }
  Append_Correction(program, correction, divisor);
  return Program_Cost(program, 2, 3, target);
}

// For each k and each m near 2^k / d the constraints
// j 2^k <= r m + c < (j + 1) 2^k over each run of r with floor(r / d) = j
// bind only at the run's ends, leaving an interval of c.
std::optional<Correction> Cheapest_Correction(Wide lo, Wide hi,
                                              std::uint64_t divisor, int width,
                                              Target target) {
  const Wide d = divisor;
  const Wide largest = Power_Of_Two_Wide(width) - 1;
  if (lo < 0) {
    // An estimate at most one high: r's pattern wraps where it is.
    if (lo < -d || hi >= d || (width != 32 && width != 64)) return std::nullopt;
    Correction over;
    over.kind = Correction::Kind::Over;
    over.ops = 2;
    over.cost = Correction_Cost(over, divisor, width, target);
    return over;
  }
  if (hi > largest || hi / d > Most_Corrected_Quotient)
    return std::nullopt;
  if (hi < d) return Correction{};
  const bool by_ops = target == Target::Generic;
  std::optional<Correction> best;
  if (lo < d && hi / d <= Most_Comparisons) {
    Correction compare;
    compare.kind = Correction::Kind::Compare;
    compare.comparisons = static_cast<int>(hi / d);
    compare.ops = 2 * compare.comparisons;
    compare.cost = Correction_Cost(compare, divisor, width, target);
    best = compare;
  }
  for (int k = 1; k <= 30 && k < width; ++k) {
    const Wide step = Wide{1} << k;
    for (Wide m = std::max<Wide>(1, step / d - 2); m <= step / d + 2; ++m) {
      const int ops_without_c = Multiple_Ops(static_cast<std::uint64_t>(m)) + 2;
      if (by_ops && best && ops_without_c >= best->ops) continue;
      Wide c_lo = -m * lo, c_hi = largest - m * hi;
      for (Wide j = lo / d; j <= hi / d && c_lo <= c_hi; ++j) {
        const Wide first = std::max(lo, j * d);
        const Wide last = std::min(hi, j * d + d - 1);
        c_lo = std::max(c_lo, j * step - m * first);
        c_hi = std::min(c_hi, (j + 1) * step - 1 - m * last);
      }
      if (c_lo > c_hi) continue;
      const Wide c = c_lo > 0 ? c_lo : (c_hi < 0 ? c_hi : 0);
      Correction scaled{Correction::Kind::Scaled, 0,
                        static_cast<std::uint64_t>(m),
                        static_cast<std::int64_t>(c), k,
                        ops_without_c + (c != 0 ? 1 : 0)};
      scaled.cost = Correction_Cost(scaled, divisor, width, target);
      if (!best || scaled.cost < best->cost) best = scaled;
    }
  }
  return best;
}

Program Empty_Program(int bits, int width) {
  Program program;
  program.input_bits = bits;
  program.width = width;
  // Code keeps a program of any other width in a wider type.
  program.statements_in_range = width != 32 && width != 64;
  return program;
}

// q = q + h(r) for a correction other than None.
void Append_Correction(Program& program, const Correction& correction,
                       std::uint64_t divisor) {
  Statement statement;
  statement.name = "q";
  const std::int32_t q = Value_Node(statement, Latest(program, "q"));
  const std::int32_t r = Value_Node(statement, Latest(program, "r"));
  std::int32_t h = -1;
  if (correction.kind == Correction::Kind::Over) {
    h = Append_Node(statement, Op::Sar, r, -1,
                    static_cast<std::uint64_t>(program.width - 1));
  } else if (correction.kind == Correction::Kind::Compare) {
    for (int j = 1; j <= correction.comparisons; ++j) {
      const std::int32_t above = Append_Node(
          statement, Op::Greater, r, -1,
          static_cast<std::uint64_t>(j) * divisor - 1);
      h = h < 0 ? above : Append_Node(statement, Op::Add, h, above);
    }
  } else {
    h = correction.m > 1 ? Append_Multiple(statement, r, correction.m) : r;
    if (correction.c != 0) {
      const std::int32_t c = Append_Node(
          statement, Op::Const, -1, -1,
          static_cast<std::uint64_t>(correction.c > 0 ? correction.c
                                                      : -correction.c));
      h = Append_Node(statement, correction.c > 0 ? Op::Add : Op::Sub, h, c);
    }
    h = Append_Node(statement, Op::Shr, h, -1,
                    static_cast<std::uint64_t>(correction.k));
  }
  Append_Node(statement, Op::Add, q, h);
  program.statements.push_back(std::move(statement));
}

// The number of nonzero signed digits of n < 2^62: one for each bit where
// n and 3n differ.
int Signed_Weight(std::uint64_t n) {
  return static_cast<int>(std::bitset<64>(n ^ (3 * n)).count());
}

// Digits of 2^e / d (d odd, 2^e < d) after the binary point, by long
// division.
std::vector<int> Expansion(std::uint64_t d, int e, int count) {
  std::vector<int> bits;
  std::uint64_t rest = std::uint64_t{1} << e;
  for (int i = 0; i < count; ++i) {
    rest *= 2;
    bits.push_back(rest >= d ? 1 : 0);
    if (rest >= d) rest -= d;
  }
  return bits;
}

std::uint64_t Leading(const std::vector<int>& bits, int length) {
  std::uint64_t n = 0;
  for (int i = 0; i < length; ++i) n = 2 * n + static_cast<std::uint64_t>(bits[i]);
  return n;
}

// x * n / 2^(length + extra) as terms, from n's signed digits or from its
// plain binary digits (more terms, but every truncation then errs low,
// which can keep x - q * d from going negative); terms shifted by the input
// width or more are zero and left out.
std::vector<Term> Terms_Of(std::uint64_t n, int length, int extra, int bits,
                           bool signed_digits) {
  std::vector<int> digits;
  if (signed_digits) {
    digits = Signed_Digits(n);
  } else {
    for (; n != 0; n >>= 1) digits.push_back(static_cast<int>(n & 1));
  }
  std::vector<Term> terms;
  for (std::size_t i = digits.size(); i-- > 0;) {
    const int shift = length - static_cast<int>(i) + extra;
    if (digits[i] != 0 && shift < bits && shift >= 0)
      terms.push_back(Term{digits[i], shift});
  }
  if (!terms.empty() && terms.front().sign < 0) terms.clear();
  return terms;
}

int Period_Up_To(std::uint64_t d, int most) {
  std::uint64_t power = 2 % d;
  for (int period = 1; period <= most; ++period) {
    if (power == 1) return period;
    power = power * 2 % d;
  }
  return most + 1;
}

void Append_Sign_Bias(Program& program, std::uint64_t bias) {
  Statement b;
  b.name = "c";
  const std::int32_t sign =
      Append_Node(b, Op::Sar, Append_Node(b, Op::Input), -1,
                  static_cast<std::uint64_t>(program.width - 1));
  Append_Node(b, Op::And, sign,
              Append_Node(b, Op::Const, -1, -1, bias & Low_Mask(program.width)));
  program.statements.push_back(std::move(b));
}

std::int32_t Append_Constant_Term(Statement& statement, std::int32_t sum,
                                  std::int64_t c) {
  if (c == 0) return sum;
  const auto magnitude = static_cast<std::uint64_t>(c < 0 ? -c : c);
  return Append_Node(statement, c > 0 ? Op::Add : Op::Sub, sum,
                     Append_Node(statement, Op::Const, -1, -1, magnitude));
}

}  // namespace shiftdiv
