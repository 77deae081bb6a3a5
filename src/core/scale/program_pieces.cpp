#include <algorithm>
#include <tuple>
#include <utility>

#include "core/product/product_program.h"
#include "core/scale/scaled_forms.h"

namespace shiftdiv {
namespace scaled {

bool Cheaper(const Candidate& a, const Candidate& b) {
  return std::tie(a.cost, a.ops, a.adders) < std::tie(b.cost, b.ops, b.adders);
}

void Count(Candidate& c, Target target) {
  const std::size_t end = c.program.statements.size();
  c.ops = Count_Ops(c.program, 0, end);
  c.adders = Count_Adders(c.program);
  c.cost = Program_Cost(c.program, 0, end, target);
}

Program Scaled_Program(const Request& r, int width) {
  Program p;
  p.input_bits = r.bits;
  p.input_signed = r.is_signed;
  p.width = width;
  return p;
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
std::size_t Append_Sign_Bias(Program& p, Wide bias, const std::string& name) {
  Statement s;
  s.name = name;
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

}  // namespace scaled
}  // namespace shiftdiv
