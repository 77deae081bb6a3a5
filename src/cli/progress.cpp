#include "cli/progress.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <streambuf>
#include <utility>
#include <vector>

#include "cli/number_text.h"

namespace shiftdiv {
namespace {

constexpr int Default_Columns = 80;

// Whether descriptors a and b are one terminal.
bool Same_Terminal(int a, int b) {
  struct stat sa, sb;
  return isatty(a) && isatty(b) && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 &&
         S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

std::string Fixed_Text(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

Progress_Terminal Standard_Error_Terminal(std::ostream& err) {
  Progress_Terminal terminal;
  if (!isatty(STDERR_FILENO)) return terminal;
  terminal.line = &err;
  terminal.shares_output = Same_Terminal(STDOUT_FILENO, STDERR_FILENO);
  terminal.columns = [] {
    struct winsize size {};
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? int{size.ws_col} : 0;
  };
  return terminal;
}

std::string Duration_Text(double seconds) {
  const auto whole =
      static_cast<std::uint64_t>(std::max(0.0, std::floor(seconds)));
  constexpr std::uint64_t Hour = 3600, Day = 24 * Hour;
  if (whole >= 100 * Hour) return Number_Text(whole / Day) + " days";
  auto two = [](std::uint64_t n) {
    return (n < 10 ? "0" : "") + Number_Text(n);
  };
  const std::uint64_t minutes = whole / 60 % 60, rest = whole % 60;
  if (whole < Hour) return Number_Text(whole / 60) + ":" + two(rest);
  return Number_Text(whole / Hour) + ":" + two(minutes) + ":" + two(rest);
}

std::string Progress_Text(std::uint64_t done, std::uint64_t total,
                          const std::string& noun, double seconds) {
  std::string text = "shiftdiv: " + Number_Text(done);
  if (total > 0) text += "/" + Number_Text(total);
  text += " " + noun;
  if (total > 0) {
    // Rounded down, so that 100% means all done.
    const double permille = std::floor(1000.0 * static_cast<double>(done) /
                                       static_cast<double>(total));
    text += " (" + Fixed_Text(permille / 10, 1) + "%)";
  }
  text += " in " + Duration_Text(seconds);
  if (done == 0 || seconds <= 0) return text;
  const double rate = static_cast<double>(done) / seconds;
  text += ", ";
  text += rate >= 100 ? Fixed_Text(rate, 0) + "/s"
          : rate >= 1 ? Fixed_Text(rate, 1) + "/s"
                      : Duration_Text(1 / rate) + " each";
  if (total > done)
    text += ", " + Duration_Text(static_cast<double>(total - done) / rate) +
            " left";
  return text;
}

// The results on their way to a terminal that also shows the line: held
// in a buffer of its own, and passed on to out whole, the line erased
// first. Knows whether what it passed on ended a line, where the line may
// be drawn.
class Progress_Line::Held_Output : public std::streambuf {
 public:
  Held_Output(Progress_Line& progress, std::ostream& out)
      : progress_(progress), out_(out), buffer_(8192) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  bool At_Line_Start() const { return at_line_start_ && pptr() == pbase(); }

 protected:
  int_type overflow(int_type c) override {
    if (!Pass_On()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof()))
      return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return Pass_On() ? 0 : -1; }

 private:
  // Sends the buffer to out, flushed, and empties it; false when out fails
  // (out then says so too).
  bool Pass_On() {
    const std::ptrdiff_t size = pptr() - pbase();
    if (size > 0) {
      progress_.Erase();
      out_.write(pbase(), size);
      out_.flush();
      at_line_start_ = pbase()[size - 1] == '\n';
      setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    return static_cast<bool>(out_);
  }

  Progress_Line& progress_;
  std::ostream& out_;
  std::vector<char> buffer_;
  bool at_line_start_ = true;  // the command line's Enter left it there
};

Progress_Line::Progress_Line(const Progress_Terminal& terminal,
                             std::ostream& out, std::uint64_t total,
                             std::string noun)
    : terminal_(terminal), out_(out), total_(total), noun_(std::move(noun)) {
  if (!terminal_.line) return;
  if (!terminal_.now) terminal_.now = [] { return Progress_Clock::now(); };
  start_ = terminal_.now();
  if (terminal_.shares_output) {
    held_ = std::make_unique<Held_Output>(*this, out_);
    held_stream_ = std::make_unique<std::ostream>(held_.get());
  }
}

Progress_Line::~Progress_Line() { Finish(); }

std::ostream& Progress_Line::Output() {
  return held_stream_ ? *held_stream_ : out_;
}

void Progress_Line::Advance() {
  ++done_;
  Draw_If_Due();
}

void Progress_Line::Poll() { Draw_If_Due(); }

void Progress_Line::Finish() {
  if (finished_ || !terminal_.line) return;
  finished_ = true;
  if (held_stream_) held_stream_->flush();
  Erase();
}

void Progress_Line::Draw_If_Due() {
  if (finished_ || !terminal_.line) return;
  const Progress_Clock::time_point now = terminal_.now();
  if (now - start_ < Delay || (drawn_once_ && now - last_drawn_ < Period))
    return;
  drawn_once_ = true;
  last_drawn_ = now;
  // Results held back go first, the line below them; none is drawn in the
  // middle of a line of theirs.
  if (held_stream_) {
    held_stream_->flush();
    if (!held_->At_Line_Start()) return;
  }
  int columns = terminal_.columns ? terminal_.columns() : 0;
  if (columns <= 0) columns = Default_Columns;
  // One column short of the width, so that the cursor never wraps.
  std::string text =
      Progress_Text(done_, total_, noun_,
                    std::chrono::duration<double>(now - start_).count());
  if (text.size() >= static_cast<std::size_t>(columns))
    text.resize(static_cast<std::size_t>(std::max(0, columns - 1)));
  std::string drawing = "\r" + text;
  if (text.size() < shown_) {  // blanks over the longer line's end
    drawing.append(shown_ - text.size(), ' ');
    drawing += "\r" + text;
  }
  *terminal_.line << drawing << std::flush;
  shown_ = text.size();
}

void Progress_Line::Erase() {
  if (shown_ == 0) return;
  *terminal_.line << '\r' << std::string(shown_, ' ') << '\r' << std::flush;
  shown_ = 0;
}

}  // namespace shiftdiv
