#include "dialogue/output_line.h"

#include <charconv>
#include <cstring>

namespace shiftdiv {
namespace {

// Longest text a number can need: "-2147483648", or a float in general
// notation such as "-1.17549e-38".
constexpr std::size_t Number_Room = 16;
constexpr int Float_Digits = 6;

}  // namespace

void Output_Line::Reserve(std::size_t wanted) {
  if (Capacity - size >= wanted) return;
  out.write(text, static_cast<std::streamsize>(size));
  size = 0;
}

Output_Line& Output_Line::operator<<(std::string_view piece) {
  Reserve(piece.size());
  if (piece.size() > Capacity) {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  } else {
    std::memcpy(text + size, piece.data(), piece.size());
    size += piece.size();
  }
  return *this;
}

Output_Line& Output_Line::operator<<(std::int32_t n) {
  Reserve(Number_Room);
  size = static_cast<std::size_t>(
      std::to_chars(text + size, text + Capacity, n).ptr - text);
  return *this;
}

// to_chars in general format with a precision converts as printf's "%g"
// does in the "C" locale, without the locale and stream machinery.
Output_Line& Output_Line::operator<<(float x) {
  Reserve(Number_Room);
  size = static_cast<std::size_t>(std::to_chars(text + size, text + Capacity, x,
                                                std::chars_format::general,
                                                Float_Digits)
                                      .ptr -
                                  text);
  return *this;
}

// The line goes straight to the stream's buffer: the ostream layer would
// add a sentry and a virtual round trip per call and nothing else that a
// whole, flushed line needs.
void Output_Line::End() {
  Reserve(1);
  text[size++] = '\n';
  const auto length = static_cast<std::streamsize>(size);
  size = 0;
  std::streambuf* buffer = out.rdbuf();
  if (!out.good() || buffer == nullptr ||
      buffer->sputn(text, length) != length || buffer->pubsync() == -1) {
    out.setstate(std::ios_base::badbit);
  }
}

void Write_Line(std::ostream& out, std::string_view text) {
  Output_Line line(out);
  line << text;
  line.End();
}

}  // namespace shiftdiv
