// The benchmark's floor: the least a correct program can do for the scripted
// sweep. It reads the same answers (well-formed division answers only) in
// large blocks and writes the identical transcript with exactly one write(2)
// per flushed line, formatting each line straight into one buffer. No
// streams, no allocation per line, no validation and no error paths.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<char> input;
std::size_t pos = 0;

void Read_All() {
  static char block[1 << 16];
  for (ssize_t n; (n = read(0, block, sizeof block)) > 0;) {
    input.insert(input.end(), block, block + n);
  }
  input.push_back('\0');
}

bool Is_Space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The next white-space-delimited token, terminated in place.
const char* Next_Token() {
  while (Is_Space(input[pos])) ++pos;
  const std::size_t start = pos;
  while (input[pos] != '\0' && !Is_Space(input[pos])) ++pos;
  if (input[pos] != '\0') input[pos++] = '\0';
  return &input[start];
}

void Put(const char* text, std::size_t n) {
  if (write(1, text, n) != static_cast<ssize_t>(n)) std::exit(1);
}

// A literal line; N counts its terminating zero, replaced by the newline.
template <std::size_t N>
void Line(const char (&text)[N]) {
  char line[N];
  std::memcpy(line, text, N - 1);
  line[N - 1] = '\n';
  Put(line, N);
}

float Table(int k) { return k <= 20 ? 1.0f / static_cast<float>(4 << k) : 0; }

float Magnitude(float x) { return x >= 0 ? x : -x; }

int Nearest(float x) {
  const float a = Magnitude(x);
  int i = 0;
  while (i < 30 && Table(i) >= a) ++i;
  if (i == 30) return 30;
  int b = 0;
  if (i > 0) {
    b = Magnitude(a - Table(i - 1)) > Magnitude(a - Table(i)) ? i : i - 1;
  }
  return x > 0 ? b : -b;
}

float Value(int k) {
  if (k > 20 || k < -20) return 0;
  return k >= 0 ? Table(k) : -Table(-k);
}

void Report(int d, const int* terms, int count) {
  char line[256];
  Line("---------------------------");
  Line("");
  Line("The conversion results are as follows");
  int n = std::snprintf(line, sizeof line,
                        "x / %d = %g * x;    Can be replaced by:\n", d,
                        static_cast<double>(1.0f / static_cast<float>(d)));
  Put(line, n);
  n = std::snprintf(line, sizeof line, "x / %d = ", d);
  float sum = 0;
  for (int t = 0; t < count; ++t) {
    const int k = terms[t];
    if (k > 20 || k < -20) break;
    n += std::snprintf(line + n, sizeof line - n, "%s%d",
                       t == 0   ? " x>>"
                       : k >= 0 ? " + x>>"
                                : " - x>>",
                       k >= 0 ? k + 2 : 2 - k);
    sum += Value(k);
  }
  line[n++] = '\n';
  Put(line, n);
  Line("This expression is equivalent to:");
  n = std::snprintf(line, sizeof line, "x / %d = %g * x;\n", d,
                    static_cast<double>(sum));
  Put(line, n);
  Line("---------------------------");
  Line("");
  Line("Restart? Yes or Y? Any other input will be considered as No!");
}

}  // namespace

int main() {
  Read_All();
  Line("Maintainers: the shiftdiv team");
  Line("E-mail: shiftdiv@example.org");
  Line("Chat: 000-0000-0000");
  Line("---------------------------");
  Line("");
  Line("Program Function:");
  Line(
      "The operation of converting simple multiplication or division to "
      "shift operation and addition,");
  Line(
      "you can select the maximum number of combinations or control the "
      "precision");
  Line("---------------------------");
  Line("");
  for (;;) {
    Line(
        "Please select the mode,\n 1 is multiplication mode, and 2 is "
        "division mode");
    Next_Token();
    Line(
        "Please select the run mode,\n 1 is Max Combination Number mode, and "
        "2 is Precision mode");
    const bool by_count = std::strcmp(Next_Token(), "1") == 0;
    Line("The current mode is division");
    int terms[8];
    int count = 0;
    int d;
    if (by_count) {
      Line("The current run mode is Max Combination Number");
      Line("Please enter Max_Com(2~8):");
      const int wanted = std::atoi(Next_Token());
      Line("Please enter the divisor(2~1024):");
      d = std::atoi(Next_Token());
      float remainder = static_cast<float>(1.0 / d);
      while (count < wanted) {
        terms[count] = Nearest(remainder);
        remainder -= Value(terms[count++]);
      }
    } else {
      Line("The current run mode is Precision");
      Line("Please enter Precision Value(0~0.1):");
      const float precision = std::strtof(Next_Token(), nullptr);
      Line("Please enter the divisor(2~1024):");
      d = std::atoi(Next_Token());
      float remainder = static_cast<float>(1.0 / d);
      float error = 1.0f;
      while (Magnitude(error) > precision && count < 8) {
        terms[count] = Nearest(remainder);
        remainder -= Value(terms[count++]);
        error = remainder;
      }
    }
    Report(d, terms, count);
    const char* answer = Next_Token();
    if (std::strcmp(answer, "Y") != 0 && std::strcmp(answer, "Yes") != 0) {
      return 0;
    }
  }
}
