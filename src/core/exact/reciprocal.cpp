#include "core/exact/reciprocal.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "core/exact/candidates.h"
#include "core/product/product_program.h"
#include "core/product/product_table.h"
#include "core/product/shift_add_search.h"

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

constexpr std::uint64_t Searched_Multiplier = 1u << 10;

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

std::vector<Core_Program> Reciprocal_Cores(const Core_Frame& frame, int width) {
  std::vector<Core_Program> cores;
  const Shift_Add_Plan remainder = Remainder_Product(frame.divisor);
  for (const Reciprocal& r :
       Exact_Reciprocals(frame.divisor, frame.largest, width)) {
    Core_Program core{Empty_Program(frame.bits, width)};
    Program& program = core.program;
    Plan_Use use;
    use.result = "p";
    // The search settles small m at once; larger ones take their plan from
    // the table, built once for them all (what a search of a hard m falls
    // back on anyway), so that every product is the fewest operations.
    const std::optional<Shift_Add_Plan> plan =
        r.m < Searched_Multiplier ? std::nullopt
                                  : Shared_Product_Table().Plan(r.m);
    Append_Plan(
        program,
        plan ? *plan : Find_Shift_Add_Plan(r.m, Product_Measure::Operations),
        use);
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

}  // namespace shiftdiv
