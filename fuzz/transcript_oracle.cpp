/*
 * Checks a finished transcript in one forward pass: the banner is compared as a prefix, and each
 * later line must be a fixed line of the dialogue or belong to a five-line report. The Take
 * functions parse a report by consuming the front of a string_view, so a line passes only when its
 * pieces match in order and nothing is left over. The shifts read from a report's expression are
 * summed again and compared with the printed factor. Last, the final line has to agree with the
 * exit status.
 */
#include "transcript_oracle.h"

#include <cmath>
#include <cstdint>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "dialogue/messages.h"

namespace shiftdiv {
namespace {

// Only text ended by a newline counts as a line: "a\nb" gives just "a", and "\n" gives one empty
// line. Callers therefore append a newline to messages that may lack one.
std::vector<std::string> Lines_Of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != text.npos;
       start = end + 1) {
    lines.emplace_back(text.substr(start, end - start));
  }
  return lines;
}

std::string Banner() {
  std::string banner;
  for (const char* line : text::Banner_Contacts)
    banner += line + std::string("\n");
  banner +=
      text::Separator + std::string("\n\n") + text::Program_Function + "\n";
  for (const char* line : text::Function_Lines)
    banner += line + std::string("\n");
  return banner + text::Separator + "\n\n";
}

// Every prompt that waits for a number.
constexpr const char* Prompts[] = {text::Mode_Prompt,
                                   text::Run_Mode_Prompt,
                                   text::Multiplication_Max_Com_Prompt,
                                   text::Division_Max_Com_Prompt,
                                   text::Precision_Prompt,
                                   text::Divisor_Prompt};

// The last line of every prompt, where the dialogue waits for an answer.
std::set<std::string> Prompt_Ends() {
  std::set<std::string> ends;
  for (const char* prompt : Prompts) {
    // A prompt may span several lines. The appended newline guarantees at least one, so back() is
    // valid.
    ends.insert(Lines_Of(prompt + std::string("\n")).back());
  }
  return ends;
}

std::set<std::string> Error_Lines() {
  return {text::Parameters_Error, text::Max_Com_Error, text::Precision_Error,
          text::Divisor_Error};
}

// Every line the dialogue writes outside the banner and the report numbers.
std::set<std::string> Dialogue_Lines() {
  std::set<std::string> lines = Error_Lines();
  const auto add = [&lines](const char* text) {
    for (const std::string& line : Lines_Of(text + std::string("\n"))) {
      lines.insert(line);
    }
  };
  for (const char* prompt : Prompts) add(prompt);
  // The empty string admits blank lines, since add() turns it into a single empty line.
  for (const char* text : {text::Separator, "", text::Multiplication_Mode,
                           text::Division_Mode, text::Max_Com_Run_Mode,
                           text::Precision_Run_Mode, text::Restart_Question}) {
    add(text);
  }
  return lines;
}

