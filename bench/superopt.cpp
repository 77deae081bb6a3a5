// The fewest operations for floor(x / d) (unsigned) or C's x / d (signed)
// on 8-bit x, by enumerating straight-line programs over a 32-bit work type
// shortest first. Every value is kept as its 256 results, one per x; a
// program is a list of operations on x and earlier values:
//   a << k, a >> k, a >>> k (signed runs only: the sign bit copied in),
//   a + b, a - b, a + c, a & c, a > c (0 or 1, on the unsigned pattern),
// each one operation, constants free of charge. Which constants the
// enumeration tries where (the model whose minimum it claims):
//   - the last operation: any constant (solved for, not enumerated);
//   - the one before a last right shift, a + c: any c for which the sum
//     does not wrap; the one before a last addition or subtraction,
//     a > c: any c;
//   - elsewhere: right shifts by 1..31, left shifts that lose no bit, a + c for |c| <= --add (default 64),
//     a & c for c = 2^j - 1 and c = -2^j (a run of ones at either end),
//     and for a value that is only 0 or all ones any c in [1, 1023];
//     a > c for any c in programs of at most --compare operations
//     (default 4).
// A length is exhausted when every program of that many operations was
// tried, so the first length at which a divisor is reached is its minimum
// in this model. Results are checked on all 256 x here; the tool proves
// the programs it takes from its table once more.
//
// Usage: shiftdiv_superopt [--signed] [--most N] [--threads T] [--add C]
//                          [--compare N] [--exhaust N] [--later-add C]
// Lengths up to --exhaust (default all) are tried in full; longer ones up
// to --most with inner added constants of at most --later-add (default 0)
// only, to find programs, not to rule them out. Prints one line per
// divisor d = 2..255:
//   bits,signed,d,least,ops,program
// least: no program in the model is shorter; ops: the program's length
// (0 for none found; a program of least operations is the fewest),
// where program is ';'-separated operations "code a b imm" over value
// indices (0 is x, i the result of operation i): L shl, R shr, S sar,
// A add, U sub (a - b), C add constant, M and constant, G greater.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

constexpr int N = 256;
constexpr int Most_Length = 10;
using Vec = std::array<std::uint32_t, N>;

struct Op {
  char code = 0;
  int a = 0, b = 0;
  std::uint32_t imm = 0;
};

bool Signed_Run = false;
int Add_Range = 64;
int Compare_Length = 4;
// Past this length the runs only look for programs: without inner added
// constants (Later_Add) and masks of a sign (m & c but in the last
// operations), so not every program is tried.
int Exhaust_Length = 8;
int Later_Add = 0;
// From this length on a signed run tries only the last operations of
// Last_Biased, after shifts, additions and subtractions: it finds programs
// of the usual form of a signed quotient, a product of x and a bias for
// each sign, without trying every program.
int Pattern_Length = 99;
bool Progress = false;  // reports each length's progress on stderr

// The sample inputs a fingerprint reads: both ends and a spread between.
constexpr std::array<int, 8> Samples = {0, 255, 1, 128, 127, 200, 77, 31};

std::uint64_t Fingerprint(const std::uint32_t* s) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (int i = 0; i < 8; ++i) h = (h ^ s[i]) * 0x100000001B3ull;
  return h ^ (h >> 31);
}

// A value's key: the fingerprint of its samples, so equal values have equal
// keys (a full comparison settles equal keys).
std::uint64_t Hash(const Vec& v) {
  std::uint32_t s[8];
  for (int i = 0; i < 8; ++i) s[i] = v[Samples[i]];
  return Fingerprint(s);
}

// A filter before the fingerprint maps: one bit per fingerprint's low bits.
constexpr std::size_t Filter_Bits = std::size_t{1} << 22;
std::vector<bool> filter_print, filter_offset;

struct Target {
  int divisor = 0;
  Vec q{};
  std::uint32_t ors = 0;  // every bit some quotient has
  bool binary = false;    // the quotients are 0 and 1 only
};

std::vector<Target> targets;

// The shortest program found for a target. Of those of one length the one
// whose first operation comes first in the enumeration is kept, so that
// the threads' timing does not change the result.
struct Found {
  std::atomic<int> length{0};
  std::atomic<int> first{0};  // the first operation's index
  std::vector<Op> ops;
};
std::vector<Found> found;  // per target, length 0 while none
std::mutex found_lock;

