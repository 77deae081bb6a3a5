// The command line run in the test's process, as main runs it: its status
// and what it writes to standard output and standard error.
#ifndef SHIFTDIV_TESTS_COMMAND_LINE_RUN_H
#define SHIFTDIV_TESTS_COMMAND_LINE_RUN_H

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace shiftdiv {

struct Outcome {
  int status;
  std::string out, err;
};

// args without the program's name; the output goes to sink when given, and
// the progress to the terminal given.
inline Outcome Shiftdiv(std::vector<std::string> args,
                        std::ostream* sink = nullptr,
                        const Progress_Terminal& terminal = {}) {
  args.insert(args.begin(), "shiftdiv");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::ostringstream out, err;
  const int status =
      Run_Command_Line(static_cast<int>(args.size()), argv.data(),
                       sink ? *sink : out, err, terminal);
  return {status, out.str(), err.str()};
}

}  // namespace shiftdiv

#endif  // SHIFTDIV_TESTS_COMMAND_LINE_RUN_H
