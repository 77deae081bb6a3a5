// Turns arbitrary bytes into an argument vector (arguments split at NUL
// bytes) and runs the command line in process. Aborts unless the status is
// 0, 1 or 2, a usage error leaves standard output empty and success leaves
// standard error empty.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace {

// Exact division on wide inputs may prove by trying every x, which takes
// seconds: the fuzzer explores the options, not that sweep, so wide exact
// requests are narrowed to 16 bits.
void Keep_Fast(std::vector<std::string>& args) {
  for (std::string& a : args) {
    if (a == "-e" || a == "--exact") {
      args.push_back("-b16");
      return;
    }
  }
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
  Keep_Fast(args);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::ostringstream out, err;
  const int status = shiftdiv::Run_Command_Line(static_cast<int>(args.size()),
                                                argv.data(), out, err);
  const char* fault = nullptr;
  if (status != 0 && status != 1 && status != 2) fault = "unknown status";
  if (status == 2 && !out.str().empty()) fault = "output on a usage error";
  if (status == 0 && !err.str().empty()) fault = "error text on success";
  if (fault != nullptr) {
    std::fprintf(stderr, "command-line fault: %s (status %d)\n", fault, status);
    std::abort();
  }
  return 0;
}
