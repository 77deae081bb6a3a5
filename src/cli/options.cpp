#include "cli/options.h"

#include <getopt.h>

#include <optional>
#include <string_view>

#include "cli/option_values.h"
#include "cli/pipeline.h"
#include "core/error_analysis.h"
#include "core/product/constant_list.h"
#include "core/product/fir_filter.h"
#include "core/shift_terms.h"
#include "core/signed_digits.h"

namespace shiftdiv {
namespace {

constexpr int Min_Bits = 1;
constexpr int Max_Multiply_Width = 64;
constexpr int Max_Exact_Bits = 64;
constexpr std::uint64_t Max_Exact_Divisor = 0xFFFFFFFFu;

// --quick and --target have no short form; getopt_long returns these.
constexpr int Quick_Option = 256;
constexpr int Target_Option = 257;
constexpr int Stages_Option = 258;
constexpr int Valid_Option = 259;
constexpr int Adders_Option = 260;
constexpr int Reset_Option = 261;
constexpr int Fpga_Option = 262;
constexpr int Arch_Option = 263;
constexpr int Round_Option = 264;
constexpr int Frac_Option = 265;
constexpr int Depth_Option = 266;
constexpr int Fir_Option = 267;
constexpr int Clock_Option = 268;
constexpr int Max_List_Bits = 32;
constexpr int Max_Depth = 64;
constexpr int Max_Frac = 32;
constexpr int Max_Scaled_Bits = 32;
constexpr int Max_Stages = Most_Stages;

const option Long_Options[] = {
    {"terms", required_argument, nullptr, 'n'},
    {"precision", required_argument, nullptr, 'p'},
    {"bits", required_argument, nullptr, 'b'},
    {"format", required_argument, nullptr, 'f'},
    {"exact", no_argument, nullptr, 'e'},
    {"signed", no_argument, nullptr, 's'},
    {"quick", no_argument, nullptr, Quick_Option},
    {"target", required_argument, nullptr, Target_Option},
    {"stages", required_argument, nullptr, Stages_Option},
    {"valid", no_argument, nullptr, Valid_Option},
    {"reset", no_argument, nullptr, Reset_Option},
    {"fpga", required_argument, nullptr, Fpga_Option},
    {"clock", required_argument, nullptr, Clock_Option},
    {"arch", required_argument, nullptr, Arch_Option},
    {"multiply", required_argument, nullptr, 'm'},
    {"adders", no_argument, nullptr, Adders_Option},
    {"round", required_argument, nullptr, Round_Option},
    {"frac", required_argument, nullptr, Frac_Option},
    {"depth", required_argument, nullptr, Depth_Option},
    {"fir", required_argument, nullptr, Fir_Option},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// The leading ':' makes getopt report a missing value as ':' rather than
// '?', and keeps it silent: every message is ours.
constexpr const char* Short_Options = ":n:p:b:f:esm:hV";

// The widths and depths of lists and filters: every product, and a
// filter's sum, within 64 bits; --depth no lower than the constants need.
std::string Check_Shared(const Options& o) {
  const std::vector<std::vector<std::int64_t>> lists =
      o.kind == Request_Kind::Filter ? std::vector<std::vector<std::int64_t>>{o.taps}
                                     : o.lists;
  for (const std::vector<std::int64_t>& list : lists) {
    bool negative = false;
    for (const std::int64_t c : list) negative = negative || c < 0 || o.is_signed;
    for (const std::int64_t c : list) {
      Wide lo = 0, hi = 0;
      Product_Range(c, o.bits, o.is_signed, &lo, &hi);
      const Output range = Range_Output(lo, hi);
      if (range.bits > Max_Multiply_Width)
        return "x * " + std::to_string(c) + " on " + std::to_string(o.bits) +
               "-bit x needs " + std::to_string(range.bits) + " bits, more than 64";
      // C returns every product in one type: a signed one when any is
      // negative, which must then hold the unsigned ones too.
      if (o.format == Format::C && o.kind == Request_Kind::Products && negative &&
          !range.is_signed && range.bits == Max_Multiply_Width)
        return "-f c: x * " + std::to_string(c) +
               " needs all 64 bits of uint64_t, and other products are "
               "negative: no C type holds them all";
    }
    if (o.kind == Request_Kind::Filter) {
      const Output y = Filter_Output(list, o.bits);
      if (y.bits > Max_Multiply_Width)
        return "the filter's output needs " + std::to_string(y.bits) +
               " bits, more than 64";
    }
    const int least = o.kind == Request_Kind::Filter ? Least_Filter_Depth(list)
                                                     : Least_List_Depth(list);
    if (o.depth && *o.depth < least)
      return "--depth " + std::to_string(*o.depth) +
             " is too low: these constants need an adder depth of " +
             std::to_string(least) + " at least";
  }
  return "";
}

// The rules that tie options to each other, once all are known. bits_text
// is -b as given, for a width too large for any integer.
std::string Check_Combination(Options& o, bool terms_given, bool stages_given,
                              std::uint64_t bits,
                              const std::string& bits_text) {
  if (terms_given && o.by_precision) {
    return "--terms and --precision cannot be used together";
  }
  if (o.kind != Request_Kind::Sum && (terms_given || o.by_precision)) {
    return std::string(o.kind == Request_Kind::Exact    ? "--exact"
                       : o.kind == Request_Kind::Filter ? "--fir"
                                                        : "--multiply") +
           " takes neither --terms nor --precision";
  }
  const bool shared = o.kind == Request_Kind::Products || o.kind == Request_Kind::Filter;
  const int max_bits = o.kind == Request_Kind::Multiply ? Max_Multiply_Width - 1
                       : o.kind == Request_Kind::Exact  ? Max_Exact_Bits
                       : o.kind == Request_Kind::Scale  ? Max_Scaled_Bits
                       : shared                         ? Max_List_Bits
                                                        : Max_Input_Bits;
  if (bits < Min_Bits || bits > static_cast<std::uint64_t>(max_bits)) {
    std::string message = "--bits must be from 1 to " +
                          std::to_string(max_bits) + ", not " + bits_text;
    // Only the shift sums stop at 32 bits; say where the others stop.
    if (o.kind == Request_Kind::Sum &&
        bits > static_cast<std::uint64_t>(max_bits)) {
      message += " (with --exact up to " + std::to_string(Max_Exact_Bits) +
                 ", with --multiply up to " +
                 std::to_string(Max_Multiply_Width) + " minus the bits of C)";
    }
    return message;
  }
  o.bits = static_cast<int>(bits);
  if (o.quick && o.kind == Request_Kind::Scale) {
    return "--quick applies only to --exact without --round";
  }
  if (o.quick && o.kind != Request_Kind::Exact) {
    return "--quick applies only to --exact";
  }
  if (o.is_signed && (o.kind == Request_Kind::Sum)) {
    return "--signed applies only to --exact, --multiply and --fir";
  }
  if (o.kind == Request_Kind::Filter) o.is_signed = true;
  if (o.target_given && o.kind != Request_Kind::Exact &&
      o.kind != Request_Kind::Scale) {
    return "--target applies only to --exact and to --multiply A/B or a "
           "decimal";
  }
  if (o.adders && o.kind != Request_Kind::Multiply && !shared) {
    if (o.kind == Request_Kind::Scale)
      return "--adders applies only to --multiply of a whole constant";
    return "--adders applies only to --multiply and --fir";
  }
  if (o.depth && !shared) {
    return "--depth applies only to --multiply C1,C2,... and --fir";
  }
  const bool hardware =
      o.format == Format::Verilog || o.format == Format::Vhdl;
  // A filter's JSON gives the latency of its hardware.
  const bool latency_shown =
      o.kind == Request_Kind::Filter && o.format == Format::Json;
  if ((stages_given || o.valid || o.reset) && !hardware && !latency_shown) {
    return std::string(stages_given ? "--stages" : o.valid ? "--valid" : "--reset") +
           " applies only to -f verilog and -f vhdl";
  }
  if (o.fpga && (o.kind != Request_Kind::Exact ||
                 !(hardware || o.format == Format::Json))) {
    return "--fpga applies only to --exact with -f verilog, vhdl or json";
  }
  if (o.fpga && o.target_given) {
    return "--fpga and --target cannot be used together";
  }
  if (o.arch_given && !o.fpga) {
    return "--arch needs --fpga";
  }
  // The clock chooses the stages, on the fabric's estimate.
  if (o.clock_mhz && !o.fpga) {
    return "--clock needs --fpga";
  }
  if (o.clock_mhz && stages_given) {
    return "--clock and --stages cannot be used together";
  }
  // Without registers there is no state for rst to clear; a filter
  // always has its delay line, and --clock then takes a stage at least.
  if (o.reset && o.kind != Request_Kind::Filter &&
      (!o.valid || (o.stages == 0 && !o.clock_mhz))) {
    return "--reset needs --valid and --stages N with N > 0, or --clock";
  }
  if (shared) return Check_Shared(o);
  if (o.kind == Request_Kind::Multiply) {
    if (!o.divisors.empty()) return "--multiply takes no divisors";
    for (const Options::Divisor_Range& range : o.constants) {
      // The widest product of a range is its last constant's.
      const std::uint64_t c = range.last;
      const int width = Product_Width(c, o.bits) + (o.is_signed ? 1 : 0);
      if (width > Max_Multiply_Width) {
        return "x * " + std::to_string(c) + " on " + std::to_string(o.bits) +
               "-bit x needs " + std::to_string(width) +
               " bits, more than 64";
      }
    }
    return "";
  }
  if (o.kind == Request_Kind::Scale) {
    if (!o.constants.empty())
      return "--multiply: whole constants and A/B or decimals cannot be "
             "mixed in one run";
    if (!o.scaled.empty() && !o.divisors.empty())
      return "--multiply takes no divisors";
    if (o.scaled.empty()) {
      // --exact --round D...: x / D as x * 1/D, rounded as asked.
      if (o.divisors.empty()) return "no divisor given";
      for (const Options::Divisor_Range& range : o.divisors) {
        if (range.last - range.first >= 4096)
          return "--exact --round takes at most 4096 divisors a range";
        for (std::uint64_t d = range.first;; ++d) {
          o.scaled.push_back(
              Fraction_Constant("1/" + std::to_string(d), 1, d));
          if (d == range.last) break;
        }
      }
      o.divisors.clear();
    }
  }
  if (o.divisors.empty() && o.kind != Request_Kind::Scale)
    return "no divisor given";
  return "";
}

}  // namespace

Parsed_Options Parse_Options(int argc, char** argv) {
  Parsed_Options parsed;
  Options& o = parsed.options;
  std::string& error = parsed.error;
  bool terms_given = false;
  bool stages_given = false;
  std::uint64_t bits = o.bits;
  std::string bits_text;
  bool exact_given = false, multiply_given = false;
  bool frac_given = false, decimal_given = false, fir_given = false;
  opterr = 0;
  optind = 0;  // 0, not 1: glibc then starts afresh, permutation included
  int c;
  while (error.empty() &&
         (c = getopt_long(argc, argv, Short_Options, Long_Options, nullptr)) !=
             -1) {
    std::uint64_t value = 0;
    switch (c) {
      case 'n':
        terms_given = true;
        error = Parse_In_Range("--terms", optarg, Min_Count, Max_Count, value);
        o.terms = static_cast<std::int32_t>(value);
        break;
      case 'p':
        o.by_precision = true;
        error = Parse_Precision(optarg, o.precision);
        break;
      case 'b':
        // The width's range depends on --multiply, which may come later.
        switch (Read_Unsigned(optarg, bits)) {
          case Digits::Value:
            bits_text = std::to_string(bits);
            break;
          case Digits::Too_Large:
            bits = UINT64_MAX;
            bits_text = Shown(optarg);
            break;
          case Digits::Not_Digits:
            error = std::string("--bits: ") + Quoted(optarg) +
                    " is not a whole number";
            break;
        }
        break;
      case 'f':
        error = Parse_Format(optarg, o.format);
        break;
      case 'e':
        if (multiply_given) {
          error = "--exact and --multiply cannot be used together";
        }
        exact_given = true;
        break;
      case Quick_Option:
        o.quick = true;
        break;
      case Stages_Option:
        stages_given = true;
        error = Parse_In_Range("--stages", optarg, 0, Max_Stages, value);
        o.stages = static_cast<int>(value);
        break;
      case Clock_Option: {
        double mhz = 0;
        error = Parse_Clock(optarg, mhz);
        o.clock_mhz = mhz;
        break;
      }
      case Valid_Option:
        o.valid = true;
        break;
      case Reset_Option:
        o.reset = true;
        break;
      case Fpga_Option:
        o.fpga = Fabric_Named(optarg);
        if (!o.fpga)
          error = "--fpga: unknown FPGA " + Quoted(optarg) + " (" +
                  Fabric_Names() + ")";
        break;
      case Arch_Option:
        if (const std::optional<Architecture> arch = Architecture_Named(optarg)) {
          o.arch_given = true;
          o.arch = *arch;
        } else {
          error = "--arch: unknown architecture " + Quoted(optarg) +
                  " (auto, shift-add, table)";
        }
        break;
      case Target_Option:
        if (const std::optional<Target> target = Target_Named(optarg)) {
          o.target_given = true;
          o.target = *target;
        } else {
          error = "--target: unknown target " + Quoted(optarg) + " (" +
                  Target_Names() + ")";
        }
        break;
      case 's':
        o.is_signed = true;
        break;
      case 'm': {
        if (exact_given) {
          error = "--exact and --multiply cannot be used together";
          break;
        }
        multiply_given = true;
        if (std::string_view(optarg).find(',') != std::string_view::npos) {
          std::vector<std::int64_t> list;
          error = Parse_List("--multiply", optarg, list);
          o.lists.push_back(std::move(list));
          break;
        }
        bool scaled = false;
        Scaled_Constant constant;
        error = Parse_Scaled(optarg, &scaled, constant);
        if (scaled) {
          o.scaled.push_back(constant);
          decimal_given = decimal_given || constant.decimal;
        } else if (error.empty()) {
          Options::Divisor_Range range{};
          error = Parse_Range("--multiply", optarg, 1, Max_Constant, range);
          o.constants.push_back(range);
        }
        break;
      }
      case Round_Option:
        o.rounding = Rounding_Named(optarg);
        if (!o.rounding)
          error = "--round: unknown rounding " + Quoted(optarg) +
                  " (floor, ceil, nearest, zero, faithful)";
        break;
      case Frac_Option:
        frac_given = true;
        error = Parse_In_Range("--frac", optarg, 0, Max_Frac, value);
        if (error.empty()) o.frac = static_cast<int>(value);
        break;
      case Adders_Option:
        o.adders = true;
        break;
      case Depth_Option:
        error = Parse_In_Range("--depth", optarg, 1, Max_Depth, value);
        o.depth = static_cast<int>(value);
        break;
      case Fir_Option:
        if (fir_given) {
          error = "--fir may be given once";
          break;
        }
        fir_given = true;
        error = Parse_List("--fir", optarg, o.taps);
        break;
      case 'h':
        o.action = Options::Action::Help;
        return parsed;
      case 'V':
        o.action = Options::Action::Version;
        return parsed;
      case ':':
        error = "option " + Quoted(argv[optind - 1]) + " needs a value";
        break;
      default:  // optopt names an unknown short option, 0 for a long one
        error = "unknown option " +
                Quoted(optopt != 0 ? std::string{'-', static_cast<char>(optopt)}
                                   : std::string(argv[optind - 1]));
        break;
    }
  }
  // A fraction, a decimal or a rounding makes the request a scaled
  // product; --frac and --round must then have what they apply to.
  o.kind = exact_given ? Request_Kind::Exact
           : fir_given ? Request_Kind::Filter
           : !o.lists.empty() ? Request_Kind::Products
           : multiply_given ? Request_Kind::Multiply
                            : Request_Kind::Sum;
  if (error.empty() && fir_given && (exact_given || multiply_given))
    error = std::string("--fir and ") +
            (exact_given ? "--exact" : "--multiply") + " cannot be used together";
  if (error.empty() && !o.lists.empty() &&
      (!o.constants.empty() || !o.scaled.empty()))
    error = "--multiply: a list C1,C2,... and single constants cannot be "
            "mixed in one run";
  if (error.empty() && frac_given && !decimal_given)
    error = "--frac needs a decimal --multiply constant such as 0.70710678";
  if (error.empty() && o.rounding && !exact_given && o.scaled.empty())
    error = "--round applies only to --exact and to --multiply A/B or a "
            "decimal";
  // --exact rounded toward zero, or down for unsigned x, is C's x / d:
  // the exact division itself, remainder and all.
  const bool plain_division =
      !o.rounding || *o.rounding == Rounding::Zero ||
      (*o.rounding == Rounding::Floor && !o.is_signed);
  if (!o.scaled.empty() || (exact_given && !plain_division))
    o.kind = Request_Kind::Scale;
  if (error.empty())
    for (Scaled_Constant& c : o.scaled)
      if (c.decimal) c = With_Frac(c, o.frac);
  const std::uint64_t most_divisor =
      exact_given ? Max_Exact_Divisor : Max_Divisor;
  for (int i = optind; error.empty() && i < argc; ++i) {
    Options::Divisor_Range range{};
    error = Parse_Range("divisor", argv[i], Min_Divisor, most_divisor, range);
    o.divisors.push_back(range);
  }
  if (error.empty())
    error = Check_Combination(o, terms_given, stages_given, bits,
                              bits_text.empty() ? std::to_string(bits)
                                                : bits_text);
  return parsed;
}

}  // namespace shiftdiv