// The targets still sought at the current length, by fingerprint.
std::vector<int> active;
std::unordered_map<std::uint64_t, std::vector<int>> by_print, by_offset;
std::vector<std::uint32_t> and_masks;

struct State {
  Vec vals[Most_Length + 1];
  std::uint64_t hash[Most_Length + 1];
  Op ops[Most_Length];
  int n = 1;           // values held, x first
  unsigned used = 0;   // bit i: value i is read by a later operation
  int length = 0;      // the program's length being enumerated
  bool partial = false;  // the newest value holds its samples alone
  int first = -1;        // the index of the first operation, if taken
};
bool any_binary = false;  // some target sought has quotients 0 and 1

// Whether target t needs no more search from s: found shorter, or at this
// length from an earlier first operation.
bool Done(const State& s, int t) {
  const int length = found[t].length.load(std::memory_order_relaxed);
  return length != 0 &&
         (length < s.length || found[t].first.load(std::memory_order_relaxed) <= s.first);
}

void Record(const State& s, int t, const std::vector<Op>& last) {
  std::lock_guard<std::mutex> hold(found_lock);
  if (Done(s, t)) return;
  found[t].first = s.first;
  found[t].length = s.length;
  found[t].ops.assign(s.ops, s.ops + (s.n - 1));
  found[t].ops.insert(found[t].ops.end(), last.begin(), last.end());
}

bool Equal(const Vec& a, const Vec& b) { return a == b; }

// Evaluates one operation into out; false for a result not worth keeping.
void Apply(const State& s, const Op& op, Vec& out) {
  const Vec& a = s.vals[op.a];
  switch (op.code) {
    case 'L': for (int i = 0; i < N; ++i) out[i] = a[i] << op.imm; break;
    case 'R': for (int i = 0; i < N; ++i) out[i] = a[i] >> op.imm; break;
    case 'S':
      for (int i = 0; i < N; ++i)
        out[i] = static_cast<std::uint32_t>(static_cast<std::int32_t>(a[i]) >> op.imm);
      break;
    case 'A': { const Vec& b = s.vals[op.b]; for (int i = 0; i < N; ++i) out[i] = a[i] + b[i]; break; }
    case 'U': { const Vec& b = s.vals[op.b]; for (int i = 0; i < N; ++i) out[i] = a[i] - b[i]; break; }
    case 'C': for (int i = 0; i < N; ++i) out[i] = a[i] + op.imm; break;
    case 'M': for (int i = 0; i < N; ++i) out[i] = a[i] & op.imm; break;
    case 'G': for (int i = 0; i < N; ++i) out[i] = a[i] > op.imm; break;
    default: break;
  }
}

// The operation's result at input i alone.
std::uint32_t Eval(const State& s, const Op& op, int i) {
  const std::uint32_t a = s.vals[op.a][i];
  switch (op.code) {
    case 'L': return a << op.imm;
    case 'R': return a >> op.imm;
    case 'S': return static_cast<std::uint32_t>(static_cast<std::int32_t>(a) >> op.imm);
    case 'A': return a + s.vals[op.b][i];
    case 'U': return a - s.vals[op.b][i];
    case 'C': return a + op.imm;
    case 'M': return a & op.imm;
    case 'G': return a > op.imm;
    default: return 0;
  }
}

bool Is_Constant(const Vec& v) {
  for (int i = 1; i < N; ++i)
    if (v[i] != v[0]) return false;
  return true;
}

// The last operations applied to s in turn: recorded for target t where
// they give its quotient.
void Record_If_Right(const State& s, int t, const std::vector<Op>& last) {
  State check = s;
  Vec out{};
  for (const Op& op : last) {
    Apply(check, op, out);
    check.vals[check.n++] = out;
  }
  if (Equal(out, targets[t].q)) Record(s, t, last);
}

// The values before the newest that no operation reads yet.
unsigned Unused(const State& s) {
  unsigned unused = 0;
  for (int i = 0; i < s.n - 1; ++i)
    if (!(s.used >> i & 1)) unused |= 1u << i;
  return unused;
}

