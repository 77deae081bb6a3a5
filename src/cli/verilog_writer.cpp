// Verilog-2001: one module per result, ports x in and q (and r) out, only
// continuous assignments of shifts, sums and comparisons, with the same
// comment as the C. A module already written is not written again.
#include <set>
#include <string>
#include <vector>

#include "cli/code_names.h"
#include "cli/descriptions.h"
#include "cli/pipeline.h"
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
  explicit Verilog_Writer(const Hardware& hardware) : hardware_(hardware) {}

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
        << Sum_Quotient_Error(sum) << "." << Latency_Text() << "\nmodule "
        << name << " (\n" << Control_Inputs() << "    input  wire "
        << Bus(sum.bits) << " x,\n"
        << "    output wire " << Bus(sum.bits) << " q" << Control_Output()
        << "\n);\n";
    if (!Pipelined()) {
      out << "    assign q = " << Sum_Expression(sum) << ";\nendmodule\n";
      return;
    }
    // One statement: its value is registered once per stage.
    out << "    wire " << Bus(sum.bits) << " q_0 = " << Sum_Expression(sum)
        << ";\n";
    const std::string last = Delayed(out, "q_0", Bus(sum.bits));
    out << "    assign q = " << last << ";\n";
    Valid(out);
    out << "endmodule\n";
  }

  void Write(std::ostream& out, const Exact_Division& division) override {
    const std::string name = Code_Name(Quotient_Kind(division.is_signed),
                                       division.divisor, division.bits);
    if (!written_.insert(name).second) return;
    const Program& p = division.program;
    const std::string port =
        (division.is_signed ? "wire signed " : "wire ") + Bus(division.bits);
    out << "\n// " << Exact_Headline(division) << ", exact for every x,\n// "
        << Proof_Text(division) << ". " << Exact_Cost(division) << "."
        << Latency_Text() << "\nmodule " << name << " (\n" << Control_Inputs()
        << "    input  " << port << " x,\n"
        << "    output " << port << " q,\n"
        << "    output " << port << " r" << Control_Output() << "\n);\n";
    // A signed program computes in the width of C's work type, and its
    // results are the low bits of its last values: the high bits of those
    // are left unused on purpose, the one further lint rule waived.
    const bool wider = p.width > division.bits;
    if (wider) out << "    // verilator lint_off UNUSEDSIGNAL\n";
    const std::vector<std::string> wires =
        Wires(out, p, {division.layout.quotient_end - 1,
                       p.statements.size() - 1});
    const std::string low = wider ? Bus(division.bits) : std::string();
    out << "    assign q = " << wires[division.layout.quotient_end - 1] << low
        << ";\n"
        << "    assign r = " << wires.back() << low << ";\n";
    if (wider) out << "    // verilator lint_on UNUSEDSIGNAL\n";
    Valid(out);
    out << "endmodule\n";
  }

  void Write(std::ostream& out, const Multiplication& product) override {
    const std::string name = Code_Name("mul", product.constant, product.bits);
    if (!written_.insert(name).second) return;
    const Program& p = product.program;
    out << "\n// " << Product_Headline(product) << ", exact for every x: "
        << Count_Text(product.ops, "operation") << "." << Latency_Text()
        << "\nmodule " << name << " (\n" << Control_Inputs()
        << "    input  wire " << Bus(p.input_bits) << " x,\n"
        << "    output wire " << Bus(p.width) << " p" << Control_Output()
        << "\n);\n";
    const std::vector<std::string> wires =
        Wires(out, p, {p.statements.size() - 1});
    out << "    assign p = " << wires.back() << ";\n";
    Valid(out);
    out << "endmodule\n";
  }

 private:
  bool Pipelined() const { return hardware_.stages > 0 || hardware_.valid; }

  std::string Latency_Text() const {
    if (!Pipelined()) return "";
    return "\n// Pipelined: " + Count_Text(hardware_.stages, "register stage") +
           ", a latency of " + Count_Text(hardware_.stages, "clock cycle") +
           "; a new x may come every cycle.";
  }

  std::string Control_Inputs() const {
    if (!Pipelined()) return "";
    // Without stages there is nothing to clock: valid passes straight on.
    return std::string(hardware_.stages > 0 ? "    input  wire clk,\n" : "") +
           (hardware_.valid ? "    input  wire in_valid,\n" : "");
  }

  std::string Control_Output() const {
    return hardware_.valid ? ",\n    output wire out_valid" : "";
  }

  // value registered once per stage; returns the last register's name.
  std::string Delayed(std::ostream& out, const std::string& value,
                      const std::string& bus) {
    std::string from = value;
    for (int k = 1; k <= hardware_.stages; ++k) {
      const std::string reg = "s" + Number_Text(k) + "_" + value;
      out << "    reg  " << bus << " " << reg << ";\n"
          << "    always @(posedge clk) " << reg << " <= " << from << ";\n";
      from = reg;
    }
    return from;
  }

  void Valid(std::ostream& out) {
    if (!hardware_.valid) return;
    std::string from = "in_valid";
    for (int k = 1; k <= hardware_.stages; ++k) {
      const std::string reg = "s" + Number_Text(k) + "_valid";
      out << "    reg  " << reg << ";\n"
          << "    always @(posedge clk) " << reg << " <= " << from << ";\n";
      from = reg;
    }
    out << "    assign out_valid = " << from << ";\n";
  }

  // Every statement as its own wire, q_1, q_2, ... for the successive
  // values of q: a net is assigned once. Pipelined, a bank of registers
  // sits between the stages Plan_Pipeline chooses, sK_<wire> holding a
  // value for stage K; the names returned are those the last stage sees.
  std::vector<std::string> Wires(std::ostream& out, const Program& p,
                                 const std::vector<std::size_t>& outputs) {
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
    if (!Pipelined()) {
      for (std::size_t s = 0; s < p.statements.size(); ++s) {
        out << "    wire " << Bus(p.width) << " " << wires[s] << " = "
            << Expression_Text(p, s, style) << ";\n";
      }
      return wires;
    }
    // Registers may sit between any two carry chains.
    std::vector<std::size_t> final_statement;
    const Program flat = Carry_Chains_Apart(p, &final_statement);
    const std::vector<std::string> flat_wires = Numbered_Names(flat);
    std::vector<std::size_t> flat_outputs;
    for (const std::size_t o : outputs) flat_outputs.push_back(final_statement[o]);
    const Pipeline pipeline = Plan_Pipeline(flat, hardware_.stages, flat_outputs);
    // What each stage calls every value and x.
    std::vector<std::string> seen = flat_wires;
    std::string x = style.input;
    std::string x_bus = x == "x" ? Bus(p.input_bits) : Bus(p.width);
    std::size_t s = 0;
    for (std::size_t bank = 0; bank <= pipeline.cuts.size(); ++bank) {
      const std::size_t end =
          bank < pipeline.cuts.size() ? pipeline.cuts[bank] : flat.statements.size();
      style.input = x;
      style.value_name = [&seen](std::size_t t) { return seen[t]; };
      for (; s < end; ++s) {
        out << "    wire " << Bus(p.width) << " " << flat_wires[s] << " = "
            << Expression_Text(flat, s, style) << ";\n";
        seen[s] = flat_wires[s];
      }
      if (bank == pipeline.cuts.size()) break;
      const std::string prefix = "s" + Number_Text(bank + 1) + "_";
      std::vector<std::pair<std::string, std::string>> moves;
      if (pipeline.carried_x[bank]) {
        moves.push_back({prefix + "x", x});
        out << "    reg  " << x_bus << " " << prefix << "x;\n";
        x = prefix + "x";
      }
      for (std::size_t t = 0; t < end; ++t) {
        if (!pipeline.carried[bank][t]) continue;
        out << "    reg  " << Bus(p.width) << " " << prefix << flat_wires[t] << ";\n";
        moves.push_back({prefix + flat_wires[t], seen[t]});
        seen[t] = prefix + flat_wires[t];
      }
      out << "    always @(posedge clk) begin\n";
      for (const auto& [to, from] : moves)
        out << "        " << to << " <= " << from << ";\n";
      out << "    end\n";
    }
    for (std::size_t t = 0; t < p.statements.size(); ++t)
      wires[t] = seen[final_statement[t]];
    return wires;
  }

  Hardware hardware_;
  std::set<std::string> written_;
};

}  // namespace

std::unique_ptr<Writer> Make_Verilog_Writer(const Hardware& hardware) {
  return std::make_unique<Verilog_Writer>(hardware);
}

}  // namespace shiftdiv
