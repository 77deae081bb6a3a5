#include "cli/command_line.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "cli/options.h"
#include "cli/writer.h"
#include "core/error_analysis.h"
#include "core/exact/exact_division.h"
#include "core/shift_terms.h"
#include "core/product/product_program.h"
#include "core/product/product_table.h"

namespace shiftdiv {
namespace {

constexpr const char* Program_Name = "shiftdiv: ";

// The products of a range, a block at a time on every hardware thread
// (each product is independent and deterministic), written in order;
// false as soon as the output fails.
bool Write_Products(const Options::Divisor_Range& range, int bits,
                    Product_Measure measure, Writer& writer,
                    std::ostream& out) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  const std::uint64_t block = 4 * std::uint64_t{threads};
  const bool from_table = Table_Pays_Off(range.first, range.last);
  std::vector<Multiplication> results;
  for (std::uint64_t first = range.first;; first += block) {
    const std::uint64_t count = std::min(block, range.last - first + 1);
    results.assign(count, Multiplication{});
    std::atomic<std::uint64_t> next{0};
    std::vector<std::thread> pool;
    for (std::uint64_t t = 0; t < std::min<std::uint64_t>(threads, count); ++t)
      pool.emplace_back([&] {
        for (std::uint64_t i; (i = next++) < count;)
          results[i] = Multiply_By_Constant(first + i, bits, measure, from_table);
      });
    for (std::thread& helper : pool) helper.join();
    for (const Multiplication& product : results) {
      writer.Write(out, product);
      if (!out) return false;
    }
    if (range.last - first < block) return true;
  }
}

// Writes every request; false as soon as the output fails, so that a
// closed or full output stops the work.
bool Write_All(const Options& o, Writer& writer, std::ostream& out) {
  writer.Begin(out, o.kind, o.target);
  if (o.kind == Request_Kind::Multiply) {
    const Product_Measure measure =
        o.adders ? Product_Measure::Adders : Product_Measure::Operations;
    for (const Options::Divisor_Range& range : o.constants)
      if (!Write_Products(range, o.bits, measure, writer, out)) return false;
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
  for (const Options::Divisor_Range& range : o.divisors) {
    for (std::uint64_t d = range.first; d <= range.last; ++d) {
      if (o.kind == Request_Kind::Exact) {
        writer.Write(out, Find_Exact_Division(d, o.bits, o.is_signed, search));
      } else {
        const auto divisor = static_cast<std::int32_t>(d);
        const Term_List terms =
            o.by_precision ? Decompose_By_Precision(divisor, o.precision)
                           : Decompose_By_Count(divisor, o.terms);
        writer.Write(out, Analyse_Sum(divisor, Real_Terms(terms), o.bits));
      }
      if (!out) return false;
    }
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
    const auto writer = Make_Writer(o.format, Hardware{o.stages, o.valid});
    Write_All(o, *writer, out);
  }
  if (!out.flush()) {
    err << Program_Name << "cannot write to standard output\n";
    return Status_Write_Failed;
  }
  return Status_Success;
}

}  // namespace shiftdiv