// Checks candidate last operations of value `a` through fingerprints.
void Try_Print(const State& s, std::uint64_t print, const Op& last,
               bool offset) {
  const std::vector<bool>& filter = offset ? filter_offset : filter_print;
  if (!filter[print & (Filter_Bits - 1)]) return;
  auto& map = offset ? by_offset : by_print;
  auto it = map.find(print);
  if (it == map.end()) return;
  for (int t : it->second) {
    if (Done(s, t)) continue;
    State scratch = s;
    if (scratch.partial) {
      Apply(scratch, scratch.ops[scratch.n - 2], scratch.vals[scratch.n - 1]);
      scratch.partial = false;
    }
    Vec out;
    Op op = last;
    if (offset) {
      // a + c with c = q(first) - a(first).
      op.imm = targets[t].q[0] - scratch.vals[op.a][0];
    }
    Apply(scratch, op, out);
    if (Equal(out, targets[t].q)) Record(scratch, t, {op});
  }
}

// The last operation, which must read the newest value (a program whose
// newest value nobody reads is one operation shorter, tried before), and
// every other value no operation reads.
void Last_Op(const State& s) {
  const int n = s.n - 1;
  const Vec& v = s.vals[n];
  const unsigned unused = Unused(s);
  std::uint32_t sample[8];
  auto print_of = [&](auto f) {
    for (int i = 0; i < 8; ++i) sample[i] = f(Samples[i]);
    return Fingerprint(sample);
  };
  // Binary operations with a partner w.
  for (int w = 0; w < n; ++w) {
    if (unused & ~(1u << w)) continue;
    const Vec& b = s.vals[w];
    Try_Print(s, print_of([&](int i) { return v[i] + b[i]; }), Op{'A', n, w, 0}, false);
    Try_Print(s, print_of([&](int i) { return v[i] - b[i]; }), Op{'U', n, w, 0}, false);
    Try_Print(s, print_of([&](int i) { return b[i] - v[i]; }), Op{'U', w, n, 0}, false);
  }
  if (unused) return;
  for (std::uint32_t k = 1; k < 32; ++k) {
    Try_Print(s, print_of([&](int i) { return v[i] >> k; }), Op{'R', n, 0, k}, false);
    if (Signed_Run)
      Try_Print(s, print_of([&](int i) {
                  return static_cast<std::uint32_t>(static_cast<std::int32_t>(v[i]) >> k);
                }), Op{'S', n, 0, k}, false);
  }
  Try_Print(s, print_of([&](int i) { return v[i] - v[0]; }), Op{'C', n, 0, 0}, true);
  for (std::uint32_t m : and_masks)
    Try_Print(s, print_of([&](int i) { return v[i] & m; }), Op{'M', n, 0, m}, false);
  // v > c for quotients of 0 and 1: the largest v where q is 0 below the
  // least where it is 1.
  for (int t : any_binary ? active : std::vector<int>{}) {
    if (!targets[t].binary || Done(s, t)) continue;
    std::uint32_t low = 0, high = ~0u;
    for (int i = 0; i < N; ++i)
      (targets[t].q[i] ? high = std::min(high, v[i]) : low = std::max(low, v[i]));
    if (low < high) Record(s, t, {Op{'G', n, 0, low}});
  }
}

