// Verilog-2001: one module per result, ports x in and q (and r) out, only
// continuous assignments of shifts, sums and comparisons, with the same
// comment as the C. A module already written is not written again.
#include <optional>
#include <string>
#include <vector>

#include "cli/code_names.h"
#include "cli/descriptions.h"
#include "cli/division_stages.h"
#include "cli/pipeline.h"
#include "cli/program_text.h"
#include "cli/writer.h"

namespace shiftdiv {
namespace {

std::string Bus(int bits) { return "[" + Number_Text(bits - 1) + ":0]"; }

// Lines of text as the lines of a // comment.
std::string Commented(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\n// ") : std::string(1, c);
  return out;
}

std::string Sized(int bits, std::uint64_t value) {
  return Number_Text(bits) + "'d" + Number_Text(value);
}

class Verilog_Writer : public Writer {
 public:
  explicit Verilog_Writer(const Hardware& hardware)
      : given_(hardware), hardware_(hardware) {}

  // One file holds many modules, none instantiating another, so neither
  // the rule that a file is named after its module nor the one that it has
  // a single top module can hold; they are the only lint rules the output
  // waives for the whole file.
  void Begin(std::ostream& out, Request_Kind, Target, bool is_signed) override {
    out << "// " << Generated_By(is_signed)
        << "\n// verilator lint_off DECLFILENAME\n"
           "// verilator lint_off MULTITOP\n";
  }

  void Write(std::ostream& out, const Sum_Analysis& sum) override {
    const std::string name = Code_Name("approx", sum.divisor, sum.bits);
    if (!written_.Insert(name)) return;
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
    if (!written_.Insert(name)) return;
    const Program& p = division.program;
    // Its own stages with a clock: the hardware of this module.
    const Division_Stages stages = Stages_Of(given_, division);
    hardware_ = stages.hardware;
    const std::string kind = division.is_signed ? "wire signed " : "wire ";
    const std::string port = kind + Bus(division.bits);
    const int r_bits = Remainder_Port_Bits(division);
    const std::string fabric =
        division.on_fabric
            ? "\n// " +
                  Commented(Fabric_Text(division, !stages.stage_ps.empty()) +
                            "." + Stage_Delay_Text(stages))
            : "";
    out << "\n// " << Exact_Headline(division) << ", exact for every x,\n// "
        << Proof_Text(division) << ". " << Exact_Cost(division) << "."
        << fabric << Latency_Text() << "\nmodule " << name << " (\n"
        << Control_Inputs() << "    input  " << port << " x,\n"
        << "    output " << port << " q,\n"
        << "    output " << kind << Bus(r_bits) << " r" << Control_Output()
        << "\n);\n";
    // A signed program computes in the width of C's work type, and its
    // results are the low bits of its last values; a table's index is the
    // low bits of its wire, and a narrow r those of its own: the high bits
    // of those are left unused on purpose, the one further lint rule
    // waived.
    const bool wider = p.width > division.bits;
    const bool unused = wider || r_bits < p.width || !p.tables.empty();
    if (unused) out << "    // verilator lint_off UNUSEDSIGNAL\n";
    const std::vector<std::string> wires =
        Wires(out, p, Fabric_Ports(division), Fabric_Of(division));
    const std::string low = wider ? Bus(division.bits) : std::string();
    out << "    assign q = " << wires[division.layout.quotient_end - 1] << low
        << ";\n"
        << "    assign r = " << wires.back()
        << (r_bits < p.width ? Bus(r_bits) : std::string()) << ";\n";
    if (unused) out << "    // verilator lint_on UNUSEDSIGNAL\n";
    Valid(out);
    out << "endmodule\n";
  }

