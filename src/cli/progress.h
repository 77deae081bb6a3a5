// The progress of a long command-line run on standard error, for a person at a
// terminal: once the run has taken a second, one line rewritten in place,
//   shiftdiv: 120/4094 divisors (2.9%) in 0:04, 30.0/s, 2:12 left
// at most ten times a second, and erased when the run ends, so that the
// terminal keeps only the results. Where standard error is no terminal,
// nothing at all is written. When standard output is the same terminal,
// the line is erased before results reach it and drawn again below them.
#ifndef SHIFTDIV_PROGRESS_H
#define SHIFTDIV_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace shiftdiv {

using Progress_Clock = std::chrono::steady_clock;

// Where a run's progress may be shown: the real terminal's facts, or a
// test's stream and clock.
struct Progress_Terminal {
  // The terminal that takes the line; none: no progress, nothing written.
  std::ostream* line = nullptr;
  // The results go to the same terminal.
  bool shares_output = false;
  // The terminal's width now (none, or not above 0: 80 columns).
  std::function<int()> columns;
  // The time now (none: steady_clock's).
  std::function<Progress_Clock::time_point()> now;
};

// Standard error's terminal, when it is one, with err taking the line;
// else none. Asks the system whether standard output is the same terminal
// and, at each drawing, how wide it is.
Progress_Terminal Standard_Error_Terminal(std::ostream& err);

// "0:07", "1:02:03" up to 100 hours, then "12 days".
std::string Duration_Text(double seconds);

// The line itself: done of total (0: not known) things, named by noun,
// after `seconds`; the rate and the time left once one is done.
std::string Progress_Text(std::uint64_t done, std::uint64_t total,
                          const std::string& noun, double seconds);

class Progress_Line {
 public:
  static constexpr std::chrono::milliseconds Delay{1000};  // before the first
  static constexpr std::chrono::milliseconds Period{100};  // between two

  // A run of `total` things (0: not known) whose results go to out.
  Progress_Line(const Progress_Terminal& terminal, std::ostream& out,
                std::uint64_t total, std::string noun);
  ~Progress_Line();  // Finish()
  Progress_Line(const Progress_Line&) = delete;
  Progress_Line& operator=(const Progress_Line&) = delete;

  // Where the results are to be written: out itself, or, when it shares
  // the terminal, a stream that holds them back and erases the line before
  // it passes them on to out.
  std::ostream& Output();
  // One more thing written, its result ending a line; draws when due.
  void Advance();
  // Draws when due, nothing more done: while the next thing takes long.
  void Poll();
  // Passes on every result held back and erases the line for good. Once
  // finished, nothing more is drawn.
  void Finish();

 private:
  class Held_Output;

  void Draw_If_Due();
  void Erase();

  Progress_Terminal terminal_;
  std::ostream& out_;
  std::uint64_t total_, done_ = 0;
  std::string noun_;
  Progress_Clock::time_point start_{}, last_drawn_{};
  bool drawn_once_ = false, finished_ = false;
  std::size_t shown_ = 0;  // columns of the line on the terminal now
  std::unique_ptr<Held_Output> held_;
  std::unique_ptr<std::ostream> held_stream_;
};

}  // namespace shiftdiv

#endif  // SHIFTDIV_PROGRESS_H
