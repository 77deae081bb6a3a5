#include "core/straight_line.h"

#include <algorithm>
#include <limits>

namespace shiftdiv {

namespace {

constexpr std::uint64_t Max_Magnitude =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

bool Is_Operation(Op op) {
  return op != Op::Input && op != Op::Value && op != Op::Const;
}

// Two's complement reading of a 64-bit pattern, without relying on the
// conversion of an out-of-range unsigned value.
std::int64_t To_Signed(std::uint64_t u) {
  if (u <= Max_Magnitude) return static_cast<std::int64_t>(u);
  return -static_cast<std::int64_t>(~u) - 1;
}

std::uint64_t Low_Mask(int bits) {
  return bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
}

// Static bound on |value| of every node of a statement, given that statement
// values and checked operands keep to [0, 2^width): false when some value
// could pass 63 bits. Within that bound, arithmetic modulo 2^64 is exact and
// "in [0, 2^width)" is the same as "no bit at or above width is set".
// bound is scratch space, kept by the caller across statements.
bool Magnitudes_Fit(const Program& program, const Statement& statement,
                    std::vector<std::uint64_t>& bound) {
  if (program.width > 63 || program.input_bits > program.width) return false;
  const std::uint64_t range = Low_Mask(program.width);
  bound.assign(statement.nodes.size(), 0);
  for (std::size_t i = 0; i < statement.nodes.size(); ++i) {
    const Node& node = statement.nodes[i];
    const std::uint64_t a = node.a >= 0 ? bound[node.a] : 0;
    const std::uint64_t b = node.b >= 0 ? bound[node.b] : 0;
    if ((node.op == Op::Shl || node.op == Op::Shr) && node.imm >= 64)
      return false;
    switch (node.op) {
      case Op::Input: bound[i] = Low_Mask(program.input_bits); break;
      case Op::Value: bound[i] = range; break;
      case Op::Const: bound[i] = node.imm; break;
      case Op::Shr: bound[i] = std::min(a, range) >> node.imm; break;
      case Op::Shl:
        if (a > (Max_Magnitude >> node.imm)) return false;
        bound[i] = a << node.imm;
        break;
      case Op::Add:
      case Op::Sub:
        if (a > Max_Magnitude - b) return false;
        bound[i] = a + b;
        break;
      case Op::Greater: bound[i] = 1; break;
    }
    if (bound[i] > Max_Magnitude) return false;
  }
  return true;
}

// One node's value modulo 2^64 from its operands' values.
std::uint64_t Apply(const Node& node, std::uint64_t x, std::uint64_t a,
                    std::uint64_t b, const std::vector<std::int64_t>& values) {
  switch (node.op) {
    case Op::Input: return x;
    case Op::Value: return static_cast<std::uint64_t>(values[node.imm]);
    case Op::Const: return node.imm;
    case Op::Shr: return a >> node.imm;
    case Op::Shl: return a << node.imm;
    case Op::Add: return a + b;
    case Op::Sub: return a - b;
    case Op::Greater: return a > node.imm ? 1 : 0;
  }
  return 0;
}

bool Checks_Operand(Op op) { return op == Op::Shr || op == Op::Greater; }

}  // namespace

int Count_Ops(const Program& program, std::size_t first, std::size_t last) {
  int ops = 0;
  for (std::size_t s = first; s < last && s < program.statements.size(); ++s) {
    for (const Node& node : program.statements[s].nodes) {
      if (Is_Operation(node.op)) ++ops;
    }
  }
  return ops;
}

std::int32_t Append_Node(Statement& statement, Op op, std::int32_t a,
                         std::int32_t b, std::uint64_t imm) {
  statement.nodes.push_back(Node{op, a, b, imm});
  return static_cast<std::int32_t>(statement.nodes.size() - 1);
}

// Straight evaluation in 64-bit wrapping arithmetic, exact because the
// magnitudes are bounded first; each checked value is tested as it appears.
Evaluation Evaluate(const Program& program, std::uint64_t x) {
  Evaluation result;
  result.values.reserve(program.statements.size());
  const std::uint64_t outside = ~Low_Mask(program.width);
  std::vector<std::uint64_t> node_value, bound;
  for (std::size_t s = 0; s < program.statements.size(); ++s) {
    const Statement& statement = program.statements[s];
    result.failed_statement = s;
    if (!Magnitudes_Fit(program, statement, bound)) {
      result.fault = Fault::Too_Wide;
      return result;
    }
    node_value.assign(statement.nodes.size(), 0);
    for (std::size_t i = 0; i < statement.nodes.size(); ++i) {
      const Node& node = statement.nodes[i];
      const std::uint64_t a = node.a >= 0 ? node_value[node.a] : 0;
      const std::uint64_t b = node.b >= 0 ? node_value[node.b] : 0;
      if (Checks_Operand(node.op) && (a & outside) != 0) {
        result.fault = Fault::Out_Of_Range;
        return result;
      }
      node_value[i] = Apply(node, x, a, b, result.values);
    }
    const std::uint64_t value = node_value.empty() ? 0 : node_value.back();
    if ((value & outside) != 0) {
      result.fault = Fault::Out_Of_Range;
      return result;
    }
    result.values.push_back(To_Signed(value));
  }
  return result;
}

// Only the nodes the wanted one depends on are evaluated, so a caller may
// leave unrelated statement values unset.
bool Evaluate_Node(const Program& program, std::size_t s, std::int32_t node,
                   std::uint64_t x, const std::vector<std::int64_t>& values,
                   std::int64_t* value) {
  const Statement& statement = program.statements[s];
  const std::uint64_t outside = ~Low_Mask(program.width);
  std::vector<char> needed(static_cast<std::size_t>(node) + 1, 0);
  needed[node] = 1;
  for (std::int32_t i = node; i >= 0; --i) {
    if (!needed[i]) continue;
    const Node& n = statement.nodes[i];
    if (n.a >= 0) needed[n.a] = 1;
    if (n.b >= 0) needed[n.b] = 1;
  }
  std::vector<std::uint64_t> node_value(needed.size(), 0);
  for (std::size_t i = 0; i < needed.size(); ++i) {
    if (!needed[i]) continue;
    const Node& n = statement.nodes[i];
    const std::uint64_t a = n.a >= 0 ? node_value[n.a] : 0;
    const std::uint64_t b = n.b >= 0 ? node_value[n.b] : 0;
    if (Checks_Operand(n.op) && (a & outside) != 0) return false;
    node_value[i] = Apply(n, x, a, b, values);
  }
  *value = To_Signed(node_value.back());
  return true;
}

std::uint64_t Evaluate_Modular(const Program& program, std::uint64_t x) {
  const std::uint64_t mask = Low_Mask(program.width);
  std::vector<std::int64_t> values;
  std::vector<std::uint64_t> node_value;
  for (const Statement& statement : program.statements) {
    node_value.assign(statement.nodes.size(), 0);
    for (std::size_t i = 0; i < statement.nodes.size(); ++i) {
      const Node& node = statement.nodes[i];
      const std::uint64_t a = node.a >= 0 ? node_value[node.a] : 0;
      const std::uint64_t b = node.b >= 0 ? node_value[node.b] : 0;
      node_value[i] = Apply(node, x, a, b, values) & mask;
    }
    values.push_back(
        static_cast<std::int64_t>(node_value.empty() ? 0 : node_value.back()));
  }
  return values.empty() ? 0 : static_cast<std::uint64_t>(values.back()) & mask;
}

// Register 0 holds x; each constant and each operation gets a register,
// while Value and Input nodes only name an existing one.
Batch_Evaluator::Batch_Evaluator(const Program& program, std::size_t block)
    : width_(program.width), block_(block) {
  std::size_t registers = 1;
  std::vector<std::pair<std::size_t, std::uint64_t>> constants;
  std::vector<std::uint64_t> bound;
  for (const Statement& statement : program.statements) {
    if (!Magnitudes_Fit(program, statement, bound)) usable_ = false;
    std::vector<std::size_t> node_register(statement.nodes.size(), 0);
    for (std::size_t i = 0; i < statement.nodes.size(); ++i) {
      const Node& node = statement.nodes[i];
      const std::size_t a = node.a >= 0 ? node_register[node.a] : 0;
      const std::size_t b = node.b >= 0 ? node_register[node.b] : 0;
      switch (node.op) {
        case Op::Input: node_register[i] = 0; break;
        case Op::Value:
          node_register[i] = node.imm < statement_register_.size()
                                 ? statement_register_[node.imm]
                                 : 0;
          if (node.imm >= statement_register_.size()) usable_ = false;
          break;
        case Op::Const:
          node_register[i] = registers++;
          constants.emplace_back(node_register[i], node.imm);
          break;
        default:
          if (Checks_Operand(node.op)) checked_.push_back(a);
          node_register[i] = registers++;
          code_.push_back(Instruction{node.op, node_register[i], a, b,
                                      node.imm});
      }
    }
    const std::size_t result =
        node_register.empty() ? registers++ : node_register.back();
    statement_register_.push_back(result);
    checked_.push_back(result);
  }
  registers_.assign(registers * block_, 0);
  for (const auto& [reg, constant] : constants)
    std::fill_n(registers_.begin() + reg * block_, block_, constant);
  std::sort(checked_.begin(), checked_.end());
  checked_.erase(std::unique(checked_.begin(), checked_.end()),
                 checked_.end());
}

bool Batch_Evaluator::Run(const std::uint64_t* x, std::size_t count) {
  std::copy_n(x, count, registers_.begin());
  return Execute(count);
}

bool Batch_Evaluator::Run_Range(std::uint64_t first, std::size_t count) {
  std::uint64_t* in = registers_.data();
  for (std::size_t i = 0; i < count; ++i) in[i] = first + i;
  return Execute(count);
}

// One loop per instruction over the block, each simple enough to vectorise;
// the range checks are a single OR over the checked registers at the end,
// since values computed from out-of-range ones do no harm in the meantime.
bool Batch_Evaluator::Execute(std::size_t count) {
  if (!usable_) return false;
  std::uint64_t* base = registers_.data();
  for (const Instruction& in : code_) {
    std::uint64_t* out = base + in.out * block_;
    const std::uint64_t* a = base + in.a * block_;
    const std::uint64_t* b = base + in.b * block_;
    const std::uint64_t k = in.imm;
    switch (in.op) {
      case Op::Shr:
        for (std::size_t i = 0; i < count; ++i) out[i] = a[i] >> k;
        break;
      case Op::Shl:
        for (std::size_t i = 0; i < count; ++i) out[i] = a[i] << k;
        break;
      case Op::Add:
        for (std::size_t i = 0; i < count; ++i) out[i] = a[i] + b[i];
        break;
      case Op::Sub:
        for (std::size_t i = 0; i < count; ++i) out[i] = a[i] - b[i];
        break;
      case Op::Greater:
        for (std::size_t i = 0; i < count; ++i) out[i] = a[i] > k ? 1 : 0;
        break;
      default: break;
    }
  }
  std::uint64_t outside = 0;
  for (const std::size_t reg : checked_) {
    const std::uint64_t* v = base + reg * block_;
    for (std::size_t i = 0; i < count; ++i) outside |= v[i];
  }
  return (outside & ~Low_Mask(width_)) == 0;
}

}  // namespace shiftdiv