  void Write(std::ostream& out, const Multiplication& product) override {
    const std::string name = Code_Name(product.is_signed ? "smul" : "mul",
                                       product.constant, product.bits);
    if (!written_.Insert(name)) return;
    const Program& p = product.program;
    const std::string kind = product.is_signed ? "wire signed " : "wire ";
    out << "\n// " << Product_Headline(product) << ", exact for every x: "
        << Count_Text(product.ops, "operation") << "." << Latency_Text()
        << "\nmodule " << name << " (\n" << Control_Inputs()
        << "    input  " << kind << Bus(p.input_bits) << " x,\n"
        << "    output " << kind << Bus(p.width) << " p" << Control_Output()
        << "\n);\n";
    const std::vector<std::string> wires =
        Wires(out, p, {{p.statements.size() - 1, p.width}});
    out << "    assign p = " << wires.back() << ";\n";
    Valid(out);
    out << "endmodule\n";
  }

  // Every product from the one datapath, each port its exact width, as
  // the low bits of the datapath's word.
  void Write(std::ostream& out, const Product_List& list) override {
    const std::string name = List_Name(list);
    if (!written_.Insert(name)) return;
    const Program& p = list.program;
    out << "\n// " << List_Headline(list) << ", exact for every x:\n// "
        << Adder_Cost_Text(list.ops, list.adders, list.depth) << "."
        << Latency_Text() << "\nmodule " << name << " (\n" << Control_Inputs()
        << "    input  wire " << (p.input_signed ? "signed " : "")
        << Bus(p.input_bits) << " x";
    std::vector<Fabric_Output> statements;
    bool narrow = false;
    for (std::size_t i = 0; i < p.outputs.size(); ++i) {
      const Output& o = p.outputs[i];
      out << ",\n    output wire " << (o.is_signed ? "signed " : "") << Bus(o.bits)
          << " p" << i;
      statements.push_back({o.statement, o.bits});
      narrow = narrow || o.bits < p.width;
    }
    out << Control_Output() << "\n);\n";
    if (narrow) out << "    // verilator lint_off UNUSEDSIGNAL\n";
    const std::vector<std::string> wires = Wires(out, p, statements);
    for (std::size_t i = 0; i < p.outputs.size(); ++i)
      out << "    assign p" << i << " = " << wires[p.outputs[i].statement]
          << (p.outputs[i].bits < p.width ? Bus(p.outputs[i].bits) : std::string())
          << ";\n";
    if (narrow) out << "    // verilator lint_on UNUSEDSIGNAL\n";
    Valid(out);
    out << "endmodule\n";
  }

