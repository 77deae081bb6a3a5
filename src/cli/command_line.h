// The one-shot command line: parse, compute each request in the order given,
// write it in the chosen format, block-buffered.
#ifndef SHIFTDIV_COMMAND_LINE_H
#define SHIFTDIV_COMMAND_LINE_H

#include <ostream>

#include "cli/progress.h"

namespace shiftdiv {

constexpr int Status_Success = 0;
constexpr int Status_Write_Failed = 1;
constexpr int Status_Usage = 2;
// No proven program for a request (a scaled product past 64-bit words).
constexpr int Status_No_Program = 3;

// Runs the command line argv[1..argc) with results on out and messages on
// err, and returns the exit status. A long run shows its progress on the
// terminal given, if any (by default none: nothing but results and
// messages).
int Run_Command_Line(int argc, char** argv, std::ostream& out,
                     std::ostream& err, const Progress_Terminal& progress = {});

}  // namespace shiftdiv

#endif  // SHIFTDIV_COMMAND_LINE_H
