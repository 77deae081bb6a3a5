#include "core/straight_line.h"

namespace shiftdiv {

int Count_Ops(const Program& program, std::size_t first, std::size_t last) {
  int ops = 0;
  for (std::size_t s = first; s < last && s < program.statements.size(); ++s) {
    for (const Node& node : program.statements[s].nodes) {
      if (node.op != Op::Input && node.op != Op::Value && node.op != Op::Const)
        ++ops;
    }
  }
  return ops;
}

}  // namespace shiftdiv
