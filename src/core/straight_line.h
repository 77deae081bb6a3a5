// Straight-line programs over unsigned integers of a fixed width: shifts by
// constants, additions, subtractions and comparisons with constants, nothing
// else. The exact divisions and constant multiplications are built as such
// programs, proven on them, and every writer (text, JSON, C, Verilog) renders
// them.
#ifndef SHIFTDIV_STRAIGHT_LINE_H
#define SHIFTDIV_STRAIGHT_LINE_H

#include <cstdint>
#include <string>
#include <vector>

namespace shiftdiv {

enum class Op : std::uint8_t {
  Input,    // the argument x
  Value,    // the result of an earlier statement: imm is its index
  Const,    // the constant imm
  Shr,      // node a >> imm
  Shl,      // node a << imm
  Add,      // node a + node b
  Sub,      // node a - node b
  Greater,  // node a > imm, as 0 or 1
};

// One operation. a and b index earlier nodes of the same statement.
struct Node {
  Op op = Op::Input;
  std::int32_t a = -1;
  std::int32_t b = -1;
  std::uint64_t imm = 0;
};

// name = expression. The nodes are in evaluation order and the last one is
// the statement's value. A name may be assigned again (q = q + (q >> 4));
// an Op::Value node always refers to the latest statement of its name at
// that point, so the program reads the same with reassignment or with one
// fresh name per statement.
struct Statement {
  std::string name;
  std::vector<Node> nodes;
};

// Semantics: every value is the exact integer that the operations give;
// a value that is shifted right or compared must lie in [0, 2^width), as must
// every statement's value, so evaluation modulo 2^width (what a width-bit
// machine or datapath does) gives the same results. Left shifts, additions
// and subtractions inside a statement may leave that range (they wrap
// harmlessly modulo 2^width).
struct Program {
  int input_bits = 0;  // x is in [0, 2^input_bits)
  int width = 0;       // width of every statement's value, at most 64
  std::vector<Statement> statements;
};

// Elementary operations of statements [first, last): each shift, addition,
// subtraction and comparison counts one.
int Count_Ops(const Program& program, std::size_t first, std::size_t last);

}  // namespace shiftdiv

#endif  // SHIFTDIV_STRAIGHT_LINE_H
