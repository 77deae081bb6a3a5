// What a test needs to call the functions of a generated C file: each one
// behind a pointer of a single type, with a record of whether its own
// argument and result types are the ones the C writer promises.
#ifndef SHIFTDIV_TESTS_GENERATED_SET_H
#define SHIFTDIV_TESTS_GENERATED_SET_H

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <type_traits>

namespace generated {

using Function = std::uint64_t (*)(std::uint64_t);

// The smallest of uint8_t .. uint64_t holding bits bits: the C writer's
// promise for its argument and result types, restated here so that a change
// there is caught rather than copied.
template <int Bits>
using Word = std::conditional_t<
    Bits <= 8, std::uint8_t,
    std::conditional_t<Bits <= 16, std::uint16_t,
                       std::conditional_t<Bits <= 32, std::uint32_t,
                                          std::uint64_t>>>;

template <typename F>
struct Signature;
template <typename R, typename A>
struct Signature<R (*)(A)> {
  using Result = R;
  using Argument = A;
};

// The generated function F called through the one pointer type.
template <auto F>
std::uint64_t Call(std::uint64_t x) {
  using Argument = typename Signature<decltype(F)>::Argument;
  return static_cast<std::uint64_t>(F(static_cast<Argument>(x)));
}

// The same for a signed function, whose pattern argument is sign-extended:
// the conversions go through int64_t, which C++ defines modulo 2^64.
template <auto F>
std::uint64_t Call_Signed(std::uint64_t x) {
  using Argument = typename Signature<decltype(F)>::Argument;
  const auto v = static_cast<std::int64_t>(x);
  return static_cast<std::uint64_t>(
      static_cast<std::int64_t>(F(static_cast<Argument>(v))));
}

template <int Bits>
using Signed_Word = std::make_signed_t<Word<Bits>>;

template <auto F, int In_Bits, int Out_Bits>
constexpr bool Signed_Types_Match() {
  using S = Signature<decltype(F)>;
  return std::is_same<typename S::Argument, Signed_Word<In_Bits>>::value &&
         std::is_same<typename S::Result, Signed_Word<Out_Bits>>::value;
}

template <auto F, int In_Bits, int Out_Bits>
constexpr bool Types_Match() {
  using S = Signature<decltype(F)>;
  return std::is_same<typename S::Argument, Word<In_Bits>>::value &&
         std::is_same<typename S::Result, Word<Out_Bits>>::value;
}

constexpr int Bit_Length(std::uint64_t c) {
  int n = 0;
  for (; c != 0; c >>= 1) ++n;
  return n;
}

// The bits of the largest product, (2^bits - 1) * c, for sets whose
// products fit 64 bits.
constexpr int Product_Bits(std::uint64_t c, int bits) {
  return Bit_Length(((std::uint64_t{1} << bits) - 1) * c);
}

// shiftdiv_approx_<d>_<B>: one function per divisor.
struct Approx_Entry {
  unsigned divisor;
  Function function;
  bool types_match;
};

// shiftdiv_div_<d>_<B> and shiftdiv_mod_<d>_<B>, or for signed input
// shiftdiv_sdiv_<d>_<B> and shiftdiv_smod_<d>_<B>.
struct Exact_Entry {
  std::uint64_t divisor;
  Function quotient;
  Function remainder;
  bool types_match;
};

// shiftdiv_mul_<C>_<B>, whose result type holds the largest product.
struct Multiply_Entry {
  std::uint64_t constant;
  Function product;
  bool types_match;
};

// The functions of one generated file; csv names the same run's figures,
// written beside the C, for the shift sums.
template <typename Entry>
struct Set {
  const char* name;
  int bits;
  const char* csv;
  const Entry* entries;
  std::size_t count;
};

// Test parameters print as the set's name, so that test names stay the same
// from one build to the next.
inline void PrintTo(const Set<Approx_Entry>* set, std::ostream* out) { *out << set->name; }
inline void PrintTo(const Set<Exact_Entry>* set, std::ostream* out) { *out << set->name; }
inline void PrintTo(const Set<Multiply_Entry>* set, std::ostream* out) { *out << set->name; }

// Signed sets are exact sets whose name starts with "signed".
inline bool Is_Signed(const Set<Exact_Entry>& set) {
  return std::string_view(set.name).substr(0, 6) == "signed";
}

}  // namespace generated

// Table rows for a configured set file, one per function name.
#define SHIFTDIV_APPROX_ENTRY(d, bits)                                    \
  {d, &generated::Call<&shiftdiv_approx_##d##_##bits>,                    \
   generated::Types_Match<&shiftdiv_approx_##d##_##bits, bits, bits>()},
#define SHIFTDIV_EXACT_ENTRY(d, bits)                                     \
  {d##ull, &generated::Call<&shiftdiv_div_##d##_##bits>,                  \
   &generated::Call<&shiftdiv_mod_##d##_##bits>,                          \
   generated::Types_Match<&shiftdiv_div_##d##_##bits, bits, bits>() &&    \
       generated::Types_Match<&shiftdiv_mod_##d##_##bits, bits, bits>()},
#define SHIFTDIV_SIGNED_ENTRY(d, bits)                                    \
  {d##ull, &generated::Call_Signed<&shiftdiv_sdiv_##d##_##bits>,          \
   &generated::Call_Signed<&shiftdiv_smod_##d##_##bits>,                  \
   generated::Signed_Types_Match<&shiftdiv_sdiv_##d##_##bits, bits,       \
                                 bits>() &&                               \
       generated::Signed_Types_Match<&shiftdiv_smod_##d##_##bits, bits,   \
                                     bits>()},
#define SHIFTDIV_MULTIPLY_ENTRY(c, bits)                                  \
  {c##ull, &generated::Call<&shiftdiv_mul_##c##_##bits>,                  \
   generated::Types_Match<&shiftdiv_mul_##c##_##bits, bits,               \
                          generated::Product_Bits(c##ull, bits)>()},

#endif  // SHIFTDIV_TESTS_GENERATED_SET_H
