#include "cli/command_line.h"

#include <chrono>
#include <string>

#include "cli/options.h"
#include "cli/writer.h"
#include "core/error_analysis.h"
#include "core/exact_division.h"
#include "core/shift_terms.h"
#include "core/signed_digits.h"

namespace shiftdiv {
namespace {

constexpr const char* Program_Name = "shiftdiv: ";

// Up to this width trying every input takes milliseconds.
constexpr int Quick_Exhaustive_Bits = 24;

// A bar on a terminal's standard error, drawn only once a proof has run for
// a second, so that quick proofs leave no trace.
class Progress_Bar {
 public:
  Progress_Bar(std::ostream& err, bool shown, std::int32_t divisor)
      : err_(err), shown_(shown), divisor_(divisor),
        start_(std::chrono::steady_clock::now()) {}
  ~Progress_Bar() {
    if (drawn_) err_ << "\r" << std::string(Width + 40, ' ') << "\r" << std::flush;
  }

  void operator()(double done) {
    if (!shown_) return;
    if (!drawn_ && std::chrono::steady_clock::now() - start_ <
                       std::chrono::seconds(1)) {
      return;
    }
    const int percent = static_cast<int>(done * 100);
    if (drawn_ && percent == percent_) return;  // redraw only what changed
    drawn_ = true;
    percent_ = percent;
    const int filled = static_cast<int>(done * Width);
    err_ << "\rproving x / " << divisor_ << " on every input ["
         << std::string(filled, '#') << std::string(Width - filled, ' ')
         << "] " << percent << "%" << std::flush;
  }

 private:
  static constexpr int Width = 40;
  std::ostream& err_;
  bool shown_;
  std::int32_t divisor_;
  std::chrono::steady_clock::time_point start_;
  bool drawn_ = false;
  int percent_ = -1;
};

// Writes every request; false as soon as the output fails, so that a
// closed or full output stops the work.
bool Write_All(const Options& o, Writer& writer, std::ostream& out,
               std::ostream& err, bool progress_shown) {
  writer.Begin(out, o.kind);
  Search_Options search;
  if (o.quick) search.exhaustive_bits = Quick_Exhaustive_Bits;
  if (o.kind == Request_Kind::Multiply) {
    for (const std::uint64_t c : o.constants) {
      writer.Write(out, Multiply_By_Constant(c, o.bits));
      if (!out) return false;
    }
    return true;
  }
  for (const Options::Divisor_Range& range : o.divisors) {
    for (std::int32_t d = range.first; d <= range.last; ++d) {
      if (o.kind == Request_Kind::Exact) {
        Progress_Bar bar(err, progress_shown, d);
        writer.Write(out, Find_Exact_Division(
                              d, o.bits, search,
                              [&bar](double done) { bar(done); }));
      } else {
        const Term_List terms = o.by_precision
                                    ? Decompose_By_Precision(d, o.precision)
                                    : Decompose_By_Count(d, o.terms);
        writer.Write(out, Analyse_Sum(d, Real_Terms(terms), o.bits));
      }
      if (!out) return false;
    }
  }
  return true;
}

}  // namespace

int Run_Command_Line(int argc, char** argv, std::ostream& out,
                     std::ostream& err, bool progress_shown) {
  const Parsed_Options parsed = Parse_Options(argc, argv);
  if (!parsed.error.empty()) {
    err << Program_Name << parsed.error
        << "\nTry 'shiftdiv --help' for more information.\n";
    return Status_Usage;
  }
  const Options& o = parsed.options;
  if (o.action == Options::Action::Help) {
    out << Usage;
  } else if (o.action == Options::Action::Version) {
    out << "shiftdiv " SHIFTDIV_VERSION "\n";
  } else {
    const auto writer = Make_Writer(o.format);
    Write_All(o, *writer, out, err, progress_shown);
  }
  if (!out.flush()) {
    err << Program_Name << "cannot write to standard output\n";
    return Status_Write_Failed;
  }
  return Status_Success;
}

}  // namespace shiftdiv
