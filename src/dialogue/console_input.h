// Token-by-token reading of the dialogue's answers. Every read skips leading
// white space, takes one token and leaves the character after it unread, in
// constant memory however long the token runs. A token that is not a number
// of the kind asked for is rejected and the rest of its line discarded.
#ifndef SHIFTDIV_CONSOLE_INPUT_H
#define SHIFTDIV_CONSOLE_INPUT_H

#include <cstddef>
#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>

namespace shiftdiv {

enum class Read_Status {
  Value,    // a token was read and the value stored
  Invalid,  // a token was read but is no value; the rest of its line is gone
  End,      // no token: only white space, or a token cut short, before the end
};

// The answers still to be read. Once the end of input has been seen it is
// remembered, so nothing asks the stream again (a terminal would block).
struct Input {
  explicit Input(std::istream& in) : buffer(in.rdbuf()) {}
  std::streambuf* buffer;
  bool ended = buffer == nullptr;
};

// An optional sign and decimal digits, as a signed 32-bit integer. Anything
// that overflows it is Invalid.
Read_Status Read_Number(Input& in, std::int32_t& value);

// [sign] digits [. digits] [e|E [sign] digits], with a digit before or after
// the point, rounded correctly to single precision. A value too large for
// single precision is Invalid; one too small rounds towards zero as usual.
Read_Status Read_Number(Input& in, float& value);

// One white-space-delimited word. Only its first `keep` characters are
// stored, so a long word costs no memory; compare it with words shorter than
// `keep` and a longer one can never match.
Read_Status Read_Word(Input& in, std::string& word, std::size_t keep);

// True once the end of input has been seen.
inline bool Input_Ended(const Input& in) { return in.ended; }

}  // namespace shiftdiv

#endif  // SHIFTDIV_CONSOLE_INPUT_H
