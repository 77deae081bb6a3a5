// The rows bench/superopt.sh writes into fewest_table.cpp: every 8-bit
// divisor of each signedness the enumeration reached, in divisor order.
#ifndef SHIFTDIV_EXACT_FEWEST_TABLE_H
#define SHIFTDIV_EXACT_FEWEST_TABLE_H

#include <vector>

#include "core/exact/fewest_programs.h"

namespace shiftdiv {

const std::vector<Fewest_Row>& Fewest_Table();
// The most operations of the programs it tried with every operation
// anywhere: none of those reached a row's quotient below its least.
int Fewest_All_Tried();

}  // namespace shiftdiv

#endif  // SHIFTDIV_EXACT_FEWEST_TABLE_H
