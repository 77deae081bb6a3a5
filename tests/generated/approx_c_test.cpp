// The C that shiftdiv writes for shift sums, compiled into this program and
// run: every function must compute the sum its figures describe, and its
// result minus floor(x / d) must stay within the printed quotient_error and
// reach both printed extremes at the printed x. Widths up to 16 bits are
// tried on every x, so the printed x are also checked to be the smallest
// attaining each extreme; wider ones at the extremes, at edges and on a few
// million pseudo-random x.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "generated_set.h"

namespace generated {
#define SHIFTDIV_SET(name) extern const Set<Approx_Entry> name;
#include "approx_sets.inc"
#undef SHIFTDIV_SET
}  // namespace generated

namespace {

using generated::Approx_Entry;
using Approx_Set = generated::Set<Approx_Entry>;

const Approx_Set* const all_sets[] = {
#define SHIFTDIV_SET(name) &generated::name,
#include "approx_sets.inc"
#undef SHIFTDIV_SET
};

struct Figures {
  int bits = 0;
  std::vector<int> shifts;  // signed: -5 subtracts x >> 5
  std::int64_t min = 0, max = 0;
  std::uint64_t min_at = 0, max_at = 0;
};

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  std::string field;
  while (std::getline(in, field, separator)) fields.push_back(field);
  return fields;
}

// The CSV, columns found by their heading so that an added column is no
// matter; a missing one leaves the map empty and fails the test.
std::map<unsigned, Figures> Read_Figures(const std::string& path) {
  std::map<unsigned, Figures> figures;
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) return figures;
  const std::vector<std::string> heading = Split(line, ',');
  auto column = [&heading](const std::string& name) {
    for (std::size_t i = 0; i < heading.size(); ++i) {
      if (heading[i] == name) return i;
    }
    return heading.size();
  };
  const std::size_t divisor = column("divisor"), bits = column("bits"),
                    shifts = column("shifts"),
                    min = column("quotient_error_min"),
                    min_at = column("quotient_error_min_at"),
                    max = column("quotient_error_max"),
                    max_at = column("quotient_error_max_at");
  for (std::size_t c : {divisor, bits, shifts, min, min_at, max, max_at}) {
    if (c == heading.size()) return figures;
  }
  while (std::getline(in, line)) {
    const std::vector<std::string> field = Split(line, ',');
    if (field.size() != heading.size()) return {};
    Figures f;
    f.bits = std::stoi(field[bits]);
    std::istringstream shift_list(field[shifts]);
    for (int s; shift_list >> s;) f.shifts.push_back(s);
    f.min = std::stoll(field[min]);
    f.max = std::stoll(field[max]);
    f.min_at = std::stoull(field[min_at]);
    f.max_at = std::stoull(field[max_at]);
    figures[static_cast<unsigned>(std::stoul(field[divisor]))] = f;
  }
  return figures;
}

// S(x) from the figures alone, in exact signed arithmetic.
std::int64_t Sum(const std::vector<int>& shifts, std::uint64_t x) {
  std::int64_t s = 0;
  for (int shift : shifts) {
    const int k = shift < 0 ? -shift : shift;
    const std::int64_t term = k >= 64 ? 0 : static_cast<std::int64_t>(x >> k);
    s += shift < 0 ? -term : term;
  }
  return s;
}

// The function's result minus floor(x / d); the function must also return
// S(x) itself, which counts as a mismatch otherwise.
struct Tally {
  std::uint64_t mismatches = 0, first_mismatch = 0;
  std::int64_t min = std::numeric_limits<std::int64_t>::max();
  std::int64_t max = std::numeric_limits<std::int64_t>::min();
  std::uint64_t min_at = 0, max_at = 0;

  std::int64_t Add(const Approx_Entry& e, const Figures& f, std::uint64_t x) {
    const std::uint64_t got = e.function(x);
    const std::int64_t sum = Sum(f.shifts, x);
    if (sum < 0 || got != static_cast<std::uint64_t>(sum)) {
      if (mismatches++ == 0) first_mismatch = x;
    }
    const std::int64_t q = static_cast<std::int64_t>(got) -
                           static_cast<std::int64_t>(x / e.divisor);
    if (q < min) min = q, min_at = x;
    if (q > max) max = q, max_at = x;
    return q;
  }
};

