/*
 * Splits a straight-line program into register stages and works out the name each value is read
 * under in each of them. Stage_Datapath drives the rest: when clocked it first rewrites the
 * program with Carry_Chains_Apart, then hands it to Plan_Pipeline, whose cuts and carried flags it
 * turns into wires and registers. The plan weighs each statement by Carry_Depth, or by its delay
 * when a fabric is given. Splitting changes the statement indices, so the outputs must go through
 * final_statement before planning.
 */
#include "cli/pipeline.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>

#include "cli/number_text.h"
#include "cli/program_text.h"

namespace shiftdiv {

// One forward pass is enough because a node's operands stand at lower indices and the last node is
// the statement's root. Shifts, logic and reads of other statements add nothing: (x + (x >> 1)) +
// (x >> 2) has depth 2. A statement without nodes gives 0.
int Carry_Depth(const Statement& statement) {
  std::vector<int> depth(statement.nodes.size(), 0);
  for (std::size_t i = 0; i < statement.nodes.size(); ++i) {
    const Node& n = statement.nodes[i];
    int below = 0;
    if (n.a >= 0) below = std::max(below, depth[static_cast<std::size_t>(n.a)]);
    if (n.b >= 0) below = std::max(below, depth[static_cast<std::size_t>(n.b)]);
    const bool chain = n.op == Op::Add || n.op == Op::Sub || n.op == Op::Greater;
    depth[i] = below + (chain ? 1 : 0);
  }
  return depth.empty() ? 0 : depth.back();
}

// For example, q = (x + (x >> 1)) + (x >> 2) becomes t = x + (x >> 1) and q = t + (x >> 2), with
// final_statement[0] = 1. A statement needs at least one node, since its root is taken at size() -
// 1.
Program Carry_Chains_Apart(const Program& program,
                           std::vector<std::size_t>* final_statement) {
  Program out = program;
  out.statements.clear();
  final_statement->clear();
  for (const Statement& statement : program.statements) {
    const std::vector<Node>& nodes = statement.nodes;
    // For each node, the statement now holding its value, if it is a carry
    // chain of its own.
    std::vector<std::int64_t> held(nodes.size(), -1);
    // Copies the subtree of node i into target, reading held chains by
    // value; returns its index there.
    std::function<std::int32_t(Statement&, std::int32_t, bool)> copy =
        [&](Statement& target, std::int32_t i, bool root) -> std::int32_t {
      const Node& n = nodes[static_cast<std::size_t>(i)];
      if (!root && held[static_cast<std::size_t>(i)] >= 0)
        return Append_Node(target, Op::Value, -1, -1,
                           static_cast<std::uint64_t>(held[static_cast<std::size_t>(i)]));
      // Here imm is an index into the old program, and final_statement is filled only up to the
      // statement before this one, so a statement may read only earlier ones.
      if (n.op == Op::Value)
        return Append_Node(target, Op::Value, -1, -1, (*final_statement)[n.imm]);
      // Operands are appended before the node that uses them, which keeps the order Carry_Depth
      // relies on.
      const std::int32_t a = n.a >= 0 ? copy(target, n.a, false) : -1;
      const std::int32_t b = n.b >= 0 ? copy(target, n.b, false) : -1;
      return Append_Node(target, n.op, a, b, n.imm);
    };
    // The root is left out, as it becomes the statement's final value below. Going upwards means
    // an inner chain is already held when an outer one copies it, so each new statement has at
    // most one carry chain.
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
      const Op op = nodes[i].op;
      if (op != Op::Add && op != Op::Sub && op != Op::Greater) continue;
      Statement chain;
      chain.name = "t";
      copy(chain, static_cast<std::int32_t>(i), true);
      held[i] = static_cast<std::int64_t>(out.statements.size());
      out.statements.push_back(std::move(chain));
    }
    Statement last;
    last.name = statement.name;
    copy(last, static_cast<std::int32_t>(nodes.size()) - 1, true);
    final_statement->push_back(out.statements.size());
    out.statements.push_back(std::move(last));
  }
  return out;
}

