// The console dialogue: banner, menus, validated prompts, conversions and
// the restart question, over any pair of streams.
#ifndef SHIFTDIV_DIALOGUE_H
#define SHIFTDIV_DIALOGUE_H

#include <istream>
#include <ostream>

namespace shiftdiv {

constexpr int Status_Done = 0;       // restart declined, or no answer to it
constexpr int Status_Cut_Short = 1;  // input ended at a parameter prompt,
                                     // or the output could not be written

// Runs the whole dialogue, reading answers from in and writing every line to
// out, each flushed. Returns the process exit status.
int Run_Dialogue(std::istream& in, std::ostream& out);

}  // namespace shiftdiv

#endif  // SHIFTDIV_DIALOGUE_H
