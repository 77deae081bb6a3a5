#include "core/exact/long_division.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/signed_digits.h"

namespace shiftdiv {

namespace {

// d = 2^k m with m odd; the remainder of n >> k by m takes rb bits.
struct Divisor_Parts {
  int k = 0;
  std::uint64_t m = 0;
  int rb = 0;
};

Divisor_Parts Parts_Of(std::uint64_t divisor) {
  Divisor_Parts parts;
  while ((divisor >> parts.k & 1) == 0) ++parts.k;
  parts.m = divisor >> parts.k;
  parts.rb = Bit_Length(parts.m - 1);
  return parts;
}

// The largest n = |x|: 2^bits - 1 unsigned, 2^(bits - 1) signed.
std::uint64_t Largest_Dividend(int bits, bool is_signed) {
  return is_signed ? std::uint64_t{1} << (bits - 1) : Low_Mask(bits);
}

std::uint64_t Entry(std::uint64_t index, const Divisor_Parts& parts) {
  return (index / parts.m) << parts.rb | index % parts.m;
}

// The table of one step: (r, next c bits) to (digit, r') for every index of
// `index_bits` bits below most. The others (r is m or more, or n past its
// largest) never occur and read 0: the formula there would give a digit
// of more bits, which the synthesiser would build and or into q.
Lookup_Table Step_Table(int index_bits, std::uint64_t most,
                        const Divisor_Parts& parts) {
  Lookup_Table table;
  table.entries.resize(std::size_t{1} << index_bits, 0);
  for (std::uint64_t i = 0; i < table.entries.size() && i < most; ++i)
    table.entries[i] = Entry(i, parts);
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
    table.digit_bits = first ? 0 : c;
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

namespace {

// What a value is, as a function of n = |x| (n = x unsigned), for d = 2^k m.
enum class Kind : std::uint8_t {
  Unknown,
  Constant,      // v
  Input,         // x, signed
  Sign,          // 0 or all ones: x < 0
  Flipped,       // x ^ sign
  Dividend,      // n
  Top,           // n >> p, c = bits - p bits: an index with r = 0
  Digit,         // (n >> p) mod 2^c
  Remainder,     // floor(n / 2^p) mod m
  Raised,        // remainder p shifted left by c
  Index,         // floor(n / 2^p) mod (m 2^c): remainder p + c, next c bits
  Entry,         // a table's entry at index p, c (first: at Top p)
  Quotient,      // floor(n / 2^p / m)
  Quotient_Raised,  // quotient p shifted left by c
  Quotient_Digit,   // floor(n / 2^p / m) mod 2^c
  Modulus,          // n mod d
  Modulus_Raised,   // remainder k shifted left by k
  Flipped_Quotient, Flipped_Modulus,  // their xor with the sign
  Signed_Quotient, Signed_Modulus,    // C's x / d and x % d
};

struct Meaning {
  Kind kind = Kind::Unknown;
  int p = 0, c = 0;
  bool first = false;   // an entry of the first step, or a top index
  std::uint64_t v = 0;  // a constant
};

class Long_Division_Checker {
 public:
  Long_Division_Checker(const Program& program, std::uint64_t divisor,
                        int bits, bool is_signed)
      : program_(program), parts_(Parts_Of(divisor)), bits_(bits),
        is_signed_(is_signed) {}

  bool Check(const Division_Layout& layout) {
    const Program& p = program_;
    if (p.width < bits_ || p.width > 64 || p.input_bits != bits_ ||
        p.input_signed != is_signed_ || p.statements.empty() ||
        layout.quotient_end == 0 || layout.quotient_end > p.statements.size())
      return false;
    for (const Statement& statement : p.statements) {
      if (statement.nodes.empty()) return false;
      std::vector<Meaning> nodes;
      for (const Node& node : statement.nodes) {
        const Meaning a = Operand(nodes, node.a), b = Operand(nodes, node.b);
        nodes.push_back(Of(node, a, b));
        if (nodes.back().kind == Kind::Unknown) return false;
      }
      // n and the signed results are differences whose exact value may be
      // negative before the statement reduces it: only their statement
      // values may be read.
      for (std::size_t i = 0; i + 1 < nodes.size(); ++i)
        if (nodes[i].kind == Kind::Dividend &&
            statement.nodes[i].op == Op::Sub)
          return false;
      statements_.push_back(nodes.back());
    }
    const Kind quotient = statements_[layout.quotient_end - 1].kind;
    const Kind modulus = statements_.back().kind;
    if (is_signed_)
      return quotient == Kind::Signed_Quotient && modulus == Kind::Signed_Modulus;
    return quotient == Kind::Quotient &&
           statements_[layout.quotient_end - 1].p == parts_.k &&
           modulus == Kind::Modulus;
  }

 private:
  static Meaning Operand(const std::vector<Meaning>& nodes, std::int32_t i) {
    return i >= 0 && static_cast<std::size_t>(i) < nodes.size() ? nodes[i]
                                                                 : Meaning{};
  }
  static Meaning Make(Kind kind, int p = 0, int c = 0, bool first = false) {
    Meaning m;
    m.kind = kind;
    m.p = p;
    m.c = c;
    m.first = first;
    return m;
  }
  bool Is_Mask(const Meaning& m, int c) const {
    return m.kind == Kind::Constant && c >= 0 && c < 64 && m.v == Low_Mask(c);
  }

  Meaning Of(const Node& node, const Meaning& a, const Meaning& b) {
    const int k = static_cast<int>(std::min<std::uint64_t>(node.imm, 64));
    switch (node.op) {
      case Op::Const: {
        Meaning m = Make(Kind::Constant);
        m.v = node.imm;
        return m;
      }
      case Op::Input:
        return Make(is_signed_ ? Kind::Input : Kind::Dividend);
      case Op::Value:
        return node.imm < statements_.size() ? statements_[node.imm] : Meaning{};
      case Op::Sar:
        if (a.kind == Kind::Input && k == program_.width - 1)
          return Make(Kind::Sign);
        return {};
      case Op::Xor:
        if (b.kind != Kind::Sign) return {};
        if (a.kind == Kind::Input) return Make(Kind::Flipped);
        if (a.kind == Kind::Quotient && a.p == parts_.k)
          return Make(Kind::Flipped_Quotient);
        if (a.kind == Kind::Modulus) return Make(Kind::Flipped_Modulus);
        return {};
      case Op::Sub:
        if (b.kind != Kind::Sign) return {};
        if (a.kind == Kind::Flipped) return Make(Kind::Dividend);
        if (a.kind == Kind::Flipped_Quotient) return Make(Kind::Signed_Quotient);
        if (a.kind == Kind::Flipped_Modulus) return Make(Kind::Signed_Modulus);
        return {};
      case Op::Shr: return Shift_Right(a, k);
      case Op::Shl: return Shift_Left(a, k);
      case Op::And: return Masked(a, b);
      case Op::Or: return Joined(a, b);
      case Op::Table: return Looked_Up(a, node.imm);
      case Op::Add:
      case Op::Greater:
        return {};
    }
    return {};
  }

  Meaning Shift_Right(const Meaning& a, int k) {
    if (a.kind == Kind::Dividend && k > 0 && k < bits_)
      return Make(Kind::Top, k, bits_ - k, true);
    if (a.kind == Kind::Entry && k == parts_.rb)
      return a.first ? Make(Kind::Quotient, a.p)
                     : Make(Kind::Quotient_Digit, a.p, a.c);
    return {};
  }

  // The shifted value must stay below 2^width, so that no bit is lost.
  Meaning Shift_Left(const Meaning& a, int k) {
    if (a.kind == Kind::Remainder && k >= 1 &&
        parts_.rb + k <= program_.width) {
      if (a.p == parts_.k && k == parts_.k) return Make(Kind::Modulus_Raised);
      return Make(Kind::Raised, a.p, k);
    }
    // floor(n / 2^p / m) 2^c <= floor(n / 2^(p - c) / m) < 2^width.
    if (a.kind == Kind::Quotient && k >= 1 && k <= a.p - parts_.k)
      return Make(Kind::Quotient_Raised, a.p, k);
    return {};
  }

  Meaning Masked(const Meaning& a, const Meaning& b) {
    if (a.kind == Kind::Top && b.kind == Kind::Constant && b.v != 0 &&
        (b.v & (b.v + 1)) == 0 && Bit_Length(b.v) < a.c)
      return Make(Kind::Digit, a.p, Bit_Length(b.v));
    if (a.kind == Kind::Dividend && b.kind == Kind::Constant && b.v != 0 &&
        (b.v & (b.v + 1)) == 0 && Bit_Length(b.v) < bits_)
      return Make(Kind::Digit, 0, Bit_Length(b.v));
    if (a.kind == Kind::Entry && Is_Mask(b, parts_.rb))
      return parts_.k == 0 && a.p == 0 ? Make(Kind::Modulus)
                                       : Make(Kind::Remainder, a.p);
    return {};
  }

  // The operands' bits do not overlap, so | is their sum.
  Meaning Joined(const Meaning& a, const Meaning& b) {
    if (a.kind == Kind::Raised && b.kind == Kind::Digit && b.c == a.c &&
        b.p + b.c == a.p)
      return Make(Kind::Index, b.p, b.c);
    if (a.kind == Kind::Quotient_Raised && b.kind == Kind::Quotient_Digit &&
        b.c == a.c && b.p + b.c == a.p)
      return Make(Kind::Quotient, b.p);
    if (a.kind == Kind::Modulus_Raised && b.kind == Kind::Digit && b.p == 0 &&
        b.c == parts_.k)
      return Make(Kind::Modulus);
    return {};
  }

  // Every index the operand can take must give (index / m, index mod m).
  Meaning Looked_Up(const Meaning& a, std::uint64_t table) {
    if (table >= program_.tables.size()) return {};
    const std::vector<std::uint64_t>& entries = program_.tables[table].entries;
    // A top index of c bits; for a dividend n itself, all of n's bits.
    Meaning index = a;
    if (a.kind == Kind::Dividend) index = Make(Kind::Top, 0, bits_, true);
    if (index.kind != Kind::Top && index.kind != Kind::Index) return {};
    // Tables are far smaller than 2^32 entries: count cannot wrap.
    if (index.c >= 32 || (!index.first && parts_.rb + index.c >= 32))
      return {};
    const std::uint64_t count =
        index.first ? (Largest_Dividend(bits_, is_signed_) >> index.p) + 1
                    : parts_.m << index.c;
    if (entries.size() < count) return {};
    for (std::uint64_t i = 0; i < count; ++i) {
      if (entries[i] != Entry(i, parts_) ||
          entries[i] > Low_Mask(program_.width))
        return {};
    }
    return Make(Kind::Entry, index.p, index.c, index.first);
  }

  const Program& program_;
  Divisor_Parts parts_;
  int bits_;
  bool is_signed_;
  std::vector<Meaning> statements_;
};

}  // namespace

bool Prove_Long_Division(const Program& program, const Division_Layout& layout,
                         std::uint64_t divisor, int bits, bool is_signed) {
  if (!Long_Division_Applies(divisor, bits, is_signed)) return false;
  return Long_Division_Checker(program, divisor, bits, is_signed).Check(layout);
}

}  // namespace shiftdiv
