#include "cli/code_names.h"

#include <algorithm>

#include "cli/number_text.h"

namespace shiftdiv {

std::string Code_Name(const char* what, std::uint64_t n, int bits) {
  return std::string("shiftdiv_") + what + "_" + Number_Text(n) + "_" +
         Number_Text(bits);
}

std::string C_Type(int bits, bool is_signed) {
  return (is_signed ? "int" : "uint") + Number_Text(C_Width(bits)) + "_t";
}

namespace {

constexpr std::size_t Block = 4096;  // bytes of names a block holds

// 64-bit FNV-1a.
std::size_t Hash(std::string_view text) {
  std::uint64_t hash = 14695981039346656037u;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211u;
  }
  return static_cast<std::size_t>(hash);
}

}  // namespace

bool Written_Names::Insert(std::string_view name) {
  if (2 * (count_ + 1) > slots_.size()) Grow();
  std::uint32_t& slot = slots_[Find(name)];
  if (slot != 0) return false;
  slot = Store(name);
  ++count_;
  return true;
}

// The slot holding name, or the empty one where it would go.
std::size_t Written_Names::Find(std::string_view name) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = Hash(name) & mask;
  while (slots_[i] != 0 && Name(slots_[i]) != name) i = (i + 1) & mask;
  return i;
}

// A slot is 1 + where its name starts: its block times Block, plus its
// offset there.
std::string_view Written_Names::Name(std::uint32_t slot) const {
  return std::string_view(blocks_[(slot - 1) / Block].get() + (slot - 1) % Block);
}

std::uint32_t Written_Names::Store(std::string_view name) {
  const std::size_t size = name.size() + 1;
  if (blocks_.empty() || used_ + size > Block) {
    // A name longer than a block has a block of its own.
    blocks_.emplace_back(new char[std::max(Block, size)]);
    used_ = 0;
  }
  char* to = blocks_.back().get() + used_;
  name.copy(to, name.size());
  to[name.size()] = '\0';
  const auto slot =
      static_cast<std::uint32_t>(1 + (blocks_.size() - 1) * Block + used_);
  used_ = size > Block ? Block : used_ + size;
  return slot;
}

void Written_Names::Grow() {
  std::vector<std::uint32_t> old(slots_.empty() ? 32 : 2 * slots_.size(), 0);
  old.swap(slots_);
  for (const std::uint32_t slot : old)
    if (slot != 0) slots_[Find(Name(slot))] = slot;
}

}  // namespace shiftdiv
