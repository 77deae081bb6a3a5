// Judges one whole transcript of the dialogue without knowing its input:
// whether every line is one the program can write, each report adds up,
// the exit status fits where the output stopped, and the output stayed in
// proportion to the input.
#ifndef SHIFTDIV_TRANSCRIPT_ORACLE_H
#define SHIFTDIV_TRANSCRIPT_ORACLE_H

#include <cstddef>
#include <string>

namespace shiftdiv {

// Most output lines a single input byte can bring about, with room to spare:
// the densest inputs (a conversion that restarts, or a rejected digit) give
// about two.
constexpr std::size_t Lines_Per_Input_Byte = 4;

// An empty string when the transcript is sound, otherwise what is wrong.
std::string Transcript_Fault(std::size_t input_size, const std::string& output,
                             int status);

}  // namespace shiftdiv

#endif  // SHIFTDIV_TRANSCRIPT_ORACLE_H
