/*
 * Plays whole conversations against Run_Dialogue and compares every character it writes, plus its
 * exit status. Converse supplies all answers up front as one string, whose end acts as the end of
 * input. The expected transcripts are assembled from the prompt constants below in the order the
 * dialogue asks: mode, run mode, limit, divisor, report, restart question. Failing_Output replaces
 * the string stream to check that a refused write stops the conversation before more input is
 * read.
 */
#include "dialogue/dialogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>

namespace shiftdiv {
namespace {

// The output and exit status of one complete conversation, restarts included.
struct Transcript {
  std::string out;
  int status;
};

Transcript Converse(const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  const int status = Run_Dialogue(in, out);
  return {out.str(), status};
}

// Written once per run, ahead of the first menu. Expect_Transcripts puts it in front of every
// expected text, so the case tables leave it out.
const std::string Banner =
    "Maintainers: the shiftdiv team\n"
    "E-mail: shiftdiv@example.org\n"
    "Chat: 000-0000-0000\n"
    "---------------------------\n"
    "\n"
    "Program Function:\n"
    "The operation of converting simple multiplication or division to shift "
    "operation and addition,\n"
    "you can select the maximum number of combinations or control the "
    "precision\n"
    "---------------------------\n"
    "\n";
const std::string Mode =
    "Please select the mode,\n"
    " 1 is multiplication mode, and 2 is division mode\n";
const std::string Run_Mode =
    "Please select the run mode,\n"
    " 1 is Max Combination Number mode, and 2 is Precision mode\n";
const std::string Menu_Error =
    "Illegal input, please enter the correct parameters!\n";
// Both menus are answered before either choice is confirmed, so the confirmation lines follow this
// pair. These strings are built at start-up from top to bottom, so a constant must be defined
// after those it is joined from.
const std::string Menus = Mode + Run_Mode;
const std::string Division = "The current mode is division\n";
const std::string Multiplication = "The current mode is multiplication\n";
const std::string By_Count = "The current run mode is Max Combination Number\n";
const std::string By_Precision = "The current run mode is Precision\n";
const std::string Max_Com_8 = "Please enter Max_Com(2~8):\n";
// Multiplication accepts up to 10 where division stops at 8, so the two modes have separate
// prompts but share one error line.
const std::string Max_Com_10 = "Please enter Max_Com(2~10):\n";
const std::string Max_Com_Error =
    "Illegal input, please enter the correct Max_Com!\n";
const std::string Precision = "Please enter Precision Value(0~0.1):\n";
const std::string Precision_Error =
    "Illegal input, please enter the correct Precision Value!\n";
const std::string Divisor = "Please enter the divisor(2~1024):\n";
const std::string Divisor_Error =
    "Illegal input, please enter the correct divisor!\n";
// Stands before and after a report. A multiplication pass prints it once, then returns to the mode
// menu without asking about a restart.
const std::string Section_End = "---------------------------\n\n";
const std::string Restart =
    "Restart? Yes or Y? Any other input will be considered as No!\n";

// Includes the restart question, because that prompt follows each report. The two spaces after the
// equals sign in the expression line are part of the output; callers pass the expression without a
// leading space.
std::string Report(const std::string& d, const std::string& quotient,
                   const std::string& expression,
                   const std::string& equivalent) {
  return Section_End + "The conversion results are as follows\n" + "x / " + d +
         " = " + quotient + " * x;    Can be replaced by:\n" + "x / " + d +
         " =  " + expression + "\n" + "This expression is equivalent to:\n" +
         "x / " + d + " = " + equivalent + " * x;\n" + Section_End + Restart;
}

// The report of 10 by four terms, the dialogue's usual closing.
const std::string Report_10 =
    Report("10", "0.1", "x>>3 - x>>5 + x>>7 - x>>9", "0.0996094");
// Everything a pass answered with "2 1 4 10" writes: division, by count, four terms, divisor 10.
// Many cases end with it to prove that the dialogue still works after what came before.
const std::string Divide_10_By_Count =
    Menus + Division + By_Count + Max_Com_8 + Divisor + Report_10;

TEST(Dialogue, DivisionByCountWritesTheWholeTranscript) {
  const Transcript t = Converse("2 1 4 10 N\n");
  EXPECT_EQ(t.out, Banner + Divide_10_By_Count);
  EXPECT_EQ(t.status, 0);
}

// One conversation: a label for failures, the full input, the text expected after the banner and
// the exit status.
struct Dialogue_Case {
  const char* what;
  std::string input;
  std::string after_banner;
  int status;
};

void Expect_Transcripts(const Dialogue_Case* begin, const Dialogue_Case* end) {
  for (const Dialogue_Case* c = begin; c != end; ++c) {
    const Transcript t = Converse(c->input);
    EXPECT_EQ(t.out, Banner + c->after_banner) << c->what;
    EXPECT_EQ(t.status, c->status) << c->what;
  }
}

TEST(Dialogue, MenusAndRangesRejectWhatTheyDoNotAccept) {
  const std::string by_count_10 = Divisor + Report_10;
  // In "1 1 1 11 10" the first two answers pick multiplication by count, 1 and 11 fall outside 2
  // to 10, and 10 is accepted. Dividing by 2 gives x>>2 twice, since index 0 already means a shift
  // by 2. At a precision just below 0.1, one term is enough for 10, because 0.125 is only 0.025
  // off.
  const Dialogue_Case cases[] = {
      {"mode 3, run mode 0", "3\n2\n0\n1 4 10 N\n",
       Mode + Menu_Error + Mode + Run_Mode + Menu_Error + Run_Mode + Division +
           By_Count + Max_Com_8 + by_count_10,
       0},
      {"multiplication by count takes 2..10 and starts over",
       "1 1 1 11 10\n2 1 4 10 N\n",
       Menus + Multiplication + By_Count + Max_Com_10 + Max_Com_Error +
           Max_Com_10 + Max_Com_Error + Max_Com_10 + Section_End +
           Divide_10_By_Count,
       0},
      {"multiplication by precision asks nothing", "1 2 2 1 4 10 N",
       Menus + Multiplication + By_Precision + Section_End + Divide_10_By_Count,
       0},
      {"Max_Com 9 is rejected in division", "2 1 9 1 4 10 N",
       Menus + Division + By_Count + Max_Com_8 + Max_Com_Error + Max_Com_8 +
           Max_Com_Error + Max_Com_8 + by_count_10,
       0},
      {"Max_Com 9 is accepted in multiplication", "1 1 9 2 1 4 10 N",
       Menus + Multiplication + By_Count + Max_Com_10 + Section_End +
           Divide_10_By_Count,
       0},
      {"divisors 1 and 1025 are rejected", "2 1 4 1 1025 -10 10 N",
       Menus + Division + By_Count + Max_Com_8 + Divisor + Divisor_Error +
           Divisor + Divisor_Error + Divisor + Divisor_Error + by_count_10,
       0},
      {"divisors 2 and 1024 are accepted", "2 1 2 2 Y 2 1 2 1024 N",
       Menus + Division + By_Count + Max_Com_8 + Divisor +
           Report("2", "0.5", "x>>2 + x>>2", "0.5") + Menus + Division +
           By_Count + Max_Com_8 + Divisor +
           Report("1024", "0.000976562", "x>>10", "0.000976562"),
       0},
      {"precision 0.1 and negatives are rejected, 0.099999994 accepted",
       "2 2 0.1 -1e-9 0.099999994 10 N",
       Menus + Division + By_Precision + Precision + Precision_Error +
           Precision + Precision_Error + Precision + Divisor +
           Report("10", "0.1", "x>>3", "0.125"),
       0},
      {"precision -0 is accepted", "2 2 -0 4 N",
       Menus + Division + By_Precision + Precision + Divisor +
           Report("4", "0.25", "x>>2", "0.25"),
       0},
      {"precision by worked example", "2 2 0.01 3 N",
       Menus + Division + By_Precision + Precision + Divisor +
           Report("3", "0.333333", "x>>2 + x>>4 + x>>6", "0.328125"),
       0},
  };
  Expect_Transcripts(std::begin(cases), std::end(cases));
}

TEST(Dialogue, OnlyYesOrYRestartsAndTheBannerIsNotRepeated) {
  // Near misses in case, punctuation and length. Words such as Yess and YesYes matter because a
  // word reader that keeps only the first characters must still tell them from Yes.
  for (const char* no :
       {"N", "yes", "YES", "No", "Yes.", "y", "Yess", "YesYes"}) {
    // A complete second set of answers follows the refusal. If the word were wrongly accepted, a
    // second report would appear in the output.
    const Transcript t =
        Converse(std::string("2 1 4 10 ") + no + " 2 1 4 10 N\n");
    EXPECT_EQ(t.out, Banner + Divide_10_By_Count) << no;
    EXPECT_EQ(t.status, 0) << no;
  }
  for (const char* yes : {"Y", "Yes"}) {
    // The same answers now must produce two passes, with the banner in front of the first only.
    const Transcript t =
        Converse(std::string("2 1 4 10 ") + yes + "\n2 1 4 10 N");
    EXPECT_EQ(t.out, Banner + Divide_10_By_Count + Divide_10_By_Count) << yes;
    EXPECT_EQ(t.status, 0) << yes;
  }
}

TEST(Dialogue, AnswersAreTakenTokenByToken) {
  // An integer prompt reads digits and leaves the rest: from 2.5 it takes 2, and .5 then answers
  // the restart question, which counts as No. The second line in that case is therefore left
  // unread and the status is 0.
  const Dialogue_Case cases[] = {
      {"empty lines are skipped without an error",
       "\n\n2\n\n \t\n1\n4\n\n10\nN\n", Divide_10_By_Count, 0},
      {"2.5 gives the divisor 2 and .5 answers the restart question",
       "2 1 4 2.5\n2 1 4 10 N\n",
       Menus + Division + By_Count + Max_Com_8 + Divisor +
           Report("2", "0.5", "x>>2 + x>>2", "0.5"),
       0},
      {"words after Yes answer the next pass", "2 1 4 10 Yes 2 1 4 3 N",
       Divide_10_By_Count + Menus + Division + By_Count + Max_Com_8 + Divisor +
           Report("3", "0.333333", "x>>2 + x>>4 + x>>6 + x>>8", "0.332031"),
       0},
  };
  Expect_Transcripts(std::begin(cases), std::end(cases));
}

TEST(Dialogue, ABadTokenGetsTheErrorLineAndLosesTheRestOfItsLine) {
  // The prompts shown before the first bad answer, shared by the cases that fail at a later
  // prompt.
  const std::string to_max_com = Menus + Division + By_Count + Max_Com_8;
  const std::string to_precision = Menus + Division + By_Precision + Precision;
  // 4294967298 is 2^32 + 2 and would pass as mode 2 if it were cut to 32 bits. In "4.5 7" the
  // limit takes 4, .5 fails as a divisor and drags the 7 along, and the 10 on the next line is
  // used. Precision 0.001 leads to the same four terms as the count does, since three give
  // 0.1015625, about 0.0016 off.
  const Dialogue_Case cases[] = {
      {"letters, and the 5 after them is dropped", "x 5\n2 1 4 10 N",
       Mode + Menu_Error + Divide_10_By_Count, 0},
      {"a lone sign", "+\n2 1 4 10 N", Mode + Menu_Error + Divide_10_By_Count,
       0},
      {"an integer beyond 32 bits", "4294967298 3\n2 1 4 10 N",
       Mode + Menu_Error + Divide_10_By_Count, 0},
      {".5 left over for an integer prompt", "2 1 4.5 7\n10 N",
       to_max_com + Divisor + Divisor_Error + Divisor + Report_10, 0},
      {"a failed float read is not taken as 0", "2 2 abc\n0.001 10 N",
       to_precision + Precision_Error + Precision + Divisor + Report_10, 0},
      {"1e and . at the precision prompt", "2 2 1e\n.\n0.001 10 N",
       to_precision + Precision_Error + Precision + Precision_Error +
           Precision + Divisor + Report_10,
       0},
      {"a float beyond single precision", "2 2 1e39 0.001\n0.001 10 N",
       to_precision + Precision_Error + Precision + Divisor + Report_10, 0},
  };
  Expect_Transcripts(std::begin(cases), std::end(cases));
}

TEST(Dialogue, EndOfInputEndsAtOnce) {
  // The status depends on where the input stops: 0 only at the restart question, where silence
  // means No, and 1 at any other prompt, even after a finished report and a restart.
  const Dialogue_Case cases[] = {
      {"nothing at all", "", Mode, 1},
      {"only white space", " \n\n\t", Mode, 1},
      {"at the run mode", "2", Menus, 1},
      {"at Max_Com", "2 1\n", Menus + Division + By_Count + Max_Com_8, 1},
      {"at the precision", "2 2", Menus + Division + By_Precision + Precision,
       1},
      {"at the divisor", "2 1 4",
       Menus + Division + By_Count + Max_Com_8 + Divisor, 1},
      {"at multiplication's Max_Com", "1 1",
       Menus + Multiplication + By_Count + Max_Com_10, 1},
      {"at the restart question", "2 1 4 10", Divide_10_By_Count, 0},
      {"after a restart", "2 1 4 10 Y", Divide_10_By_Count + Mode, 1},
      {"a token cut short gets no error line", "2 2 1e",
       Menus + Division + By_Precision + Precision, 1},
      // The error line answers what was read; the prompt is not repeated.
      {"a bad last token", "abc", Mode + Menu_Error, 1},
      {"an out-of-range last answer", "2 7", Menus + Menu_Error, 1},
  };
  Expect_Transcripts(std::begin(cases), std::end(cases));
}

// Output that takes a budget of bytes and then refuses the rest, as a full
// disk or a closed pipe does; optionally every flush fails as well.
class Failing_Output : public std::streambuf {
 public:
  // A budget of npos never runs out in practice, which leaves failing flushes as the only fault.
  Failing_Output(std::size_t budget, bool sync_fails)
      : left_(budget), sync_fails_(sync_fails) {}

