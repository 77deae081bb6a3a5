// A C99 translation unit: one static inline function per result, with a
// comment saying what it computes and how far it can be trusted. A function
// already written is not written again, so a divisor listed twice is fine.
#include <algorithm>
#include <string>
#include <vector>

#include "cli/code_names.h"
#include "cli/descriptions.h"
#include "cli/number_text.h"
#include "cli/program_text.h"
#include "cli/writer.h"

namespace shiftdiv {
namespace {

// A work-type value that holds a signed result's two's complement pattern,
// converted to the signed type without an out-of-range conversion: values
// from the top half are negated in unsigned arithmetic first.
std::string Signed_Return(const std::string& type, const std::string& work,
                          const std::string& value) {
  const bool wide = work == "uint64_t";
  const std::string top = wide ? "UINT64_C(0x7fffffffffffffff)" : "UINT32_C(0x7fffffff)";
  const std::string wide_signed = wide ? "int64_t" : "int32_t";
  return "(" + type + ")(" + value + " <= " + top + " ? (" + wide_signed +
         ")" + value + " : -(" + wide_signed + ")~" + value + " - 1)";
}

// A declaration that does not compile unless converting an unsigned word
// to its signed type keeps the bits and >> of a negative value copies the
// sign bit, as on every two's complement compiler in use; both are left
// to the compiler by C, and the functions that follow rely on them.
void Arithmetic_Shift_Check(std::ostream& out, const std::string& name,
                            int width) {
  const std::string type = width > 32 ? "int64_t" : "int32_t";
  const std::string ones =
      width > 32 ? "UINT64_C(0xffffffffffffffff)" : "UINT32_C(0xffffffff)";
  out << "\n/* " << name << " shifts negative values right: this fails to "
      << "compile where >> does\n * not copy the sign bit. */\n"
      << "typedef char " << name << "_needs_arithmetic_right_shift[((" << type
      << ")" << ones << " >> 1) == -1 ? 1 : -1];\n";
}

class C_Writer : public Writer {
 public:
  void Begin(std::ostream& out, Request_Kind, Target, bool is_signed) override {
    out << "/* " << Generated_By(is_signed) << " */\n#include <stdint.h>\n";
  }

  void Write(std::ostream& out, const Sum_Analysis& sum) override {
    const std::string name = Code_Name("approx", sum.divisor, sum.bits);
    if (!written_.Insert(name)) return;
    const std::string type = C_Type(sum.bits);
    out << "\n/* " << Sum_Headline(sum) << ". Returns\n *   "
        << Sum_Expression(sum) << "\n * exactly for every x below 2^"
        << sum.bits
        << (sum.wrap_free ? "; no intermediate value wraps" : "")
        << ".\n * "
        << Sum_Factor(sum) << ".\n * The result " << Sum_Quotient_Error(sum)
        << ". */\n";
    Open_Function(out, type, name, type, true, Work_Type(sum.bits));
    out << "    return (" << type << ")(" << Sum_Expression(sum) << ");\n}\n";
  }

  void Write(std::ostream& out, const Exact_Division& division) override {
    const Program& p = division.program;
    const bool is_signed = division.is_signed;
    const std::string div =
        Code_Name(Quotient_Kind(is_signed), division.divisor, division.bits);
    if (!written_.Insert(div)) return;
    if (Has_Op(p, Op::Sar)) Arithmetic_Shift_Check(out, div, p.width);
    out << "\n/* " << Exact_Headline(division) << ", exact for every x,\n * "
        << Proof_Text(division) << ": " << Exact_Cost(division) << ".\n * "
        << Step_Values_Text(division) << ". */\n";
    const Work work = Work_Of(p, division.target, division.largest);
    Function(out, div, p, division.layout.quotient_end, division.bits, work,
             is_signed);
    out << "\n";
    Function(out,
             Code_Name(Remainder_Kind(is_signed), division.divisor,
                       division.bits),
             p, p.statements.size(), division.bits, work, is_signed);
  }

  void Write(std::ostream& out, const Multiplication& product) override {
    const std::string name = Code_Name(product.is_signed ? "smul" : "mul",
                                       product.constant, product.bits);
    if (!written_.Insert(name)) return;
    out << "\n/* " << Product_Headline(product) << ", exact for every x: "
        << Count_Text(product.ops, "operation") << ". */\n";
    Function(out, name, product.program, product.program.statements.size(),
             product.program.width, Work_Of(product.program, Target::Generic),
             product.is_signed);
  }

