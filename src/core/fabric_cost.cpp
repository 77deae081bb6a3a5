#include "core/fabric_cost.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/signed_digits.h"

namespace shiftdiv {

namespace {

// One row per fabric. A function of more inputs than a LUT has is a tree
// of them: LUTs in it for 1, 2, 3, ... inputs past the LUT's size, and the
// delay of its levels.
struct Fabric_Costs {
  Fabric fabric;
  const char* name;
  const char* title;
  int lut_inputs;
  // A LUT, the routing to the next one, one bit of carry chain.
  int lut_ps, route_ps, carry_ps;
  // From a carry chain into the LUT of a sum bit, past the LUT's own delay.
  int carry_exit_ps;
  // What a subtrahend read from a register waits for before its chain: a
  // LUT that inverts it, where the chain cannot (0 where it can). One that
  // a LUT computes is inverted in that LUT.
  int invert_ps;
  int tree_cells[4];   // LUTs of a function of lut_inputs + 1 .. + 4 inputs
  int tree_levels[4];  // their levels of logic, in tenths
  // In tenths of a LUT: per bit of a carry chain, and per entry bit of a
  // radix-2 step wider than a LUT, which is a comparison with m and a
  // subtraction rather than any function of its inputs.
  int chain_tenths, radix_two_tenths;
  // A stage between two registers: its logic, that much more in percent
  // for what the placer and the synthesiser add to it, and the first
  // register's clock-to-out and the second's setup.
  int margin_percent, register_ps;
};

// iCE40 builds wider functions from LUT4s and LUT4 multiplexers; the
// 7-series has MUXF7 and MUXF8 beside its LUT6s, so 7 and 8 inputs stay
// in one level of logic. A division step's function is not any function:
// yosys 0.23's mapping of 16- and 32-bit long divisions (d = 3 to 1000,
// a = 1 to 4) took about 2, 4 and 7 LUT4s per bit for 5 to 7 inputs, 2, 3
// and 5 LUT6s for 7 to 9, and 2.5 LUT4s or 1.7 LUT6s per bit of a radix-2
// step wider than a LUT; its shift-and-add datapaths about 1.3 logic cells per
// carry bit on iCE40 and 0.8 LUT6s on the 7-series, which packs more into
// a LUT (bench/fpga.py --fpga-only).
//
// The iCE40 delays are nextpnr-ice40 0.4's on an HX8K, read from its
// critical paths of those designs placed between registers: a LUT 0.4 ns,
// a net between neighbouring cells about 0.6 ns, a carry 0.1 ns a bit and
// 0.2 ns more between tiles of eight (0.14 ns a bit on 32-bit chains, which
// route further), a carry into its sum LUT 0.3 ns; a
// register's clock-to-out 0.5 ns and setup 0.5 ns, whose LUT sits in the
// register's cell (so 0.6 ns for both past the levels of logic); a
// subtraction of a register inverts it in a LUT of its own first. A 6-input
// step took 2.5 levels (16- and 32-bit /100), 5 and 8 inputs 2 and 3. The
// margin is what bench/clock_fpga.py needed for nextpnr's fmax to reach
// the clock on 90 % of its requests without a stage more than the fewest
// that reach it: yosys maps some steps into a level more (16-bit /7), and
// larger designs route further. The 7-series figures are typical of
// Artix-7 -1 from its data sheet (no place and route here).
constexpr Fabric_Costs Table[] = {
    {Fabric::Ice40, "ice40", "iCE40", 4, 400, 600, 140, 300, 1000,
     {2, 4, 7, 9}, {20, 25, 30, 30}, 13, 25, 10, 600},
    {Fabric::Xilinx7, "xilinx7", "7-series", 6, 120, 450, 30, 100, 0,
     {2, 3, 5, 9}, {10, 10, 20, 20}, 8, 17, 10, 550},
};

const Fabric_Costs& Costs_Of(Fabric fabric) {
  for (const Fabric_Costs& costs : Table)
    if (costs.fabric == fabric) return costs;
  return Table[0];
}

int Tree_Cells(const Fabric_Costs& c, int inputs) {
  if (inputs <= c.lut_inputs) return 1;
  const int past = inputs - c.lut_inputs;
  if (past <= 4) return c.tree_cells[past - 1];
  return 2 * Tree_Cells(c, inputs - 1) + 1;
}

// In tenths of a level.
int Tree_Levels(const Fabric_Costs& c, int inputs) {
  if (inputs <= c.lut_inputs) return 10;
  const int past = inputs - c.lut_inputs;
  if (past <= 4) return c.tree_levels[past - 1];
  return Tree_Levels(c, inputs - 1) + 10;
}

int Trailing_Zeros(std::uint64_t v) {
  int k = 0;
  while (v != 0 && (v >> k & 1) == 0) ++k;
  return k;
}

// Bits [lo, hi) of a value may be nonzero; at[i] is when bit i is ready,
// counted from the registers (or x) the path starts at. A carry chain's
// bits come one after another, so a sum of sums ripples along behind the
// first rather than waiting for all of it.
constexpr int Most_Bits = 64;

struct Bits {
  int lo = 0, hi = 0;
  std::array<int, Most_Bits> at{};
  // The latest of bits [lo, min(hi, top)).
  int Ready(int top) const {
    int ready = 0;
    for (int i = lo; i < std::min(hi, top); ++i)
      ready = std::max(ready, at[static_cast<std::size_t>(i)]);
    return ready;
  }
};

class Fabric_Walk {
 public:
  Fabric_Walk(const Program& program, Fabric fabric)
      : p_(program), c_(Costs_Of(fabric)) {}

