#include "core/exact/correction_check.h"

#include <utility>

namespace shiftdiv {

namespace {

// Nodes of a statement that the given node depends on, itself included.
std::vector<char> Subtree(const std::vector<Node>& nodes, std::int32_t root) {
  std::vector<char> in(nodes.size(), 0);
  in[root] = 1;
  for (std::int32_t i = root; i >= 0; --i) {
    if (!in[i]) continue;
    if (nodes[i].a >= 0) in[nodes[i].a] = 1;
    if (nodes[i].b >= 0) in[nodes[i].b] = 1;
  }
  return in;
}

// Whether h never decreases as r's pattern grows: built from r and
// constants by shifts (>>> too: its result's pattern grows with its
// operand's), comparisons, sums and the subtraction of a constant.
bool Nondecreasing(const std::vector<Node>& nodes, std::int32_t root) {
  const Node& n = nodes[root];
  switch (n.op) {
    case Op::Value:
    case Op::Const: return true;
    case Op::Shr:
    case Op::Sar:
    case Op::Shl:
    case Op::Greater: return Nondecreasing(nodes, n.a);
    case Op::Add: return Nondecreasing(nodes, n.a) && Nondecreasing(nodes, n.b);
    case Op::Sub:
      return nodes[n.b].op == Op::Const && Nondecreasing(nodes, n.a);
    default: return false;
  }
}

constexpr Wide Most_Enumerated_Remainders = Wide{1} << 20;

}  // namespace

std::optional<Correction_Parts> Correction_Shape(
    const std::vector<Node>& nodes) {
  const Node& sum = nodes.back();
  if (sum.op != Op::Add || nodes.size() < 3) return std::nullopt;
  for (const auto& [q_node, h_root] :
       {std::pair{sum.a, sum.b}, std::pair{sum.b, sum.a}}) {
    if (nodes[q_node].op != Op::Value) continue;
    const std::vector<char> in = Subtree(nodes, h_root);
    std::optional<std::size_t> r_statement;
    bool clean = true;
    for (std::size_t i = 0; i + 1 < nodes.size() && clean; ++i) {
      if (!in[i]) {
        clean = static_cast<std::int32_t>(i) == q_node;
        continue;
      }
      if (nodes[i].op == Op::Input) clean = false;
      if (nodes[i].op != Op::Value) continue;
      if (r_statement && *r_statement != nodes[i].imm) clean = false;
      r_statement = nodes[i].imm;
    }
    if (clean && r_statement && *r_statement != nodes[q_node].imm)
      return Correction_Parts{h_root, nodes[q_node].imm, *r_statement};
  }
  return std::nullopt;
}

Correction_Check::Correction_Check(const Program& program,
                                   std::size_t statement,
                                   const Correction_Parts& parts,
                                   std::uint64_t divisor)
    : program_(program), statement_(statement), parts_(parts),
      divisor_(divisor),
      monotone_(Nondecreasing(program.statements[statement].nodes,
                              parts.h_root)),
      values_(statement, 0) {
  const std::vector<Node>& nodes = program.statements[statement].nodes;
  const std::vector<char> in = Subtree(nodes, parts.h_root);
  for (std::size_t i = 0; i < nodes.size(); ++i)
    reads_sign_ = reads_sign_ || (in[i] && nodes[i].op == Op::Sar);
}

bool Correction_Check::Holds_On(Wide L, Wide R) {
  if (R >= 0 && !Holds_Up_To(R)) return false;
  while (shown_low_ > L && !broken_low_) {
    const Wide next = shown_low_ - 1;
    if (monotone_) {
      // The run of floor(r / d) = j < 0 that next ends or lies in.
      const Wide j = -((-next + divisor_ - 1) / divisor_);
      const Wide first = j * divisor_;
      if (-j > Most_Enumerated_Remainders) return false;
      broken_low_ = !Right_At(next) || !Right_At(first);
      if (!broken_low_) shown_low_ = first;
    } else {
      if (-next > Most_Enumerated_Remainders) return false;
      broken_low_ = !Right_At(next);
      if (!broken_low_) shown_low_ = next;
    }
  }
  return shown_low_ <= L;
}

// True when shown up to R; false when h is wrong at some r <= R or R is
// beyond what is checked.
bool Correction_Check::Holds_Up_To(Wide R) {
  while (shown_ < R && !broken_) {
    const Wide next = shown_ + 1;
    if (monotone_) {
      // The run of floor(r / d) = j that next starts or lies in.
      const Wide j = next / divisor_;
      const Wide last = (j + 1) * divisor_ - 1;
      if (j > Most_Enumerated_Remainders) return false;
      broken_ = !Right_At(next) || !Right_At(last);
      if (!broken_) shown_ = last;
    } else {
      if (next > Most_Enumerated_Remainders) return false;
      broken_ = !Right_At(next);
      if (!broken_) shown_ = next;
    }
  }
  return shown_ >= R;
}

bool Correction_Check::Right_At(Wide r) {
  const Wide words = Power_Of_Two_Wide(program_.width);
  if (r >= words || r < -words / 2) return false;
  const auto pattern = [words](Wide v) {
    return static_cast<std::uint64_t>(v < 0 ? v + words : v);
  };
  values_[parts_.r_statement] = pattern(r);
  const Wide j = r >= 0 ? r / divisor_ : -((-r + divisor_ - 1) / divisor_);
  std::uint64_t h = 0;
  return Evaluate_Node(program_, statement_, parts_.h_root, 0, values_, &h) &&
         h == pattern(j);
}

}  // namespace shiftdiv
