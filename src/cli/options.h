// The command line: options and operands in, a list of requests out, or the
// one line that says what is wrong with them.
#ifndef SHIFTDIV_OPTIONS_H
#define SHIFTDIV_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/exact/fabric_division.h"
#include "core/fabric_cost.h"
#include "core/scale/scaled_constant.h"
#include "core/target_cost.h"

namespace shiftdiv {

enum class Format { Text, Json, Csv, C, Verilog, Vhdl, Dot };

enum class Request_Kind {
  Sum,       // the greedy shift sum and its exact error (the default)
  Exact,     // --exact: floor(x / d) and x mod d exactly
  Multiply,  // --multiply: x * C
  Scale,     // --multiply A/B or DECIMAL, or --exact with --round: x * c
             // rounded as asked
  Products,  // --multiply C1,C2,...: x times each, adders shared
  Filter,    // --fir C0,C1,...: a transposed-form FIR filter
};

struct Options {
  enum class Action { Run, Help, Version } action = Action::Run;
  Request_Kind kind = Request_Kind::Sum;
  bool quick = false;         // --quick: Search_Options::Quick
  bool is_signed = false;     // --signed: two's complement x (with --exact)
  bool target_given = false;  // --target named, even generic
  Target target = Target::Generic;  // --target: the chip to minimise for
  bool by_precision = false;  // -p given: terms down to a precision
  std::int32_t terms = 8;     // -n, when not by_precision
  float precision = 0;        // -p
  int bits = 32;              // -b
  Format format = Format::Text;
  int stages = 0;      // --stages: register stages of Verilog and VHDL
  bool valid = false;  // --valid: in_valid and out_valid through them
  bool reset = false;  // --reset: rst clears the valid bits
  std::optional<Fabric> fpga;  // --fpga: the FPGA the hardware is for
  std::optional<double> clock_mhz;  // --clock: stages for this clock
  bool arch_given = false;
  Architecture arch = Architecture::Auto;  // --arch
  bool adders = false;  // --adders: fewest adders in products, shifts free
  // Divisors in the order given: each operand is an inclusive range, a
  // single divisor being a range of one.
  struct Divisor_Range {
    std::uint64_t first, last;
  };
  std::vector<Divisor_Range> divisors;
  std::vector<Divisor_Range> constants;  // --multiply, likewise
  // --multiply C1,C2,...: each list one program, in order.
  std::vector<std::vector<std::int64_t>> lists;
  std::vector<std::int64_t> taps;  // --fir
  std::optional<int> depth;        // --depth: the most adders on a path
  // --multiply A/B or DECIMAL (and --exact --round D as 1/D), in order.
  std::vector<Scaled_Constant> scaled;
  int frac = 0;                          // --frac F of a DECIMAL
  std::optional<Rounding> rounding;      // --round; else the default
};

struct Parsed_Options {
  Options options;
  std::string error;  // empty when the command line is good
};

// Parses argv with getopt_long (so --terms=4, -n4 and -- work as usual). It
// may be called more than once in a process: it resets getopt's state.
Parsed_Options Parse_Options(int argc, char** argv);

// The --help text.
extern const char* const Usage;

}  // namespace shiftdiv

#endif  // SHIFTDIV_OPTIONS_H