  // The highest bit read of every node, from the outputs back: a right
  // shift reads k more, a left shift k fewer, a sum as many of each
  // operand, a mask no more than its own, a comparison all.
  void Needed(const std::vector<Fabric_Output>& outputs) {
    const int w = p_.width;
    std::vector<int> statement(p_.statements.size(), 0);
    for (const Fabric_Output& o : outputs)
      if (o.statement < statement.size())
        statement[o.statement] =
            std::max(statement[o.statement], std::min(o.bits, w));
    needed_.assign(p_.statements.size(), {});
    for (std::size_t s = p_.statements.size(); s-- > 0;) {
      const std::vector<Node>& nodes = p_.statements[s].nodes;
      std::vector<int>& need = needed_[s];
      need.assign(nodes.size(), 0);
      if (!nodes.empty()) need.back() = statement[s];
      for (std::size_t i = nodes.size(); i-- > 0;) {
        const Node& n = nodes[i];
        const int h = need[i];
        if (h == 0) continue;
        const int k = static_cast<int>(std::min<std::uint64_t>(n.imm, 64));
        auto read = [&](std::int32_t operand, int bits) {
          if (operand < 0) return;
          int& at = need[static_cast<std::size_t>(operand)];
          at = std::max(at, std::min(std::max(bits, 0), w));
        };
        // A constant operand's value, or -1.
        auto constant = [&](std::int32_t operand) -> std::int64_t {
          if (operand < 0) return -1;
          const Node& o = nodes[static_cast<std::size_t>(operand)];
          return o.op == Op::Const ? static_cast<std::int64_t>(Bit_Length(o.imm))
                                   : -1;
        };
        switch (n.op) {
          case Op::Register: break;
          case Op::Value:
            if (n.imm < s) statement[n.imm] = std::max(statement[n.imm], h);
            break;
          case Op::Shr: read(n.a, h + k); break;
          case Op::Shl: read(n.a, h - k); break;
          case Op::Sar:
          case Op::Greater: read(n.a, w); break;
          case Op::And:
            // A mask reads no more bits of the other operand than it has.
            if (constant(n.b) >= 0) {
              read(n.a, std::min<int>(h, static_cast<int>(constant(n.b))));
            } else if (constant(n.a) >= 0) {
              read(n.b, std::min<int>(h, static_cast<int>(constant(n.a))));
            } else {
              read(n.a, h);
              read(n.b, h);
            }
            break;
          case Op::Table:
            if (n.imm < p_.tables.size())
              read(n.a, Index_Bits(p_.tables[n.imm]));
            break;
          case Op::Add:
          case Op::Sub:
          case Op::Xor:
          case Op::Or:
            read(n.a, h);
            read(n.b, h);
            break;
          case Op::Input:
          case Op::Const:
            break;
        }
      }
    }
  }

