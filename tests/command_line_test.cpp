#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/options.h"
#include "command_line_run.h"

namespace shiftdiv {
namespace {

// A negative shift is a subtracted term: 1/8 - 1/32 + 1/128 - 1/512 = 0.099609375, which is
// 0.000390625 below 0.1. At x = 408 the terms are 51 - 12 + 3 - 0 = 42 against 40.8, hence the
// maximum error of 1.2, and against the quotient 40, hence the maximum quotient error of 2.
constexpr const char* Ten_By_Four_Json =
    "{\"divisor\":10,\"bits\":32,\"shifts\":[3,-5,7,-9],"
    "\"factor\":0.099609375,\"factor_error\":-0.000390625,"
    "\"error\":{\"min\":-1677722.7,\"min_at\":4294966887,\"max\":1.2,"
    "\"max_at\":408},\"quotient_error\":{\"min\":-1677722,"
    "\"min_at\":4294965350,\"max\":2,\"max_at\":408}}\n";

// The same request spelled every way getopt_long allows.
TEST(CommandLine, OptionSpellingsGiveTheDocumentedFigures) {
  // The rows cover separate values, long options with an equals sign, values attached to short
  // options, a double dash before the divisor, and the divisor ahead of its options. Only the
  // first row gives the width, so the others also check that it defaults to 32.
  const std::vector<std::vector<std::string>> spellings = {
      {"-n", "4", "-b", "32", "-f", "json", "10"},
      {"--terms=4", "--format=json", "10"},
      {"-n4", "-fjson", "--", "10"},
      {"10", "--terms", "4", "--format", "json"},
  };
  // The first argument differs from row to row, which makes it enough to tell in a failure message
  // which spelling went wrong.
  for (const auto& args : spellings) {
    const Outcome o = Shiftdiv(args);
    EXPECT_EQ(o.status, Status_Success) << args[0];
    EXPECT_EQ(o.out, Ten_By_Four_Json) << args[0];
    EXPECT_EQ(o.err, "") << args[0];
  }
}

// Carries the same figures as the JSON for 10 with four terms, but in prose: signs are spelled out
// as + and -, a positive error gets an explicit plus, and the width comes from the default because
// no -b is given.
TEST(CommandLine, TextReportSaysWhatTheSumDoes) {
  const Outcome o = Shiftdiv({"-n", "4", "10"});
  EXPECT_EQ(o.status, Status_Success);
  EXPECT_EQ(o.out,
            "x / 10 on unsigned 32-bit x, with 4 terms:\n"
            "  (x >> 3) - (x >> 5) + (x >> 7) - (x >> 9)\n"
            "  The sum multiplies x by 0.099609375 instead of 1/10 = 0.1, "
            "off by -0.000390625.\n"
            "  Its result minus x / 10 runs from -1677722.7 (at x = "
            "4294966887) to +1.2 (at x = 408).\n"
            "  As an integer quotient, its result minus floor(x / 10) runs "
            "from -1677722 (at x = 4294965350) to +2 (at x = 408).\n");
}

// Divisors come out in the order given, ranges expanded, default 8 terms.
TEST(CommandLine, RangesAndOrder) {
  // The 7 appears on both sides of the range to show that divisors are neither sorted nor merged
  // in CSV. The formats that generate code do drop repeats.
  const Outcome o = Shiftdiv({"-f", "csv", "-b", "8", "7", "2-4", "7"});
  EXPECT_EQ(o.status, Status_Success);
  std::istringstream lines(o.out);
  std::string line;
  std::vector<std::string> divisors;
  // Takes the header off first, so that the loop below sees only data rows.
  std::getline(lines, line);
  // Calling rfind with position 0 can match only at the start, so this is a prefix test; the
  // columns after shifts are left open.
  EXPECT_EQ(line.rfind("divisor,bits,shifts,", 0), 0u);
  while (std::getline(lines, line)) {
    // The divisor is the first field, so everything before the first comma is enough to recover
    // the order.
    divisors.push_back(line.substr(0, line.find(',')));
  }
  EXPECT_EQ(divisors, (std::vector<std::string>{"7", "2", "3", "4", "7"}));
  // Seven shifts come out although eight terms are allowed, and those beyond the 8-bit width are
  // still listed. The leading newline ties the match to the start of a row.
  EXPECT_NE(o.out.find("\n7,8,3 6 9 12 15 18 21,"), std::string::npos);
}

TEST(CommandLine, PrecisionIsJudgedAsTheDialogueJudgesIt) {
  // The largest single-precision value below 0.1 is accepted, and so is -0.
  for (const char* p : {"0.099999994", "-0", "0", "1e-3"}) {
    // The value "-0" begins with a dash but follows -p, so it must be taken as that option's value
    // and not as an option.
    EXPECT_EQ(Shiftdiv({"-p", p, "3"}).status, Status_Success) << p;
  }
  // Two terms give 1/4 + 1/16 = 0.3125, which misses 1/3 by about 0.021. Adding 1/64 gives
  // 0.328125, off by about 0.005 and so within 0.01, and the sum stops at three terms.
  EXPECT_NE(Shiftdiv({"-p", "0.01", "-f", "json", "3"})
                .out.find("\"shifts\":[2,4,6]"),
            std::string::npos);
}

// The first line of a generated file says whether its arithmetic is on
// signed or unsigned integers, in every language.
TEST(CommandLine, GeneratedFilesSayTheirSignedness) {
  const struct {
    std::vector<std::string> args;
    const char* kind;
  } cases[] = {
      {{"-e", "-b", "8", "-f", "c", "7"}, "unsigned"},
      {{"-e", "-s", "-b", "8", "-f", "c", "7"}, "signed"},
      {{"-m", "3,5", "-s", "-b", "8", "-f", "verilog"}, "signed"},
      {{"--fir", "1,2", "-b", "8", "-f", "vhdl"}, "signed"},
      {{"-m", "45", "-b", "8", "-f", "dot"}, "unsigned"},
  };
  for (const auto& c : cases) {
    const std::string out = Shiftdiv(c.args).out;
    const std::string first = out.substr(0, out.find('\n'));
    EXPECT_NE(first.find(std::string("arithmetic on ") + c.kind + " integers."),
              std::string::npos)
        << first;
  }
}

// A long argument is quoted by its first 40 characters only, whichever
// option or operand it is.
TEST(CommandLine, LongArgumentsAreShownByAShortPrefix) {
  const std::string nines(100000, '9');
  const std::string prefix = nines.substr(0, 40) + "...";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-b", nines, "3"}, {nines}, {"-m", nines},
        {"-m", "3," + nines}, {"--fir", nines + "x"}, {"-p", nines, "3"},
        {"-f", nines, "3"}, {"--" + nines}}) {
    const Outcome o = Shiftdiv(args);
    EXPECT_EQ(o.status, Status_Usage) << o.err.substr(0, 80);
    EXPECT_LT(o.err.size(), 300u) << o.err.substr(0, 80);
    EXPECT_NE(o.err.find(prefix.substr(0, 20)), std::string::npos) << o.err;
  }
}

