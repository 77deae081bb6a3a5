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

namespace {

// The linear partition: best[k][i] is the least largest cost of a run
// over statements [0, i) split, in order, into k runs, from[k][i] where
// the last of them starts; cost(j, i) is that of statements [j, i).
struct Partition {
  std::vector<std::vector<long long>> best;
  std::vector<std::vector<std::size_t>> from;
};

template <typename Cost>
Partition Partition_Runs(std::size_t count, std::size_t runs,
                         const Cost& cost) {
  constexpr long long Infinite = std::numeric_limits<long long>::max();
  Partition t;
  t.best.assign(runs + 1, std::vector<long long>(count + 1, Infinite));
  t.from.assign(runs + 1, std::vector<std::size_t>(count + 1, 0));
  t.best[0][0] = 0;
  for (std::size_t k = 1; k <= runs; ++k) {
    for (std::size_t i = 1; i <= count; ++i) {
      for (std::size_t j = i; j-- > 0;) {
        if (t.best[k - 1][j] == Infinite) continue;
        const long long largest = std::max(t.best[k - 1][j], cost(j, i));
        if (largest < t.best[k][i]) {
          t.best[k][i] = largest;
          t.from[k][i] = j;
        }
      }
    }
  }
  return t;
}

// The cost of each run of statements: on a fabric the longest path through
// it (Run_Delays_Ps), else the sum of its carry depths.
struct Run_Cost {
  std::vector<std::vector<int>> delays;  // on a fabric
  std::vector<long long> depths;         // else: prefix sums
  long long operator()(std::size_t j, std::size_t i) const {
    if (!delays.empty()) return delays[j][i - 1 - j];
    return depths[i] - depths[j];
  }
};

Run_Cost Cost_Of_Runs(const Program& program,
                      const std::vector<Fabric_Output>& outputs,
                      std::optional<Fabric> fabric) {
  Run_Cost cost;
  if (fabric) {
    cost.delays = Run_Delays_Ps(program, *fabric, outputs);
    return cost;
  }
  cost.depths.push_back(0);
  for (const Statement& statement : program.statements)
    cost.depths.push_back(cost.depths.back() + Carry_Depth(statement));
  return cost;
}

// The program with its carry chains apart, and its outputs there.
Program Apart(const Program& p, const std::vector<Fabric_Output>& outputs,
              std::vector<Fabric_Output>* flat_outputs) {
  std::vector<std::size_t> final_statement;
  Program flat = Carry_Chains_Apart(p, &final_statement);
  flat_outputs->clear();
  for (const Fabric_Output& o : outputs)
    flat_outputs->push_back({final_statement[o.statement], o.bits});
  return flat;
}

// Each stage's delay between registers for the banks after `cuts`
// statements: its longest run, with the margin and the registers' own
// delay.
std::vector<int> Delays_Of(const Run_Cost& cost, std::size_t count,
                           const std::vector<std::size_t>& cuts,
                           Fabric fabric) {
  std::vector<int> delays;
  std::size_t start = 0;
  for (std::size_t bank = 0; bank <= cuts.size(); ++bank) {
    const std::size_t end = bank < cuts.size() ? cuts[bank] : count;
    const long long logic = end > start ? cost(start, end) : 0;
    delays.push_back(Between_Registers_Ps(static_cast<int>(logic), fabric));
    start = end;
  }
  return delays;
}

// Whether a delay fits the clock's period.
bool Fits(long long delay_ps, double mhz) {
  return static_cast<double>(delay_ps) * mhz <= 1e6;
}

}  // namespace