  // Statement s's nodes; values of earlier statements are ready at their
  // own time, or at 0 when read as registers.
  Bits Walk(std::size_t s, bool from_registers) {
    const std::vector<Node>& nodes = p_.statements[s].nodes;
    std::vector<Bits> bits(nodes.size());
    // A node whose only reader is a sum: an xor there folds into its LUTs.
    std::vector<int> into_sum(nodes.size(), 0);
    for (const Node& n : nodes)
      if (n.op == Op::Add || n.op == Op::Sub)
        for (const std::int32_t o : {n.a, n.b})
          if (o >= 0) into_sum[static_cast<std::size_t>(o)] = 1;
    const int w = std::min(p_.width, Most_Bits);
    // Without outputs given, every bit is read.
    auto read = [&](std::size_t i, int hi) {
      return needed_.empty() ? hi : std::min(hi, needed_[s][i]);
    };
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const Node& n = nodes[i];
      const Bits a = n.a >= 0 ? bits[static_cast<std::size_t>(n.a)] : Bits{};
      const Bits b = n.b >= 0 ? bits[static_cast<std::size_t>(n.b)] : Bits{};
      const int k = static_cast<int>(std::min<std::uint64_t>(n.imm, 64));
      Bits& out = bits[i];
      // Bit j of a wiring of the operands: the later of theirs.
      auto wired = [&a, &b](int j) {
        return std::max(a.at[static_cast<std::size_t>(j)],
                        b.at[static_cast<std::size_t>(j)]);
      };
      auto wire = [&] {
        for (int j = 0; j < w; ++j)
          out.at[static_cast<std::size_t>(j)] = wired(j);
      };
      switch (n.op) {
        case Op::Register: out.hi = w; break;
        case Op::Input:
          out.hi = p_.input_signed ? w : std::min(p_.input_bits, w);
          break;
        case Op::Value:
          if (n.imm < statement_.size()) {
            out = statement_[n.imm];
            if (from_registers) out.at.fill(0);
          } else {
            out.hi = w;
          }
          break;
        case Op::Const:
          out.hi = Bit_Length(n.imm);
          out.lo = n.imm == 0 ? 0 : Trailing_Zeros(n.imm);
          break;
        case Op::Shr:
          out.hi = std::max(0, a.hi - k);
          out.lo = std::max(0, a.lo - k);
          for (int j = 0; j + k < Most_Bits; ++j)
            out.at[static_cast<std::size_t>(j)] =
                a.at[static_cast<std::size_t>(j + k)];
          break;
        case Op::Sar:
          out.hi = w;
          out.lo = std::max(0, a.lo - k);
          for (int j = 0; j < w; ++j)
            out.at[static_cast<std::size_t>(j)] =
                a.at[static_cast<std::size_t>(std::min(j + k, w - 1))];
          break;
        case Op::Shl:
          out.hi = std::min(w, a.hi + k);
          out.lo = std::min(w, a.lo + k);
          for (int j = k; j < Most_Bits; ++j)
            out.at[static_cast<std::size_t>(j)] =
                a.at[static_cast<std::size_t>(j - k)];
          break;
        case Op::Add:
        case Op::Sub:
          out.lo = std::min(a.lo, b.lo);
          out.hi = n.op == Op::Sub ? w : std::min(w, std::max(a.hi, b.hi) + 1);
          wire();
          if (a.hi == 0 || b.hi == 0) break;  // a zero operand: wiring
          if (n.op == Op::Sub &&
              nodes[static_cast<std::size_t>(n.b)].op != Op::Const) {
            // A LUT that computed the subtrahend inverts it too; one read
            // from a register needs a LUT of its own.
            Chain(out, std::max(a.lo, b.lo), read(i, out.hi), [&](int j) {
              const int t = b.at[static_cast<std::size_t>(j)];
              const bool inverter = t == 0 && j >= b.lo && j < b.hi;
              return std::max(a.at[static_cast<std::size_t>(j)],
                              inverter ? c_.invert_ps : t);
            });
          } else {
            Chain(out, std::max(a.lo, b.lo), read(i, out.hi), wired);
          }
          break;
        case Op::Greater: {
          // The carry out of the top bit, through one more LUT.
          out.hi = 1;
          Bits chain;
          Chain(chain, a.lo, a.hi, wired);
          out.at[0] = a.hi > a.lo ? exit_ : 0;
          break;
        }
        case Op::And:
          out.hi = std::min(a.hi, b.hi);
          out.lo = std::max(a.lo, b.lo);
          wire();
          if (nodes[static_cast<std::size_t>(n.b)].op != Op::Const &&
              nodes[static_cast<std::size_t>(n.a)].op != Op::Const)
            Logic(out, read(i, out.hi));
          break;
        case Op::Xor:
          out.hi = std::max(a.hi, b.hi);
          out.lo = std::min(a.lo, b.lo);
          wire();
          if (!into_sum[i]) Logic(out, read(i, out.hi));
          break;
        case Op::Or:  // the operands' bits do not overlap: wiring
          out.hi = std::max(a.hi, b.hi);
          out.lo = std::min(a.lo, b.lo);
          wire();
          break;
        case Op::Table: {
          const Lookup_Table* table =
              n.imm < p_.tables.size() ? &p_.tables[n.imm] : nullptr;

          std::uint64_t largest = 0;
          if (table)
            for (const std::uint64_t e : table->entries) largest |= e;
          const int inputs = table ? Index_Bits(*table) : 0;
          out.hi = Bit_Length(largest);
          const int bits = std::max(0, read(i, out.hi));
          // A radix-2 step: an index of the remainder's bits and one more.
          const bool radix_two =
              table && table->digit_bits > 0 &&
              inputs == out.hi - table->digit_bits + 1;
          if (radix_two && inputs > c_.lut_inputs)
            tenths_ += std::min(10 * Tree_Cells(c_, inputs), c_.radix_two_tenths) * bits;
          else
            tenths_ += 10 * Tree_Cells(c_, inputs) * bits;
          // Every entry bit reads every index bit.
          int index = 0;
          for (int j = 0; j < std::min(inputs, Most_Bits); ++j)
            index = std::max(index, a.at[static_cast<std::size_t>(j)]);
          const int ready =
              index + Tree_Levels(c_, inputs) * (c_.lut_ps + c_.route_ps) / 10;
          for (int j = 0; j < out.hi; ++j)
            out.at[static_cast<std::size_t>(j)] = ready;
          break;
        }
      }
    }
    return bits.empty() ? Bits{} : bits.back();
  }

