// shiftdiv: rewrites x / d as a signed sum of right shifts of x, driven by
// numbered menus on standard input. Exit status: 0 when the user declines to
// restart (or gives no answer to that question), 1 when the input ends at any
// other prompt or standard output cannot be written.
#include <iostream>

#include "dialogue/dialogue.h"

int main() {
  // Unsynchronised streams keep their own buffers: input is read in blocks
  // and each flushed line leaves in one write.
  std::ios_base::sync_with_stdio(false);
  return shiftdiv::Run_Dialogue(std::cin, std::cout);
}
