// What a straight-line program costs on a chip: one table of per-operation
// costs for each target the search can minimise for, and the C work type a
// program computes in there. The generic target counts elementary
// operations, so its cost is exactly Count_Ops.
#ifndef SHIFTDIV_TARGET_COST_H
#define SHIFTDIV_TARGET_COST_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/straight_line.h"

namespace shiftdiv {

enum class Target : std::uint8_t { Generic, Avr, Cortex_M0, Rv32 };

// "generic", "avr", "cortex-m0", "rv32".
const char* Target_Name(Target target);
// "operations", "cycles", "instructions": what the target's cost counts.
const char* Cost_Unit(Target target);
std::optional<Target> Target_Named(std::string_view name);
// Every target name, ", "-separated, for messages.
const char* Target_Names();

// The width in bits of the unsigned C type the program's values are kept
// in on the target: 32 or 64 on the 32-bit cores and for the generic
// target; on AVR the narrowest of 8, 16, 32, 64 that holds the program's
// width, when the program keeps every value in that width (an unsigned
// program whose width is not 32 or 64 does, see Program) and shifts by
// less than it; else 32.
int Work_Bits(const Program& program, Target target);

// True when a right shift by k of a value in a work type of work_bits bits
// is to be written in byte-sized parts for the target: on AVR, for 32-bit
// words and k > 8 but not a whole number of bytes, where avr-gcc would
// loop over k single-bit shifts but moves bytes for free:
//   k >= 24:     (uint8_t)(v >> 24) >> (k - 24)
//   16 < k < 24: (uint16_t)(v >> 16) >> (k - 16)
//   8 < k < 16:  ((v >> 16) << (16 - k)) + ((uint8_t)(v >> 8) >> (k - 8))
// each equal to v >> k for v below 2^32.
bool Byte_Parts_Shift(int work_bits, int shift, Target target);

// The width each statement is computed in on the target, given the largest
// value the proof shows for each statement (one per statement; anything
// else leaves every statement at Work_Bits). A name all of whose
// statements only add, subtract and shift left, and whose values fit a
// narrower type that the target computes in (at least 32 bits on the
// 32-bit cores, 8 on AVR), is kept in that type: such a statement's value
// modulo 2^bits needs only its operands modulo 2^bits.
std::vector<int> Statement_Bits(const Program& program, Target target,
                                const std::vector<std::uint64_t>& largest);

// The estimated cost of statements [first, last) on the target, in its
// unit: the sum of each operation's cost, at the width of each statement
// (statement_bits, one per statement, or else Work_Bits throughout).
int Program_Cost(const Program& program, std::size_t first, std::size_t last,
                 Target target,
                 const std::vector<int>* statement_bits = nullptr);

}  // namespace shiftdiv

#endif  // SHIFTDIV_TARGET_COST_H