  // When statement s is ready: the latest of the bits read of it.
  int Ready(std::size_t s) const {
    const Bits& bits = statement_[s];
    const int top =
        needed_.empty() || needed_[s].empty() ? bits.hi : needed_[s].back();
    return bits.Ready(top);
  }

  Fabric_Estimate Whole() {
    Fabric_Estimate estimate;
    for (std::size_t s = 0; s < p_.statements.size(); ++s) {
      statement_.push_back(Walk(s, false));
      estimate.delay_ps = std::max(estimate.delay_ps, Ready(s));
    }
    estimate.cells = (tenths_ + 5) / 10;
    return estimate;
  }

  // Every run of statements from each first one: the statements before
  // it read as registers, ready at 0, those of the run at their own time.
  std::vector<std::vector<int>> Runs() {
    const std::size_t count = p_.statements.size();
    std::vector<Bits> whole;
    for (std::size_t s = 0; s < count; ++s) {
      statement_.push_back(Walk(s, false));
      whole.push_back(statement_.back());
      whole.back().at.fill(0);
    }
    std::vector<std::vector<int>> runs(count);
    for (std::size_t first = 0; first < count; ++first) {
      for (std::size_t t = 0; t < first; ++t) statement_[t] = whole[t];
      int longest = 0;
      for (std::size_t s = first; s < count; ++s) {
        statement_[s] = Walk(s, false);
        longest = std::max(longest, Ready(s));
        runs[first].push_back(longest);
      }
    }
    return runs;
  }

