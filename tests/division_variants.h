// Variants of a found division that break it, or may: a statement dropped,
// for the tests and the bench that check the proofs reject what they must.
#ifndef SHIFTDIV_TESTS_DIVISION_VARIANTS_H
#define SHIFTDIV_TESTS_DIVISION_VARIANTS_H

#include <cstddef>

#include "core/exact/exact_division.h"

namespace shiftdiv {

// q = q + (q >> s) or q = q + (q >>> s): a doubling step.
inline bool Is_Step(const Statement& statement) {
  return statement.nodes.size() == 3 &&
         (statement.nodes[1].op == Op::Shr || statement.nodes[1].op == Op::Sar) &&
         statement.nodes[2].op == Op::Add;
}

// found without statement s: later readings of it read the previous
// statement of the same name instead, and the layout follows the
// statements.
inline Exact_Division Dropping(const Exact_Division& found, std::size_t s) {
  Exact_Division broken = found;
  Program& p = broken.program;
  std::size_t previous = s;
  while (previous-- > 0 && p.statements[previous].name != p.statements[s].name) {
  }
  p.statements.erase(p.statements.begin() + static_cast<std::ptrdiff_t>(s));
  for (std::size_t later = s; later < p.statements.size(); ++later) {
    for (Node& node : p.statements[later].nodes) {
      if (node.op != Op::Value || node.imm < s) continue;
      node.imm = node.imm == s ? previous : node.imm - 1;
    }
  }
  for (std::size_t* index :
       {&broken.layout.quotient, &broken.layout.quotient_end}) {
    if (*index > s) --*index;
  }
  if (broken.layout.dividend != Division_Layout::From_Input &&
      broken.layout.dividend > s)
    --broken.layout.dividend;
  return broken;
}

// The first doubling step of the quotient, or the quotient statement when
// there is none.
inline std::size_t First_Step(const Exact_Division& found) {
  std::size_t step = 0;
  while (step < found.layout.quotient &&
         !Is_Step(found.program.statements[step]))
    ++step;
  return step;
}

}  // namespace shiftdiv

#endif  // SHIFTDIV_TESTS_DIVISION_VARIANTS_H
