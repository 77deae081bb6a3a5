#include "core/exact/long_division.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/exact/long_division_proof.h"
#include "core/signed_digits.h"

namespace shiftdiv {

Divisor_Parts Parts_Of(std::uint64_t divisor) {
  Divisor_Parts parts;
  while ((divisor >> parts.k & 1) == 0) ++parts.k;
  parts.m = divisor >> parts.k;
  parts.rb = Bit_Length(parts.m - 1);
  return parts;
}

std::uint64_t Largest_Dividend(int bits, bool is_signed) {
  return is_signed ? std::uint64_t{1} << (bits - 1) : Low_Mask(bits);
}

std::uint64_t Step_Entry(std::uint64_t index, const Divisor_Parts& parts) {
  return (index / parts.m) << parts.rb | index % parts.m;
}

namespace {

// The table of one step: (r, next c bits) to (digit, r') for every index of
// `index_bits` bits below most. The others (r is m or more, or n past its
// largest) never occur and read 0: the formula there would give a digit
// of more bits, which the synthesiser would build and or into q.
Lookup_Table Step_Table(int index_bits, std::uint64_t most,
                        const Divisor_Parts& parts) {
  Lookup_Table table;
  table.entries.resize(std::size_t{1} << index_bits, 0);
  for (std::uint64_t i = 0; i < table.entries.size() && i < most; ++i)
    table.entries[i] = Step_Entry(i, parts);
  return table;
}

class Builder {
 public:
  explicit Builder(Program& program) : program_(program) {}

  std::int32_t Read(Statement& s, std::size_t from) {
    return from == From_Input ? Append_Node(s, Op::Input)
                              : Append_Node(s, Op::Value, -1, -1, from);
  }
  std::int32_t Constant(Statement& s, std::uint64_t v) {
    return Append_Node(s, Op::Const, -1, -1, v);
  }
  std::size_t Add(Statement statement, const char* name) {
    statement.name = name;
    program_.statements.push_back(std::move(statement));
    return program_.statements.size() - 1;
  }
  // name = (from ^ sign) - sign: from negated where sign is all ones.
  std::size_t Flip(std::size_t from, std::size_t sign, const char* name) {
    Statement flip;
    const std::int32_t s = Read(flip, sign);
    Append_Node(flip, Op::Sub, Append_Node(flip, Op::Xor, Read(flip, from), s),
                s);
    return Add(std::move(flip), name);
  }
  // name = from & (2^bits - 1).
  std::size_t Low_Bits(std::size_t from, int bits, const char* name) {
    Statement low;
    Append_Node(low, Op::And, Read(low, from), Constant(low, Low_Mask(bits)));
    return Add(std::move(low), name);
  }

  static constexpr std::size_t From_Input = Division_Layout::From_Input;