 protected:
  // Takes what still fits and returns a short count for the rest. The stream treats a short count
  // as a failed write and sets its bad bit.
  std::streamsize xsputn(const char*, std::streamsize n) override {
    const auto taken = std::min(static_cast<std::size_t>(n), left_);
    left_ -= taken;
    return static_cast<std::streamsize>(taken);
  }
  // Single characters go through xsputn, so both ways of writing draw on one budget. An
  // end-of-file argument carries no character to write, so it succeeds without using any of the
  // budget.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return 0;
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  // A result of -1 makes the stream's flush fail even though the bytes themselves were accepted.
  int sync() override { return sync_fails_ ? -1 : 0; }

 private:
  std::size_t left_;
  bool sync_fails_;
};

// A failed write ends the dialogue with status 1, and no more input is read
// for prompts nobody will see.
TEST(Dialogue, StopsWithStatusOneWhenTheOutputFails) {
  const std::string input = "2 1 4 10 Y 2 1 4 10 N\n";
  // Offset 8, just after the 10: the answers of the first pass have been read, but neither the
  // space nor the Y behind them.
  const std::size_t first_pass = input.find(" Y");
  // Computed from the expected transcript, so the failure stays inside the report if prompts
  // change.
  const std::size_t mid_report =
      (Banner + Divide_10_By_Count).find("This expression");
  // input_read is the input position expected after the run. It is 0 wherever the failure shows
  // before the first answer is needed, including the case where the banner fits exactly and the
  // first menu does not.
  struct Case {
    const char* what;
    std::size_t budget;
    bool sync_fails;
    std::streamoff input_read;
  } const cases[] = {
      {"no room at all", 0, false, 0},
      {"full after the banner", Banner.size(), false, 0},
      {"full in the middle of the report", mid_report, false,
       static_cast<std::streamoff>(first_pass)},
      {"every flush refused", std::string::npos, true, 0},
  };
  for (const Case& c : cases) {
    std::istringstream in(input);
    Failing_Output failing(c.budget, c.sync_fails);
    std::ostream out(&failing);
    EXPECT_EQ(Run_Dialogue(in, out), 1) << c.what;
    // The position proves that the dialogue stopped at the failed write and did not go on to
    // consume the Y and the second set of answers.
    EXPECT_EQ(in.tellg(), c.input_read) << c.what;
  }
}

}  // namespace
}  // namespace shiftdiv