TEST(CommandLine, HelpAndVersion) {
  // Compares with the Usage constant itself, so the help text can be edited without touching this
  // test.
  EXPECT_EQ(Shiftdiv({"--help"}).out, Usage);
  // Arguments are handled in order: -h ends the run successfully before the unknown option behind
  // it is looked at. With the two swapped, the unknown option would come first.
  EXPECT_EQ(Shiftdiv({"-h", "--bogus"}).status, Status_Success);
  const Outcome v = Shiftdiv({"-V"});
  EXPECT_EQ(v.status, Status_Success);
  EXPECT_EQ(v.out, "shiftdiv 1.0\n");
  EXPECT_EQ(v.err, "");
}

// Every usage error: one line naming the fault, the hint, nothing on
// standard output, status 2.
TEST(CommandLine, UsageErrors) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"-n", "4", "-p", "0.01", "10"},
       "--terms and --precision cannot be used together"},
      {{"-n", "9", "3"}, "--terms must be from 2 to 8, not 9"},
      {{"-n", "1", "3"}, "--terms must be from 2 to 8, not 1"},
      {{"-n", "4x", "3"}, "--terms: '4x' is not a whole number"},
      {{"-n", "-4", "3"}, "--terms: '-4' is not a whole number"},
      // Digits past what 64 bits hold are a number out of range.
      {{"-n", "18446744073709551616", "3"},
       "--terms must be from 2 to 8, not 18446744073709551616"},
      {{"-n", "18446744073709551616x", "3"},
       "--terms: '18446744073709551616x' is not a whole number"},
      {{"-p", "0.1", "3"},
       "--precision must be at least 0 and below 0.1, not 0.1"},
      // Fractions and decimals.
      {{"-m", "1/0"},
       "--multiply '1/0': A/B needs 0 <= A <= 4294967295 and 2 <= B <= "
       "4294967295"},
      {{"-m", "1/x"}, "--multiply '1/x' is not a fraction A/B of whole numbers"},
      {{"-m", "-3/4"},
       "--multiply '-3/4' is not a fraction A/B of whole numbers"},
      {{"-m", "0.7.1"},
       "--multiply '0.7.1' is not a decimal such as 0.70710678 (digits, one "
       "point)"},
      {{"-m", "-0.5"},
       "--multiply '-0.5' is not a decimal such as 0.70710678 (digits, one "
       "point)"},
      {{"-m", "0.5", "--frac", "33"}, "--frac must be from 0 to 32, not 33"},
      {{"-m", "0.5", "--frac", "410246x"},
       "--frac: '410246x' is not a whole number"},
      {{"-m", "1/3", "--frac", "3"},
       "--frac needs a decimal --multiply constant such as 0.70710678"},
      {{"-m", "1/3", "--round", "up"},
       "--round: unknown rounding 'up' (floor, ceil, nearest, zero, faithful)"},
      {{"-m", "5", "--round", "ceil"},
       "--round applies only to --exact and to --multiply A/B or a decimal"},
      {{"-m", "5", "-m", "1/3"},
       "--multiply: whole constants and A/B or decimals cannot be mixed in "
       "one run"},
      {{"-m", "1/3", "-b", "33"}, "--bits must be from 1 to 32, not 33"},
      {{"--exact", "--round", "ceil", "--quick", "7"},
       "--quick applies only to --exact without --round"},
      {{"-p", "-0.01", "3"},
       "--precision must be at least 0 and below 0.1, not -0.01"},
      {{"-p", "1e", "3"}, "--precision: '1e' is not a number"},
      {{"-p", "0.01x", "3"}, "--precision: '0.01x' is not a number"},
      {{"-p", "1e39", "3"},
       "--precision must be at least 0 and below 0.1, not 1e39"},
      {{"-p", "-1e39", "3"},
       "--precision must be at least 0 and below 0.1, not -1e39"},
      {{"-p", "1e39x", "3"}, "--precision: '1e39x' is not a number"},
      {{"-b", "0", "3"}, "--bits must be from 1 to 32, not 0"},
      {{"-b", "33", "3"},
       "--bits must be from 1 to 32, not 33 (with --exact up to 64, with "
       "--multiply up to 64 minus the bits of C)"},
      {{"-b", "64", "10"},
       "--bits must be from 1 to 32, not 64 (with --exact up to 64, with "
       "--multiply up to 64 minus the bits of C)"},
      {{"-b", "99999999999999999999", "3"},
       "--bits must be from 1 to 32, not 99999999999999999999 (with --exact "
       "up to 64, with --multiply up to 64 minus the bits of C)"},
      {{"-e", "-b", "18446744073709551616", "3"},
       "--bits must be from 1 to 64, not 18446744073709551616"},
      {{"-b", "", "3"}, "--bits: '' is not a whole number"},
      {{"-f", "xml", "3"},
       "--format: unknown format 'xml' (text, json, csv, c, verilog, vhdl or "
       "dot)"},
      {{"1"}, "divisor '1' is outside 2 to 1024"},
      {{"1025"}, "divisor '1025' is outside 2 to 1024"},
      {{"2-1025"}, "divisor '2-1025' is outside 2 to 1024"},
      {{"9-3"}, "range '9-3' runs backwards"},
      {{"2-"}, "divisor '2-' is not a number or a range A-B"},
      {{"ten"}, "divisor 'ten' is not a number or a range A-B"},
      {{"99999999999999999999"},
       "divisor '99999999999999999999' is outside 2 to 1024"},
      {{"-e", "2-18446744073709551616"},
       "divisor '2-18446744073709551616' is outside 2 to 4294967295"},
      {{"99999999999999999999-"},
       "divisor '99999999999999999999-' is not a number or a range A-B"},
      {{"-n", "4"}, "no divisor given"},
      {{"-3"}, "unknown option '-3'"},
      {{"--bogus", "3"}, "unknown option '--bogus'"},
      {{"-n"}, "option '-n' needs a value"},
      {{"--terms"}, "option '--terms' needs a value"},
      {{"-e", "-n", "4", "3"}, "--exact takes neither --terms nor --precision"},
      {{"-e", "-m", "3"}, "--exact and --multiply cannot be used together"},
      {{"-m", "0"}, "--multiply '0' is outside 1 to 4294967295"},
      {{"-m", "4294967296"}, "--multiply '4294967296' is outside 1 to 4294967295"},
      {{"-m", "4294967290-4294967296"},
       "--multiply '4294967290-4294967296' is outside 1 to 4294967295"},
      {{"-m", "9-3"}, "range '9-3' runs backwards"},
      {{"-m", "3-"}, "--multiply '3-' is not a number or a range A-B"},
      {{"-m", "18446744073709551616"},
       "--multiply '18446744073709551616' is outside 1 to 4294967295"},
      {{"-m", "3", "-b", "63"}, "x * 3 on 63-bit x needs 65 bits, more than 64"},
      {{"-m", "1-16", "-b", "61"}, "x * 16 on 61-bit x needs 65 bits, more than 64"},
      {{"--adders", "7"}, "--adders applies only to --multiply and --fir"},
      {{"-e", "--adders", "7"}, "--adders applies only to --multiply and --fir"},
      {{"-m", "3,x"}, "--multiply '3,x' is not a comma list of whole numbers"},
      {{"-m", "3,"}, "--multiply '3,' is not a comma list of whole numbers"},
      {{"-m", ",3"}, "--multiply ',3' is not a comma list of whole numbers"},
      {{"-m", "3,--5"}, "--multiply '3,--5' is not a comma list of whole numbers"},
      {{"-m", "3,4294967296"},
       "--multiply '3,4294967296': each constant must be above -4294967296 and "
       "below 4294967296"},
      {{"-m", "3,5", "-m", "7"},
       "--multiply: a list C1,C2,... and single constants cannot be mixed in one run"},
      {{"-m", "3,5", "-b", "33"}, "--bits must be from 1 to 32, not 33"},
      {{"-m", "4294967295,-3", "-b", "32", "-f", "c"},
       "-f c: x * 4294967295 needs all 64 bits of uint64_t, and other products "
       "are negative: no C type holds them all"},
      {{"-m", "3,-4294967295", "-b", "32"},
       "x * -4294967295 on 32-bit x needs 65 bits, more than 64"},
      {{"-m", "45,3", "--depth", "1"},
       "--depth 1 is too low: these constants need an adder depth of 2 at least"},
      {{"-m", "45,3", "--depth", "0"}, "--depth must be from 1 to 64, not 0"},
      {{"-m", "45", "--depth", "3"},
       "--depth applies only to --multiply C1,C2,... and --fir"},
      {{"--fir", "3,5", "--depth", "1"},
       "--depth 1 is too low: these constants need an adder depth of 2 at least"},
      {{"--fir", "3,5", "-m", "3"}, "--fir and --multiply cannot be used together"},
      {{"--fir", "3,5", "-e", "3"}, "--fir and --exact cannot be used together"},
      {{"--fir", "3,5", "--fir", "3"}, "--fir may be given once"},
      {{"--fir", "3,5", "-b", "0"}, "--bits must be from 1 to 32, not 0"},
      {{"--fir", "3,5", "--stages", "1", "-f", "c"},
       "--stages applies only to -f verilog and -f vhdl"},
      {{"--fir", "4294967295,4294967295,4294967295", "-b", "32"},
       "the filter's output needs 66 bits, more than 64"},
      {{"-m", "3", "-b", "64"}, "--bits must be from 1 to 63, not 64"},
      {{"-m", "3", "7"}, "--multiply takes no divisors"},
      {{"-m", "3", "-p", "0.01"},
       "--multiply takes neither --terms nor --precision"},
      {{"--quick", "3"}, "--quick applies only to --exact"},
      {{"-s", "3"}, "--signed applies only to --exact, --multiply and --fir"},
      {{"--target", "avr", "3"}, "--target applies only to --exact and to --multiply A/B or a decimal"},
      {{"--stages", "2", "-e", "3"}, "--stages applies only to -f verilog and -f vhdl"},
      {{"-e", "--valid", "-f", "c", "3"}, "--valid applies only to -f verilog and -f vhdl"},
      {{"-e", "--reset", "-f", "c", "3"}, "--reset applies only to -f verilog and -f vhdl"},
      {{"-e", "--reset", "--stages", "2", "-f", "verilog", "3"},
       "--reset needs --valid and --stages N with N > 0, or --clock"},
      {{"-e", "--reset", "--valid", "-f", "vhdl", "3"},
       "--reset needs --valid and --stages N with N > 0, or --clock"},
      {{"-e", "--fpga", "ice40", "--clock", "0", "-f", "verilog", "3"},
       "--clock must be from 0.001 to 100000 MHz, not 0"},
      {{"-e", "--fpga", "ice40", "--clock", "-50", "-f", "verilog", "3"},
       "--clock must be from 0.001 to 100000 MHz, not -50"},
      {{"-e", "--fpga", "ice40", "--clock", "fast", "-f", "verilog", "3"},
       "--clock: 'fast' is not a number of MHz"},
      {{"-e", "--fpga", "ice40", "--clock", "1e2", "-f", "json", "3"},
       "--clock: '1e2' is not a number of MHz"},
      {{"-e", "--fpga", "ice40", "--clock", "100", "--stages", "2", "-f",
        "vhdl", "3"},
       "--clock and --stages cannot be used together"},
      {{"-e", "--clock", "100", "-f", "verilog", "3"}, "--clock needs --fpga"},
      {{"-e", "--fpga", "ice40", "--clock", "100", "-f", "c", "3"},
       "--fpga applies only to --exact with -f verilog, vhdl or json"},
      {{"-e", "--fpga", "ecp5", "-f", "verilog", "3"},
       "--fpga: unknown FPGA 'ecp5' (ice40, xilinx7)"},
      {{"-e", "--fpga", "ice40", "-f", "c", "3"},
       "--fpga applies only to --exact with -f verilog, vhdl or json"},
      {{"--fpga", "ice40", "-f", "verilog", "3"},
       "--fpga applies only to --exact with -f verilog, vhdl or json"},
      {{"-e", "--fpga", "ice40", "--target", "avr", "-f", "json", "3"},
       "--fpga and --target cannot be used together"},
      {{"-e", "--arch", "table", "-f", "verilog", "3"}, "--arch needs --fpga"},
      {{"-e", "--fpga", "ice40", "--arch", "lut", "-f", "verilog", "3"},
       "--arch: unknown architecture 'lut' (auto, shift-add, table)"},
      {{"-f", "vhdl", "--stages", "65", "3"}, "--stages must be from 0 to 64, not 65"},
      {{"-f", "verilog", "--stages", "-1", "3"}, "--stages: '-1' is not a whole number"},
      {{"-f", "verilog", "--stages", "99999999999999999999", "3"},
       "--stages must be from 0 to 64, not 99999999999999999999"},
      {{"--target=generic", "-m", "3"}, "--target applies only to --exact and to --multiply A/B or a decimal"},
      {{"-e", "--target", "x86", "3"},
       "--target: unknown target 'x86' (generic, avr, cortex-m0, rv32)"},
      {{"-e", "3", "--target"}, "option '--target' needs a value"},
      {{"-e", "-b", "65", "3"}, "--bits must be from 1 to 64, not 65"},
      {{"-e", "-s", "-b", "0", "3"}, "--bits must be from 1 to 64, not 0"},
      {{"-e", "0"}, "divisor '0' is outside 2 to 4294967295"},
      {{"-e", "1"}, "divisor '1' is outside 2 to 4294967295"},
      {{"-e", "4294967296"}, "divisor '4294967296' is outside 2 to 4294967295"},
      {{"4294967295"}, "divisor '4294967295' is outside 2 to 1024"},
      {{"-e", "4294967290-4294967296"},
       "divisor '4294967290-4294967296' is outside 2 to 4294967295"},
  };
  for (const auto& c : cases) {
    const Outcome o = Shiftdiv(c.args);
    EXPECT_EQ(o.status, Status_Usage) << c.message;
    EXPECT_EQ(o.out, "") << c.message;
    EXPECT_EQ(o.err, std::string("shiftdiv: ") + c.message +
                         "\nTry 'shiftdiv --help' for more information.\n");
  }
}

