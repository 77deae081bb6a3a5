// Where a pipelined datapath puts its registers: between statements, so
// that the longest run of carry chains between two registers is as short
// as the number of stages allows, and which values each register bank
// carries.
#ifndef SHIFTDIV_PIPELINE_H
#define SHIFTDIV_PIPELINE_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/fabric_cost.h"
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

// Statements as outputs of all the given bits.
inline std::vector<Fabric_Output> All_Bits(
    const std::vector<std::size_t>& statements, int bits) {
  std::vector<Fabric_Output> outputs;
  for (const std::size_t s : statements) outputs.push_back({s, bits});
  return outputs;
}

// The most register stages a datapath may have (--stages, --clock).
constexpr int Most_Stages = 64;

// The registers of a datapath with `stages` stages whose outputs are the
// given statements (and bits of them, which only the fabric's delays
// read): cuts between statements that minimise the largest sum of carry
// depths between two banks, or on a fabric the longest path between two
// banks (Run_Delays_Ps).
Pipeline Plan_Pipeline(const Program& program, int stages,
                       const std::vector<Fabric_Output>& outputs,
                       std::optional<Fabric> fabric = std::nullopt);

// The estimated delay of each of the stages + 1 paths between registers
// of p's datapath with `stages` register stages on the fabric, laid out as
// Stage_Datapath lays it out clocked: from x to the first bank, between
// banks, from the last bank to the outputs, each as Between_Registers_Ps
// makes it of its logic, as if x came from a register and the outputs went
// to one.
std::vector<int> Stage_Delays_Ps(const Program& p, int stages,
                                 const std::vector<Fabric_Output>& outputs,
                                 Fabric fabric);

// The fewest register stages, at least least_stages and at most
// Most_Stages, whose every stage (Stage_Delays_Ps) fits a clock of mhz.
struct Clock_Fit {
  bool fits = false;
  int stages = 0;             // the fewest that fit; Most_Stages if none
  std::vector<int> stage_ps;  // each stage's delay with that many
  int fastest_ps = 0;         // the longest stage at Most_Stages: the
                              // shortest period any number reaches
};
Clock_Fit Fit_Clock(const Program& p, const std::vector<Fabric_Output>& outputs,
                    Fabric fabric, double mhz, int least_stages = 0);

// A datapath laid out for a writer: the statements stage by stage, each
// with the names its stage reads x and every value under, and between the
// stages the banks, whose registers are called sK_<name> for stage K.
struct Staged_Datapath {
  Program program;  // the program itself, or with its carry chains apart
  struct Wire {
    std::size_t statement;           // in program
    std::string name;                // q_1, q_2, ..., t_1, ...
    std::string x;                   // what x is read as
    std::vector<std::string> reads;  // what each statement is read as
  };
  struct Register {
    std::string name, from;
    bool holds_x;
  };
  struct Stage {
    std::vector<Wire> wires;
    std::vector<Register> bank;  // after the stage; none after the last
  };
  std::vector<Stage> stages;
  // What the last stage reads each statement of the original program as.
  std::vector<std::string> results;
};

// The datapath of p with `stages` register stages (none: p as it is, in
// one stage) whose outputs are the given statements of p; x is read as
// `x` before the first bank.
Staged_Datapath Stage_Datapath(const Program& p, int stages, bool clocked,
                               const std::vector<Fabric_Output>& outputs,
                               const std::string& x,
                               std::optional<Fabric> fabric = std::nullopt);

}  // namespace shiftdiv

#endif  // SHIFTDIV_PIPELINE_H