  // The products' datapath, pipelined as asked, then the delay line: each
  // register its exact width, zero at start (and on rst), loaded on every
  // edge that takes a sample.
  void Write(std::ostream& out, const Fir_Filter& filter) override {
    const std::string name = Filter_Name(filter);
    if (!written_.Insert(name)) return;
    const Program& p = filter.program;
    const Output& y = p.outputs[0];
    out << "\n// " << Filter_Headline(filter) << ", exact for every sample:\n// "
        << Adder_Cost_Text(filter.ops, filter.adders, filter.depth) << ".\n// "
        << Commented(Filter_Timing_Text(hardware_))
        << "\n// verilator lint_off UNUSEDSIGNAL\nmodule " << name
        << " (\n    input  wire clk,\n"
        << (hardware_.reset ? "    input  wire rst,\n" : "")
        << (hardware_.valid ? "    input  wire in_valid,\n" : "")
        << "    input  wire signed " << Bus(p.input_bits) << " x,\n"
        << "    output wire signed " << Bus(y.bits) << " y" << Control_Output()
        << "\n);\n";
    std::vector<std::size_t> products;
    const Program block = Product_Block(filter, &products);
    const std::vector<std::string> wires =
        Wires(out, block, All_Bits(products, block.width));
    const std::vector<std::string> names = Numbered_Names(p);
    for (const Register& reg : p.registers) {
      out << "    reg  " << Bus(reg.bits) << " " << reg.name << " = "
          << Sized(reg.bits, 0) << ";\n";
      const std::string fill = reg.is_signed
                                   ? reg.name + "[" + Number_Text(reg.bits - 1) + "]"
                                   : "1'b0";
      out << "    wire " << Bus(p.width) << " " << reg.name << "_wide = ";
      if (reg.bits < p.width)
        out << "{{" << Number_Text(p.width - reg.bits) << "{" << fill << "}}, "
            << reg.name << "};\n";
      else
        out << reg.name << ";\n";
    }
    Expression_Style style;
    style.value_name = [&](std::size_t t) {
      return t < filter.products_end ? wires[t] : names[t];
    };
    style.register_name = [&p](std::size_t r) { return p.registers[r].name + "_wide"; };
    style.constant = [&p](std::uint64_t v) { return Sized(p.width, v); };
    for (std::size_t s = filter.products_end; s < p.statements.size(); ++s)
      out << "    wire " << Bus(p.width) << " " << names[s] << " = "
          << Expression_Text(p, s, style) << ";\n";
    const std::string taken =
        hardware_.stages > 0 ? "s" + Number_Text(hardware_.stages) + "_valid" : "in_valid";
    Valid(out);
    if (!p.registers.empty()) {
      out << "    always @(posedge clk) begin\n";
      std::string indent = "        ";
      if (hardware_.reset) {
        out << "        if (rst) begin\n";
        for (const Register& reg : p.registers)
          out << "            " << reg.name << " <= " << Sized(reg.bits, 0) << ";\n";
        out << "        end else" << (hardware_.valid ? " if (" + taken + ")" : "")
            << " begin\n";
        indent = "            ";
      } else if (hardware_.valid) {
        out << "        if (" << taken << ") begin\n";
        indent = "            ";
      }
      for (const Register& reg : p.registers)
        out << indent << reg.name << " <= " << names[reg.next]
            << (reg.bits < p.width ? Bus(reg.bits) : std::string()) << ";\n";
      if (hardware_.reset || hardware_.valid) out << "        end\n";
      out << "    end\n";
    }
    out << "    assign y = " << names[y.statement]
        << (y.bits < p.width ? Bus(y.bits) : std::string()) << ";\n"
        << "endmodule\n// verilator lint_on UNUSEDSIGNAL\n";
  }

  void Write(std::ostream& out, const Scaled_Product& product) override {
    const std::string name = Scaled_Name(product);
    if (!written_.Insert(name)) return;
    const Program& p = product.program;
    const std::string kind = product.is_signed ? "wire signed " : "wire ";
    out << "\n// y = " << Scaled_Headline(product) << ", exact for every x,\n// "
        << Scaled_Proof_Text(product) << ": "
        << Operations_Text(product.ops, product.adders) << ".\n// The largest |y - "
        << Scaled_Constant_Text(product) << "| is "
        << Fraction_Text(product.max_error) << "." << Latency_Text()
        << "\nmodule " << name << " (\n" << Control_Inputs() << "    input  "
        << kind << Bus(product.bits) << " x,\n"
        << "    output " << kind << Bus(product.result_bits) << " y"
        << Control_Output() << "\n);\n";
    // The program computes in a wider word than y: y is its low bits.
    const bool wider = p.width > product.result_bits;
    if (wider) out << "    // verilator lint_off UNUSEDSIGNAL\n";
    const std::vector<std::string> wires =
        Wires(out, p, {{p.statements.size() - 1, product.result_bits}});
    out << "    assign y = " << wires.back()
        << (wider ? Bus(product.result_bits) : std::string()) << ";\n";
    if (wider) out << "    // verilator lint_on UNUSEDSIGNAL\n";
    Valid(out);
    out << "endmodule\n";
  }

 private:
  bool Pipelined() const { return hardware_.Clocked(); }

  std::string Latency_Text() const {
    return Pipelined() ? "\n// " + shiftdiv::Latency_Text(hardware_) : "";
  }

  std::string Control_Inputs() const {
    if (!Pipelined()) return "";
    // Without stages there is nothing to clock: valid passes straight on.
    return std::string(hardware_.stages > 0 ? "    input  wire clk,\n" : "") +
           (hardware_.reset ? "    input  wire rst,\n" : "") +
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
      // Only the valid bits need a known value after reset: the data
      // registers are don't-cares until a valid x reaches them.
      out << "    reg  " << reg << ";\n"
          << "    always @(posedge clk) " << reg << " <= "
          << (hardware_.reset ? "rst ? 1'b0 : " + from : from) << ";\n";
      from = reg;
    }
    out << "    assign out_valid = " << from << ";\n";
  }

