// 128-bit integers for values of 64-bit programs that may pass 64 bits
// before they wrap, and for products of such values with divisors.
#ifndef SHIFTDIV_WIDE_H
#define SHIFTDIV_WIDE_H

namespace shiftdiv {

__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 Wide_Unsigned;

inline Wide Power_Of_Two_Wide(int k) { return static_cast<Wide>(1) << k; }

}  // namespace shiftdiv

#endif  // SHIFTDIV_WIDE_H
