// Verilog-2001: one module per result, ports x in and q (and r) out, only
// continuous assignments of shifts, sums and comparisons, with the same
// comment as the C. A module already written is not written again.
#include <set>
#include <string>
#include <vector>

#include "cli/code_names.h"
#include "cli/descriptions.h"
#include "cli/program_text.h"
#include "cli/writer.h"

namespace shiftdiv {
namespace {

std::string Bus(int bits) { return "[" + Number_Text(bits - 1) + ":0]"; }

std::string Sized(int bits, std::uint64_t value) {
  return Number_Text(bits) + "'d" + Number_Text(value);
}

class Verilog_Writer : public Writer {
 public:
  // One file holds many modules, so the rule that a file is named after its
  // module cannot hold; it is the only lint rule the output waives.
  void Begin(std::ostream& out, Request_Kind, Target) override {
    out << "// " << Generated_By()
        << "\n// verilator lint_off DECLFILENAME\n";
  }

  void Write(std::ostream& out, const Sum_Analysis& sum) override {
    const std::string name = Code_Name("approx", sum.divisor, sum.bits);
    if (!written_.insert(name).second) return;
    out << "\n// " << Sum_Headline(sum) << ". q is\n//   "
        << Sum_Expression(sum) << "\n// exactly for every x"
        << (sum.wrap_free ? "; no intermediate value wraps" : "") << ".\n// " << Sum_Factor(sum) << ".\n// q "
        << Sum_Quotient_Error(sum) << ".\nmodule " << name << " (\n"
        << "    input  wire " << Bus(sum.bits) << " x,\n"
        << "    output wire " << Bus(sum.bits) << " q\n);\n"
        << "    assign q = " << Sum_Expression(sum) << ";\nendmodule\n";
  }

  void Write(std::ostream& out, const Exact_Division& division) override {
    const std::string name = Code_Name(Quotient_Kind(division.is_signed),
                                       division.divisor, division.bits);
    if (!written_.insert(name).second) return;
    const Program& p = division.program;
    const std::string port =
        (division.is_signed ? "wire signed " : "wire ") + Bus(division.bits);
    out << "\n// " << Exact_Headline(division) << ", exact for every x,\n// "
        << Proof_Text(division) << ". " << Exact_Cost(division)
        << ".\nmodule " << name << " (\n"
        << "    input  " << port << " x,\n"
        << "    output " << port << " q,\n"
        << "    output " << port << " r\n);\n";
    // A signed program computes in the width of C's work type, and its
    // results are the low bits of its last values: the high bits of those
    // are left unused on purpose, the one further lint rule waived.
    const bool wider = p.width > division.bits;
    if (wider) out << "    // verilator lint_off UNUSEDSIGNAL\n";
    const std::vector<std::string> wires = Wires(out, p);
    const std::string low = wider ? Bus(division.bits) : std::string();
    out << "    assign q = " << wires[division.layout.quotient_end - 1] << low
        << ";\n"
        << "    assign r = " << wires.back() << low << ";\n";
    if (wider) out << "    // verilator lint_on UNUSEDSIGNAL\n";
    out << "endmodule\n";
  }

  void Write(std::ostream& out, const Multiplication& product) override {
    const std::string name = Code_Name("mul", product.constant, product.bits);
    if (!written_.insert(name).second) return;
    const Program& p = product.program;
    out << "\n// " << Product_Headline(product) << ", exact for every x: "
        << Count_Text(product.ops, "operation") << ".\nmodule " << name
        << " (\n    input  wire " << Bus(p.input_bits) << " x,\n"
        << "    output wire " << Bus(p.width) << " p\n);\n";
    const std::vector<std::string> wires = Wires(out, p);
    out << "    assign p = " << wires.back() << ";\nendmodule\n";
  }

 private:
  // Every statement as its own wire, q_1, q_2, ... for the successive
  // values of q: a net is assigned once.
  std::vector<std::string> Wires(std::ostream& out, const Program& p) {
    std::vector<std::string> wires;
    Expression_Style style;
    // A program may compute wider than its input (a product needs the bits
    // of x and of the constant); x is extended once, with zeros or with its
    // sign, so that no operand is narrower than the expression it sits in.
    if (p.input_bits < p.width) {
      style.input = "x_wide";
      const std::string fill =
          p.input_signed ? "x[" + Number_Text(p.input_bits - 1) + "]" : "1'b0";
      out << "    wire " << Bus(p.width) << " x_wide = {{"
          << Number_Text(p.width - p.input_bits) << "{" << fill << "}}, x};\n";
    }
    style.value_name = [&wires](std::size_t s) { return wires[s]; };
    style.constant = [&p](std::uint64_t v) { return Sized(p.width, v); };
    // A comparison is one bit wide; it is widened so that every operand of
    // a sum has the sum's width.
    style.comparison = [&p](const std::string& test) {
      return p.width == 1 ? "(" + test + ")"
                          : "{{" + Number_Text(p.width - 1) + "{1'b0}}, " +
                                test + "}";
    };
    wires = Numbered_Names(p);
    for (std::size_t s = 0; s < p.statements.size(); ++s) {
      out << "    wire " << Bus(p.width) << " " << wires[s] << " = "
          << Expression_Text(p, s, style) << ";\n";
    }
    return wires;
  }

  std::set<std::string> written_;
};

}  // namespace

std::unique_ptr<Writer> Make_Verilog_Writer() {
  return std::make_unique<Verilog_Writer>();
}

}  // namespace shiftdiv