TEST(CommandLine, MultiplyAndExactDivision) {
  // 10x is 8x + 2x: two shifts and one addition make 3 operations, of which 1 is an adder. The
  // largest product, 65535 * 10 = 655350, needs 20 bits, which gives the width.
  EXPECT_EQ(Shiftdiv({"-m", "10", "-b", "16", "-f", "json"}).out,
            "{\"constant\":10,\"bits\":16,\"width\":20,\"ops\":3,"
            "\"adders\":1,\"steps\":[\"p = (x << 3) + (x << 1)\"]}\n");
  // Constants come out in the order given, a range in increasing order.
  const Outcome products =
      Shiftdiv({"-m", "3", "-m", "1", "-f", "csv", "--multiply=44-45"});
  // For 44, t1 is 4x, and ((x + 4x) << 3) + 4x = 40x + 4x. For 45, t1 is 3x, and 48x - 3x = 45x.
  // Both take two shifts and two adders. The constant 1 needs no operation but still gets a row.
  EXPECT_EQ(products.out,
            "constant,bits,width,ops,steps,adders\n"
            "3,32,34,2,p = (x << 2) - x,1\n"
            "1,32,32,0,p = x,0\n"
            "44,32,38,4,t1 = x << 2; p = ((x + t1) << 3) + t1,2\n"
            "45,32,38,4,t1 = (x << 2) - x; p = (t1 << 4) - t1,2\n");
  // x * 2 on 63-bit x fits 64 bits.
  EXPECT_EQ(Shiftdiv({"-m", "2", "-b", "63", "-f", "csv"}).out,
            "constant,bits,width,ops,steps,adders\n2,63,64,1,p = x << 1,0\n");
  // A value used more than once is a step of its own, and the text counts
  // adders and shifts apart.
  EXPECT_EQ(Shiftdiv({"-m", "10965", "-b", "16"}).out,
            "x * 10965 on unsigned 16-bit x, a 30-bit result, exact for every x:\n"
            "  t1 = (x << 2) + x\n"
            "  t2 = (t1 << 7) + t1\n"
            "  p = (t2 << 4) + t2\n"
            "  6 operations: 3 adders, 3 shifts.\n");
  // --adders reports the fewest adders for 10965 (5 * 129 * 17), three,
  // beside its operations.
  const Outcome adders = Shiftdiv({"-m", "10965", "--adders", "-f", "json"});
  // Searches for one field only, so the steps chosen for the constant are free to change as long
  // as three adders remain the count.
  EXPECT_NE(adders.out.find("\"adders\":3,"), std::string::npos);
  // --quick is still accepted and changes nothing.
  const Outcome exact = Shiftdiv({"--exact", "--quick", "-f", "json", "10"});
  EXPECT_EQ(exact.status, Status_Success);
  EXPECT_EQ(exact.out, Shiftdiv({"--exact", "-f", "json", "10"}).out);
  // Pins the leading fields and stops right after the ops key. A better search may find a shorter
  // program without breaking this test.
  EXPECT_EQ(exact.out.rfind("{\"divisor\":10,\"bits\":32,\"signed\":false,"
                            "\"type\":\"uint32_t\",\"wraps\":true,\"ops\":",
                            0),
            0u);
  EXPECT_NE(exact.out.find("\"proof\":\"bound\""), std::string::npos);
  EXPECT_EQ(exact.err, "");
  // Signed and wide divisions, the option anywhere.
  const Outcome wide = Shiftdiv({"4294967295", "-e", "-f", "csv", "-b", "64",
                                 "--signed"});
  // The divisor stands before its options here and --signed comes last, yet all of them must apply
  // to it. The value 4294967295 is the largest divisor --exact accepts.
  EXPECT_EQ(wide.status, Status_Success);
  EXPECT_EQ(wide.out.rfind("divisor,bits,ops,remainder_ops,proof,steps,"
                           "signed,type\n4294967295,64,",
                           0),
            0u);
  // The type column stays unsigned even though the signed column is true, so it cannot be used to
  // tell the two kinds of division apart.
  EXPECT_NE(wide.out.find(",true,uint64_t\n"), std::string::npos);
}