// The last two operations where the first one's constant is solved for:
// (a + c) >> k or >>> k, a the newest value, and a +- (w > c).
void Last_Two(const State& s) {
  const int n = s.n - 1;
  const unsigned unused = Unused(s);
  const Vec& v = s.vals[n];
  if (!unused) {
    for (int t : active) {
      if (Done(s, t)) continue;
      const Vec& q = targets[t].q;
      for (int k = 1; k < 32; ++k) {
        // e = q 2^k - v must spread over less than 2^k; as signed values
        // for a signed quotient (arithmetic shift), else unsigned.
        std::int64_t lo = INT64_MAX, hi = INT64_MIN;
        bool fits = true;
        for (int j = 0; j < N && fits; ++j) {
          const int i = j < 8 ? Samples[j] : j;
          const std::int64_t e =
              Signed_Run
                  ? static_cast<std::int64_t>(static_cast<std::int32_t>(q[i])) *
                            (std::int64_t{1} << k) -
                        static_cast<std::int32_t>(v[i])
                  : (static_cast<std::int64_t>(q[i]) << k) - static_cast<std::int64_t>(v[i]);
          lo = std::min(lo, e);
          hi = std::max(hi, e);
          fits = hi - lo < (std::int64_t{1} << k);
        }
        if (!fits) continue;
        // c = hi keeps every v + c in [q 2^k, q 2^k + 2^k).
        const std::int64_t c = hi;
        bool in_range = true;
        for (int i = 0; i < N && in_range; ++i) {
          const std::int64_t sum =
              (Signed_Run ? static_cast<std::int64_t>(static_cast<std::int32_t>(v[i]))
                          : static_cast<std::int64_t>(v[i])) + c;
          in_range = Signed_Run ? sum >= INT32_MIN && sum <= INT32_MAX
                                : sum >= 0 && sum <= UINT32_MAX;
        }
        if (!in_range) continue;
        Record_If_Right(s, t, {Op{'C', n, 0, static_cast<std::uint32_t>(c)},
                               Op{Signed_Run ? 'S' : 'R', n + 1, 0,
                                  static_cast<std::uint32_t>(k)}});
      }
    }
  }
  // a +- (w > c): the comparison reads w, the sum a.
  for (int a = 0; a <= n; ++a)
    for (int w = 0; w <= n; ++w) {
      const unsigned left = (unused | 1u << n) & ~(1u << a) & ~(1u << w);
      if (left) continue;
      for (int t : active) {
        if (Done(s, t)) continue;
        const Vec& q = targets[t].q;
        for (int sign = 0; sign < 2; ++sign) {
          std::uint32_t low = 0, high = ~0u;
          bool ok = true;
          for (int j = 0; j < N && ok; ++j) {
            const int i = j < 8 ? Samples[j] : j;
            const std::uint32_t d = sign ? s.vals[a][i] - q[i] : q[i] - s.vals[a][i];
            if (d > 1) ok = false;
            else if (d) high = std::min(high, s.vals[w][i]);
            else low = std::max(low, s.vals[w][i]);
            if (low >= high) ok = false;
          }
          if (!ok) continue;
          Record_If_Right(s, t, {Op{'G', w, 0, low}, Op{sign ? 'U' : 'A', a, n + 1, 0}});
        }
      }
    }
}

// Signed runs: the last three or four operations (v + (m & C)) >>> k and
// (v + (m & C) + c) >>> k, m a value that is all ones for negative x and 0
// otherwise, v the newest value, C and c solved for: a bias for each sign.
void Last_Biased(const State& s, int ops) {
  const int n = s.n - 1;
  const unsigned unused = Unused(s);
  const Vec& v = s.vals[n];
  for (int m = 0; m <= n; ++m) {
    if (m == n || (unused & ~(1u << m))) continue;
    bool selector = true;
    for (int i = 0; i < N && selector; ++i)
      selector = s.vals[m][i] == (i < 128 ? ~0u : 0u);
    if (!selector) continue;
    for (int t : active) {
      if (Done(s, t)) continue;
      const Vec& q = targets[t].q;
      for (int k = 1; k < 32; ++k) {
        // e = q 2^k - v on each side of 0 must spread over less than 2^k.
        std::int64_t lo[2] = {INT64_MAX, INT64_MAX}, hi[2] = {INT64_MIN, INT64_MIN};
        bool fits = true;
        for (int j = 0; j < N && fits; ++j) {
          const int i = j < 8 ? Samples[j] : j;
          const std::int64_t e =
              static_cast<std::int64_t>(static_cast<std::int32_t>(q[i])) * (std::int64_t{1} << k) -
              static_cast<std::int32_t>(v[i]);
          const int side = i < 128;
          lo[side] = std::min(lo[side], e);
          hi[side] = std::max(hi[side], e);
          fits = hi[side] - lo[side] < (std::int64_t{1} << k);
        }
        if (!fits) continue;
        // c in [hi, lo + 2^k) for x >= 0, c + C likewise for x < 0.
        const std::int64_t top = lo[0] + (std::int64_t{1} << k) - 1;
        if (ops == 3 && !(hi[0] <= 0 && 0 <= top)) continue;
        const std::int64_t c = ops == 3 ? 0 : hi[0];
        if (ops == 4 && c == 0) continue;  // the three-operation form
        const auto big = static_cast<std::uint32_t>(hi[1] - c);
        std::vector<Op> last = {Op{'M', m, 0, big}, Op{'A', n, n + 1, 0}};
        if (ops == 4) last.push_back(Op{'C', n + 2, 0, static_cast<std::uint32_t>(c)});
        last.push_back(Op{'S', n + static_cast<int>(last.size()), 0, static_cast<std::uint32_t>(k)});
        Record_If_Right(s, t, last);
      }
    }
  }
}

