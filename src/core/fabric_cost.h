// What a program costs on an FPGA fabric: logic cells (iCE40 logic cells,
// or 7-series six-input LUTs) and the delay of its longest path, from one
// table of each fabric's LUT size and delays. An estimate for choosing
// between architectures and placing registers; the synthesiser decides.
#ifndef SHIFTDIV_FABRIC_COST_H
#define SHIFTDIV_FABRIC_COST_H

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "core/straight_line.h"

namespace shiftdiv {

enum class Fabric { Ice40, Xilinx7 };

// "ice40" or "xilinx7", as --fpga names it; "iCE40" or "7-series" for
// prose.
const char* Fabric_Name(Fabric fabric);
const char* Fabric_Title(Fabric fabric);
std::optional<Fabric> Fabric_Named(std::string_view name);
const char* Fabric_Names();  // "ice40, xilinx7"

// The inputs of one LUT: 4 or 6.
int Lut_Inputs(Fabric fabric);

struct Fabric_Estimate {
  int cells = 0;      // LUTs, each with its carry logic where it has one
  int delay_ps = 0;   // the longest path from x to a result
};

// A result of the design: a statement and the bits of it that are ports.
struct Fabric_Output {
  std::size_t statement;
  int bits;
};

// Bits are followed through the statements (a right shift drops some, a
// sum may carry one more), and back from the outputs (bits that nothing
// reads are not built), so an adder costs the bits where both operands
// may be nonzero, up to the highest one read; a mask or a shift costs
// nothing, an xor feeding a sum folds into its LUTs, and a table costs a
// LUT, or a small tree of them, per entry bit read.
Fabric_Estimate Estimate_On_Fabric(const Program& program, Fabric fabric,
                                   const std::vector<Fabric_Output>& outputs);

// The logic of every run of statements between two banks of registers:
// runs[j][k] is the longest path through statements j to j + k, those
// before j read as registers, the bits followed as Estimate_On_Fabric
// follows them. O(statements^2) walks of one statement.
std::vector<std::vector<int>> Run_Delays_Ps(
    const Program& program, Fabric fabric,
    const std::vector<Fabric_Output>& outputs);

// The delay of a stage between two registers whose logic takes logic_ps
// (Run_Delays_Ps): the logic with the fabric's margin for what placement
// and synthesis add to it, and the first register's clock-to-out and the
// second's setup. Monotone in logic_ps.
int Between_Registers_Ps(int logic_ps, Fabric fabric);

}  // namespace shiftdiv

#endif  // SHIFTDIV_FABRIC_COST_H