// Default stream formatting keeps six significant digits, so 1/3 becomes 0.333333. Factors are
// compared in this printed form, not as floats.
std::string Float_Text(float value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Consumes piece from the front of line, or leaves line untouched. A line shorter than piece
// simply fails to match, as substr stops at its end.
bool Take(std::string_view& line, std::string_view piece) {
  if (line.substr(0, piece.size()) != piece) return false;
  line.remove_prefix(piece.size());
  return true;
}

// A decimal without leading zeros, in [low, high].
bool Take_Number(std::string_view& line, std::int32_t low, std::int32_t high,
                 std::int32_t& value) {
  // Stopping at five digits keeps the value at 99999 or less, so stoi cannot throw.
  std::size_t n = 0;
  while (n < line.size() && n < 5 && line[n] >= '0' && line[n] <= '9') ++n;
  if (n == 0 || (line[0] == '0' && n > 1)) return false;
  value = std::stoi(std::string(line.substr(0, n)));
  line.remove_prefix(n);
  return low <= value && value <= high;
}

// The text before a term's shift: " x>>" first, then " + x>>" or " - x>>".
bool Take_Joiner(std::string_view& line, bool first, int& sign) {
  if (first) return Take(line, text::First_Term);
  if (Take(line, text::Added_Term)) return true;
  // The caller starts sign at 1, so only a subtraction has to change it.
  sign = -1;
  return Take(line, text::Subtracted_Term);
}

// "x / d = " with the divisor in range.
bool Take_Quotient_Start(std::string_view& line, std::int32_t& divisor) {
  return Take(line, text::Quotient_Prefix) &&
         Take_Number(line, 2, 1024, divisor) &&
         Take(line, text::Quotient_Equals);
}

// The five report lines starting at lines[at]; "" when they are sound.
std::string Report_Fault(const std::vector<std::string>& lines,
                         std::size_t at) {
  // Checked before any indexing, as lines[at + 4] is the last line read below.
  if (at + 4 >= lines.size()) return "report cut short";
  std::int32_t divisor = 0, same = 0;

  std::string_view quotient = lines[at + 1];
  if (!Take_Quotient_Start(quotient, divisor) ||
      quotient != Float_Text(1.0f / static_cast<float>(divisor)) +
                      text::Quotient_Tail) {
    return "bad quotient line: " + lines[at + 1];
  }

  std::string_view expression = lines[at + 2];
  if (!Take_Quotient_Start(expression, same) || same != divisor) {
    return "bad expression line: " + lines[at + 2];
  }
  float sum = 0.0f;
  int terms = 0;
  // Each pass consumes a joiner and a number or returns, so the loop ends. Trailing text that is
  // not a term is rejected.
  while (!expression.empty()) {
    int sign = 1;
    if (!Take_Joiner(expression, terms == 0, sign)) {
      return "bad term in: " + lines[at + 2];
    }
    std::int32_t shift = 0;
    if (!Take_Number(expression, 2, 22, shift)) {
      return "bad shift in: " + lines[at + 2];
    }
    // Shifts of 4 and 5, both added, give 0.0625 + 0.03125 = 0.09375. Up to eight such terms add
    // exactly, because each partial sum is a multiple of 2^-22 no larger than 2, which a float can
    // hold.
    sum += static_cast<float>(sign) * std::ldexp(1.0f, -shift);
    ++terms;
  }
  if (terms == 0 || terms > 8) return "term count wrong: " + lines[at + 2];

  if (lines[at + 3] != text::Equivalent_Heading) {
    return "missing equivalent heading";
  }
  std::string_view equivalent = lines[at + 4];
  if (!Take_Quotient_Start(equivalent, same) || same != divisor ||
      equivalent != Float_Text(sum) + text::Equivalent_Tail) {
    return "equivalent factor is not the sum of the terms: " + lines[at + 4];
  }
  return "";
}

}  // namespace

std::string Transcript_Fault(std::size_t input_size, const std::string& output,
                             int status) {
  // The expected texts do not depend on the input, so they are built once and kept between calls.
  static const std::string banner = Banner();
  static const std::set<std::string> dialogue = Dialogue_Lines();
  static const std::set<std::string> prompt_ends = Prompt_Ends();
  static const std::set<std::string> errors = Error_Lines();

  if (status != 0 && status != 1) return "status " + std::to_string(status);
  // An output shorter than the banner also fails here, which keeps the substr below in range.
  if (output.compare(0, banner.size(), banner) != 0) return "no banner";
  // Lines_Of would silently drop an unended last line, so it has to be caught first.
  if (!output.empty() && output.back() != '\n') return "last line unended";

  const std::vector<std::string> lines =
      Lines_Of(std::string_view(output).substr(banner.size()));
  // The added 1 leaves room for what is written before any input is read: 0 bytes allow 4 lines,
  // 10 bytes allow 44.
  if (lines.size() > Lines_Per_Input_Byte * (input_size + 1)) {
    return std::to_string(lines.size()) + " lines for " +
           std::to_string(input_size) + " bytes";
  }
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (lines[n] == text::Report_Heading) {
      const std::string fault = Report_Fault(lines, n);
      if (!fault.empty()) return fault;
      // Together with the loop's own step, this moves past all five report lines.
      n += 4;
    } else if (dialogue.count(lines[n]) == 0) {
      return "not a line of the program: " + lines[n];
    }
  }

  const std::string last = lines.empty() ? "" : lines.back();
  if (status == 0 && last != text::Restart_Question) {
    return "status 0 after: " + last;
  }
  // Status 1 fits only a transcript that stops at a prompt waiting for a number or right after an
  // error line.
  if (status == 1 && prompt_ends.count(last) == 0 && errors.count(last) == 0) {
    return "cut short after: " + last;
  }
  return "";
}

}  // namespace shiftdiv
