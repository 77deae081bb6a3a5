// VHDL-93 with ieee.numeric_std: one entity and architecture per result,
// named as the Verilog modules are, ports x in and q (and r, or p) out, as
// unsigned or, for signed division, signed; only concurrent assignments of
// shifts, sums and comparisons, with the same comment as the C. An entity
// already written is not written again.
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
  explicit Vhdl_Writer(const Hardware& hardware)
      : given_(hardware), hardware_(hardware) {}

  void Begin(std::ostream& out, Request_Kind, Target, bool is_signed) override {
    out << "-- " << Generated_By(is_signed) << "\n";
  }

  void Write(std::ostream& out, const Sum_Analysis& sum) override {
    const std::string name = Code_Name("approx", sum.divisor, sum.bits);
    if (!written_.Insert(name)) return;
    Comment(out, Sum_Headline(sum) + ". q is\n  " + Sum_Expression(sum) +
                     "\nexactly for every x" +
                     (sum.wrap_free ? "; no intermediate value wraps" : "") +
                     ".\n" + Sum_Factor(sum) + ".\nq " +
                     Sum_Quotient_Error(sum) + "." + Latency_Text());
    const std::string port = Vector("unsigned", sum.bits);
    Open(out, name, port, {{"q", port}});
    std::string text;
    for (const Shift_Term& t : sum.terms) {
      if (!text.empty()) text += t.sign > 0 ? " + " : " - ";
      text += "shift_right(x, " + Number_Text(t.shift) + ")";
    }
    if (!Pipelined()) {
      out << "begin\n  q <= " << text << ";\nend architecture rtl;\n";
      return;
    }
    // One expression: its value is registered once per stage.
    Body body;
    body.declarations = "  signal q_0 : " + port + ";\n";
    body.assignments = "  q_0 <= " + text + ";\n";
    const std::string last = Delay(body, "q_0", "q_0", port);
    body.assignments += "  q <= " + last + ";\n";
    Finish(out, body);
  }

  void Write(std::ostream& out, const Exact_Division& division) override {
    const std::string name = Code_Name(Quotient_Kind(division.is_signed),
                                       division.divisor, division.bits);
    if (!written_.Insert(name)) return;
    const Program& p = division.program;
    // Its own stages with a clock: the hardware of this entity.
    const Division_Stages stages = Stages_Of(given_, division);
    hardware_ = stages.hardware;
    Comment(out,
            Exact_Headline(division) + ", exact for every x,\n" +
                Proof_Text(division) + ". " + Exact_Cost(division) + "." +
                (division.on_fabric
                     ? "\n" + Fabric_Text(division, !stages.stage_ps.empty()) +
                           "." + Stage_Delay_Text(stages)
                     : std::string()) +
                Latency_Text());
    const char* kind = division.is_signed ? "signed" : "unsigned";
    const std::string port = Vector(kind, division.bits);
    const int r_bits = Remainder_Port_Bits(division);
    Open(out, name, port, {{"q", port}, {"r", Vector(kind, r_bits)}});
    const std::size_t quotient = division.layout.quotient_end - 1;
    Body body;
    const std::vector<std::string> signals =
        Signals(body, p, Fabric_Ports(division), Fabric_Of(division));
    // The results are the low bits of the last values, which a signed
    // program computes in the width of C's work type; a narrow r takes
    // only the bits a remainder has.
    auto low = [&p](int bits) {
      return p.width > bits ? "(" + Number_Text(bits - 1) + " downto 0)"
                            : std::string();
    };
    const std::string cast = division.is_signed ? "signed(" : "";
    const std::string end = division.is_signed ? ")" : "";
    body.assignments += "  q <= " + cast + signals[quotient] +
                        low(division.bits) + end + ";\n  r <= " + cast +
                        signals.back() + low(r_bits) + end + ";\n";
    Finish(out, body);
  }

  void Write(std::ostream& out, const Multiplication& product) override {
    const std::string name = Code_Name(product.is_signed ? "smul" : "mul",
                                       product.constant, product.bits);
    if (!written_.Insert(name)) return;
    const Program& p = product.program;
    Comment(out, Product_Headline(product) + ", exact for every x: " +
                     Count_Text(product.ops, "operation") + "." +
                     Latency_Text());
    const char* kind = product.is_signed ? "signed" : "unsigned";
    Open(out, name, Vector(kind, p.input_bits), {{"p", Vector(kind, p.width)}});
    Body body;
    const std::vector<std::string> signals =
        Signals(body, p, {{p.statements.size() - 1, p.width}});
    body.assignments += "  p <= " + std::string(product.is_signed ? "signed(" : "") +
                        signals.back() + (product.is_signed ? ")" : "") + ";\n";
    Finish(out, body);
  }

  // Every product from the one datapath, each port its exact width, as
  // the low bits of the datapath's word.
  void Write(std::ostream& out, const Product_List& list) override {
    const std::string name = List_Name(list);
    if (!written_.Insert(name)) return;
    const Program& p = list.program;
    Comment(out, List_Headline(list) + ", exact for every x:\n" +
                     Adder_Cost_Text(list.ops, list.adders, list.depth) + "." +
                     Latency_Text());
    std::vector<Port> ports;
    std::vector<Fabric_Output> statements;
    for (std::size_t i = 0; i < p.outputs.size(); ++i) {
      const Output& o = p.outputs[i];
      ports.push_back({"p" + Number_Text(i), Vector(o.is_signed ? "signed" : "unsigned", o.bits)});
      statements.push_back({o.statement, o.bits});
    }
    Open(out, name, Vector(p.input_signed ? "signed" : "unsigned", p.input_bits), ports);
    Body body;
    const std::vector<std::string> signals = Signals(body, p, statements);
    for (std::size_t i = 0; i < p.outputs.size(); ++i)
      body.assignments += "  " + ports[i].name + " <= " +
                          Low_Bits(signals[p.outputs[i].statement], p.width,
                                   p.outputs[i]) + ";\n";
    Finish(out, body);
  }

  // The products' datapath, pipelined as asked, then the delay line: each
  // register its exact width, zero at start (and on rst), loaded on every
  // edge that takes a sample.
  void Write(std::ostream& out, const Fir_Filter& filter) override {
    const std::string name = Filter_Name(filter);
    if (!written_.Insert(name)) return;
    const Program& p = filter.program;
    const Output& y = p.outputs[0];
    Comment(out, Filter_Headline(filter) + ", exact for every sample:\n" +
                     Adder_Cost_Text(filter.ops, filter.adders, filter.depth) +
                     ".\n" + Filter_Timing_Text(hardware_));
    Open(out, name, Vector("signed", p.input_bits),
         {{"y", Vector("signed", y.bits)}}, true);
    std::vector<std::size_t> products;
    const Program block = Product_Block(filter, &products);
    Body body;
    const std::vector<std::string> signals =
        Signals(body, block, All_Bits(products, block.width));
    const std::vector<std::string> names = Numbered_Names(p);
    const std::string type = Vector("unsigned", p.width);
    const std::string width = Number_Text(p.width);
    for (const Register& reg : p.registers) {
      body.declarations += "  signal " + reg.name + " : " +
                           Vector("unsigned", reg.bits) + " := (others => '0');\n" +
                           "  signal " + reg.name + "_wide : " + type + ";\n";
      body.assignments += "  " + reg.name + "_wide <= " +
                          (reg.is_signed ? "unsigned(resize(signed(" + reg.name +
                                               "), " + width + "))"
                                         : "resize(" + reg.name + ", " + width + ")") +
                          ";\n";
    }
    Expression_Style style;
    style.value_name = [&](std::size_t t) {
      return t < filter.products_end ? signals[t] : names[t];
    };
    style.register_name = [&p](std::size_t r) { return p.registers[r].name + "_wide"; };
    style.constant = [&p](std::uint64_t v) { return Constant(p.width, v); };
    for (std::size_t s = filter.products_end; s < p.statements.size(); ++s) {
      body.declarations += "  signal " + names[s] + " : " + type + ";\n";
      body.assignments += "  " + names[s] + " <= " + Expression_Text(p, s, style) + ";\n";
    }
    const std::string taken =
        hardware_.stages > 0 ? "s" + Number_Text(hardware_.stages) + "_valid" : "in_valid";
    // Each register loaded with the low bits of its next value.
    auto loads = [&](const std::string& indent) {
      std::string text;
      for (const Register& reg : p.registers)
        text += indent + reg.name + " <= " + names[reg.next] +
                (reg.bits < p.width ? "(" + Number_Text(reg.bits - 1) + " downto 0)"
                                    : std::string()) + ";\n";
      return text;
    };
    if (!p.registers.empty()) {
      if (hardware_.reset) {
        body.clocked += "      if rst = '1' then\n";
        for (const Register& reg : p.registers)
          body.clocked += "        " + reg.name + " <= (others => '0');\n";
        body.clocked += std::string("      ") +
                        (hardware_.valid ? "elsif " + taken + " = '1' then\n" : "else\n") +
                        loads("        ") + "      end if;\n";
      } else if (hardware_.valid) {
        body.clocked += "      if " + taken + " = '1' then\n" + loads("        ") +
                        "      end if;\n";
      } else {
        body.clocked += loads("      ");
      }
    }
    body.assignments += "  y <= " + Low_Bits(names[y.statement], p.width, y) + ";\n";
    Finish(out, body);
  }

  void Write(std::ostream& out, const Scaled_Product& product) override {
    const std::string name = Scaled_Name(product);
    if (!written_.Insert(name)) return;
    const Program& p = product.program;
    Comment(out, "y = " + Scaled_Headline(product) + ", exact for every x,\n" +
                     Scaled_Proof_Text(product) + ": " +
                     Operations_Text(product.ops, product.adders) +
                     ".\nThe largest |y - " + Scaled_Constant_Text(product) +
                     "| is " + Fraction_Text(product.max_error) + "." +
                     Latency_Text());
    const char* kind = product.is_signed ? "signed" : "unsigned";
    Open(out, name, Vector(kind, product.bits),
         {{"y", Vector(kind, product.result_bits)}});
    Body body;
    const std::vector<std::string> signals =
        Signals(body, p, {{p.statements.size() - 1, product.result_bits}});
    // y is the low bits of the program's last word.
    const std::string low =
        p.width > product.result_bits
            ? "(" + Number_Text(product.result_bits - 1) + " downto 0)"
            : std::string();
    const std::string cast = product.is_signed ? "signed(" : "";
    const std::string end = product.is_signed ? ")" : "";
    body.assignments +=
        "  y <= " + cast + signals.back() + low + end + ";\n";
    Finish(out, body);
  }

 private:
  struct Port {
    std::string name;
    std::string type;
  };

  // The low bits of a word as an output of its width and sign.
  static std::string Low_Bits(const std::string& word, int width, const Output& o) {
    const std::string low =
        o.bits < width ? word + "(" + Number_Text(o.bits - 1) + " downto 0)" : word;
    return o.is_signed ? "signed(" + low + ")" : low;
  }

  // An architecture's parts: what it declares, its concurrent
  // assignments, and the registers its clocked process loads.
  struct Body {
    std::string declarations, assignments;
    std::vector<std::pair<std::string, std::string>> registers;  // to, from
    std::string clocked;  // further statements of the clocked process
  };

  bool Pipelined() const { return hardware_.Clocked(); }

  std::string Latency_Text() const {
    return Pipelined() ? "\n" + shiftdiv::Latency_Text(hardware_) : "";
  }

  void Open(std::ostream& out, const std::string& name, const std::string& in,
            const std::vector<Port>& outs, bool has_state = false) const {
    out << "library ieee;\nuse ieee.std_logic_1164.all;\n"
           "use ieee.numeric_std.all;\n\nentity "
        << name << " is\n  port (\n";
    // Without stages there is nothing to clock: valid passes straight on.
    if (hardware_.stages > 0 || has_state) out << "    clk : in  std_logic;\n";
    if (hardware_.reset) out << "    rst : in  std_logic;\n";
    if (hardware_.valid) out << "    in_valid : in  std_logic;\n";
    out << "    x : in  " << in;
    for (const Port& port : outs)
      out << ";\n    " << port.name << " : out " << port.type;
    if (hardware_.valid) out << ";\n    out_valid : out std_logic";
    out << ");\nend entity " << name << ";\n\narchitecture rtl of " << name
        << " is\n";
  }

  // from registered once per stage, as sK_<name>; returns the last
  // register's name.
  std::string Delay(Body& body, const std::string& name, std::string from,
                    const std::string& type) const {
    for (int k = 1; k <= hardware_.stages; ++k) {
      const std::string reg = "s" + Number_Text(k) + "_" + name;
      body.declarations += "  signal " + reg + " : " + type + ";\n";
      body.registers.push_back({reg, from});
      from = reg;
    }
    return from;
  }

  // The valid bit's registers, the clocked process and the end.
  void Finish(std::ostream& out, Body& body) const {
    if (hardware_.valid) {
      body.assignments += "  out_valid <= " +
                          Delay(body, "valid", "in_valid", "std_logic") + ";\n";
    }
    out << body.declarations << "begin\n" << body.assignments;
    if (!body.registers.empty() || !body.clocked.empty()) {
      out << "  process (clk)\n  begin\n    if rising_edge(clk) then\n";
      for (const auto& [to, from] : body.registers)
        out << "      " << to << " <= " << from << ";\n";
      out << body.clocked;
      // Only the valid bits need a known value after reset: the data
      // registers are don't-cares until a valid x reaches them. The last
      // assignment in the process wins.
      if (hardware_.reset) {
        out << "      if rst = '1' then\n";
        for (int k = 1; k <= hardware_.stages; ++k)
          out << "        s" << Number_Text(k) << "_valid <= '0';\n";
        out << "      end if;\n";
      }
      out << "    end if;\n  end process;\n";
    }
    out << "end architecture rtl;\n";
  }

  // Every statement as its own signal, q_1, q_2, ... for the successive
  // values of q, all of the program's width; x is first resized to it,
  // with zeros or with its sign. Pipelined, a bank of registers sits
  // between the stages Plan_Pipeline chooses, sK_<signal> holding a value
  // for stage K. Returns the names the last stage sees.
  std::vector<std::string> Signals(
      Body& body, const Program& p, const std::vector<Fabric_Output>& outputs,
      std::optional<Fabric> fabric = std::nullopt) {
    const std::string type = Vector("unsigned", p.width);
    const std::string width = Number_Text(p.width);
    Tables(body, p);
    Expression_Style style;
    // A table reads the low bits of its index, which is always a name.
    style.table = [&p](std::uint64_t t, const std::string& index) {
      return Table_Name(t) + "(to_integer(" + index + "(" +
             Number_Text(Index_Bits(p.tables[t]) - 1) +
             " downto 0)))";
    };
    style.or_operator = "or";
    style.constant = [&p](std::uint64_t v) { return Constant(p.width, v); };
    style.shift_right = [](const std::string& operand, std::uint64_t k) {
      return "shift_right(" + operand + ", " + Number_Text(k) + ")";
    };
    style.shift_left = [](const std::string& operand, std::uint64_t k) {
      return "shift_left(" + operand + ", " + Number_Text(k) + ")";
    };
    // shift_right of a signed vector copies the sign bit.
    style.shift_arithmetic = [](const std::string& operand, std::uint64_t k) {
      return "unsigned(shift_right(signed(" + operand + "), " +
             Number_Text(k) + "))";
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
      body.declarations +=
          "  function one_if (b : boolean) return unsigned is\n"
          "  begin\n    if b then\n      return to_unsigned(1, " +
          width + ");\n    end if;\n    return to_unsigned(0, " + width +
          ");\n  end function one_if;\n";
    }
    // A signed x is also copied, as the unsigned pattern the steps use.
    const bool widen = p.input_bits < p.width || p.input_signed;
    std::string x = "x";
    std::string x_type = Vector(p.input_signed ? "signed" : "unsigned", p.input_bits);
    if (widen) {
      x = "x_wide";
      x_type = type;
      body.declarations += "  signal x_wide : " + type + ";\n";
      body.assignments += "  x_wide <= " +
                          (p.input_signed ? "unsigned(resize(x, " + width + "))"
                                          : "resize(x, " + width + ")") +
                          ";\n";
    }
    const Staged_Datapath datapath =
        Stage_Datapath(p, hardware_.stages, Pipelined(), outputs, x, fabric);
    for (const Staged_Datapath::Stage& stage : datapath.stages)
      for (const Staged_Datapath::Wire& wire : stage.wires)
        body.declarations += "  signal " + wire.name + " : " + type + ";\n";
    for (const Staged_Datapath::Stage& stage : datapath.stages) {
      for (const Staged_Datapath::Wire& wire : stage.wires) {
        style.input = wire.x;
        style.value_name = [&wire](std::size_t t) { return wire.reads[t]; };
        body.assignments += "  " + wire.name + " <= " +
                            Expression_Text(datapath.program, wire.statement,
                                            style) +
                            ";\n";
      }
      for (const Staged_Datapath::Register& reg : stage.bank) {
        body.declarations += "  signal " + reg.name + " : " +
                             (reg.holds_x ? x_type : type) + ";\n";
        body.registers.push_back({reg.name, reg.from});
      }
    }
    return datapath.results;
  }

  // Each table as a constant array, indexed by its entries' order: a
  // read of it is one function of the index bits per bit of the entry.
  static void Tables(Body& body, const Program& p) {
    for (std::size_t t = 0; t < p.tables.size(); ++t) {
      const std::vector<std::uint64_t>& entries = p.tables[t].entries;
      const std::string name = Table_Name(t);
      body.declarations += "  type " + name + "_table is array (0 to " +
                           Number_Text(entries.size() - 1) + ") of " +
                           Vector("unsigned", p.width) + ";\n  constant " +
                           name + " : " + name + "_table := (";
      for (std::size_t i = 0; i < entries.size(); ++i)
        body.declarations += std::string(i % 4 == 0 ? "\n    " : " ") +
                             Constant(p.width, entries[i]) +
                             (i + 1 < entries.size() ? "," : ");\n");
    }
  }

  const Hardware given_;  // as the command line gave it
  Hardware hardware_;     // the current result's
  Written_Names written_;
};

}  // namespace

std::unique_ptr<Writer> Make_Vhdl_Writer(const Hardware& hardware) {
  return std::make_unique<Vhdl_Writer>(hardware);
}

}  // namespace shiftdiv
