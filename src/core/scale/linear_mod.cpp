#include "core/scale/linear_mod.h"

#include <algorithm>
#include <stdexcept>

namespace shiftdiv {
namespace {

// The least non-negative residue of x mod n, n > 0.
Wide Residue(Wide x, Wide n) {
  const Wide r = x % n;
  return r < 0 ? r + n : r;
}

// x * y mod n for 0 <= x, y < n <= Most_Residue_Modulus, by doubling and
// adding so that no partial value passes 2n.
Wide Multiply_Mod(Wide x, Wide y, Wide n) {
  int top = 0;
  while (top < 127 && (y >> top) != 0) ++top;
  Wide product = 0;
  for (int bit = top - 1; bit >= 0; --bit) {
    product *= 2;
    if (product >= n) product -= n;
    if ((y >> bit) & 1) {
      product += x;
      if (product >= n) product -= n;
    }
  }
  return product;
}

// A t of a residue search with the quotient and residue of A*t by M, so
// that A*t = M*quotient + residue though A*t itself may pass 128 bits.
struct Hit {
  Wide t;
  Wide quotient;
  Wide residue;
};

// The smallest t >= 0 with lo <= A*t mod M <= hi, for 0 <= A < M and
// 0 <= lo <= hi < M, by a descent like Euclid's:
//  - lo == 0: t = 0.
//  - The first multiple of A at or above lo is at most hi: it is the answer,
//    as no smaller multiple reaches lo and none wraps.
//  - 2A > M: A*t mod M lies in [lo, hi], lo > 0, exactly when
//    (M - A)*t mod M lies in [M - hi, M - lo]; M - A < M / 2.
//  - Otherwise no multiple of A lies in [lo, hi], so lo and hi share
//    floor(lo / A) and lo % A <= hi % A. A t with quotient y = floor(A*t / M)
//    has A*t in [M*y + lo, M*y + hi], which holds a multiple of A exactly
//    when (-M*y) mod A lies in [lo % A, hi % A], and -M = A - M % A (mod A).
//    t grows with y, so the smallest y of that search, modulo A <= M / 2,
//    gives the smallest t.
// Each two steps at least halve the modulus. Every t and quotient is below
// its modulus (the residues repeat with that period), so each sum below
// stays under 3M.
std::optional<Hit> Smallest_Multiple_In(Wide A, Wide M, Wide lo, Wide hi) {
  if (lo == 0) return Hit{0, 0, 0};
  if (A == 0) return std::nullopt;
  const Wide first = lo / A + (lo % A != 0 ? 1 : 0);
  if (A * first <= hi) return Hit{first, 0, A * first};
  if (2 * A > M) {
    const std::optional<Hit> mirrored =
        Smallest_Multiple_In(M - A, M, M - hi, M - lo);
    if (!mirrored) return std::nullopt;
    // A*t = M*t - (M - A)*t = M*(t - quotient - 1) + (M - residue), the
    // mirrored residue being at least M - hi > 0.
    return Hit{mirrored->t, mirrored->t - mirrored->quotient - 1,
               M - mirrored->residue};
  }
  const Wide leftover = M % A;
  if (leftover == 0) return std::nullopt;  // every A*t mod M is a multiple of A
  const std::optional<Hit> inner =
      Smallest_Multiple_In(A - leftover, A, lo % A, hi % A);
  if (!inner) return std::nullopt;
  // With y = inner->t and w = inner->residue: (A - leftover)*y =
  // A*quotient + w, so leftover*y + w = A*carry with carry = y - quotient,
  // and M*y + w = A*((M / A)*y + carry). Adding A*floor(lo / A) gives A*t.
  const Wide y = inner->t;
  const Wide carry = y - inner->quotient;
  const Wide block = lo / A;
  return Hit{(M / A) * y + carry + block, y, A * block + inner->residue};
}

// More blocks of records than Greatest_Over_Records can meet (the room
// above the residue at least halves with each): a guard, not a limit.
constexpr int Most_Record_Blocks = 100000;

// A greatest value and the t where it was taken.
struct Best {
  Wide value;
  Wide at;
};

// The greatest of h(t) = t*E + K*r(t), r(t) = (a*t + b) mod N, over t in
// [0, last], for K > 0 and 0 <= a, b < N, and the t attaining it: the
// largest with prefer_largest (E >= 0), else the smallest (E > 0).
//
// As E >= 0, a t is beaten or tied by any later t with a residue at least
// as large, so the largest t of the greatest h is at a record: a t whose
// residue exceeds every residue after it. So is the smallest when E > 0,
// as then the later t beats it outright; for E = 0 it need not be.
//
// Walking down from last, r(t - u) = (r(t) + u*(N - a)) mod N, so the next
// record is u below, u the smallest u >= 1 with u*(N - a) mod N = w in
// [1, N - 1 - r(t)]; the same u and w then repeat while that room stays at
// least w and t stays at least u. Along such a block h changes by
// K*w - u*E a step, so only its ends can hold the greatest value, and of
// tied ends the one the tie rule wants. A block leaves room mod w, under
// room / 2, or ends the walk.
std::optional<Best> Greatest_Over_Records(Wide E, Wide K, Wide a, Wide b,
                                          Wide N, Wide last,
                                          bool prefer_largest) {
  Wide t = last;
  Wide r = Residue(Multiply_Mod(a, last % N, N) + b, N);
  Best best{t * E + K * r, t};
  const Wide step = (N - a) % N;
  for (int block = 0; block < Most_Record_Blocks; ++block) {
    const Wide room = N - 1 - r;
    if (room == 0) return best;
    const std::optional<Hit> gap = Smallest_Multiple_In(step, N, 1, room);
    if (!gap || gap->t > t) return best;
    const Wide steps = std::min(room / gap->residue, t / gap->t);
    t -= steps * gap->t;
    r += steps * gap->residue;
    const Wide value = t * E + K * r;
    // t only falls, so a tie moves the answer only for the smallest t.
    if (value > best.value || (value == best.value && !prefer_largest))
      best = Best{value, t};
  }
  return std::nullopt;
}

// The greatest of f(t) = t*E + K*((a*t + b) mod N) over t in [0, last] and
// the smallest t attaining it, for 0 <= a, b < N, brought to K > 0 and to
// E > 0, or E >= 0 with the tie rule reversed, for Greatest_Over_Records.
std::optional<Best> Greatest(Wide E, Wide K, Wide a, Wide b, Wide N,
                             Wide last) {
  if (K == 0) return E > 0 ? Best{last * E, last} : Best{0, 0};
  Wide offset = 0;
  if (K < 0) {
    // N - 1 - r is the residue of -(a*t + b) - 1, so
    // K*r = K*(N - 1) + |K|*((-a*t + N - 1 - b) mod N).
    offset = K * (N - 1);
    K = -K;
    a = (N - a) % N;
    b = N - 1 - b;
  }
  if (E > 0) {
    const std::optional<Best> top =
        Greatest_Over_Records(E, K, a, b, N, last, false);
    if (!top) return std::nullopt;
    return Best{offset + top->value, top->at};
  }
  // E <= 0: with s = last - t, f = last*E + s*(-E) + K*r, r the residue of
  // (N - a)*s + (a*last + b); the smallest t is the largest s, which
  // the walk finds for E = 0 too.
  const Wide reversed_b = Residue(Multiply_Mod(a, last % N, N) + b, N);
  const std::optional<Best> top =
      Greatest_Over_Records(-E, K, (N - a) % N, reversed_b, N, last, true);
  if (!top) return std::nullopt;
  return Best{offset + last * E + top->value, last - top->at};
}

// Whether |v| * n < Linear_Mod_Product_Limit, for n >= 0.
bool Product_Within_Limit(Wide v, Wide n) {
  if (n == 0) return true;
  const Wide_Unsigned magnitude =
      v < 0 ? -static_cast<Wide_Unsigned>(v) : static_cast<Wide_Unsigned>(v);
  return magnitude <=
         static_cast<Wide_Unsigned>((Linear_Mod_Product_Limit - 1) / n);
}

}  // namespace

std::optional<Wide> First_In_Residue_Range(Wide a, Wide b, Wide m, Wide lo,
                                           Wide hi) {
  if (m <= 0 || m > Most_Residue_Modulus)
    throw std::invalid_argument(
        "First_In_Residue_Range: modulus outside (0, 2^120]");
  lo = std::max<Wide>(lo, 0);
  hi = std::min<Wide>(hi, m - 1);
  if (lo > hi) return std::nullopt;
  a = Residue(a, m);
  b = Residue(b, m);
  if (lo <= b && b <= hi) return Wide{0};
  // (a*t + b) mod m lies in [lo, hi] exactly when a*t mod m lies in
  // [lo - b, hi - b] taken mod m; with b outside [lo, hi] that range neither
  // wraps nor holds 0.
  const Wide shift = b < lo ? -b : m - b;
  const std::optional<Hit> hit =
      Smallest_Multiple_In(a, m, lo + shift, hi + shift);
  if (!hit) return std::nullopt;
  return hit->t;
}

std::optional<Linear_Mod_Extremes> Extremes_Of_Linear_Mod(Wide E, Wide K,
                                                          Wide P, Wide Q,
                                                          Wide N, Wide last) {
  if (N < 1 || N > Most_Linear_Mod_Modulus || last < 0 ||
      last > Most_Linear_Mod_Last)
    return std::nullopt;
  if (!Product_Within_Limit(E, last) || !Product_Within_Limit(K, N))
    return std::nullopt;
  const Wide a = Residue(P, N);
  const Wide b = Residue(Q, N);
  if (last == 0) return Linear_Mod_Extremes{K * b, K * b, 0, 0};
  // The least of f is minus the greatest of -f, at the same smallest t.
  const std::optional<Best> high = Greatest(E, K, a, b, N, last);
  const std::optional<Best> low = Greatest(-E, -K, a, b, N, last);
  if (!high || !low) return std::nullopt;
  return Linear_Mod_Extremes{-low->value, high->value, low->at, high->at};
}

}  // namespace shiftdiv