// A target changes the program only through its cost: the generic target
// is today's output byte for byte, and another reports its cost beside the
// operations, in the unit of that chip.
TEST(CommandLine, TargetReportsItsCost) {
  // Two divisors are used so that the comparison also covers what is written between results.
  // Naming the generic target must not add the cost fields that other targets get.
  for (const char* format : {"text", "json", "csv", "c"}) {
    EXPECT_EQ(Shiftdiv({"-e", "--target", "generic", "-f", format, "7", "1000"})
                  .out,
              Shiftdiv({"-e", "-f", format, "7", "1000"}).out)
        << format;
  }
  const std::string json =
      Shiftdiv({"-e", "--target", "avr", "-b", "16", "-f", "json", "7"}).out;
  // Again a prefix that ends before the operation count, which depends on the target's costs and
  // is not fixed here.
  EXPECT_EQ(json.rfind("{\"divisor\":7,\"bits\":16,\"signed\":false,"
                       "\"type\":\"uint16_t\",\"wraps\":false,\"ops\":",
                       0),
            0u);
  EXPECT_NE(json.find(",\"target\":\"avr\",\"cost\":"), std::string::npos);
  const std::string csv =
      Shiftdiv({"-e", "--target=rv32", "-b", "32", "-f", "csv", "7"}).out;
  // The three cost columns are appended after type, so readers of the plain CSV find the earlier
  // columns where they were.
  EXPECT_EQ(csv.rfind("divisor,bits,ops,remainder_ops,proof,steps,signed,type,"
                      "target,cost,remainder_cost\n7,32,",
                      0),
            0u);
  EXPECT_NE(csv.find(",false,uint32_t,rv32,"), std::string::npos);
  // Only the wording up to the figure is checked, because the estimate itself may change with the
  // cost model.
  EXPECT_NE(Shiftdiv({"-e", "--target", "cortex-m0", "7"})
                .out.find("; on cortex-m0 an estimated "),
            std::string::npos);
}

