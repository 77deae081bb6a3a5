#include "dialogue/dialogue.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "dialogue/console_input.h"
#include "dialogue/conversion_report.h"
#include "dialogue/messages.h"
#include "dialogue/output_line.h"
#include "core/shift_terms.h"

namespace shiftdiv {
namespace {

// Menu answers: mode 1 is multiplication, 2 division; run mode 1 takes a
// fixed number of terms, 2 takes terms down to a precision.
constexpr std::int32_t Multiplication = 1;
constexpr std::int32_t By_Count = 1;

// Every pass starts from values no prompt accepts, so each prompt it reaches
// is shown at least once.
struct Pass_Parameters {
  std::int32_t mode = 0;
  std::int32_t run_mode = 0;
  std::int32_t max_com = 1;
  float precision = 1.0f;
  std::int32_t divisor = 1;
};

struct Int_Range {
  std::int32_t low, high;
  bool operator()(std::int32_t v) const { return low <= v && v <= high; }
};

constexpr Int_Range Menu_Choice{1, 2};
constexpr Int_Range Multiplication_Max_Com{2, 10};
constexpr Int_Range Division_Max_Com{Min_Count, Max_Count};
constexpr Int_Range Divisor_Range{Min_Divisor, Max_Divisor};

struct Console {
  Input in;
  std::ostream& out;
};

// Writes a prompt; false when the output can no longer be written, so that
// the dialogue stops instead of consuming input to no one.
bool Prompt(Console& c, const char* line) {
  Write_Line(c.out, line);
  return c.out.good();
}

// The one validated prompt: ask until the value is accepted, answering each
// rejected or unreadable token with the error line. False when the input (or
// the output) ends first; a prompt is never repeated once input has ended.
template <typename T, typename Accepted>
bool Read_In_Range(Console& c, T& value, Accepted accepted, const char* prompt,
                   const char* error) {
  while (!accepted(value)) {
    if (!Prompt(c, prompt)) return false;
    T answer{};
    const Read_Status status = Read_Number(c.in, answer);
    if (status == Read_Status::End) return false;
    if (status == Read_Status::Value) value = answer;
    if (!accepted(value)) {
      Write_Line(c.out, error);
      if (Input_Ended(c.in)) return false;
    }
  }
  return true;
}

void Write_Section_End(std::ostream& out) {
  Write_Line(out, text::Separator);
  Write_Line(out, "");
}

void Write_Banner(std::ostream& out) {
  for (const char* line : text::Banner_Contacts) Write_Line(out, line);
  Write_Section_End(out);
  Write_Line(out, text::Program_Function);
  for (const char* line : text::Function_Lines) Write_Line(out, line);
  Write_Section_End(out);
}

bool Is_Restart(const std::string& word) {
  return std::any_of(std::begin(text::Restart_Answers),
                     std::end(text::Restart_Answers),
                     [&word](const char* yes) { return word == yes; });
}

// Longer than any restart answer, so a longer word is kept only in part and
// still compares unequal.
constexpr std::size_t Restart_Word_Kept = 4;

enum class Pass_Outcome { Again, Done, Cut_Short };

// Multiplication mode asks for its parameter only: it has no conversion.
Pass_Outcome Run_Multiplication(Console& c, Pass_Parameters& p) {
  Write_Line(c.out, text::Multiplication_Mode);
  if (p.run_mode == By_Count) {
    Write_Line(c.out, text::Max_Com_Run_Mode);
    if (!Read_In_Range(c, p.max_com, Multiplication_Max_Com,
                       text::Multiplication_Max_Com_Prompt,
                       text::Max_Com_Error)) {
      return Pass_Outcome::Cut_Short;
    }
  } else {
    Write_Line(c.out, text::Precision_Run_Mode);
  }
  Write_Section_End(c.out);
  return Pass_Outcome::Again;
}

Pass_Outcome Run_Division(Console& c, Pass_Parameters& p) {
  Write_Line(c.out, text::Division_Mode);
  bool have_parameters;
  if (p.run_mode == By_Count) {
    Write_Line(c.out, text::Max_Com_Run_Mode);
    have_parameters =
        Read_In_Range(c, p.max_com, Division_Max_Com,
                      text::Division_Max_Com_Prompt, text::Max_Com_Error);
  } else {
    Write_Line(c.out, text::Precision_Run_Mode);
    have_parameters =
        Read_In_Range(c, p.precision, Precision_Accepted,
                      text::Precision_Prompt, text::Precision_Error);
  }
  if (!have_parameters ||
      !Read_In_Range(c, p.divisor, Divisor_Range, text::Divisor_Prompt,
                     text::Divisor_Error)) {
    return Pass_Outcome::Cut_Short;
  }
  Write_Section_End(c.out);

  const Term_List terms = p.run_mode == By_Count
                              ? Decompose_By_Count(p.divisor, p.max_com)
                              : Decompose_By_Precision(p.divisor, p.precision);
  Print_Conversion(c.out, p.divisor, terms);

  Write_Section_End(c.out);
  if (!Prompt(c, text::Restart_Question)) return Pass_Outcome::Cut_Short;
  std::string answer;
  if (Read_Word(c.in, answer, Restart_Word_Kept) == Read_Status::End) {
    return Pass_Outcome::Done;
  }
  return Is_Restart(answer) ? Pass_Outcome::Again : Pass_Outcome::Done;
}

}  // namespace

int Run_Dialogue(std::istream& in, std::ostream& out) {
  Console c{Input(in), out};
  Write_Banner(out);
  for (;;) {
    Pass_Parameters p;
    if (!Read_In_Range(c, p.mode, Menu_Choice, text::Mode_Prompt,
                       text::Parameters_Error) ||
        !Read_In_Range(c, p.run_mode, Menu_Choice, text::Run_Mode_Prompt,
                       text::Parameters_Error)) {
      return Status_Cut_Short;
    }
    const Pass_Outcome outcome = p.mode == Multiplication
                                     ? Run_Multiplication(c, p)
                                     : Run_Division(c, p);
    if (outcome == Pass_Outcome::Done) return Status_Done;
    if (outcome == Pass_Outcome::Cut_Short) return Status_Cut_Short;
  }
}

}  // namespace shiftdiv
