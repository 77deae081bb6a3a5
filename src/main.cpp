// shiftdiv: rewrites x / d as a signed sum of right shifts of x. With no
// arguments it runs the dialogue of numbered menus on standard input; with
// arguments, the one-shot command line (shiftdiv --help).
//
// Exit status of the dialogue: 0 when the user declines to restart (or gives
// no answer to that question), 1 when the input ends at any other prompt or
// standard output cannot be written. Of the command line: 0 on success, 1
// when standard output cannot be written, 2 on a usage error.
#include <iostream>

#include "cli/command_line.h"
#include "dialogue/dialogue.h"

int main(int argc, char** argv) {
  // Unsynchronised streams keep their own buffers: the dialogue's input is
  // read in blocks and each flushed line leaves in one write; the command
  // line's output leaves in whole buffers.
  std::ios_base::sync_with_stdio(false);
  if (argc > 1) {
    // Its progress on standard error, when that is a terminal.
    return shiftdiv::Run_Command_Line(argc, argv, std::cout, std::cerr,
                                      shiftdiv::Standard_Error_Terminal(std::cerr));
  }
  return shiftdiv::Run_Dialogue(std::cin, std::cout);
}
