#include "core/exact/fabric_division.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/exact/long_division.h"
#include "core/signed_digits.h"

namespace shiftdiv {

namespace {

// The estimate of the design's ports: q of B bits, r of a remainder's.
Exact_Division Placed(Exact_Division division, Fabric fabric) {
  division.on_fabric = Exact_Division::On_Fabric{
      fabric,
      Estimate_On_Fabric(division.program, fabric, Fabric_Ports(division))};
  return division;
}

bool Better(const Exact_Division& a, const Exact_Division& b) {
  const Fabric_Estimate& x = a.on_fabric->estimate;
  const Fabric_Estimate& y = b.on_fabric->estimate;
  if (x.cells != y.cells) return x.cells < y.cells;
  return x.delay_ps < y.delay_ps;
}

// The remainder's bits: those of the odd part of d less one.
int Remainder_Bits(std::uint64_t divisor) {
  while ((divisor & 1) == 0) divisor >>= 1;
  return Bit_Length(divisor - 1);
}

}  // namespace

int Fabric_Remainder_Bits(std::uint64_t divisor, int bits, bool is_signed) {
  return std::min(bits, Bit_Length(divisor - 1) + (is_signed ? 1 : 0));
}

std::vector<Fabric_Output> Fabric_Ports(const Exact_Division& division) {
  return {{division.layout.quotient_end - 1, division.bits},
          {division.program.statements.size() - 1,
           Fabric_Remainder_Bits(division.divisor, division.bits,
                                 division.is_signed)}};
}

std::optional<Architecture> Architecture_Named(std::string_view name) {
  if (name == "auto") return Architecture::Auto;
  if (name == "shift-add") return Architecture::Shift_Add;
  if (name == "table") return Architecture::Table;
  return std::nullopt;
}

Exact_Division For_Fabric(Exact_Division shift_add, Fabric fabric,
                          Architecture architecture) {
  Exact_Division best = Placed(std::move(shift_add), fabric);
  if (architecture == Architecture::Shift_Add ||
      !Long_Division_Applies(best.divisor, best.bits, best.is_signed))
    return best;
  // Past four inputs more than a LUT takes, a table's LUT trees double with
  // every bit; a forced table may go up to the widest index.
  const int rb = Remainder_Bits(best.divisor);
  const int widest = architecture == Architecture::Table
                         ? Most_Index_Bits
                         : std::min(Most_Index_Bits, Lut_Inputs(fabric) + 4);
  std::optional<Exact_Division> table;
  for (int a = 1; a <= 8 && rb + a <= widest; ++a) {
    Exact_Division candidate =
        Placed(Long_Division(best.divisor, best.bits, best.is_signed, a), fabric);
    if (!table || Better(candidate, *table)) table = std::move(candidate);
  }
  if (!table) return best;
  if (architecture == Architecture::Table || Better(*table, best))
    return std::move(*table);
  return best;
}

}  // namespace shiftdiv
