// VHDL-93 with ieee.numeric_std: one entity and architecture per result,
// named as the Verilog modules are, ports x in and q (and r, or p) out, as
// unsigned or, for signed division, signed; only concurrent assignments of
// shifts, sums and comparisons, with the same comment as the C. An entity
// already written is not written again.
#include <set>
#include <string>
#include <vector>

#include "cli/code_names.h"
#include "cli/descriptions.h"
#include "cli/program_text.h"
#include "cli/writer.h"

namespace shiftdiv {
namespace {

std::string Vector(const char* type, int bits) {
  return std::string(type) + "(" + Number_Text(bits - 1) + " downto 0)";
}

// A constant of the given width: to_unsigned takes a natural, which need
// not pass 2^31 - 1, so wider constants are bit strings.
std::string Constant(int bits, std::uint64_t value) {
  if (value <= 0x7fffffffu)
    return "to_unsigned(" + Number_Text(value) + ", " + Number_Text(bits) + ")";
  std::string digits;
  for (int i = bits - 1; i >= 0; --i)
    digits += i < 64 && ((value >> i) & 1) ? '1' : '0';
  return "unsigned'(\"" + digits + "\")";
}

// A blank line, then the text as comment lines.
void Comment(std::ostream& out, const std::string& text) {
  out << "\n-- ";
  for (const char c : text) out << (c == '\n' ? std::string("\n-- ") : std::string(1, c));
  out << "\n";
}

class Vhdl_Writer : public Writer {
 public:
  void Begin(std::ostream& out, Request_Kind, Target) override {
    out << "-- " << Generated_By() << "\n";
  }

  void Write(std::ostream& out, const Sum_Analysis& sum) override {
    const std::string name = Code_Name("approx", sum.divisor, sum.bits);
    if (!written_.insert(name).second) return;
    Comment(out, Sum_Headline(sum) + ". q is\n  " +
                     Sum_Expression(sum) + "\nexactly for every x" +
                     (sum.wrap_free ? "; no intermediate value wraps" : "") +
                     ".\n" + Sum_Factor(sum) + ".\nq " +
                     Sum_Quotient_Error(sum) + ".");
    const std::string port = Vector("unsigned", sum.bits);
    Open(out, name, port, {{"q", port}});
    std::string text;
    for (const Shift_Term& t : sum.terms) {
      if (!text.empty()) text += t.sign > 0 ? " + " : " - ";
      text += "shift_right(x, " + Number_Text(t.shift) + ")";
    }
    out << "begin\n  q <= " << text << ";\n";
    Close(out);
  }

  void Write(std::ostream& out, const Exact_Division& division) override {
    const std::string name = Code_Name(Quotient_Kind(division.is_signed),
                                       division.divisor, division.bits);
    if (!written_.insert(name).second) return;
    const Program& p = division.program;
    Comment(out, Exact_Headline(division) + ", exact for every x,\n" +
                     Proof_Text(division) + ". " + Exact_Cost(division) + ".");
    const std::string port = Vector(
        division.is_signed ? "signed" : "unsigned", division.bits);
    Open(out, name, port, {{"q", port}, {"r", port}});
    const std::vector<std::string> signals = Signals(out, p);
    // The results are the low bits of the last values, which a signed
    // program computes in the width of C's work type.
    const std::string low = p.width > division.bits
                                ? "(" + Number_Text(division.bits - 1) +
                                      " downto 0)"
                                : "";
    const char* cast = division.is_signed ? "signed(" : "";
    const char* end = division.is_signed ? ")" : "";
    out << "  q <= " << cast << signals[division.layout.quotient_end - 1]
        << low << end << ";\n"
        << "  r <= " << cast << signals.back() << low << end << ";\n";
    Close(out);
  }

  void Write(std::ostream& out, const Multiplication& product) override {
    const std::string name = Code_Name("mul", product.constant, product.bits);
    if (!written_.insert(name).second) return;
    const Program& p = product.program;
    Comment(out, Product_Headline(product) + ", exact for every x: " +
                     Count_Text(product.ops, "operation") + ".");
    Open(out, name, Vector("unsigned", p.input_bits),
         {{"p", Vector("unsigned", p.width)}});
    const std::vector<std::string> signals = Signals(out, p);
    out << "  p <= " << signals.back() << ";\n";
    Close(out);
  }

 private:
  struct Port {
    const char* name;
    std::string type;
  };

  static void Open(std::ostream& out, const std::string& name,
                   const std::string& in, const std::vector<Port>& outs) {
    out << "library ieee;\nuse ieee.std_logic_1164.all;\n"
           "use ieee.numeric_std.all;\n\nentity "
        << name << " is\n  port (\n    x : in  " << in;
    for (const Port& port : outs)
      out << ";\n    " << port.name << " : out " << port.type;
    out << ");\nend entity " << name << ";\n\narchitecture rtl of " << name
        << " is\n";
  }

  static void Close(std::ostream& out) { out << "end architecture rtl;\n"; }

  // Every statement as its own signal, q_1, q_2, ... for the successive
  // values of q, all of the program's width; x is first resized to it,
  // with zeros or with its sign. Writes the declarations, "begin" and the
  // assignments, and returns the signals' names.
  std::vector<std::string> Signals(std::ostream& out, const Program& p) {
    const std::string type = Vector("unsigned", p.width);
    const std::string width = Number_Text(p.width);
    Expression_Style style;
    style.constant = [&p](std::uint64_t v) { return Constant(p.width, v); };
    style.shift_right = [](const std::string& operand, std::uint64_t k) {
      return "shift_right(" + operand + ", " + Number_Text(k) + ")";
    };
    style.shift_left = [](const std::string& operand, std::uint64_t k) {
      return "shift_left(" + operand + ", " + Number_Text(k) + ")";
    };
    style.xor_operator = "xor";
    style.and_operator = "and";
    // A comparison is a boolean; one_if makes it a number of the width.
    bool compares = false;
    for (const Statement& statement : p.statements)
      for (const Node& node : statement.nodes)
        compares = compares || node.op == Op::Greater;
    style.comparison = [](const std::string& test) {
      return "one_if(" + test + ")";
    };
    if (compares) {
      out << "  function one_if (b : boolean) return unsigned is\n"
             "  begin\n    if b then\n      return to_unsigned(1, "
          << width << ");\n    end if;\n    return to_unsigned(0, " << width
          << ");\n  end function one_if;\n";
    }
    // A signed x is also copied, as the unsigned pattern the steps use.
    const bool widen = p.input_bits < p.width || p.input_signed;
    if (widen) {
      style.input = "x_wide";
      out << "  signal x_wide : " << type << ";\n";
    }
    const std::vector<std::string> signals = Numbered_Names(p);
    for (const std::string& signal : signals)
      out << "  signal " << signal << " : " << type << ";\n";
    style.value_name = [&signals](std::size_t s) { return signals[s]; };
    out << "begin\n";
    if (widen) {
      out << "  x_wide <= "
          << (p.input_signed ? "unsigned(resize(x, " + width + "))"
                             : "resize(x, " + width + ")")
          << ";\n";
    }
    for (std::size_t s = 0; s < p.statements.size(); ++s)
      out << "  " << signals[s] << " <= " << Expression_Text(p, s, style)
          << ";\n";
    return signals;
  }

  std::set<std::string> written_;
};

}  // namespace

std::unique_ptr<Writer> Make_Vhdl_Writer() {
  return std::make_unique<Vhdl_Writer>();
}

}  // namespace shiftdiv