// The linear partition: the statements split, in order, into at most
// stages + 1 runs whose largest sum of carry depths is the least possible;
// among those, each bank as early as it can be. The remaining banks go at
// the end.
Pipeline Plan_Pipeline(const Program& program, int stages,
                       const std::vector<std::size_t>& outputs,
                       std::optional<Fabric> fabric) {
  const std::size_t count = program.statements.size();
  std::vector<int> weight(count);
  for (std::size_t s = 0; s < count; ++s)
    weight[s] = fabric ? Statement_Delay_Ps(program, s, *fabric)
                       : Carry_Depth(program.statements[s]);
  // Each run holds at least one statement, so more runs than statements could not be filled. An
  // empty program gives zero runs, and its cuts all fall at 0.
  const std::size_t runs = std::min<std::size_t>(static_cast<std::size_t>(stages) + 1, count);
  // best[k][i]: the least largest run over statements [0, i) in k runs.
  constexpr int Infinite = std::numeric_limits<int>::max();
  std::vector<std::vector<int>> best(runs + 1, std::vector<int>(count + 1, Infinite));
  std::vector<std::vector<std::size_t>> from(runs + 1, std::vector<std::size_t>(count + 1, 0));
  best[0][0] = 0;
  for (std::size_t k = 1; k <= runs; ++k) {
    for (std::size_t i = 1; i <= count; ++i) {
      int run = 0;
      // Tries [j, i) as the last run, growing it backwards. The weight is added before the test
      // for an unreachable prefix, or the sum would miss the skipped statement.
      for (std::size_t j = i; j-- > 0;) {
        run += weight[j];
        if (best[k - 1][j] == Infinite) continue;
        const int largest = std::max(best[k - 1][j], run);
        // Strictly less, so a tie keeps the larger j: weights 1, 1, 1 in two runs give 2 for j = 2
        // and again for j = 1, and the cut stays at 2.
        if (largest < best[k][i]) {
          best[k][i] = largest;
          from[k][i] = j;
        }
      }
    }
  }
  std::size_t use = 1;
  // A larger k wins only if it lowers the maximum, so banks that would not shorten the longest run
  // are left for the end.
  for (std::size_t k = 1; k <= runs; ++k)
    if (best[k][count] < best[use][count]) use = k;
  Pipeline pipeline;
  std::size_t i = count;
  // Walks back from the last run to the second; the first starts at 0 and needs no cut. With
  // weights 2, 1, 1 and one stage, cutting at 2 costs 3 and cutting at 1 costs 2, so cuts is {1}.
  for (std::size_t k = use; k > 1; --k) {
    i = from[k][i];
    pipeline.cuts.push_back(i);
  }
  std::reverse(pipeline.cuts.begin(), pipeline.cuts.end());
  while (pipeline.cuts.size() < static_cast<std::size_t>(stages))
    pipeline.cuts.push_back(count);
  // What each bank carries: the values read at or after it, and the
  // outputs.
  std::vector<std::size_t> last_read(count, 0);
  std::size_t last_x = 0;
  for (std::size_t s = 0; s < count; ++s) {
    for (const Node& n : program.statements[s].nodes) {
      // Stored as the reader's index plus one, so last_read > cut means a reader at or after the
      // cut, and 0 means no reader.
      if (n.op == Op::Value) last_read[n.imm] = std::max(last_read[n.imm], s + 1);
      if (n.op == Op::Input) last_x = std::max(last_x, s + 1);
    }
  }
  // Greater than any cut, the trailing ones at count included, so an output passes through each
  // bank placed after it.
  for (const std::size_t s : outputs) last_read[s] = count + 1;
  for (const std::size_t cut : pipeline.cuts) {
    std::vector<bool> carried(count, false);
    for (std::size_t s = 0; s < cut; ++s) carried[s] = last_read[s] > cut;
    pipeline.carried.push_back(carried);
    pipeline.carried_x.push_back(last_x > cut);
  }
  return pipeline;
}

Staged_Datapath Stage_Datapath(const Program& p, int stages, bool clocked,
                               const std::vector<std::size_t>& outputs,
                               const std::string& x,
                               std::optional<Fabric> fabric) {
  Staged_Datapath datapath;
  // Clocked, registers may sit between any two carry chains.
  std::vector<std::size_t> final_statement;
  if (clocked) {
    datapath.program = Carry_Chains_Apart(p, &final_statement);
  } else {
    datapath.program = p;
    for (std::size_t s = 0; s < p.statements.size(); ++s)
      final_statement.push_back(s);
  }
  const Program& flat = datapath.program;
  std::vector<std::size_t> flat_outputs;
  for (const std::size_t o : outputs) flat_outputs.push_back(final_statement[o]);
  const Pipeline pipeline = Plan_Pipeline(flat, stages, flat_outputs, fabric);
  const std::vector<std::string> names = Numbered_Names(flat);
  // The name each value is read under at the current point; banks rename the entries they carry as
  // the loop passes them.
  std::vector<std::string> seen = names;
  std::string x_seen = x;
  std::size_t s = 0;
  // Runs once more than there are banks, for the stage after the last one. Where cuts repeat, the
  // stage between them has no wires and its bank only passes registers on.
  for (std::size_t bank = 0; bank <= pipeline.cuts.size(); ++bank) {
    Staged_Datapath::Stage stage;
    const std::size_t end =
        bank < pipeline.cuts.size() ? pipeline.cuts[bank] : flat.statements.size();
    for (; s < end; ++s) {
      stage.wires.push_back({s, names[s], x_seen, seen});
      seen[s] = names[s];
    }
    if (bank < pipeline.cuts.size()) {
      const std::string prefix = "s" + Number_Text(bank + 1) + "_";
      if (pipeline.carried_x[bank]) {
        // The source is the old name, so it is taken before the rename: bank 1 loads s1_x from x,
        // and bank 2 loads s2_x from s1_x.
        stage.bank.push_back({prefix + "x", x_seen, true});
        x_seen = prefix + "x";
      }
      for (std::size_t t = 0; t < end; ++t) {
        if (!pipeline.carried[bank][t]) continue;
        // The prefix goes on the plain name, so q_1 is s2_q_1 in bank 2, not s2_s1_q_1.
        stage.bank.push_back({prefix + names[t], seen[t], false});
        seen[t] = prefix + names[t];
      }
    }
    datapath.stages.push_back(std::move(stage));
  }
  // Indexed by the statements of p, not of the split program. Only outputs are sure to be carried
  // to the end; another value keeps the last name it had, perhaps from an earlier stage.
  for (std::size_t t = 0; t < p.statements.size(); ++t)
    datapath.results.push_back(seen[final_statement[t]]);
  return datapath;
}


}  // namespace shiftdiv
