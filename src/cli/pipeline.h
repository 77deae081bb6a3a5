// Where a pipelined datapath puts its registers: between statements, so
// that the longest run of carry chains between two registers is as short
// as the number of stages allows, and which values each register bank
// carries.
#ifndef SHIFTDIV_PIPELINE_H
#define SHIFTDIV_PIPELINE_H

#include <cstddef>
#include <vector>

#include "core/straight_line.h"

namespace shiftdiv {

struct Pipeline {
  // For each register bank, in order, the number of statements before it:
  // bank k holds the values of statements [0, cuts[k]) that are read at or
  // after it. Banks at the end (cuts[k] equal to the statement count)
  // register the results once more, so the latency is always the number
  // of stages.
  std::vector<std::size_t> cuts;
  // carried[k][s]: bank k holds statement s's value; carried_x[k]: it
  // holds x.
  std::vector<std::vector<bool>> carried;
  std::vector<bool> carried_x;
};

// The carry chains a statement's value passes through: the most additions,
// subtractions and comparisons on one path through its nodes.
int Carry_Depth(const Statement& statement);

// The same program with every addition, subtraction and comparison that
// another operation of its statement takes as an operand made a statement
// of its own, "t", so that a register may sit between any two carry
// chains. It computes the same values in hardware, where every wire has
// the program's width: a value that is shifted right or compared is in
// range, so wrapping it first changes nothing. final_statement[s] is the
// new index of statement s.
Program Carry_Chains_Apart(const Program& program,
                           std::vector<std::size_t>* final_statement);

// The registers of a datapath with `stages` stages whose outputs are the
// given statements: cuts between statements that minimise the largest sum
// of carry depths between two banks.
Pipeline Plan_Pipeline(const Program& program, int stages,
                       const std::vector<std::size_t>& outputs);

// The stage statement s is computed in: the number of banks before it.
std::size_t Stage_Of(const Pipeline& pipeline, std::size_t s);

}  // namespace shiftdiv

#endif  // SHIFTDIV_PIPELINE_H
