// Every constant below 2^16 with its fewest-operation plan, from one
// enumeration of every program of at most eight operations: for a batch of
// constants, far cheaper than a search for each.
#ifndef SHIFTDIV_PRODUCT_TABLE_H
#define SHIFTDIV_PRODUCT_TABLE_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/product/shift_add_search.h"

namespace shiftdiv {

class Product_Table {
 public:
  static constexpr std::uint32_t Size = 1u << 16;  // constants 1 .. Size - 1
  static constexpr int Enumerated = 8;             // every program this cheap

  // Builds the table on `threads` threads (0: every hardware thread, up to
  // sixteen): about six seconds of one core in all, a third more with
  // by_adders, which keeps the plans by adders too. The same table for any
  // thread count.
  explicit Product_Table(unsigned threads = 0, bool by_adders = false);

  // c's plan, for c in [1, Size) (nullopt outside). By operations: proven
  // the fewest operations under the same value bound as Find_Shift_Add_Plan
  // (and the fewest adders among those when it has at most Enumerated
  // operations); nullopt when c needs more than Enumerated operations and
  // no plan of one more was found by extending a table plan by one step.
  // By adders: the fewest adders, then the fewest operations, among the
  // plans of up to Enumerated operations, the one of the operation measure
  // and the odd part's shifted; proven (under the same bound) for the
  // adder counts the enumeration covers, at least every plan of up to four
  // adders of an odd c and three of an even one; nullopt from a table not
  // built by_adders.
  std::optional<Shift_Add_Plan> Plan(
      std::uint64_t c, Product_Measure measure = Product_Measure::Operations) const;

  // Whether the enumeration proved that c needs more than Enumerated
  // operations.
  bool Needs_More(std::uint64_t c) const;

  // The table as bytes, and back (nullopt for bytes that are not such a
  // table): what the build embeds in the program, so that no run pays for
  // the enumeration.
  std::string Bytes() const;
  static std::optional<Product_Table> From_Bytes(std::string_view bytes);

  // Whether the table keeps the plans by adders.
  bool By_Adders() const { return !adder_entries_.empty(); }

 private:
  static constexpr int Most_Nodes = Enumerated + 2;  // x and one step more
  struct Packed_Node {
    std::uint8_t op = 0, a = 0, b = 0, shift = 0;
  };
  static constexpr std::uint8_t None = 0xFF;
  struct Entry {
    std::uint8_t ops = None;
    std::uint8_t adders = None;
    std::array<Packed_Node, Most_Nodes> nodes{};  // nodes[0] is x
  };
  friend class Program_Enumerator;
  friend class Step_Extender;

  // An entry as bytes: its counts, then each node's fields; the table is
  // its entries by operations, then (when kept) by adders.
  static constexpr std::size_t Entry_Bytes = 2 + 4 * Most_Nodes;

  static std::optional<Shift_Add_Plan> Unpack(const Entry& entry);
  Product_Table(std::vector<Entry> entries, std::vector<Entry> adder_entries)
      : entries_(std::move(entries)), adder_entries_(std::move(adder_entries)) {}

  std::vector<Entry> entries_;        // fewest operations, then adders
  std::vector<Entry> adder_entries_;  // fewest adders, then operations
};

// The table, shared by every caller: the one embedded in the program by
// its build (built by_adders, which serves both measures), or where the
// build embedded none, built on first use (by adders, the one built
// by_adders).
const Product_Table& Shared_Product_Table(
    Product_Measure measure = Product_Measure::Operations);

// Whether constants first..last hold enough that a search settles slowly
// (256 or more from 1024 to 65535) for the table to cost less than searching
// each, where the table is built at run time. With the table embedded it
// costs nothing, but its plans may differ in shape from the search's (never
// in cost), so the same rule keeps every output as it was.
bool Table_Pays_Off(std::uint64_t first, std::uint64_t last);

}  // namespace shiftdiv

#endif  // SHIFTDIV_PRODUCT_TABLE_H