  // p[i] = x * C[i] in the narrowest type that holds every product: the
  // steps compute in the unsigned work type, whose wrap-around leaves each
  // product's two's complement pattern, read back as the signed value.
  void Write(std::ostream& out, const Product_List& list) override {
    const std::string name = List_Name(list);
    if (!written_.Insert(name)) return;
    const Program& p = list.program;
    const Result_Type r = Result_Of(p.outputs);
    out << "\n/* " << List_Headline(list) << ", exact for every x:\n * "
        << Adder_Cost_Text(list.ops, list.adders, list.depth)
        << ".\n * p[i] is x times constant i. Values wrap modulo 2^"
        << C_Width(p.width) << ", as " << Work_Type(p.width) << " does. */\n"
        << "static inline void " << name << "("
        << C_Type(p.input_bits, p.input_signed) << " x, " << r.type << " p["
        << p.outputs.size() << "])\n{\n";
    Body(out, p, "x", "");
    for (std::size_t i = 0; i < p.outputs.size(); ++i)
      out << "    p[" << i << "] = "
          << Converted(r, p.outputs[i], Work_Type(p.width),
                       p.statements[p.outputs[i].statement].name)
          << ";\n";
    out << "}\n";
  }

  // The state is the delay line as the work type's patterns; zeroed, it
  // is the filter before its first sample.
  void Write(std::ostream& out, const Fir_Filter& filter) override {
    const std::string name = Filter_Name(filter);
    if (!written_.Insert(name)) return;
    const Program& p = filter.program;
    const std::string state = Filter_State_Name(filter);
    const std::string work = Work_Type(p.width);
    const Result_Type r = Result_Of(p.outputs);
    const std::size_t registers = p.registers.size();
    out << "\n/* " << Filter_Headline(filter) << ", exact for every sample:\n * "
        << Adder_Cost_Text(filter.ops, filter.adders, filter.depth)
        << ".\n * Returns y for each sample in turn; zero the state before the "
           "first:\n *   "
        << state << " s = {{0}}; */\n"
        << "typedef struct {\n    " << work << " r[" << std::max<std::size_t>(registers, 1)
        << "];" << (registers == 0 ? "  /* unused: no delay line */" : "") << "\n} "
        << state << ";\n\n"
        << "static inline " << r.type << " " << name << "("
        << C_Type(p.input_bits, true) << " sample, " << state << " *s)\n{\n";
    if (registers == 0) out << "    (void)s;\n";
    Body(out, p, "sample", "s->r");
    for (std::size_t k = 0; k < registers; ++k)
      out << "    s->r[" << k << "] = " << p.statements[p.registers[k].next].name
          << ";\n";
    out << "    return "
        << Converted(r, p.outputs[0], work, p.statements[p.outputs[0].statement].name)
        << ";\n}\n";
  }

  // y in the narrowest type holding every y; a signed program's word is
  // read as two's complement.
  void Write(std::ostream& out, const Scaled_Product& product) override {
    const std::string name = Scaled_Name(product);
    if (!written_.Insert(name)) return;
    const Program& p = product.program;
    if (Has_Op(p, Op::Sar)) Arithmetic_Shift_Check(out, name, p.width);
    out << "\n/* y = " << Scaled_Headline(product) << ", exact for every x,\n * "
        << Scaled_Proof_Text(product) << ": "
        << Operations_Text(product.ops, product.adders)
        << ".\n * The largest |y - " << Scaled_Constant_Text(product)
        << "| is " << Fraction_Text(product.max_error) << ". Values wrap modulo 2^"
        << p.width << ", as " << Work_Type(p.width) << " does. */\n";
    Function(out, name, p, p.statements.size(), product.result_bits,
             Work_Of(p, Target::Generic), product.is_signed);
  }

 private:
  // The one type of a list's outputs: signed when any is, wide enough
  // for each, its sign bit included.
  struct Result_Type {
    std::string type;
    bool is_signed = false;
  };

  static Result_Type Result_Of(const std::vector<Output>& outputs) {
    bool is_signed = false;
    for (const Output& o : outputs) is_signed = is_signed || o.is_signed;
    int bits = 1;
    for (const Output& o : outputs)
      bits = std::max(bits, o.bits + (is_signed && !o.is_signed ? 1 : 0));
    return {C_Type(bits, is_signed), is_signed};
  }

  // An output that cannot be negative is its value as it stands; a signed
  // one is the work type's two's complement pattern read back.
  static std::string Converted(const Result_Type& r, const Output& o,
                               const std::string& work, const std::string& value) {
    return o.is_signed ? Signed_Return(r.type, work, value)
                       : "(" + r.type + ")" + value;
  }

