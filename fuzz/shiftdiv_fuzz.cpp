// Feeds arbitrary bytes to the dialogue as its standard input and aborts on
// any transcript the program should never write.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "dialogue/dialogue.h"
#include "transcript_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  const int status = shiftdiv::Run_Dialogue(in, out);
  const std::string fault = shiftdiv::Transcript_Fault(size, out.str(), status);
  if (!fault.empty()) {
    std::fprintf(stderr, "transcript fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