  // Every statement as its own wire, q_1, q_2, ... for the successive
  // values of q: a net is assigned once. Pipelined, a bank of registers
  // sits between the stages Plan_Pipeline chooses, sK_<wire> holding a
  // value for stage K; the names returned are those the last stage sees.
  std::vector<std::string> Wires(std::ostream& out, const Program& p,
                                 const std::vector<Fabric_Output>& outputs,
                                 std::optional<Fabric> fabric = std::nullopt) {
    Tables(out, p);
    Expression_Style style;
    // A table reads the low bits of its index, which is always a name.
    style.table = [&p](std::uint64_t t, const std::string& index) {
      return Table_Name(t) + "(" + index +
             Bus(Index_Bits(p.tables[t])) + ")";
    };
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
    style.constant = [&p](std::uint64_t v) { return Sized(p.width, v); };
    // >>> copies the sign bit only in a signed expression, and an unsigned
    // operand anywhere in it would make the whole unsigned: the braces of a
    // concatenation keep the shift self-determined, its result unsigned.
    style.shift_arithmetic = [](const std::string& operand, std::uint64_t k) {
      return "{$signed(" + operand + ") >>> " + Number_Text(k) + "}";
    };
    // A comparison is one bit wide; it is widened so that every operand of
    // a sum has the sum's width.
    style.comparison = [&p](const std::string& test) {
      return p.width == 1 ? "(" + test + ")"
                          : "{{" + Number_Text(p.width - 1) + "{1'b0}}, " +
                                test + "}";
    };
    const std::string x_bus = p.input_bits < p.width ? Bus(p.width)
                                                     : Bus(p.input_bits);
    const Staged_Datapath datapath = Stage_Datapath(
        p, hardware_.stages, Pipelined(), outputs, style.input, fabric);
    for (const Staged_Datapath::Stage& stage : datapath.stages) {
      for (const Staged_Datapath::Wire& wire : stage.wires) {
        style.input = wire.x;
        style.value_name = [&wire](std::size_t t) { return wire.reads[t]; };
        out << "    wire " << Bus(p.width) << " " << wire.name << " = "
            << Expression_Text(datapath.program, wire.statement, style)
            << ";\n";
      }
      if (stage.bank.empty()) continue;
      for (const Staged_Datapath::Register& reg : stage.bank)
        out << "    reg  " << (reg.holds_x ? x_bus : Bus(p.width)) << " "
            << reg.name << ";\n";
      out << "    always @(posedge clk) begin\n";
      for (const Staged_Datapath::Register& reg : stage.bank)
        out << "        " << reg.name << " <= " << reg.from << ";\n";
      out << "    end\n";
    }
    return datapath.results;
  }

  // Each table as a function of its index, one case per entry, so that
  // each bit of the entry is one function of the index bits: one LUT, or
  // one small tree of them.
  static void Tables(std::ostream& out, const Program& p) {
    for (std::size_t t = 0; t < p.tables.size(); ++t) {
      const std::vector<std::uint64_t>& entries = p.tables[t].entries;
      const int index_bits = Index_Bits(p.tables[t]);
      const std::string name = Table_Name(t);
      out << "    function " << Bus(p.width) << " " << name << ";\n"
          << "        input " << Bus(index_bits) << " i;\n"
          << "        case (i)\n";
      for (std::size_t i = 0; i < entries.size(); ++i)
        out << "            " << Sized(index_bits, i) << ": " << name << " = "
            << Sized(p.width, entries[i]) << ";\n";
      out << "        endcase\n    endfunction\n";
    }
  }

  const Hardware given_;  // as the command line gave it
  Hardware hardware_;     // the current result's
  Written_Names written_;
};

}  // namespace

std::unique_ptr<Writer> Make_Verilog_Writer(const Hardware& hardware) {
  return std::make_unique<Verilog_Writer>(hardware);
}

}  // namespace shiftdiv
