#!/usr/bin/env python3
# The tool's table of shortest 8-bit programs (src/core/exact/fewest_table.cpp)
# from bench/superopt.cpp's output files, unsigned and signed: one row per
# divisor whose quotient takes an operation at all.
import sys
# The first argument: the longest programs tried with every operation
# anywhere (superopt.cpp's --compare).
all_tried = int(sys.argv[1])
print('// Written by bench/superopt.sh from the enumeration of bench/superopt.cpp:')
print('// each 8-bit divisor, its shortest quotient program and whether it is')
print('// the fewest operations possible. Edit the generator, not this file.')
print('#include "core/exact/fewest_table.h"')
print('')
print('namespace shiftdiv {')
print('')
print('const std::vector<Fewest_Row>& Fewest_Table() {')
print('  static const std::vector<Fewest_Row> rows = {')
for path in sys.argv[2:]:
    for line in open(path):
        bits, signed, d, least, ops, program = line.rstrip('\n').split(',', 5)
        if least == '0':
            continue
        print('      {%s, %s, %s, "%s"},' % (
            'true' if signed == 'yes' else 'false', d, least, program))
print('  };')
print('  return rows;')
print('}')
print('')
print('int Fewest_All_Tried() { return %d; }' % all_tried)
print('')
print('}  // namespace shiftdiv')