int Bit_Length(std::uint32_t v) { return v ? 32 - __builtin_clz(v) : 0; }

std::uint32_t Largest(const Vec& v) { return *std::max_element(v.begin(), v.end()); }

// Tries op as the next operation of s; recurses.
void Extend(State& s, int depth);

// Takes op, whose value s.vals[s.n] holds (only at the samples when
// partial), as the next operation and enumerates on from there.
void Descend(State& s, const Op& op, std::uint64_t hash, int depth, bool partial) {
  const unsigned saved = s.used;
  s.used |= 1u << op.a;
  if (op.code == 'A' || op.code == 'U') s.used |= 1u << op.b;
  s.hash[s.n] = hash;
  s.ops[s.n - 1] = op;
  ++s.n;
  s.partial = partial;
  Extend(s, depth + 1);
  s.partial = false;
  --s.n;
  s.used = saved;
}

void Push(State& s, const Op& op, int depth) {
  Vec& out = s.vals[s.n];
  if (s.length - depth == 2) {
    // The last value before the last operation: its samples first, the
    // whole value only where a fingerprint matches.
    std::uint32_t sample[8];
    bool constant = true;
    for (int i = 0; i < 8; ++i) {
      sample[i] = Eval(s, op, Samples[i]);
      out[Samples[i]] = sample[i];
      constant = constant && sample[i] == sample[0];
    }
    const std::uint64_t h = Fingerprint(sample);
    if (constant) {
      Apply(s, op, out);
      if (Is_Constant(out)) return;
    }
    const int newest = s.n - 1;
    if (newest > 0 && op.a != newest && op.b != newest && h < s.hash[newest])
      return;
    bool repeated = false;
    for (int i = 0; i < s.n; ++i)
      if (s.hash[i] == h) {
        Apply(s, op, out);
        repeated = repeated || s.vals[i] == out;
      }
    if (repeated) return;
    if (any_binary) Apply(s, op, out);
    Descend(s, op, h, depth, !any_binary);
    return;
  }
  Apply(s, op, out);
  if (Is_Constant(out)) return;
  const std::uint64_t h = Hash(out);
  for (int i = 0; i < s.n; ++i)
    if (s.hash[i] == h && s.vals[i] == out) return;
  // Operations that do not read each other run in the order of their
  // values' hashes: one order of each set of independent operations.
  const int newest = s.n - 1;
  if (newest > 0 && op.a != newest && op.b != newest && h < s.hash[newest])
    return;
  Descend(s, op, h, depth, false);
}