 private:
  Program& program_;
};

}  // namespace

bool Long_Division_Applies(std::uint64_t divisor, int bits, bool is_signed) {
  return bits >= 2 && bits <= 64 && divisor > 2 &&
         (divisor & (divisor - 1)) != 0 &&
         divisor <= Largest_Dividend(bits, is_signed);
}

Exact_Division Long_Division(std::uint64_t divisor, int bits, bool is_signed,
                             int radix_bits) {
  if (!Long_Division_Applies(divisor, bits, is_signed) || radix_bits < 1 ||
      radix_bits > 8 || divisor > 0xFFFFFFFFu)
    throw std::invalid_argument("long division needs an odd factor");
  const Divisor_Parts parts = Parts_Of(divisor);
  // A table of 2^20 entries is already far past what one step should take.
  if (parts.rb + radix_bits > Most_Index_Bits)
    throw std::invalid_argument("long division tables too large");
  // The bits of n from k up, the first step taking rb + a of them.
  const int length = bits - parts.k;
  int position = bits - std::min(length, parts.rb + radix_bits);
  Program program;
  program.input_bits = bits;
  program.input_signed = is_signed;
  // The width holds n and every entry and index: a first step that takes
  // most of a narrow x may give entries wider than x.
  const std::uint64_t first_quotient =
      (Largest_Dividend(bits, is_signed) >> position) / parts.m;
  program.width = std::max(
      {bits, Bit_Length(first_quotient << parts.rb | Low_Mask(parts.rb)),
       position > parts.k ? parts.rb + radix_bits : 0});
  Builder build(program);
  Division_Layout layout;
  std::size_t sign = 0;
  std::size_t n = Builder::From_Input;
  if (is_signed) {
    Statement m;
    Append_Node(m, Op::Sar, build.Read(m, n), -1,
                static_cast<std::uint64_t>(program.width - 1));
    sign = build.Add(std::move(m), "m");
    n = layout.dividend = build.Flip(n, sign, "n");
  }
  std::size_t index = n;
  if (position > 0) {
    Statement top;
    Append_Node(top, Op::Shr, build.Read(top, n), -1,
                static_cast<std::uint64_t>(position));
    index = build.Add(std::move(top), "i");
  }
  std::size_t entry = 0, quotient = 0;
  int c = 0;  // the digit bits of a step after the first
  for (bool first = true;; first = false) {
    // Steps after the first with digits of the same width share a table.
    const int index_bits = first ? bits - position : parts.rb + c;
    Lookup_Table table = Step_Table(
        index_bits,
        first ? (Largest_Dividend(bits, is_signed) >> position) + 1
              : parts.m << c,
        parts);
    table.digit_bits = Bit_Length(
        *std::max_element(table.entries.begin(), table.entries.end()) >>
        parts.rb);
    std::size_t t = 0;
    while (t < program.tables.size() &&
           (program.tables[t].entries != table.entries ||
            program.tables[t].digit_bits != table.digit_bits))
      ++t;
    if (t == program.tables.size()) program.tables.push_back(table);
    Statement look;
    Append_Node(look, Op::Table, build.Read(look, index), -1, t);
    entry = build.Add(std::move(look), "e");
    const bool last = position == parts.k;
    Statement digit;
    const std::int32_t shifted =
        Append_Node(digit, Op::Shr, build.Read(digit, entry), -1,
                    static_cast<std::uint64_t>(parts.rb));
    if (!first) {
      const std::int32_t before =
          Append_Node(digit, Op::Shl, build.Read(digit, quotient), -1,
                      static_cast<std::uint64_t>(c));
      Append_Node(digit, Op::Or, before, shifted);
    }
    quotient = build.Add(std::move(digit), "q");
    if (last) break;
    const std::size_t remainder = build.Low_Bits(entry, parts.rb, "r");
    // The next step: (r, the c bits below position), c = a or what is left.
    c = std::min(radix_bits, position - parts.k);
    position -= c;
    Statement next;
    const std::int32_t high =
        Append_Node(next, Op::Shl, build.Read(next, remainder), -1,
                    static_cast<std::uint64_t>(c));
    std::int32_t low = build.Read(next, n);
    if (position > 0)
      low = Append_Node(next, Op::Shr, low, -1,
                        static_cast<std::uint64_t>(position));
    low = Append_Node(next, Op::And, low, build.Constant(next, Low_Mask(c)));
    Append_Node(next, Op::Or, high, low);
    index = build.Add(std::move(next), "i");
  }
  if (is_signed) quotient = build.Flip(quotient, sign, "q");
  layout.quotient = quotient;
  layout.quotient_end = quotient + 1;
  std::size_t remainder = build.Low_Bits(entry, parts.rb, "r");
  if (parts.k > 0) {
    Statement low;
    const std::int32_t high =
        Append_Node(low, Op::Shl, build.Read(low, remainder), -1,
                    static_cast<std::uint64_t>(parts.k));
    Append_Node(low, Op::Or, high,
                Append_Node(low, Op::And, build.Read(low, n),
                            build.Constant(low, Low_Mask(parts.k))));
    remainder = build.Add(std::move(low), "r");
  }
  if (is_signed) build.Flip(remainder, sign, "r");
  // Its operation counts are for what they are worth: the tables do the
  // work, and the fabric's cost model judges it.
  Exact_Division division = Assemble_Division(divisor, bits, is_signed,
                                              std::move(program), layout);
  division.proof = Proof::Tables;
  division.radix_bits = radix_bits;
  if (!Prove_Long_Division(division.program, division.layout, divisor, bits,
                           is_signed))
    throw std::logic_error("unproven long division");
  return division;
}

}  // namespace shiftdiv
