#include "core/signed_digits.h"

#include <bitset>

#include "core/wide.h"

namespace shiftdiv {

int Bit_Length(std::uint64_t c) {
  int length = 0;
  for (; c != 0; c >>= 1) ++length;
  return length;
}

int Product_Width(std::uint64_t constant, int bits) {
  Wide_Unsigned largest =
      ((static_cast<Wide_Unsigned>(1) << bits) - 1) * constant;
  int width = 0;
  for (; largest != 0; largest >>= 1) ++width;
  return width;
}

// Right to left with a carry: a run of ones 0111 becomes 100(-1). A set
// position (bit plus carry equal to one) takes -1 when the next bit is set
// too, so that the carry clears that run; otherwise +1. The carry out of bit
// 63 gives digit 64.
std::vector<int> Signed_Digits(std::uint64_t c) {
  std::vector<int> digits;
  int carry = 0;
  for (int i = 0; i <= 64; ++i) {
    const int bit = i < 64 ? static_cast<int>((c >> i) & 1) : 0;
    const int next = i < 63 ? static_cast<int>((c >> (i + 1)) & 1) : 0;
    const int sum = bit + carry;
    if (sum == 1) {
      digits.push_back(next ? -1 : 1);
      carry = next;
    } else {
      digits.push_back(0);
      carry = sum == 2 ? 1 : 0;
    }
  }
  while (!digits.empty() && digits.back() == 0) digits.pop_back();
  return digits;
}

// Below 2^62 the nonzero digits are the bits where c and 3c differ, which
// the searches that call this often want fast.
int Multiple_Ops(std::uint64_t c) {
  if (c == 0) return 0;
  int nonzero = 0;
  if (c < (std::uint64_t{1} << 62)) {
    nonzero = static_cast<int>(std::bitset<64>(c ^ (3 * c)).count());
  } else {
    for (const int digit : Signed_Digits(c)) nonzero += digit != 0;
  }
  return 2 * nonzero - 1 - static_cast<int>(c & 1);
}

std::int32_t Append_Multiple(Statement& statement, std::int32_t operand,
                             std::uint64_t c) {
  const std::vector<int> digits = Signed_Digits(c);
  std::int32_t sum = -1;
  for (std::size_t k = digits.size(); k-- > 0;) {
    if (digits[k] == 0) continue;
    const std::int32_t term =
        k == 0 ? operand : Append_Node(statement, Op::Shl, operand, -1, k);
    if (sum < 0)
      sum = term;  // the leading digit is always +1
    else
      sum = Append_Node(statement, digits[k] > 0 ? Op::Add : Op::Sub, sum,
                        term);
  }
  return sum;
}

int Least_Product_Ops(std::uint64_t c) {
  if (c <= 1) return 0;
  int digits = 0;
  for (const int digit : Signed_Digits(c)) digits += digit != 0;
  int adders = 0;
  while ((1 << adders) < digits) ++adders;
  return adders + 1;
}

}  // namespace shiftdiv