  // The statements of a program all in its work type, x the argument
  // named input widened to it, registers read from the array registers.
  static void Body(std::ostream& out, const Program& p, const std::string& input,
                   const std::string& registers) {
    const std::string work = Work_Type(p.width);
    bool reads_x = false;
    for (const Statement& s : p.statements)
      for (const Node& n : s.nodes) reads_x = reads_x || n.op == Op::Input;
    Expression_Style style;
    style.input = input == "x" ? "u" : "x";
    if (reads_x) {
      out << "    const " << work << " " << style.input << " = (" << work << ")"
          << input << ";\n";
    } else {
      out << "    (void)" << input << ";\n";
    }
    style.register_name = [&registers](std::size_t r) {
      return registers + "[" + Number_Text(r) + "]";
    };
    std::vector<std::string> names;
    for (const Statement& s : p.statements)
      if (std::find(names.begin(), names.end(), s.name) == names.end())
        names.push_back(s.name);
    out << "    " << work;
    for (std::size_t i = 0; i < names.size(); ++i)
      out << (i == 0 ? " " : ", ") << names[i];
    out << ";\n";
    for (std::size_t s = 0; s < p.statements.size(); ++s)
      out << "    " << p.statements[s].name << " = " << Expression_Text(p, s, style)
          << ";\n";
  }

  // The unsigned type the steps compute in, and the narrower one a name
  // may be kept in (Statement_Bits).
  struct Work {
    std::string type;
    int bits = 32;
    Target target = Target::Generic;
    std::vector<int> statement_bits;
  };

  static Work Work_Of(const Program& p, Target target,
                      const std::vector<std::uint64_t>& largest = {}) {
    return {Work_Type(p, target), Work_Bits(p, target), target,
            Statement_Bits(p, target, largest)};
  }

  // How statement s is written. A statement kept in a type narrower than
  // int (on AVR) is promoted before each operation, and one narrower than
  // the work type reads wider names, so every addition, subtraction and
  // left shift is cast back to its type: the values are then those of the
  // steps modulo 2^bits, which Program's rules and the proven ranges make
  // the right ones, and no operation overflows a promoted int (operands
  // are below 2^16 and shift counts below the type's width). A narrower
  // name that a wider addition, subtraction or left shift reads is widened
  // first, so that the result is not cut to its width; a comparison or
  // right shift reads it as it is, exact.
  static Expression_Style Style_Of(const Program& p, std::size_t s,
                                   const Work& work) {
    const int bits = work.statement_bits[s];
    const std::string type = C_Type(bits);
    Expression_Style style;
    if (bits < 32 || bits < work.bits) {
      style.narrow = [type](const std::string& arithmetic) {
        return "(" + type + ")(" + arithmetic + ")";
      };
    }
    if (bits < 32) {
      // A constant beyond a 16-bit int is unsigned, not long.
      style.constant = [](std::uint64_t value) {
        return Number_Text(value) + (value > 0x7fff ? "u" : "");
      };
    }
    // A comparison is an int; one that arithmetic reads is converted to
    // the statement's type first, so that no operand changes sign.
    style.arithmetic_comparison = [type](const std::string& test) {
      return "(" + type + ")(" + test + ")";
    };
    style.arithmetic_name = [&p, &work, bits, type](std::size_t read) {
      const std::string& name = p.statements[read].name;
      return work.statement_bits[read] < bits ? "(" + type + ")" + name
                                              : name;
    };
    // C leaves a right shift of a negative value to the compiler; the file
    // checks that it copies the sign bit (Arithmetic_Shift_Check).
    style.shift_arithmetic = [bits](const std::string& operand,
                                    std::uint64_t shift) {
      return "(" + C_Type(bits) + ")((" + C_Type(bits, true) + ")" + operand +
             " >> " + Number_Text(shift) + ")";
    };
    style.shift_right = [&work, bits](const std::string& operand,
                                      std::uint64_t shift) {
      const int k = static_cast<int>(shift);
      if (!Byte_Parts_Shift(bits, k, work.target)) return std::string();
      return Byte_Parts(C_Type(bits), operand, k);
    };
    return style;
  }

  // operand >> k in byte-sized parts (Byte_Parts_Shift), each part back in
  // the work type, so that sums of parts cannot overflow or wrap in a
  // promoted 16-bit int, nor mix signs where the operand is a narrower
  // name that promotes to int.
  static std::string Byte_Parts(const std::string& work,
                                const std::string& operand, int k) {
    auto part = [&](int type_bits, int top, int rest) {
      return "(" + work + ")((" + C_Type(type_bits) + ")(" + operand + " >> " +
             Number_Text(top) + ") >> " + Number_Text(rest) + ")";
    };
    if (k > 24) return part(8, 24, k - 24);
    if (k > 16) return part(16, 16, k - 16);
    return "(((" + work + ")(" + operand + " >> 16) << " + Number_Text(16 - k) +
           ") + " + part(8, 8, k - 8) + ")";
  }