// Every operation on the values of s, for the caller to push.
template <typename F>
void Each_Op(const State& s, bool compare, F f) {
  if (s.length >= Pattern_Length) {
    // Products of x, the sign (x >>> 31, x >> 31) and short arithmetic
    // shifts.
    for (int a = 0; a < s.n; ++a) {
      int held = 0;
      std::uint32_t magnitude = 0;
      for (std::uint32_t e : s.vals[a])
        magnitude |= static_cast<std::int32_t>(e) < 0 ? ~e : e;
      held = Bit_Length(magnitude) + 1;
      for (std::uint32_t k = 1; k + held <= 32; ++k) f(Op{'L', a, 0, k});
      for (std::uint32_t k = 1; k <= 8; ++k) f(Op{'S', a, 0, k});
      f(Op{'S', a, 0, 31});
      f(Op{'R', a, 0, 31});
      for (int b = 0; b < a; ++b) {
        f(Op{'A', a, b, 0});
        f(Op{'U', a, b, 0});
        f(Op{'U', b, a, 0});
      }
    }
    return;
  }
  for (int a = 0; a < s.n; ++a) {
    const Vec& v = s.vals[a];
    const int bits = Bit_Length(Largest(v));
    // Left shifts that lose no bit: of the unsigned value, or of the
    // two's complement one in a signed run.
    int held = bits;
    if (Signed_Run) {
      std::uint32_t magnitude = 0;
      for (std::uint32_t e : v)
        magnitude |= static_cast<std::int32_t>(e) < 0 ? ~e : e;
      held = Bit_Length(magnitude) + 1;
    }
    for (std::uint32_t k = 1; k + held <= 32; ++k) f(Op{'L', a, 0, k});
    for (std::uint32_t k = 1; k < static_cast<std::uint32_t>(bits); ++k) f(Op{'R', a, 0, k});
    if (Signed_Run)
      for (std::uint32_t k = 1; k < 32; ++k) f(Op{'S', a, 0, k});
    const int add_range = s.length > Exhaust_Length ? Later_Add : Add_Range;
    for (int c = 1; c <= add_range; ++c) {
      f(Op{'C', a, 0, static_cast<std::uint32_t>(c)});
      f(Op{'C', a, 0, static_cast<std::uint32_t>(-c)});
    }
    bool selector = true;
    for (std::uint32_t e : v) selector = selector && (e == 0 || e == ~0u);
    if (selector) {
      const std::uint32_t most = s.length > Exhaust_Length ? 0 : 1023;
      for (std::uint32_t c = 1; c <= most; ++c) f(Op{'M', a, 0, c});
    } else {
      // Each run of ones narrowed to the bits the value has somewhere,
      // which gives the same results with the smallest constant.
      std::uint32_t ors = 0;
      for (std::uint32_t e : v) ors |= e;
      for (int j = 1; j < 32; ++j)
        for (std::uint32_t run : {(1u << j) - 1, ~((1u << j) - 1)}) {
          const std::uint32_t c = run & ors;
          if (c != 0 && c != ors) f(Op{'M', a, 0, c});
        }
    }
    if (compare) {
      Vec sorted = v;
      std::sort(sorted.begin(), sorted.end());
      for (int i = 0; i + 1 < N; ++i)
        if (sorted[i] != sorted[i + 1]) f(Op{'G', a, 0, sorted[i]});
    }
    for (int b = 0; b < a; ++b) {
      f(Op{'A', a, b, 0});
      f(Op{'U', a, b, 0});
      f(Op{'U', b, a, 0});
    }
  }
}

void Extend(State& s, int depth) {
  const int remaining = s.length - depth;  // operations still to come
  // The values no operation reads, the newest among them; each
  // operation reads at most two of them and leaves one.
  const int count = __builtin_popcount(Unused(s)) + 1;
  if (count > remaining + 1) return;
  if (Signed_Run && (remaining == 3 || remaining == 4)) Last_Biased(s, remaining);
  if (s.length >= Pattern_Length && remaining <= 3) return;
  if (remaining == 1) {
    Last_Op(s);
    return;
  }
  if (remaining == 2) Last_Two(s);
  const bool compare = s.length <= Compare_Length;
  Each_Op(s, compare, [&](const Op& op) { Push(s, op, depth); });
}

void Run_Length(int length, unsigned threads) {
  // The first operations spread over the threads.
  State root;
  root.n = 1;
  root.length = length;
  for (int i = 0; i < N; ++i)
    root.vals[0][i] = Signed_Run ? static_cast<std::uint32_t>(i - 128) : static_cast<std::uint32_t>(i);
  root.hash[0] = Hash(root.vals[0]);
  if (length == 1) {
    Last_Op(root);
    return;
  }
  if (length == 2) Last_Two(root);
  if (Signed_Run && (length == 3 || length == 4)) Last_Biased(root, length);
  std::vector<Op> first;
  Each_Op(root, length <= Compare_Length, [&](const Op& op) { first.push_back(op); });
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      State s = root;
      for (std::size_t i; (i = next++) < first.size();) {
        s.first = static_cast<int>(i);
        Push(s, first[i], 0);
        if (Progress && i % 16 == 0)
          std::fprintf(stderr, "  length %d: %zu of %zu first operations\n", length,
                       i, first.size());
      }
    });
  for (std::thread& t : pool) t.join();
}

