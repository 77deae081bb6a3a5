/*
 * Runs the dialogue on one fixed input and hands its output, the input size and an exit status to
 * Transcript_Fault, where an empty string means no fault. The sound transcript must pass; copies
 * with one of those three arguments altered must not.
 */
#include "transcript_oracle.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "dialogue/dialogue.h"

namespace shiftdiv {
namespace {

const std::string Input = "2 1 4 10 N\n";

std::string Sound_Transcript() {
  std::istringstream in(Input);
  std::ostringstream out;
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot be
  // used in a function returning a string.
  EXPECT_EQ(Run_Dialogue(in, out), 0);
  return out.str();
}

// Changes the last occurrence only. If the text is absent, the check records it and replace then
// throws std::out_of_range, so a case cannot pass on an unaltered transcript.
std::string Replaced(std::string text, const std::string& from,
                     const std::string& to) {
  const std::size_t at = text.rfind(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(TranscriptOracle, PassesTheProgramsOwnTranscript) {
  EXPECT_EQ(Transcript_Fault(Input.size(), Sound_Transcript(), 0), "");
}

// The fuzzer is only as good as its oracle: each of these must be caught.
TEST(TranscriptOracle, CatchesEveryKindOfFault) {
  const std::string sound = Sound_Transcript();
  const std::string restart =
      "Restart? Yes or Y? Any other input will be considered as No!\n";
  struct Fault {
    const char* what;
    std::string output;
    int status;
    std::size_t input_size;
  };
  // The wrong quotient, 0.10 for 0.1, is the same number, so catching it takes a comparison of the
  // text, not the value.
  const Fault faults[] = {
      {"an unknown status", sound, 2, Input.size()},
      {"a line of no prompt", sound + "Restart?\n", 0, Input.size()},
      {"no banner", sound.substr(sound.find("Please select")), 0, Input.size()},
      {"a wrong equivalent factor", Replaced(sound, "0.0996094", "0.0996095"),
       0, Input.size()},
      {"a wrong quotient", Replaced(sound, "0.1 * x", "0.10 * x"), 0,
       Input.size()},
      {"a shift beyond 22", Replaced(sound, "x>>9", "x>>23"), 0, Input.size()},
      {"a term without its sign", Replaced(sound, " - x>>9", " x>>9"), 0,
       Input.size()},
      {"a report of another divisor",
       Replaced(sound, "x / 10 = 0.0996094", "x / 11 = 0.0996094"), 0,
       Input.size()},
      {"status 0 away from the restart question", Replaced(sound, restart, ""),
       0, Input.size()},
      {"status 1 after the restart question", sound, 1, Input.size()},
      {"a last line without its end", sound.substr(0, sound.size() - 1), 0,
       Input.size()},
      {"more lines than the input can explain", sound, 0, 0},
  };
  for (const Fault& f : faults) {
    EXPECT_NE(Transcript_Fault(f.input_size, f.output, f.status), "") << f.what;
  }
}

}  // namespace
}  // namespace shiftdiv
