// Turns arbitrary bytes into an argument vector (arguments split at NUL
// bytes) and runs the command line in process. Aborts unless the status is
// 0, 1, 2 or 3 (with its message), a usage error leaves standard output
// empty and success leaves standard error empty.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/options.h"

namespace {

// The fuzzer explores the options, not the arithmetic's running time: an
// exact division above 10 bits may search and prove for a good part of a
// second in the fuzzer's instrumented build, so may the product search for
// a constant above 2^12, and a long table multiplies any request. Such
// requests are parsed (that is what is being fuzzed) but not run.
bool Too_Slow_To_Run(int argc, char** argv) {
  const shiftdiv::Parsed_Options parsed = shiftdiv::Parse_Options(argc, argv);
  if (!parsed.error.empty()) return false;
  const shiftdiv::Options& o = parsed.options;
  std::uint64_t divisors = 0;
  for (const auto& range : o.divisors) divisors += range.last - range.first + 1;
  std::uint64_t constants = 0;
  bool wide_constant = false;
  for (const auto& range : o.constants) {
    constants += range.last - range.first + 1;
    wide_constant = wide_constant || range.last >= (1u << 12);
  }
  const bool exact = o.kind == shiftdiv::Request_Kind::Exact;
  // A scaled product searches its shifts and proves each, and a
  // denominator with an odd factor searches products of wide multipliers
  // (seconds of all cores even at 4 bits): tiny widths and denominators
  // that are powers of two only. On so few bits of x nearly any multiplier
  // near c 2^s is exact, so a numerator past 5 bits has the products of up
  // to 32 multipliers of 20 to 32 bits searched: a fifth of a second of the
  // plain build, up to minutes of this one (39 at 4 bits in Verilog, 20 s).
  if (o.kind == shiftdiv::Request_Kind::Scale) {
    if (o.scaled.size() > 1 || o.bits > 4) return true;
    const auto d = o.scaled[0].denominator;
    return (d & (d - 1)) != 0 || o.scaled[0].numerator >= 32;
  }
  // Lists and filters search for shared adders, exhaustively when small:
  // a few short constants.
  if (o.kind == shiftdiv::Request_Kind::Products ||
      o.kind == shiftdiv::Request_Kind::Filter) {
    std::vector<std::int64_t> all = o.taps;
    for (const auto& list : o.lists) all.insert(all.end(), list.begin(), list.end());
    bool wide = false;
    for (const std::int64_t c : all) wide = wide || c <= -(1 << 12) || c >= (1 << 12);
    return all.size() > 8 || wide;
  }
  return divisors > (exact ? 4 : 64) || (exact && o.bits > 10) ||
         constants > 16 || wide_constant;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::vector<std::string> args{"shiftdiv"};
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  args.push_back(current);
  // getopt_long permutes its vector, so each use gets a fresh one.
  const auto argv_of = [&args] {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
  };
  std::vector<char*> argv = argv_of();
  if (Too_Slow_To_Run(static_cast<int>(args.size()), argv.data())) return 0;
  argv = argv_of();

  std::ostringstream out, err;
  const int status = shiftdiv::Run_Command_Line(static_cast<int>(args.size()),
                                                argv.data(), out, err);
  const char* fault = nullptr;
  if (status < 0 || status > 3) fault = "unknown status";
  if (status == 3 && err.str().empty()) fault = "no program and no message";
  // A program the search's own check stopped: what a usage error may
  // echo is only ever quoted, after another word.
  if (status == 3 && err.str().rfind("shiftdiv: internal error:", 0) == 0)
    fault = "internal error";
  if (status == 2 && !out.str().empty()) fault = "output on a usage error";
  if (status == 0 && !err.str().empty()) fault = "error text on success";
  if (fault != nullptr) {
    std::fprintf(stderr, "command-line fault: %s (status %d)\n", fault, status);
    std::abort();
  }
  return 0;
}
