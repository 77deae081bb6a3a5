// VHDL-93 with ieee.numeric_std: one entity and architecture per result,
// named as the Verilog modules are, ports x in and q (and r, or p) out, as
// unsigned or, for signed division, signed; only concurrent assignments of
// shifts, sums and comparisons, with the same comment as the C. An entity
// already written is not written again.
#include <optional>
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
  explicit Vhdl_Writer(const Hardware& hardware) : hardware_(hardware) {}

  void Begin(std::ostream& out, Request_Kind, Target) override {
    out << "-- " << Generated_By() << "\n";
  }

  void Write(std::ostream& out, const Sum_Analysis& sum) override {
    const std::string name = Code_Name("approx", sum.divisor, sum.bits);
    if (!written_.insert(name).second) return;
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
    if (!written_.insert(name).second) return;
    const Program& p = division.program;
    Comment(out, Exact_Headline(division) + ", exact for every x,\n" +
                     Proof_Text(division) + ". " + Exact_Cost(division) + "." +
                     (division.on_fabric ? "\n" + Fabric_Text(division) + "."
                                         : std::string()) +
                     Latency_Text());
    const char* kind = division.is_signed ? "signed" : "unsigned";
    const std::string port = Vector(kind, division.bits);
    const int r_bits = Remainder_Port_Bits(division);
    Open(out, name, port, {{"q", port}, {"r", Vector(kind, r_bits)}});
    const std::size_t quotient = division.layout.quotient_end - 1;
    Body body;
    const std::vector<std::string> signals =
        Signals(body, p, {quotient, p.statements.size() - 1},
                Fabric_Of(division));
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
    const std::string name = Code_Name("mul", product.constant, product.bits);
    if (!written_.insert(name).second) return;
    const Program& p = product.program;
    Comment(out, Product_Headline(product) + ", exact for every x: " +
                     Count_Text(product.ops, "operation") + "." +
                     Latency_Text());
    Open(out, name, Vector("unsigned", p.input_bits),
         {{"p", Vector("unsigned", p.width)}});
    Body body;
    const std::vector<std::string> signals =
        Signals(body, p, {p.statements.size() - 1});
    body.assignments += "  p <= " + signals.back() + ";\n";
    Finish(out, body);
  }

  void Write(std::ostream& out, const Scaled_Product& product) override {
    const std::string name = Scaled_Name(product);
    if (!written_.insert(name).second) return;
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
        Signals(body, p, {p.statements.size() - 1});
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
    const char* name;
    std::string type;
  };

  // An architecture's parts: what it declares, its concurrent
  // assignments, and the registers its clocked process loads.
  struct Body {
    std::string declarations, assignments;
    std::vector<std::pair<std::string, std::string>> registers;  // to, from
  };

  bool Pipelined() const { return hardware_.Clocked(); }

  std::string Latency_Text() const {
    return Pipelined() ? "\n" + shiftdiv::Latency_Text(hardware_) : "";
  }

  void Open(std::ostream& out, const std::string& name, const std::string& in,
            const std::vector<Port>& outs) const {
    out << "library ieee;\nuse ieee.std_logic_1164.all;\n"
           "use ieee.numeric_std.all;\n\nentity "
        << name << " is\n  port (\n";
    // Without stages there is nothing to clock: valid passes straight on.
    if (hardware_.stages > 0) out << "    clk : in  std_logic;\n";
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
    if (!body.registers.empty()) {
      out << "  process (clk)\n  begin\n    if rising_edge(clk) then\n";
      for (const auto& [to, from] : body.registers)
        out << "      " << to << " <= " << from << ";\n";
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
  std::vector<std::string> Signals(Body& body, const Program& p,
                                   const std::vector<std::size_t>& outputs,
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

  Hardware hardware_;
  std::set<std::string> written_;
};

}  // namespace

std::unique_ptr<Writer> Make_Vhdl_Writer(const Hardware& hardware) {
  return std::make_unique<Vhdl_Writer>(hardware);
}

}  // namespace shiftdiv
