// One line of output, assembled in place, then handed to the stream's buffer
// in one piece and flushed, so each line leaves a file stream in one write
// call.
#ifndef SHIFTDIV_OUTPUT_LINE_H
#define SHIFTDIV_OUTPUT_LINE_H

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>

namespace shiftdiv {

struct Output_Line {
  explicit Output_Line(std::ostream& stream) : out(stream) {}
  Output_Line(const Output_Line&) = delete;
  Output_Line& operator=(const Output_Line&) = delete;

  Output_Line& operator<<(std::string_view text);
  Output_Line& operator<<(std::int32_t n);  // decimal
  // General notation with 6 significant digits, as printf's "%g" writes the
  // exact value: an exact tie rounds to even, trailing zeros are dropped.
  Output_Line& operator<<(float x);

  // Ends the line with a newline, writes it and flushes the stream.
  void End();

  std::ostream& out;
  static constexpr std::size_t Capacity = 256;
  char text[Capacity];
  std::size_t size = 0;

 private:
  // Makes room for `wanted` more characters, writing out (unflushed) what is
  // held when a very long line would not fit.
  void Reserve(std::size_t wanted);
};

// Writes text as one whole line.
void Write_Line(std::ostream& out, std::string_view text);

}  // namespace shiftdiv

#endif  // SHIFTDIV_OUTPUT_LINE_H
