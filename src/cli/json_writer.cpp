// JSON Lines: one object per result, numbers that are not integers in the
// shortest form that reads back as the same double.
#include <string>
#include <string_view>
#include <vector>

#include "cli/descriptions.h"
#include "cli/division_stages.h"
#include "cli/number_text.h"
#include "cli/program_text.h"
#include "cli/writer.h"

namespace shiftdiv {
namespace {

// The key is copied without escaping, so it must be a plain literal with no quote, backslash or
// control character.
void Append_Key(std::string& line, const char* key) {
  line += '"';
  line += key;
  line += "\":";
}

// Leaves a comma behind, so it cannot write the last member of an object. That one is written with
// Append_Key and a value, or ends with a helper that adds no comma.
template <typename Number>
void Append_Field(std::string& line, const char* key, Number n) {
  Append_Key(line, key);
  Append_Number(line, n);
  line += ',';
}

// Only quotes, backslashes and control characters need escapes.
void Append_String(std::string& line, std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  line += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      line += '\\';
      line += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // The cast in the test above matters where char is signed: a UTF-8 byte such as 0xC3 would
      // be negative there, count as below 0x20 and be escaped as a control character.
      line += "\\u00";
      line += hex[(c >> 4) & 0xF];
      line += hex[c & 0xF];
    } else {
      line += c;
    }
  }
  line += '"';
}

// Value is double for the error, an integer type for the quotient error,
// which is written as an integer.
template <typename Value>
void Append_Range(std::string& line, const char* key, Value min,
                  std::uint64_t min_at, Value max, std::uint64_t max_at) {
  // Writes a nested object such as "error":{"min":-2,"min_at":9,"max":1,"max_at":4}. The last
  // member is spelled out to avoid a trailing comma, and none follows the closing brace, so the
  // caller adds one if another member comes next.
  Append_Key(line, key);
  line += '{';
  Append_Field(line, "min", min);
  Append_Field(line, "min_at", min_at);
  Append_Field(line, "max", max);
  Append_Key(line, "max_at");
  Append_Number(line, max_at);
  line += '}';
}

// An empty program gives "steps":[]. Like Append_Range it ends without a comma, so whatever
// follows has to bring its own.
void Append_Steps(std::string& line, const Program& program) {
  Append_Key(line, "steps");
  line += '[';
  bool first = true;
  for (const std::string& step : Program_Steps(program)) {
    if (!first) line += ',';
    first = false;
    Append_String(line, step);
  }
  line += ']';
}

// "key":[n1,n2,...],
template <typename Number>
void Append_Numbers(std::string& line, const char* key,
                    const std::vector<Number>& numbers) {
  Append_Key(line, key);
  line += '[';
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) line += ',';
    Append_Number(line, numbers[i]);
  }
  line += "],";
}

void Append_Flag(std::string& line, const char* key, bool flag) {
  Append_Key(line, key);
  line += flag ? "true," : "false,";
}

class Json_Writer : public Writer {
 public:
  explicit Json_Writer(const Hardware& hardware) : hardware_(hardware) {}

  void Begin(std::ostream&, Request_Kind, Target, bool) override {}

  void Write(std::ostream& out, const Product_List& list) override {
    const Program& p = list.program;
    line_ = '{';
    Append_Numbers(line_, "constants", list.constants);
    Append_Field(line_, "bits", list.bits);
    Append_Flag(line_, "signed", list.is_signed);
    Append_Field(line_, "adders", list.adders);
    Append_Field(line_, "ops", list.ops);
    Append_Field(line_, "depth", list.depth);
    Append_Flag(line_, "proven", list.proven);
    Append_Steps(line_, p);
    line_ += ',';
    Append_Key(line_, "outputs");
    line_ += '[';
    std::vector<int> widths;
    for (std::size_t i = 0; i < p.outputs.size(); ++i) {
      if (i > 0) line_ += ',';
      Append_String(line_, p.statements[p.outputs[i].statement].name);
      widths.push_back(p.outputs[i].bits);
    }
    line_ += "],";
    Append_Numbers(line_, "widths", widths);
    Append_Key(line_, "function");
    Append_String(line_, List_Name(list));
    line_ += "}\n";
    out << line_;
  }

  void Write(std::ostream& out, const Fir_Filter& filter) override {
    const Program& p = filter.program;
    line_ = '{';
    Append_Numbers(line_, "taps", filter.taps);
    Append_Field(line_, "bits", filter.bits);
    Append_Field(line_, "adders", filter.adders);
    Append_Field(line_, "ops", filter.ops);
    Append_Field(line_, "depth", filter.depth);
    Append_Field(line_, "registers", p.registers.size());
    Append_Field(line_, "latency", hardware_.stages);
    Append_Field(line_, "output_bits", p.outputs[0].bits);
    Append_Steps(line_, p);
    line_ += ',';
    Append_Key(line_, "function");
    Append_String(line_, Filter_Name(filter));
    line_ += ',';
    Append_Key(line_, "state");
    Append_String(line_, Filter_State_Name(filter));
    line_ += "}\n";
    out << line_;
  }

