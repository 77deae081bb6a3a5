#include "core/exact/reciprocal.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "core/exact/candidates.h"
#include "core/product/product_program.h"
#include "core/product/product_table.h"
#include "core/product/shift_add_search.h"
#include "core/signed_digits.h"

namespace shiftdiv {

namespace {

// Whether floor((n m + a) / 2^s) is floor(n / d) at both ends of every run
// of equal floor(n / d) in [0, largest].
bool Right_At_Run_Ends(const Reciprocal& r, Wide d, Wide largest) {
  auto q = [&](Wide n) { return (n * r.m + r.a) >> r.s; };
  for (Wide j = 0; j <= largest / d; ++j) {
    if (q(j * d) != j || q(std::min(largest, j * d + d - 1)) != j) return false;
  }
  return true;
}

// x * m with the fewest operations: the search's plan, which settles most
// m at once and takes the table's where its budget runs out, or straight
// from the table (Shared_Product_Table) when a run of many divisors asks
// for it.
Shift_Add_Plan Product_Plan(std::uint64_t m, bool from_table) {
  // Below 2^10 the search settles at once.
  constexpr std::uint64_t Searched_Multiplier = 1u << 10;
  if (from_table && m >= Searched_Multiplier && m < Product_Table::Size)
    if (const auto tabled = Shared_Product_Table().Plan(m)) return *tabled;
  return Find_Shift_Add_Plan(m, Product_Measure::Operations);
}

// The least any one operation of a 32-bit reciprocal program costs on the
// target: a bound on what n of them cost, with Least_Product_Ops. Each
// operation is costed on a computed operand (t = x + x), which no leaf's
// copy makes dearer, as what it adds to t's cost.
int Least_Op_Cost(int bits, Target target) {
  Program program;
  program.input_bits = bits;
  program.width = 32;
  Statement t;
  t.name = "t";
  const std::int32_t x = Append_Node(t, Op::Input);
  const std::int32_t sum = Append_Node(t, Op::Add, x, x);
  program.statements.push_back(t);
  const int base = Program_Cost(program, 0, 1, target);
  int least = base;
  const auto try_node = [&](Op op, std::int32_t b, std::uint64_t k) {
    Statement with = t;
    Append_Node(with, op, sum, b, k);
    program.statements[0] = std::move(with);
    least = std::min(least, Program_Cost(program, 0, 1, target) - base);
  };
  for (const Op op : {Op::Add, Op::Sub, Op::And}) try_node(op, sum, 0);
  for (const Op op : {Op::Shl, Op::Shr, Op::Sar})
    for (std::uint64_t k = 1; k < 32; ++k) try_node(op, -1, k);
  return std::max(least, 0);
}

}  // namespace

std::vector<Reciprocal> Exact_Reciprocals(std::uint64_t divisor, Wide largest,
                                          int width) {
  std::vector<Reciprocal> found;
  // Each larger s doubles m; past the first few exact ones its digits only
  // grow, and so does the search for its product.
  constexpr int Most_Per_Form = 3;
  // Products of m below 2^16 come from the table of every short program;
  // a wider one would need a search of its own for each m.
  constexpr Wide Most_Multiplier = Wide{1} << 16;
  int count[2] = {0, 0};
  const Wide d = divisor, top = Power_Of_Two_Wide(width);
  for (int s = 0; s < width && s < 64; ++s) {
    const Wide power = Power_Of_Two_Wide(s);
    const Wide floor_m = power / d;
    const Wide ceil_m = (power + d - 1) / d;
    // n m + a only grows with s; once the smaller product passes the
    // width, so does every later one.
    if (floor_m > 0 && largest * floor_m + floor_m >= top &&
        largest * ceil_m >= top)
      break;
    for (int form = 0; form < 2; ++form) {
      const Wide m = form == 0 ? ceil_m : floor_m;
      const Wide a = form == 0 ? 0 : floor_m;
      if (m == 0 || m >= Most_Multiplier || largest * m + a >= top ||
          count[form] == Most_Per_Form)
        continue;
      const Reciprocal r{static_cast<std::uint64_t>(m),
                         static_cast<std::uint64_t>(a), s};
      if (Right_At_Run_Ends(r, d, largest)) {
        found.push_back(r);
        ++count[form];
      }
    }
  }
  return found;
}

std::vector<Core_Program> Reciprocal_Cores(const Core_Frame& frame, int width,
                                           bool products_from_table,
                                           int most_cost) {
  const int op_cost = Least_Op_Cost(frame.bits, frame.target);
  std::vector<Core_Program> cores;
  const Shift_Add_Plan remainder = Remainder_Product(frame.divisor);
  for (const Reciprocal& r :
       Exact_Reciprocals(frame.divisor, frame.largest, width)) {
    // The product, its addend and the shift.
    if ((Least_Product_Ops(r.m) + (r.a != 0) + 1) * op_cost > most_cost)
      continue;
    Core_Program core{Empty_Program(frame.bits, width)};
    Program& program = core.program;
    Plan_Use use;
    use.result = "p";
    Append_Plan(program, Product_Plan(r.m, products_from_table), use);
    if (r.a != 0) {
      Statement& p = program.statements.back();
      const auto product = static_cast<std::int32_t>(p.nodes.size() - 1);
      Append_Node(p, Op::Add, product, Append_Node(p, Op::Const, -1, -1, r.a));
    }
    Statement q;
    q.name = "q";
    Append_Node(
        q, Op::Shr,
        Append_Node(q, Op::Value, -1, -1, program.statements.size() - 1), -1,
        static_cast<std::uint64_t>(r.s));
    program.statements.push_back(std::move(q));
    core.quotient_end = program.statements.size();
    Append_Remainder(program, frame.divisor, remainder, frame.target);
    const std::size_t end = program.statements.size();
    core.ops = Count_Ops(program, 0, core.quotient_end);
    core.remainder_ops = Count_Ops(program, core.quotient_end, end);
    core.cost = Program_Cost(program, 0, core.quotient_end, frame.target);
    core.remainder_cost =
        Program_Cost(program, core.quotient_end, end, frame.target);
    cores.push_back(std::move(core));
  }
  std::stable_sort(
      cores.begin(), cores.end(),
      [](const Core_Program& a, const Core_Program& b) {
        return std::tie(a.cost, a.remainder_cost, a.ops, a.remainder_ops) <
               std::tie(b.cost, b.remainder_cost, b.ops, b.remainder_ops);
      });
  return cores;
}

namespace {

// floor(a / b) and ceil(a / b) for b > 0.
Wide Floor_Div(Wide a, Wide b) {
  const Wide q = a / b;
  return q * b > a ? q - 1 : q;
}
Wide Ceil_Div(Wide a, Wide b) { return -Floor_Div(-a, b); }

struct Range {
  Wide least = 0, most = -1;
  bool Empty() const { return least > most; }
  // The value nearest target.
  Wide Nearest(Wide target) const {
    return std::min(std::max(target, least), most);
  }
};

// The addends A with floor((x m + A) / 2^s) = floor(x / d) (or ceil(x / d)
// when up) for every x in [lo, hi]. x m + A grows with x, so within a run
// of equal wanted quotient j the tightest limits are at the run's ends:
// A >= j 2^s - first m and A < (j + 1) 2^s - last m.
Range Exact_Addends(Wide m, int s, Wide d, Wide lo, Wide hi, bool up) {
  const Wide power = Power_Of_Two_Wide(s);
  Range range{0, -1};
  bool first_run = true;
  const auto quotient = [&](Wide x) {
    return up ? Ceil_Div(x, d) : Floor_Div(x, d);
  };
  for (Wide j = quotient(lo); j <= quotient(hi); ++j) {
    // The x whose quotient is j: [j d, j d + d - 1], or up,
    // [j d - d + 1, j d].
    const Wide start = up ? j * d - d + 1 : j * d;
    const Wide first = std::max(lo, start);
    const Wide last = std::min(hi, start + d - 1);
    const Wide from = j * power - first * m;
    const Wide to = (j + 1) * power - last * m - 1;
    range.least = first_run ? from : std::max(range.least, from);
    range.most = first_run ? to : std::min(range.most, to);
    first_run = false;
    if (range.Empty()) break;
  }
  return range;
}

}  // namespace

std::vector<Signed_Reciprocal_Program> Signed_Reciprocal_Programs(
    std::uint64_t divisor, int bits, Target target, bool products_from_table,
    int most_cost) {
  const int op_cost = Least_Op_Cost(bits, target);
  std::vector<Signed_Reciprocal_Program> found;
  if (bits < 2 || bits > Most_Signed_Reciprocal_Bits) return found;
  constexpr int Width = 32;
  constexpr int Most_Found = 6;
  const Wide d = divisor, half = Power_Of_Two_Wide(bits - 1);
  const Wide most_product = Power_Of_Two_Wide(Width - 1);
  const Shift_Add_Plan remainder = Remainder_Product(divisor);
  for (int s = 0; s < Width - 1 && static_cast<int>(found.size()) < Most_Found;
       ++s) {
    const Wide power = Power_Of_Two_Wide(s);
    for (const Wide m : {(power + d - 1) / d, power / d}) {
      if (m == 0 || m >= (Wide{1} << 16) ||
          static_cast<int>(found.size()) == Most_Found)
        continue;
      // a for x >= 0 (nearest 0, often 0 itself), a + c for x < 0.
      const Range positive = Exact_Addends(m, s, d, 0, half - 1, false);
      const Range negative = Exact_Addends(m, s, d, -half, -1, true);
      if (positive.Empty() || negative.Empty()) continue;
      const Wide a = positive.Nearest(0);
      const Wide c = negative.Nearest(a) - a;
      // p at the ends of each side: within a signed 32-bit word.
      bool fits = true;
      for (const Wide x : {-half, Wide{-1}, Wide{0}, half - 1}) {
        const Wide p = x * m + a + (x < 0 ? c : 0);
        fits = fits && p < most_product && -p <= most_product;
      }
      // The sign's three operations, the product, its addend and the shift.
      const int least_ops =
          3 + Least_Product_Ops(static_cast<std::uint64_t>(m)) + (a != 0) + 1;
      if (!fits || least_ops * op_cost > most_cost) continue;
      Program program;
      program.input_bits = bits;
      program.input_signed = true;
      program.width = Width;
      Append_Sign_Bias(program, Input_Pattern(program, static_cast<std::int64_t>(c)));
      Plan_Use use;
      use.result = "p";
      Append_Plan(
          program,
          Product_Plan(static_cast<std::uint64_t>(m), products_from_table),
          use);
      Statement& p = program.statements.back();
      const auto product = static_cast<std::int32_t>(p.nodes.size() - 1);
      const std::int32_t sum =
          Append_Node(p, Op::Add, product, Append_Node(p, Op::Value, -1, -1, 0));
      Append_Constant_Term(p, sum, static_cast<std::int64_t>(a));
      Statement q;
      q.name = "q";
      Append_Node(q, Op::Sar,
                  Append_Node(q, Op::Value, -1, -1,
                              program.statements.size() - 1),
                  -1, static_cast<std::uint64_t>(s));
      program.statements.push_back(std::move(q));
      const std::size_t quotient = program.statements.size() - 1;
      Append_Remainder(program, divisor, remainder);
      found.push_back({std::move(program), quotient});
    }
  }
  return found;
}

}  // namespace shiftdiv