std::string Text(const std::vector<Op>& ops) {
  std::string out;
  for (const Op& op : ops) {
    if (!out.empty()) out += ';';
    out += op.code;
    out += ' ' + std::to_string(op.a) + ' ' + std::to_string(op.b) + ' ' +
           std::to_string(op.imm);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int most = 5;
  unsigned threads = 6;
  int first_divisor = 2, last_divisor = 255;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto number = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
    if (arg == "--signed") Signed_Run = true;
    else if (arg == "--most") most = std::min(number(), Most_Length);
    else if (arg == "--threads") threads = static_cast<unsigned>(number());
    else if (arg == "--add") Add_Range = number();
    else if (arg == "--compare") Compare_Length = number();
    else if (arg == "--exhaust") Exhaust_Length = number();
    else if (arg == "--progress") Progress = true;
    else if (arg == "--patterns") Pattern_Length = number();
    else if (arg == "--later-add") Later_Add = number();
    else if (arg == "--from") first_divisor = number();
    else if (arg == "--to") last_divisor = number();
    else {
      std::fprintf(stderr, "usage: %s [--signed] [--most N] [--threads T] [--add C] [--compare N] [--exhaust N] [--later-add C] [--patterns N] [--progress] [--from d] [--to d]\n", argv[0]);
      return 2;
    }
  }
  for (int d = first_divisor; d <= last_divisor; ++d) {
    Target t;
    t.divisor = d;
    for (int i = 0; i < N; ++i) {
      const int x = Signed_Run ? i - 128 : i;
      t.q[i] = static_cast<std::uint32_t>(x / d);
      t.ors |= t.q[i];
    }
    t.binary = true;
    for (std::uint32_t e : t.q) t.binary = t.binary && e <= 1;
    targets.push_back(t);
  }
  found = std::vector<Found>(targets.size());
  // A quotient of 0 everywhere (signed d > 128) is the constant: no
  // operations.
  for (std::size_t t = 0; t < targets.size(); ++t)
    if (Is_Constant(targets[t].q)) found[t].length = -1;
  std::vector<double> seconds(most + 1, 0);
  for (int length = 1; length <= most; ++length) {
    active.clear();
    by_print.clear();
    by_offset.clear();
    and_masks.clear();
    filter_print.assign(Filter_Bits, false);
    filter_offset.assign(Filter_Bits, false);
    for (std::size_t t = 0; t < targets.size(); ++t) {
      if (found[t].length) continue;
      active.push_back(static_cast<int>(t));
      std::uint32_t sample[8], offset[8];
      for (int i = 0; i < 8; ++i) {
        sample[i] = targets[t].q[Samples[i]];
        offset[i] = targets[t].q[Samples[i]] - targets[t].q[0];
      }
      by_print[Fingerprint(sample)].push_back(static_cast<int>(t));
      by_offset[Fingerprint(offset)].push_back(static_cast<int>(t));
      filter_print[Fingerprint(sample) & (Filter_Bits - 1)] = true;
      filter_offset[Fingerprint(offset) & (Filter_Bits - 1)] = true;
      if (std::find(and_masks.begin(), and_masks.end(), targets[t].ors) == and_masks.end())
        and_masks.push_back(targets[t].ors);
    }
    if (active.empty()) break;
    any_binary = false;
    for (int t : active) any_binary = any_binary || targets[t].binary;
    const auto start = std::chrono::steady_clock::now();
    Run_Length(length, threads);
    seconds[length] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int reached = 0;
    for (int t : active) reached += found[t].length == length;
    std::fprintf(stderr, "length %d: %zu sought, %d reached, %.1f s\n", length,
                 active.size(), reached, seconds[length]);
  }
  // Every length up to the last exhausted one was tried in full: no
  // program is shorter than the first length past it, nor than the one
  // found within it.
  const int least_open = std::min(Exhaust_Length, most) + 1;
  for (std::size_t t = 0; t < targets.size(); ++t) {
    const Found& f = found[t];
    const int length = std::max(f.length.load(), 0);
    const int least = f.length == 0 ? least_open : std::min(length, least_open);
    std::printf("8,%s,%d,%d,%d,%s\n", Signed_Run ? "yes" : "no", targets[t].divisor,
                least, length, Text(f.ops).c_str());
  }
  return 0;
}
