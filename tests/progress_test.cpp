// The progress line on a fake terminal with a fake clock: what it says, the
// second before it shows, at most ten drawings a second, and nothing left
// of it at the end, beside results on the same terminal or not.
#include "cli/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace shiftdiv {
namespace {

using namespace std::chrono_literals;

TEST(ProgressText, Durations) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{0, "0:00"},
               {7.9, "0:07"},
               {65, "1:05"},
               {3599, "59:59"},
               {3723, "1:02:03"},
               {100 * 3600 - 1, "99:59:59"},
               {100 * 3600, "4 days"},
               {1e9, "11574 days"}};
  for (const auto& c : cases)
    EXPECT_EQ(Duration_Text(c.seconds), c.text) << c.seconds;
}

TEST(ProgressText, CountShareRateAndTimeLeft) {
  const struct {
    std::uint64_t done, total;
    const char* noun;
    double seconds;
    const char* text;
  } cases[] = {
      // Nothing done yet: no rate.
      {0, 254, "divisors", 3.2, "0/254 divisors (0.0%) in 0:03"},
      // 3 a second, 242 to go.
      {12, 254, "divisors", 4,
       "12/254 divisors (4.7%) in 0:04, 3.0/s, 1:20 left"},
      {1200, 4000, "constants", 2,
       "1200/4000 constants (30.0%) in 0:02, 600/s, 0:04 left"},
      // Slower than one a second: the time each takes.
      {2, 3, "lists", 40, "2/3 lists (66.6%) in 0:40, 0:20 each, 0:20 left"},
      // Rounded down: 100% only when all are done, and then no time left.
      {9999, 10000, "divisors", 1,
       "9999/10000 divisors (99.9%) in 0:01, 9999/s, 0:00 left"},
      {601, 601, "constants", 1, "601/601 constants (100.0%) in 0:01, 601/s"},
      // A total not known: the count and the rate.
      {5, 0, "divisors", 2, "5 divisors in 0:02, 2.5/s"},
      {1, 4294967294, "divisors", 1,
       "1/4294967294 divisors (0.0%) in 0:01, 1.0/s, 49710 days left"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Progress_Text(c.done, c.total, c.noun, c.seconds),
              std::string("shiftdiv: ") + c.text);
}

// A terminal whose time moves only when the test says.
struct Fake_Terminal {
  std::ostringstream screen;
  Progress_Clock::time_point now{};
  int columns = 100;
  Progress_Terminal Terminal(bool shares_output = false) {
    Progress_Terminal terminal;
    terminal.line = &screen;
    terminal.shares_output = shares_output;
    terminal.columns = [this] { return columns; };
    terminal.now = [this] { return now; };
    return terminal;
  }
};

// What a terminal shows after the text: each \r back to the start of the
// line, each \n a new line, blanks at the ends of lines left out.
std::vector<std::string> Shown(const std::string& text) {
  std::vector<std::string> lines(1);
  std::size_t column = 0;
  for (const char c : text) {
    if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else if (c == '\r') {
      column = 0;
    } else {
      std::string& line = lines.back();
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column++] = c;
    }
  }
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

TEST(ProgressLine, NoTerminalWritesNothingAndLeavesTheOutputAsItIs) {
  std::ostringstream out;
  {
    Progress_Line progress(Progress_Terminal{}, out, 10, "divisors");
    EXPECT_EQ(&progress.Output(), &out);
    for (int i = 0; i < 10; ++i) {
      progress.Output() << i << "\n";
      progress.Advance();
      progress.Poll();
    }
  }
  EXPECT_EQ(out.str(), "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n");
}

TEST(ProgressLine, ShowsAfterASecondAtMostTenTimesASecondAndIsErased) {
  Fake_Terminal fake;
  std::ostringstream out;
  const std::string first =
      "shiftdiv: 2/10 divisors (20.0%) in 0:01, 2.0/s, 0:04 left";
  const std::string second =
      "shiftdiv: 3/10 divisors (30.0%) in 0:01, 2.7/s, 0:02 left";
  {
    Progress_Line progress(fake.Terminal(), out, 10, "divisors");
    EXPECT_EQ(&progress.Output(), &out);  // another terminal's or a file
    fake.now += 500ms;
    progress.Advance();
    fake.now += 499ms;
    progress.Poll();
    EXPECT_EQ(fake.screen.str(), "") << "before a second";
    fake.now += 1ms;
    progress.Advance();
    EXPECT_EQ(fake.screen.str(), "\r" + first);
    // Within a tenth of a second of that: not drawn again.
    fake.now += 99ms;
    progress.Advance();
    progress.Poll();
    EXPECT_EQ(fake.screen.str(), "\r" + first);
    fake.now += 1ms;
    progress.Poll();
    EXPECT_EQ(fake.screen.str(), "\r" + first + "\r" + second);
    fake.screen.str("");
    progress.Finish();
    EXPECT_EQ(fake.screen.str(), "\r" + std::string(second.size(), ' ') + "\r");
    // Finished: nothing more, not even at the end of its life.
    fake.now += 1s;
    progress.Advance();
    progress.Finish();
  }
  EXPECT_EQ(fake.screen.str(), "\r" + std::string(second.size(), ' ') + "\r");
  EXPECT_EQ(out.str(), "");
}

TEST(ProgressLine, AnEndBeforeASecondWritesNothing) {
  Fake_Terminal fake;
  std::ostringstream out;
  {
    Progress_Line progress(fake.Terminal(true), out, 3, "divisors");
    for (int i = 0; i < 3; ++i) {
      fake.now += 300ms;
      progress.Output() << "result " << i << "\n";
      progress.Advance();
    }
  }
  EXPECT_EQ(fake.screen.str(), "");
  EXPECT_EQ(out.str(), "result 0\nresult 1\nresult 2\n");
}

TEST(ProgressLine, ElapsedTimeGoesOnWhileNothingIsDone) {
  Fake_Terminal fake;
  std::ostringstream out;
  Progress_Line progress(fake.Terminal(), out, 1, "filter");
  fake.now += 1s;
  progress.Poll();
  fake.now += 2s;
  progress.Poll();
  EXPECT_EQ(fake.screen.str(),
            "\rshiftdiv: 0/1 filter (0.0%) in 0:01\rshiftdiv: 0/1 filter "
            "(0.0%) in 0:03");
}

TEST(ProgressLine, KeepsWithinTheWidthAndBlanksALongerLine) {
  Fake_Terminal fake;
  std::ostringstream out;
  Progress_Line progress(fake.Terminal(), out, 100, "divisors");
  fake.now += 1s;
  progress.Advance();
  const std::string full =
      "shiftdiv: 1/100 divisors (1.0%) in 0:01, 1.0/s, 1:39 left";
  EXPECT_EQ(fake.screen.str(), "\r" + full);
  // Narrower: one column short of the width, the rest of the old line
  // blanked.
  fake.columns = 21;
  fake.now += 1s;
  fake.screen.str("");
  progress.Poll();
  const std::string cut = full.substr(0, 20);
  EXPECT_EQ(fake.screen.str(),
            "\r" + cut + std::string(full.size() - 20, ' ') + "\r" + cut);
  // No width known: 80 columns.
  fake.columns = 0;
  fake.now += 1s;
  fake.screen.str("");
  progress.Poll();
  EXPECT_EQ(fake.screen.str(),
            "\rshiftdiv: 1/100 divisors (1.0%) in 0:03, 0:03 each, 4:57 left");
}

TEST(ProgressLine, ResultsOnTheSameTerminalGoAboveTheLine) {
  Fake_Terminal fake;
  {
    // The results and the line share the screen.
    Progress_Line progress(fake.Terminal(true), fake.screen, 4, "divisors");
    EXPECT_NE(&progress.Output(), &fake.screen);
    std::ostream& out = progress.Output();
    out << "q = x >> 1\n";
    progress.Advance();
    EXPECT_EQ(fake.screen.str(), "")
        << "held back, as standard output would be";
    fake.now += 1s;
    out << "q = x >> 2\n";
    progress.Advance();
    EXPECT_EQ(Shown(fake.screen.str()),
              (std::vector<std::string>{
                  "q = x >> 1", "q = x >> 2",
                  "shiftdiv: 2/4 divisors (50.0%) in 0:01, 2.0/s, 0:01 left"}));
    // Not yet due: the result waits below the line's drawing.
    fake.now += 50ms;
    out << "q = x >> 3\n";
    progress.Advance();
    EXPECT_EQ(Shown(fake.screen.str()).size(), 3u);
    // Due: the line erased, the results, the line again below them.
    fake.now += 50ms;
    progress.Poll();
    EXPECT_EQ(Shown(fake.screen.str()),
              (std::vector<std::string>{
                  "q = x >> 1", "q = x >> 2", "q = x >> 3",
                  "shiftdiv: 3/4 divisors (75.0%) in 0:01, 2.7/s, 0:00 left"}));
    out << "q = x >> 4\n";
    progress.Advance();
  }
  // At the end only the results are on the screen.
  EXPECT_EQ(Shown(fake.screen.str()),
            (std::vector<std::string>{"q = x >> 1", "q = x >> 2", "q = x >> 3",
                                      "q = x >> 4", ""}));
}

TEST(ProgressLine, NeverDrawnInTheMiddleOfAResultsLine) {
  Fake_Terminal fake;
  {
    Progress_Line progress(fake.Terminal(true), fake.screen, 2, "divisors");
    fake.now += 1s;
    progress.Output() << "half a line";
    progress.Poll();
    EXPECT_EQ(fake.screen.str(), "half a line");
    progress.Output() << ", the rest\n";
    fake.now += 100ms;
    progress.Advance();
    EXPECT_EQ(
        Shown(fake.screen.str()),
        (std::vector<std::string>{
            "half a line, the rest",
            "shiftdiv: 1/2 divisors (50.0%) in 0:01, 0:01 each, 0:01 left"}));
  }
  EXPECT_EQ(Shown(fake.screen.str()),
            (std::vector<std::string>{"half a line, the rest", ""}));
}

TEST(ProgressLine, ResultsPastTheBufferGoOnAndEraseTheLineFirst) {
  Fake_Terminal fake;
  const std::string result(1000, 'r');
  std::string expected;
  {
    Progress_Line progress(fake.Terminal(true), fake.screen, 40, "divisors");
    for (int i = 0; i < 40; ++i) {
      fake.now += 40ms;
      progress.Output() << result << "\n";
      expected += result + "\n";
      progress.Advance();
    }
  }
  std::vector<std::string> lines(40, result);
  lines.emplace_back();
  EXPECT_EQ(Shown(fake.screen.str()), lines);
  EXPECT_NE(fake.screen.str(), expected) << "the line was drawn meanwhile";
}

TEST(ProgressLine, AFailedOutputIsReported) {
  Fake_Terminal fake;
  std::ostream broken(nullptr);  // every write fails
  {
    Progress_Line progress(fake.Terminal(true), broken, 1, "divisors");
    progress.Output() << "lost\n";
    progress.Finish();
    EXPECT_FALSE(progress.Output());
  }
  EXPECT_FALSE(broken);
}

}  // namespace
}  // namespace shiftdiv