void Check_Every_X(const Approx_Entry& e, const Figures& f) {
  Tally t;
  for (std::uint64_t x = 0; x < (std::uint64_t{1} << f.bits); ++x) t.Add(e, f, x);
  EXPECT_EQ(t.mismatches, 0u) << "d = " << e.divisor
                              << ": result is not the sum of its shifts, first at x = "
                              << t.first_mismatch;
  EXPECT_EQ(std::make_tuple(t.min, t.min_at, t.max, t.max_at),
            std::make_tuple(f.min, f.min_at, f.max, f.max_at))
      << "d = " << e.divisor
      << ": (min, min_at, max, max_at) measured over every x vs printed";
}

void Check_Samples(const Approx_Entry& e, const Figures& f, std::mt19937_64& random) {
  const std::uint64_t top = (std::uint64_t{1} << f.bits) - 1;
  ASSERT_LE(f.min_at, top);
  ASSERT_LE(f.max_at, top);
  Tally extremes;
  EXPECT_EQ(extremes.Add(e, f, f.min_at), f.min) << "d = " << e.divisor << " at min_at";
  EXPECT_EQ(extremes.Add(e, f, f.max_at), f.max) << "d = " << e.divisor << " at max_at";
  EXPECT_EQ(extremes.mismatches, 0u) << "d = " << e.divisor;

  std::vector<std::uint64_t> xs = {0, top, top - e.divisor};
  for (int k = 0; k < f.bits; ++k) {
    const std::uint64_t p = std::uint64_t{1} << k;
    xs.push_back(p);
    xs.push_back(p - 1);
    xs.push_back(p / e.divisor * e.divisor);
    xs.push_back((p - 1) / e.divisor * e.divisor - 1);
  }
  constexpr int samples = 1 << 18;
  for (int i = 0; i < samples; ++i) xs.push_back(random() & top);
  Tally t;
  for (std::uint64_t x : xs) t.Add(e, f, x & top);
  EXPECT_EQ(t.mismatches, 0u) << "d = " << e.divisor
                              << ": result is not the sum of its shifts, first at x = "
                              << t.first_mismatch;
  EXPECT_GE(t.min, f.min) << "d = " << e.divisor << " below the printed minimum at x = "
                          << t.min_at;
  EXPECT_LE(t.max, f.max) << "d = " << e.divisor << " above the printed maximum at x = "
                          << t.max_at;
}

class Generated_Approx_C : public ::testing::TestWithParam<const Approx_Set*> {};

TEST_P(Generated_Approx_C, MatchesPrintedQuotientError) {
  const Approx_Set& set = *GetParam();
  const std::map<unsigned, Figures> figures = Read_Figures(set.csv);
  ASSERT_FALSE(figures.empty()) << "no figures in " << set.csv;
  EXPECT_EQ(figures.size(), set.count) << "rows in " << set.csv;
  std::mt19937_64 random(0x5eed + set.count);
  for (std::size_t i = 0; i < set.count; ++i) {
    const Approx_Entry& e = set.entries[i];
    const auto row = figures.find(e.divisor);
    if (row == figures.end()) {
      ADD_FAILURE() << "no figures for d = " << e.divisor;
      continue;
    }
    const Figures& f = row->second;
    EXPECT_EQ(f.bits, set.bits) << "d = " << e.divisor;
    EXPECT_TRUE(e.types_match) << "d = " << e.divisor
                               << ": argument or result is not the smallest type holding "
                               << set.bits << " bits";
    if (f.bits != set.bits) continue;
    if (set.bits <= 16) {
      Check_Every_X(e, f);
    } else {
      Check_Samples(e, f, random);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, Generated_Approx_C, ::testing::ValuesIn(all_sets),
                         [](const ::testing::TestParamInfo<const Approx_Set*>& info) {
                           return std::string(info.param->name);
                         });

}  // namespace
