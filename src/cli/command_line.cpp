#include "cli/command_line.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/in_order.h"
#include "cli/options.h"
#include "cli/writer.h"
#include "core/error_analysis.h"
#include "core/exact/exact_division.h"
#include "core/exact/fabric_division.h"
#include "core/shift_terms.h"
#include "core/product/constant_list.h"
#include "core/product/fir_filter.h"
#include "core/product/product_program.h"
#include "core/product/product_table.h"
#include "core/scale/scaled_product.h"

namespace shiftdiv {
namespace {

constexpr const char* Program_Name = "shiftdiv: ";

// A scaled product, or why none is proven.
struct Scaled_Result {
  std::optional<Scaled_Product> product;
  std::string error;
};

// Writes every request, each range's results made on every hardware thread
// and written in order; false as soon as the output fails, so that a closed
// or full output stops the work, or a request has no program (*no_program
// then says why).
bool Write_All(const Options& o, Writer& writer, std::ostream& out,
               std::string* no_program) {
  writer.Begin(out, o.kind, o.target, o.is_signed);
  auto write = [&](const auto& result) {
    writer.Write(out, result);
    return static_cast<bool>(out);
  };
  if (o.kind == Request_Kind::Scale) {
    auto scaled = [&](std::uint64_t i) {
      const Scaled_Constant& c = o.scaled[i];
      const Rounding rounding = o.rounding   ? *o.rounding
                                : c.decimal ? Rounding::Faithful
                                            : Rounding::Floor;
      Scaled_Result result;
      try {
        result.product =
            Find_Scaled_Product(c, rounding, o.bits, o.is_signed, o.target);
      } catch (const No_Scaled_Program& none) {
        result.error = none.what();
      } catch (const std::logic_error& fault) {
        // A program that fails the search's own sample check is a fault
        // of the search: never printed, reported as such.
        result.error = std::string("internal error: ") + fault.what() +
                       " for x * " + c.text + "; please report it";
      }
      return result;
    };
    auto write_scaled = [&](const Scaled_Result& result) {
      if (!result.product) {
        *no_program = result.error;
        return false;
      }
      return write(*result.product);
    };
    if (!Write_In_Order(o.scaled.size(), scaled, write_scaled)) return false;
    writer.End(out);
    return true;
  }
  const Product_Measure measure =
      o.adders ? Product_Measure::Adders : Product_Measure::Operations;
  // Without --depth, no cap: no path is longer than the adders.
  constexpr int Any_Depth = 1 << 20;
  const int most_depth = o.depth ? *o.depth : Any_Depth;
  if (o.kind == Request_Kind::Products) {
    auto list = [&](std::uint64_t i) {
      return Multiply_By_Constants(o.lists[i], o.bits, o.is_signed, measure,
                                   most_depth);
    };
    if (!Write_In_Order(o.lists.size(), list, write)) return false;
    writer.End(out);
    return true;
  }
  if (o.kind == Request_Kind::Filter) {
    if (!write(Make_Fir_Filter(o.taps, o.bits, measure, most_depth))) return false;
    writer.End(out);
    return true;
  }
  if (o.kind == Request_Kind::Multiply) {
    for (const Options::Divisor_Range& range : o.constants) {
      const bool from_table = Table_Pays_Off(range.first, range.last);
      auto product = [&](std::uint64_t i) {
        return Multiply_By_Constant(range.first + i, o.bits, measure, from_table,
                                    o.is_signed);
      };
      if (!Write_In_Order(range.last - range.first + 1, product, write)) return false;
    }
    writer.End(out);
    return true;
  }
  // Many divisors below 32 bits: their reciprocal products come from the
  // product table, built once, rather than a search each.
  constexpr std::uint64_t Divisors_For_Table = 64;
  std::uint64_t divisors = 0;
  for (const Options::Divisor_Range& range : o.divisors)
    divisors += range.last - range.first + 1;
  Search_Options search;
  search.target = o.target;
  search.products_from_table = o.bits < 32 && divisors >= Divisors_For_Table;
  if (o.quick) search = search.Quick();
  for (const Options::Divisor_Range& range : o.divisors) {
    const std::uint64_t count = range.last - range.first + 1;
    const bool wrote =
        o.kind == Request_Kind::Exact
            ? Write_In_Order(count, [&](std::uint64_t i) {
                Exact_Division division =
                    Find_Exact_Division(range.first + i, o.bits, o.is_signed, search);
                return o.fpga ? For_Fabric(std::move(division), *o.fpga, o.arch)
                              : division;
              }, write)
            // A shift sum takes some tens of microseconds (the whole table
            // about 60 ms of one core): a pool of threads would add more
            // memory than all the rest of the run.
            : Write_In_Order(count, [&](std::uint64_t i) {
                const auto divisor = static_cast<std::int32_t>(range.first + i);
                const Term_List terms =
                    o.by_precision ? Decompose_By_Precision(divisor, o.precision)
                                   : Decompose_By_Count(divisor, o.terms);
                return Analyse_Sum(divisor, Real_Terms(terms), o.bits);
              }, write, Spread::Caller_Only);
    if (!wrote) return false;
  }
  writer.End(out);
  return true;
}

}  // namespace

int Run_Command_Line(int argc, char** argv, std::ostream& out,
                     std::ostream& err) {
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
    const auto writer = Make_Writer(o.format, Hardware{o.stages, o.valid, o.reset});
    std::string no_program;
    if (!Write_All(o, *writer, out, &no_program) && !no_program.empty()) {
      out.flush();
      err << Program_Name << no_program << "\n";
      return Status_No_Program;
    }
  }
  if (!out.flush()) {
    err << Program_Name << "cannot write to standard output\n";
    return Status_Write_Failed;
  }
  return Status_Success;
}

}  // namespace shiftdiv