 private:
  // A carry chain over bits [from, to) of operands whose bit j is ready at
  // operand(j): each bit's LUT reads its operands after the routing to it
  // and the carry from the bit below, so that the bits ripple.
  template <typename Operand>
  void Chain(Bits& out, int from, int to, const Operand& operand) {
    from = std::max(0, from);
    to = std::min(to, Most_Bits);
    if (to <= from) return;
    tenths_ += c_.chain_tenths * (to - from);
    // The first bit's carry in is a constant.
    int carry = -1;
    for (int j = from; j < to; ++j) {
      const int in = operand(j) + c_.route_ps;
      out.at[static_cast<std::size_t>(j)] =
          std::max(in, carry < 0 ? 0 : carry + c_.carry_exit_ps) + c_.lut_ps;
      carry = std::max(in + 2 * c_.carry_ps, carry + c_.carry_ps);
    }
    exit_ = carry + c_.carry_exit_ps + c_.lut_ps;
  }
  // Bitwise logic of bits [lo, top): one LUT each, in one level.
  void Logic(Bits& out, int top) {
    top = std::min(top, Most_Bits);
    if (top <= out.lo) return;
    tenths_ += 10 * (top - out.lo);
    for (int j = out.lo; j < top; ++j)
      out.at[static_cast<std::size_t>(j)] += c_.lut_ps + c_.route_ps;
  }

  const Program& p_;
  const Fabric_Costs& c_;
  std::vector<Bits> statement_;
  std::vector<std::vector<int>> needed_;  // per statement, per node
  int tenths_ = 0;  // cells so far, in tenths
  int exit_ = 0;    // the last chain's carry out, through a LUT
};

}  // namespace

const char* Fabric_Name(Fabric fabric) { return Costs_Of(fabric).name; }

const char* Fabric_Title(Fabric fabric) { return Costs_Of(fabric).title; }

std::optional<Fabric> Fabric_Named(std::string_view name) {
  for (const Fabric_Costs& costs : Table)
    if (name == costs.name) return costs.fabric;
  return std::nullopt;
}

const char* Fabric_Names() { return "ice40, xilinx7"; }

int Lut_Inputs(Fabric fabric) { return Costs_Of(fabric).lut_inputs; }

Fabric_Estimate Estimate_On_Fabric(const Program& program, Fabric fabric,
                                   const std::vector<Fabric_Output>& outputs) {
  Fabric_Walk walk(program, fabric);
  walk.Needed(outputs);
  return walk.Whole();
}

std::vector<std::vector<int>> Run_Delays_Ps(
    const Program& program, Fabric fabric,
    const std::vector<Fabric_Output>& outputs) {
  Fabric_Walk walk(program, fabric);
  walk.Needed(outputs);
  return walk.Runs();
}

int Between_Registers_Ps(int logic_ps, Fabric fabric) {
  const Fabric_Costs& c = Costs_Of(fabric);
  return static_cast<int>(static_cast<long long>(logic_ps) *
                          (100 + c.margin_percent) / 100) +
         c.register_ps;
}

}  // namespace shiftdiv