// Among the partitions into at most stages + 1 runs of the least largest
// cost, the one with the fewest runs, each bank as early as it can be. The
// remaining banks go at the end.
Pipeline Plan_Pipeline(const Program& program, int stages,
                       const std::vector<Fabric_Output>& outputs,
                       std::optional<Fabric> fabric) {
  const std::size_t count = program.statements.size();
  const std::size_t runs =
      std::min<std::size_t>(static_cast<std::size_t>(stages) + 1, count);
  const Partition t =
      Partition_Runs(count, runs, Cost_Of_Runs(program, outputs, fabric));
  std::size_t use = 1;
  for (std::size_t k = 1; k <= runs; ++k)
    if (t.best[k][count] < t.best[use][count]) use = k;
  Pipeline pipeline;
  std::size_t i = count;
  for (std::size_t k = use; k > 1; --k) {
    i = t.from[k][i];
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
      if (n.op == Op::Value) last_read[n.imm] = std::max(last_read[n.imm], s + 1);
      if (n.op == Op::Input) last_x = std::max(last_x, s + 1);
    }
  }
  for (const Fabric_Output& o : outputs) last_read[o.statement] = count + 1;
  for (const std::size_t cut : pipeline.cuts) {
    std::vector<bool> carried(count, false);
    for (std::size_t s = 0; s < cut; ++s) carried[s] = last_read[s] > cut;
    pipeline.carried.push_back(carried);
    pipeline.carried_x.push_back(last_x > cut);
  }
  return pipeline;
}

std::vector<int> Stage_Delays_Ps(const Program& p, int stages,
                                 const std::vector<Fabric_Output>& outputs,
                                 Fabric fabric) {
  std::vector<Fabric_Output> flat_outputs;
  const Program flat = Apart(p, outputs, &flat_outputs);
  const Pipeline pipeline = Plan_Pipeline(flat, stages, flat_outputs, fabric);
  return Delays_Of(Cost_Of_Runs(flat, flat_outputs, fabric),
                   flat.statements.size(), pipeline.cuts, fabric);
}

// One partition table up to Most_Stages + 1 runs gives the longest stage
// of every number of stages at once: at N stages, the least over at most
// N + 1 runs, as Plan_Pipeline places them.
Clock_Fit Fit_Clock(const Program& p, const std::vector<Fabric_Output>& outputs,
                    Fabric fabric, double mhz, int least_stages) {
  std::vector<Fabric_Output> flat_outputs;
  const Program flat = Apart(p, outputs, &flat_outputs);
  const std::size_t count = flat.statements.size();
  const Run_Cost cost = Cost_Of_Runs(flat, flat_outputs, fabric);
  const std::size_t runs =
      std::min<std::size_t>(static_cast<std::size_t>(Most_Stages) + 1, count);
  const Partition t = Partition_Runs(count, runs, cost);
  Clock_Fit fit;
  long long longest = std::numeric_limits<long long>::max();
  for (int n = 0; n <= Most_Stages; ++n) {
    const std::size_t k = static_cast<std::size_t>(n) + 1;
    if (k <= runs) longest = std::min(longest, t.best[k][count]);
    if (count == 0) longest = 0;
    const int stage = Between_Registers_Ps(static_cast<int>(longest), fabric);
    if (n >= least_stages && !fit.fits && Fits(stage, mhz)) {
      fit.fits = true;
      fit.stages = n;
    }
    fit.fastest_ps = stage;
  }
  if (!fit.fits) fit.stages = Most_Stages;
  fit.stage_ps = Stage_Delays_Ps(p, fit.stages, outputs, fabric);
  return fit;
}

Staged_Datapath Stage_Datapath(const Program& p, int stages, bool clocked,
                               const std::vector<Fabric_Output>& outputs,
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
  std::vector<Fabric_Output> flat_outputs;
  for (const Fabric_Output& o : outputs)
    flat_outputs.push_back({final_statement[o.statement], o.bits});
  const Pipeline pipeline = Plan_Pipeline(flat, stages, flat_outputs, fabric);
  const std::vector<std::string> names = Numbered_Names(flat);
  std::vector<std::string> seen = names;
  std::string x_seen = x;
  std::size_t s = 0;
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
        stage.bank.push_back({prefix + "x", x_seen, true});
        x_seen = prefix + "x";
      }
      for (std::size_t t = 0; t < end; ++t) {
        if (!pipeline.carried[bank][t]) continue;
        stage.bank.push_back({prefix + names[t], seen[t], false});
        seen[t] = prefix + names[t];
      }
    }
    datapath.stages.push_back(std::move(stage));
  }
  for (std::size_t t = 0; t < p.statements.size(); ++t)
    datapath.results.push_back(seen[final_statement[t]]);
  return datapath;
}

}  // namespace shiftdiv