  void Write(std::ostream& out, const Sum_Analysis& sum) override {
    line_ = '{';
    Append_Field(line_, "divisor", sum.divisor);
    Append_Field(line_, "bits", sum.bits);
    Append_Key(line_, "shifts");
    line_ += '[';
    // The sign is folded into the number, so signs 1 and -1 with shifts 3 and 5 give [3,-5]. Here
    // the comma goes before each element but the first, which also leaves an empty list valid.
    for (std::size_t i = 0; i < sum.terms.size(); ++i) {
      if (i > 0) line_ += ',';
      Append_Number(line_, sum.terms[i].sign * sum.terms[i].shift);
    }
    line_ += "],";
    Append_Field(line_, "factor", sum.factor);
    Append_Field(line_, "factor_error", sum.factor_error);
    Append_Range(line_, "error", sum.Error_Min(), sum.scaled_error_min.at,
                 sum.Error_Max(), sum.scaled_error_max.at);
    line_ += ',';
    Append_Range(line_, "quotient_error", sum.quotient_error_min.value,
                 sum.quotient_error_min.at, sum.quotient_error_max.value,
                 sum.quotient_error_max.at);
    line_ += "}\n";
    out << line_;
  }

  void Write(std::ostream& out, const Exact_Division& division) override {
    line_ = '{';
    Append_Field(line_, "divisor", division.divisor);
    Append_Field(line_, "bits", division.bits);
    Append_Key(line_, "signed");
    line_ += division.is_signed ? "true," : "false,";
    Append_Key(line_, "type");
    Append_String(line_, Work_Type(division.program, division.target));
    line_ += ',';
    Append_Key(line_, "wraps");
    line_ += division.program.statements_in_range ? "false," : "true,";
    Append_Field(line_, "ops", division.ops);
    Append_Field(line_, "remainder_ops", division.remainder_ops);
    if (division.fewest_possible) {
      Append_Key(line_, "fewest_possible");
      line_ += "true,";
    }
    if (division.target != Target::Generic) {
      Append_Key(line_, "target");
      Append_String(line_, Target_Name(division.target));
      line_ += ',';
      Append_Field(line_, "cost", division.cost);
      Append_Field(line_, "remainder_cost", division.remainder_cost);
    }
    if (division.on_fabric) {
      Append_Key(line_, "fpga");
      Append_String(line_, Fabric_Name(division.on_fabric->fabric));
      line_ += ',';
      Append_Key(line_, "architecture");
      Append_String(line_, Architecture_Name(division));
      line_ += ',';
      if (division.radix_bits > 0)
        Append_Field(line_, "radix_bits", division.radix_bits);
      Append_Field(line_, "cells", division.on_fabric->estimate.cells);
      Append_Field(line_, "delay_ns",
                   division.on_fabric->estimate.delay_ps / 1000.0);
      if (hardware_.clock_mhz) {
        // The stages --clock takes, and each one's delay between registers.
        const Division_Stages stages = Stages_Of(hardware_, division);
        Append_Field(line_, "stages", stages.hardware.stages);
        std::vector<double> ns;
        for (const int ps : stages.stage_ps) ns.push_back(ps / 1000.0);
        Append_Numbers(line_, "stage_ns", ns);
      }
    }
    Append_Key(line_, "proof");
    Append_String(line_, Proof_Name(division.proof));
    line_ += ',';
    Append_Steps(line_, division.program);
    if (!division.program.tables.empty()) {
      // Each table's entries in order of index: its quotient digit above
      // the remainder's bits.
      line_ += ",\"tables\":[";
      for (const Lookup_Table& table : division.program.tables) {
        line_ += '[';
        for (const std::uint64_t entry : table.entries) {
          Append_Number(line_, entry);
          line_ += ',';
        }
        line_.back() = ']';
        line_ += ',';
      }
      line_.back() = ']';
    }
    line_ += "}\n";
    out << line_;
  }

  void Write(std::ostream& out, const Multiplication& product) override {
    line_ = '{';
    Append_Field(line_, "constant", product.constant);
    Append_Field(line_, "bits", product.bits);
    if (product.is_signed) Append_Flag(line_, "signed", true);
    Append_Field(line_, "width", product.program.width);
    Append_Field(line_, "ops", product.ops);
    Append_Field(line_, "adders", product.adders);
    Append_Steps(line_, product.program);
    line_ += "}\n";
    out << line_;
  }

  void Write(std::ostream& out, const Scaled_Product& product) override {
    line_ = '{';
    Append_Key(line_, "constant");
    Append_String(line_, product.constant.text);
    line_ += ',';
    Append_Key(line_, "round");
    Append_String(line_, Rounding_Name(product.rounding));
    line_ += ',';
    Append_Field(line_, "bits", product.bits);
    Append_Key(line_, "signed");
    line_ += product.is_signed ? "true," : "false,";
    if (product.constant.decimal) Append_Field(line_, "frac", product.constant.frac);
    Append_Field(line_, "ops", product.ops);
    Append_Field(line_, "adders", product.adders);
    Append_Key(line_, "type");
    Append_String(line_, Work_Type(product.program.width));
    line_ += ',';
    Append_Field(line_, "width", product.result_bits);
    if (product.target != Target::Generic) {
      Append_Key(line_, "target");
      Append_String(line_, Target_Name(product.target));
      line_ += ',';
      Append_Field(line_, "cost", product.cost);
    }
    Append_Key(line_, "proof");
    Append_String(line_, Proof_Name(product.proof));
    line_ += ',';
    Append_Key(line_, "max_error");
    Append_String(line_, Fraction_Text(product.max_error));
    line_ += ',';
    Append_Steps(line_, product.program);
    line_ += "}\n";
    out << line_;
  }

 private:
  Hardware hardware_;
  std::string line_;  // kept, so its capacity is reused from line to line
};

}  // namespace

std::unique_ptr<Writer> Make_Json_Writer(const Hardware& hardware) {
  return std::make_unique<Json_Writer>(hardware);
}

}  // namespace shiftdiv