// The number after "key": in a JSON line, or -1.
double Json_Number(const std::string& json, const std::string& key) {
  // Searching for the key with its quotes and colon keeps a longer key that ends in the same
  // letters from matching. The first occurrence wins.
  const auto at = json.find("\"" + key + "\":");
  // The 3 covers two quotes and a colon: for "cells": the value starts 5 + 3 = 8 characters after
  // the match. The conversion stops at the first character that cannot belong to a number, so the
  // rest of the line does no harm.
  return at == std::string::npos ? -1 : std::stod(json.substr(at + key.size() + 3));
}

// The architecture auto picks costs no more cells on the fabric than
// either forced one, tables win where the remainder is narrow and lose
// where it is wide, and without --fpga nothing changes.
TEST(CommandLine, FpgaPicksTheArchitectureWithFewestCells) {
  // One expectation: on this fabric, dividing by this number, automatic selection must report this
  // architecture.
  struct Pick {
    const char* fabric;
    const char* divisor;
    const char* architecture;
  };
  // A remainder modulo 3 or 7 needs 2 or 3 bits, which keeps the tables small; modulo 1000 it
  // needs 10. Each architecture is expected on both fabrics, so a preference tied to one fabric
  // would show.
  for (const Pick& pick : {Pick{"ice40", "3", "table"}, Pick{"xilinx7", "7", "table"},
                           Pick{"ice40", "1000", "shift-add"},
                           Pick{"xilinx7", "1000", "shift-add"}}) {
    // Only the architecture varies between calls for a pick. Width, fabric and divisor stay fixed,
    // which is what makes the cell counts comparable.
    auto json = [&](const char* arch) {
      return Shiftdiv({"-e", "-b", "32", "--fpga", pick.fabric, "--arch", arch,
                       "-f", "json", pick.divisor})
          .out;
    };
    const std::string chosen = json("auto");
    EXPECT_NE(chosen.find(std::string("\"architecture\":\"") + pick.architecture),
              std::string::npos)
        << pick.fabric << " " << pick.divisor << ": " << chosen;
    // Compares with both forced choices, including the one that was picked, where equality is
    // expected. Hence less-or-equal and not strictly less.
    for (const char* arch : {"shift-add", "table"})
      EXPECT_LE(Json_Number(chosen, "cells"), Json_Number(json(arch), "cells"))
          << pick.fabric << " " << pick.divisor << " " << arch;
  }
  // A power of two has no table to use: it stays shifts and masks.
  EXPECT_NE(Shiftdiv({"-e", "--fpga", "ice40", "--arch", "table", "-f", "json", "64"})
                .out.find("\"architecture\":\"shift-add\""),
            std::string::npos);
  const std::string verilog =
      Shiftdiv({"-e", "-b", "16", "--fpga", "ice40", "-f", "verilog", "3"}).out;
  EXPECT_NE(verilog.find("// Long division in radix 4 by lookup tables, 7 steps; "
                         "on iCE40 an estimated "),
            std::string::npos);
  // A remainder modulo 3 is at most 2, so the table design gives it a two-bit port.
  EXPECT_NE(verilog.find("output wire [1:0] r"), std::string::npos);
  const std::string plain = Shiftdiv({"-e", "-b", "16", "-f", "verilog", "3"}).out;
  // Without --fpga the same division must mention no tables and keep its remainder port at the
  // full 16 bits, or existing users of the module would see its interface change.
  EXPECT_EQ(plain.find("lookup"), std::string::npos);
  EXPECT_NE(plain.find("output wire [15:0] r"), std::string::npos);
}

