// Exact division for an FPGA: the cheaper of the shift-and-add program and
// the long divisions by tables on the fabric's cost model.
#ifndef SHIFTDIV_FABRIC_DIVISION_H
#define SHIFTDIV_FABRIC_DIVISION_H

#include <optional>
#include <string_view>
#include <vector>

#include "core/exact/exact_division.h"
#include "core/fabric_cost.h"

namespace shiftdiv {

enum class Architecture { Auto, Shift_Add, Table };

// "auto", "shift-add" or "table", as --arch names them.
std::optional<Architecture> Architecture_Named(std::string_view name);

// The bits of r on a fabric: those a remainder can have (|r| < d, and a
// sign bit for signed x), at most B.
int Fabric_Remainder_Bits(std::uint64_t divisor, int bits, bool is_signed);

// q and r as a fabric's ports: their statements, q with the bits of x and
// r with Fabric_Remainder_Bits.
std::vector<Fabric_Output> Fabric_Ports(const Exact_Division& division);

// shift_add (a division found by Find_Exact_Division) or a long division of
// the same divisor, bits and sign, with its estimate on the fabric: with
// Auto, the fewest cells and then the shortest delay over shift_add and
// every radix whose tables stay within a few LUTs per bit; with Table, the
// cheapest radix, or shift_add where no table applies (a power of two, or
// a remainder too wide for tables).
Exact_Division For_Fabric(Exact_Division shift_add, Fabric fabric,
                          Architecture architecture);

}  // namespace shiftdiv

#endif  // SHIFTDIV_FABRIC_DIVISION_H