  // The statements [0, end) as a function returning the last one's value.
  // Statements the result does not depend on are left out (the remainder
  // may not need the quotient), and x is marked used when the result is a
  // constant, so that the file compiles cleanly with every warning on.
  void Function(std::ostream& out, const std::string& name, const Program& p,
                std::size_t end, int result_bits, const Work& work_type,
                bool is_signed = false) {
    std::vector<bool> live(end, false);
    bool reads_x = false;
    live[end - 1] = true;
    for (std::size_t s = end; s-- > 0;) {
      if (!live[s]) continue;
      for (const Node& node : p.statements[s].nodes) {
        if (node.op == Op::Value) live[node.imm] = true;
        if (node.op == Op::Input) reads_x = true;
      }
    }
    const std::string& work = work_type.type;
    const std::string result_type = C_Type(result_bits, is_signed);
    Open_Function(out, result_type, name, C_Type(p.input_bits, is_signed),
                  reads_x, work);
    // The names of each type, types in order of their first name.
    std::vector<std::pair<int, std::vector<std::string>>> declared;
    std::vector<std::string> names;
    for (std::size_t s = 0; s < end; ++s) {
      const std::string& n = p.statements[s].name;
      if (!live[s] || std::find(names.begin(), names.end(), n) != names.end())
        continue;
      names.push_back(n);
      const int bits = work_type.statement_bits[s];
      auto same = std::find_if(declared.begin(), declared.end(),
                               [bits](const auto& d) { return d.first == bits; });
      if (same == declared.end())
        same = declared.insert(declared.end(), {bits, {}});
      same->second.push_back(n);
    }
    for (const auto& [bits, of_type] : declared) {
      out << "    " << (bits == work_type.bits ? work : C_Type(bits));
      for (std::size_t i = 0; i < of_type.size(); ++i)
        out << (i == 0 ? " " : ", ") << of_type[i];
      out << ";\n";
    }
    if (!reads_x) out << "    (void)x;\n";
    for (std::size_t s = 0; s < end; ++s) {
      if (!live[s]) continue;
      const Expression_Style style = Style_Of(p, s, work_type);
      const Node& top = p.statements[s].nodes.back();
      std::string value = Expression_Text(p, s, style);
      // The value of a right shift, comparison, xor or and of narrow
      // operands fits the type; the cast only says so.
      if (style.narrow && (top.op == Op::Shr || top.op == Op::Greater ||
                           top.op == Op::Xor || top.op == Op::And))
        value = "(" + C_Type(work_type.statement_bits[s]) + ")(" + value + ")";
      out << "    " << p.statements[s].name << " = " << value << ";\n";
    }
    // A signed result kept in a type narrower than the work type was
    // proven to fit it, so it is no negative pattern.
    const std::string& result = p.statements[end - 1].name;
    const bool pattern =
        is_signed && work_type.statement_bits[end - 1] == work_type.bits;
    out << "    return "
        << (pattern ? Signed_Return(result_type, work, result)
                    : "(" + result_type + ")" + result)
        << ";\n}\n";
  }

  // The signature and, when x is read and its type is narrower than the
  // work type, a copy of the argument widened to it. Only then is every
  // shift count of a program (up to 22 for a sum, whatever the width) below
  // the width of the type it shifts where int has 16 bits: a uint8_t or
  // uint16_t would be promoted to a 16-bit int or unsigned there, and
  // shifting that by 16 or more is undefined.
  static void Open_Function(std::ostream& out, const std::string& result_type,
                            const std::string& name, const std::string& in_type,
                            bool reads_x, const std::string& work) {
    const bool widen = reads_x && in_type != work;
    out << "static inline " << result_type << " " << name << "(" << in_type
        << (widen ? " in" : " x") << ")\n{\n";
    // A signed argument converts to the unsigned work type modulo 2^width,
    // which C defines: its two's complement pattern.
    if (widen) {
      out << "    const " << work << " x = "
          << (in_type[0] == 'i' ? "(" + work + ")in" : "in") << ";\n";
    }
  }

  Written_Names written_;
};

}  // namespace

std::unique_ptr<Writer> Make_C_Writer() { return std::make_unique<C_Writer>(); }

}  // namespace shiftdiv