// How often what occurs in text.
std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // Resumes one character after each match, not after its end, so overlapping matches count too:
  // "aa" occurs twice in "aaa".
  for (auto at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// Generated code defines each function once, so a divisor listed twice
// still compiles.
TEST(CommandLine, CodeIsWrittenOncePerName) {
  const std::string c = Shiftdiv({"-f", "c", "-b", "8", "10", "10", "9-11"}).out;
  EXPECT_EQ(Occurrences(c, "shiftdiv_approx_10_8("), 1u);
  EXPECT_EQ(Occurrences(c, "shiftdiv_approx_9_8("), 1u);
  const std::string v =
      Shiftdiv({"-e", "-f", "verilog", "-b", "8", "10", "10"}).out;
  EXPECT_EQ(Occurrences(v, "module shiftdiv_div_10_8 "), 1u);
  const std::string vhdl =
      Shiftdiv({"-e", "-f", "vhdl", "-b", "8", "10", "10", "-s", "10"}).out;
  EXPECT_EQ(Occurrences(vhdl, "entity shiftdiv_sdiv_10_8 is"), 1u);
  // --stages 0 is the combinational block itself.
  for (const char* format : {"verilog", "vhdl"}) {
    EXPECT_EQ(Shiftdiv({"-e", "-f", format, "--stages", "0", "10"}).out,
              Shiftdiv({"-e", "-f", format, "10"}).out);
  }
  EXPECT_EQ(Occurrences(Shiftdiv({"-m", "5", "-m", "5", "-f", "c"}).out,
                  "shiftdiv_mul_5_32("),
            1u);
  // A whole table twice: a thousand names, past the first block that keeps
  // them and many growths of the table that finds them.
  for (const char* format : {"c", "verilog", "vhdl"}) {
    const std::string table =
        Shiftdiv({"-f", format, "-b", "12", "2-1024", "1024", "2-1024"}).out;
    // As often as a block of one divisor names itself.
    const std::size_t each = Occurrences(
        Shiftdiv({"-f", format, "-b", "12", "10"}).out, "shiftdiv_approx_10_12");
    for (int d = 2; d <= 1024; ++d) {
      const std::string name = "shiftdiv_approx_" + std::to_string(d) + "_12";
      EXPECT_EQ(Occurrences(table, name), each) << format << " " << d;
    }
  }
}

// A whole run is one Graphviz graph, closed once after its last result,
// with a cluster per result of any kind (dot itself reads them in
// tests/generated/dot_check.py).
TEST(CommandLine, DotIsOneGraphWithAClusterPerResult) {
  // The results count requests, not distinct names: 3 and 5-7 make four, and 10 given twice makes
  // two clusters, although code formats would write it once.
  const struct {
    std::vector<std::string> args;
    std::size_t results;
  } cases[] = {{{"-f", "dot", "-b", "8", "3", "5-7"}, 4},
               {{"-f", "dot", "-e", "-s", "-b", "8", "10", "10"}, 2},
               {{"-f", "dot", "-m", "1", "-m", "3667", "-b", "16"}, 2}};
  for (const auto& c : cases) {
    const std::string dot = Shiftdiv(c.args).out;
    // The fourth argument differs in each row, so it serves as the label.
    EXPECT_EQ(Occurrences(dot, "digraph "), 1u) << c.args[3];
    EXPECT_EQ(Occurrences(dot, "subgraph cluster_"), c.results) << c.args[3];
    // The closing brace must be the last thing written. If it were written per result, a graph
    // would end early and later clusters would fall outside it.
    EXPECT_EQ(dot.substr(dot.size() - 3), "\n}\n") << c.args[3];
  }
}

// A buffer that takes `room` characters and then refuses, like a full disk.
class Full_Buffer : public std::streambuf {
 public:
  // No put area is ever set up, so each character reaches overflow and room_ counts characters
  // exactly.
  explicit Full_Buffer(std::size_t room) : room_(room) {}

 protected:
  int_type overflow(int_type c) override {
    // Returning end-of-file is how a stream buffer refuses a character; the stream then sets its
    // bad bit, which is what the program can notice.
    if (room_ == 0) return traits_type::eof();
    --room_;
    return c;
  }

 private:
  std::size_t room_;
};

TEST(CommandLine, FailedOutputIsReportedWithStatusOne) {
  // No room fails on the very first character. With 5000 the failure comes midway, since 1023 JSON
  // lines need far more, so an error after successful writes must be reported too.
  for (const std::size_t room : {std::size_t{0}, std::size_t{5000}}) {
    Full_Buffer full(room);
    std::ostream sink(&full);
    const Outcome o = Shiftdiv({"-f", "json", "2-1024"}, &sink);
    EXPECT_EQ(o.status, Status_Write_Failed) << room;
    // The message goes to the error stream, which still works, and must appear once however many
    // results were left to write.
    EXPECT_EQ(o.err, "shiftdiv: cannot write to standard output\n");
  }
}

// A terminal for the progress whose clock moves a second at each look.
struct Ticking_Terminal {
  std::ostringstream screen;
  Progress_Clock::time_point now{};
  Progress_Terminal Terminal(bool shares_output) {
    Progress_Terminal terminal;
    terminal.line = &screen;
    terminal.shares_output = shares_output;
    terminal.now = [this] { return now += std::chrono::seconds(1); };
    return terminal;
  }
};

TEST(CommandLine, ProgressGoesToTheTerminalAndNothingElseChanges) {
  const std::vector<std::string> args = {"--exact", "-b", "8", "3-9", "250"};
  const Outcome plain = Shiftdiv(args);
  ASSERT_EQ(plain.status, Status_Success);
  Ticking_Terminal terminal;
  const Outcome shown = Shiftdiv(args, nullptr, terminal.Terminal(false));
  EXPECT_EQ(shown.status, Status_Success);
  EXPECT_EQ(shown.err, "");
  EXPECT_EQ(shown.out, plain.out);
  const std::string screen = terminal.screen.str();
  // Each look a second later: every result drawn.
  EXPECT_NE(screen.find("\rshiftdiv: 1/8 divisors (12.5%) in 0:0"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("\rshiftdiv: 8/8 divisors (100.0%)"), std::string::npos) << screen;
  // Erased at the end.
  const std::size_t last = screen.rfind("\rshiftdiv: ");
  const std::size_t width = screen.find('\r', last + 1) - last - 1;
  EXPECT_EQ(screen.substr(screen.size() - width - 2), "\r" + std::string(width, ' ') + "\r");
}

TEST(CommandLine, ProgressOnTheResultsTerminalLeavesOnlyTheResults) {
  const std::vector<std::string> args = {"-f", "csv", "2-40"};
  const Outcome plain = Shiftdiv(args);
  Ticking_Terminal terminal;
  const Outcome shown =
      Shiftdiv(args, &terminal.screen, terminal.Terminal(true));
  EXPECT_EQ(shown.status, Status_Success);
  EXPECT_EQ(shown.err, "");
  // Each drawing of the line starts at a line of its own and is blanked
  // before the next results: take out the drawings and the blanks.
  std::string screen = terminal.screen.str(), results;
  ASSERT_NE(screen.find("\rshiftdiv: "), std::string::npos);
  for (std::size_t at = 0; at < screen.size();) {
    if (screen[at] != '\r') {
      results += screen[at++];
      continue;
    }
    const std::size_t blank = screen.find('\r', at + 1);  // the line's end
    ASSERT_NE(blank, std::string::npos);
    const std::size_t after = screen.find('\r', blank + 1);  // the blanks' end
    ASSERT_NE(after, std::string::npos);
    EXPECT_TRUE(results.empty() || results.back() == '\n');
    EXPECT_EQ(screen.substr(at + 1, 10), "shiftdiv: ");
    EXPECT_EQ(screen.find_first_not_of(' ', blank + 1), after);
    at = after + 1;
  }
  EXPECT_EQ(results, plain.out);
}

}  // namespace
}  // namespace shiftdiv
