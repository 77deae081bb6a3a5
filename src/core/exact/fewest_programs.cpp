#include "core/exact/fewest_programs.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "core/exact/fewest_table.h"
#include "core/wide.h"

namespace shiftdiv {

const Fewest_Row* Fewest_Row_For(std::uint64_t divisor, bool is_signed) {
  for (const Fewest_Row& row : Fewest_Table())
    if (row.divisor == divisor && row.is_signed == is_signed) return &row;
  return nullptr;
}

namespace {

constexpr int Width = 32;

// One operation of a row: code, operands as value indices, constant.
struct Row_Op {
  char code = 0;
  std::size_t a = 0, b = 0;
  std::uint64_t imm = 0;
};

bool Binary(char code) { return code == 'A' || code == 'U'; }

// The row's operations; empty when the text does not parse or refers to a
// later value.
std::vector<Row_Op> Parse(const std::string& text) {
  std::vector<Row_Op> ops;
  const char* at = text.c_str();
  while (*at != '\0') {
    Row_Op op;
    op.code = *at++;
    char* end = nullptr;
    const long a = std::strtol(at, &end, 10);
    const long b = std::strtol(end, &end, 10);
    op.imm = std::strtoull(end, &end, 10);
    at = *end == ';' ? end + 1 : end;
    if (a < 0 || b < 0 || static_cast<std::size_t>(a) > ops.size() ||
        static_cast<std::size_t>(b) > ops.size() || op.imm > 0xFFFFFFFFu ||
        std::string("LRSAUCMG").find(op.code) == std::string::npos)
      return {};
    op.a = static_cast<std::size_t>(a);
    op.b = static_cast<std::size_t>(b);
    ops.push_back(op);
  }
  return ops;
}

// Builds statements from the operations: a value read once is written
// inside its reader's expression, the others (and q) as statements.
class Builder {
 public:
  Builder(const std::vector<Row_Op>& ops, Program& program)
      : ops_(ops), program_(program), uses_(ops.size() + 1, 0),
        statement_(ops.size() + 1, 0) {
    std::vector<char> reader(ops.size() + 1, 0);
    for (const Row_Op& op : ops) {
      ++uses_[op.a];
      reader[op.a] = op.code;
      if (Binary(op.code)) {
        ++uses_[op.b];
        reader[op.b] = op.code;
      }
    }
    // A value inside its reader's expression keeps its exact value there,
    // unreduced: a right shift or a comparison must then read one in
    // [0, 2^32) at every input, or read it from a statement.
    Name_Values_Out_Of_Range(reader);
  }

  void Build() {
    int named = 0;
    for (std::size_t v = 1; v <= ops_.size(); ++v) {
      if (v < ops_.size() && uses_[v] == 1) continue;
      Statement statement;
      statement.name = v == ops_.size() ? "q" : "t" + std::to_string(++named);
      Append_Op(statement, v);
      statement_[v] = program_.statements.size();
      program_.statements.push_back(std::move(statement));
    }
  }

 private:
  // Value v as a node of the statement: x, a named value, or its operation.
  std::int32_t Operand(Statement& statement, std::size_t v) {
    if (v == 0) return Append_Node(statement, Op::Input);
    if (uses_[v] != 1) return Append_Node(statement, Op::Value, -1, -1, statement_[v]);
    return Append_Op(statement, v);
  }

  std::int32_t Constant(Statement& statement, std::uint64_t c) {
    return Append_Node(statement, Op::Const, -1, -1, c);
  }

  std::int32_t Append_Op(Statement& statement, std::size_t v) {
    const Row_Op& op = ops_[v - 1];
    const std::int32_t a = Operand(statement, op.a);
    switch (op.code) {
      case 'L': return Append_Node(statement, Op::Shl, a, -1, op.imm);
      case 'R': return Append_Node(statement, Op::Shr, a, -1, op.imm);
      case 'S': return Append_Node(statement, Op::Sar, a, -1, op.imm);
      case 'A': return Append_Node(statement, Op::Add, a, Operand(statement, op.b));
      case 'U': return Append_Node(statement, Op::Sub, a, Operand(statement, op.b));
      case 'M': return Append_Node(statement, Op::And, a, Constant(statement, op.imm));
      case 'G': return Append_Node(statement, Op::Greater, a, -1, op.imm);
      default:
        // A constant past 2^31 is a small one subtracted, modulo 2^32: the
        // statement's value wraps as the word does.
        if (op.imm >= 0x80000000u)
          return Append_Node(statement, Op::Sub, a,
                             Constant(statement, (std::uint64_t{1} << Width) - op.imm));
        return Append_Node(statement, Op::Add, a, Constant(statement, op.imm));
    }
  }

  // Names each value read once by a right shift or a comparison whose
  // exact value inside that expression (its operands read exactly where
  // they are inside it too, else reduced from their statements) leaves
  // [0, 2^32) at some input. Earlier values are settled first, as their
  // naming changes what later ones read. A value that could pass 2^62
  // counts as out of range.
  void Name_Values_Out_Of_Range(const std::vector<char>& reader) {
    const Wide word = Wide{1} << Width, limit = Wide{1} << 62;
    const bool is_signed = program_.input_signed;
    std::vector<std::vector<Wide>> exact(ops_.size() + 1, std::vector<Wide>(256));
    std::vector<std::vector<Wide>> reduced = exact;
    for (int i = 0; i < 256; ++i)
      exact[0][i] = reduced[0][i] = is_signed && i >= 128 ? word - 256 + i : i;
    for (std::size_t v = 1; v <= ops_.size(); ++v) {
      const Row_Op& op = ops_[v - 1];
      bool in_range = true;
      for (int i = 0; i < 256; ++i) {
        auto read = [&](std::size_t u) { return uses_[u] == 1 ? exact[u][i] : reduced[u][i]; };
        const Wide a = read(op.a);
        const auto k = static_cast<int>(op.imm);
        Wide e = 0;
        switch (op.code) {
          case 'L': e = a * (Wide{1} << k); break;
          case 'R': e = a >> k; break;
          case 'S': e = (a >= word / 2 ? a - word : a) >> k; break;
          case 'A': e = a + read(op.b); break;
          case 'U': e = a - read(op.b); break;
          case 'M': e = ((a % word + word) % word) & static_cast<Wide>(op.imm); break;
          case 'G': e = a > static_cast<Wide>(op.imm); break;
          default: e = a + static_cast<Wide>(op.imm) - (op.imm >= 0x80000000u ? word : 0);
        }
        in_range = in_range && e >= 0 && e < word;
        exact[v][i] = e <= -limit || e >= limit ? limit : e;
        reduced[v][i] = (e % word + word) % word;
      }
      if (v < ops_.size() && uses_[v] == 1 && !in_range &&
          std::string("RSG").find(reader[v]) != std::string::npos)
        uses_[v] = 2;  // named, though read once
    }
  }

  const std::vector<Row_Op>& ops_;
  Program& program_;
  std::vector<int> uses_;
  std::vector<std::size_t> statement_;  // of each named value
};

}  // namespace

std::optional<Program> Fewest_Quotient(const Fewest_Row& row) {
  const std::vector<Row_Op> ops = Parse(row.program);
  if (ops.empty()) return std::nullopt;
  Program program;
  program.input_bits = 8;
  program.input_signed = row.is_signed;
  program.width = Width;
  Builder(ops, program).Build();
  return program;
}

}  // namespace shiftdiv
