#include "cli/command_line.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/division_stages.h"
#include "cli/in_order.h"
#include "cli/options.h"
#include "cli/progress.h"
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

// How many things the requests make, one result each, and what the
// progress line calls them.
std::uint64_t Things_To_Make(const Options& o) {
  auto in = [](const std::vector<Options::Divisor_Range>& ranges) {
    std::uint64_t count = 0;
    for (const Options::Divisor_Range& range : ranges)
      count += range.last - range.first + 1;
    return count;
  };
  switch (o.kind) {
    case Request_Kind::Scale: return o.scaled.size();
    case Request_Kind::Products: return o.lists.size();
    case Request_Kind::Filter: return 1;
    case Request_Kind::Multiply: return in(o.constants);
    case Request_Kind::Sum:
    case Request_Kind::Exact: break;
  }
  return in(o.divisors);
}

std::string Noun(const Options& o, std::uint64_t count) {
  const Request_Kind k = o.kind;
  const char* noun = k == Request_Kind::Products ? "list"
                     : k == Request_Kind::Filter ? "filter"
                     : k == Request_Kind::Multiply || k == Request_Kind::Scale
                         ? "constant"
                         : "divisor";
  return std::string(noun) + (count == 1 ? "" : "s");
}

// Writes every request, each range's results made on every hardware thread
// and written in order, the progress shown on the terminal if there is one;
// false as soon as the output fails, so that a closed or full output stops
// the work, or a request has no program (*no_program then says why) or no
// stages that fit --clock (*bad_clock says so).
bool Write_All(const Options& o, const Hardware& hardware, Writer& writer,
               std::ostream& to, const Progress_Terminal& terminal,
               std::string* no_program, std::string* bad_clock) {
  const std::uint64_t things = Things_To_Make(o);
  Progress_Line progress(terminal, to, things, Noun(o, things));
  std::ostream& out = progress.Output();
  const auto idle = [&] { progress.Poll(); };
  writer.Begin(out, o.kind, o.target, o.is_signed);
  auto write = [&](const auto& result) {
    writer.Write(out, result);
    progress.Advance();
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
    if (!Write_In_Order(o.scaled.size(), scaled, write_scaled, idle))
      return false;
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
    if (!Write_In_Order(o.lists.size(), list, write, idle)) return false;
    writer.End(out);
    return true;
  }
  if (o.kind == Request_Kind::Filter) {
    // On a thread of its own, so that the progress goes on meanwhile.
    auto filter = [&](std::uint64_t) {
      return Make_Fir_Filter(o.taps, o.bits, measure, most_depth);
    };
    if (!Write_In_Order(1, filter, write, idle)) return false;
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
      if (!Write_In_Order(range.last - range.first + 1, product, write, idle))
        return false;
    }
    writer.End(out);
    return true;
  }
  // Many divisors below 32 bits: their reciprocal products come from the
  // product table (Shared_Product_Table) rather than a search each.
  constexpr std::uint64_t Divisors_For_Table = 64;
  const std::uint64_t divisors = things;
  Search_Options search;
  search.target = o.target;
  search.products_from_table = o.bits < 32 && divisors >= Divisors_For_Table;
  if (o.quick) search = search.Quick();
  // A division that no stages make fast enough for the clock is not
  // written; the usage error names the fastest clock there is.
  auto write_division = [&](const Exact_Division& division) {
    if (hardware.clock_mhz) {
      const Division_Stages stages = Stages_Of(hardware, division);
      if (!stages.fits) {
        *bad_clock = Unreachable_Clock_Text(stages, division);
        return false;
      }
    }
    return write(division);
  };
  for (const Options::Divisor_Range& range : o.divisors) {
    const std::uint64_t count = range.last - range.first + 1;
    const bool wrote =
        o.kind == Request_Kind::Exact
            ? Write_In_Order(count, [&](std::uint64_t i) {
                Exact_Division division =
                    Find_Exact_Division(range.first + i, o.bits, o.is_signed, search);
                return o.fpga ? For_Fabric(std::move(division), *o.fpga, o.arch)
                              : division;
              }, write_division, idle)
            // A shift sum takes some tens of microseconds (the whole table
            // about 60 ms of one core): a pool of threads would add more
            // memory than all the rest of the run.
            : Write_In_Order(count, [&](std::uint64_t i) {
                const auto divisor = static_cast<std::int32_t>(range.first + i);
                const Term_List terms =
                    o.by_precision ? Decompose_By_Precision(divisor, o.precision)
                                   : Decompose_By_Count(divisor, o.terms);
                return Analyse_Sum(divisor, Real_Terms(terms), o.bits);
              }, write, idle, Spread::Caller_Only);
    if (!wrote) return false;
  }
  writer.End(out);
  return true;
}

}  // namespace

int Run_Command_Line(int argc, char** argv, std::ostream& out,
                     std::ostream& err, const Progress_Terminal& progress) {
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
    const Hardware hardware{o.stages, o.valid, o.reset, o.clock_mhz};
    const auto writer = Make_Writer(o.format, hardware);
    std::string no_program, bad_clock;
    // A clock that some divisor cannot meet is a usage error, and a usage
    // error writes nothing: with a clock the output waits for the last.
    std::ostringstream held;
    std::ostream& to = o.clock_mhz ? held : out;
    const bool wrote =
        Write_All(o, hardware, *writer, to, progress, &no_program, &bad_clock);
    if (!bad_clock.empty()) {
      err << Program_Name << bad_clock << "\n";
      return Status_Usage;
    }
    if (o.clock_mhz) out << held.str();
    if (!wrote && !no_program.empty()) {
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
