// --clock: the stages chosen are the fewest whose every stage fits the
// clock on the fabric's model, tried one number of stages at a time; the
// comments and the JSON carry each stage's delay; a clock no stages reach
// is a usage error that names the fastest one.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/division_stages.h"
#include "cli/pipeline.h"
#include "core/exact/exact_division.h"
#include "core/exact/fabric_division.h"
#include "command_line_run.h"

namespace shiftdiv {
namespace {

struct Request {
  std::uint64_t divisor;
  int bits;
  bool is_signed;
  Fabric fabric;
  Architecture arch;
  double mhz;
};

const Request Requests[] = {
    {3, 32, false, Fabric::Ice40, Architecture::Auto, 100},
    {7, 16, false, Fabric::Ice40, Architecture::Auto, 200},
    {1000, 32, false, Fabric::Ice40, Architecture::Auto, 50},
    {100, 32, false, Fabric::Ice40, Architecture::Shift_Add, 100},
    {10, 32, true, Fabric::Ice40, Architecture::Auto, 62.5},
    {10, 32, false, Fabric::Xilinx7, Architecture::Auto, 300},
    {1000, 64, false, Fabric::Xilinx7, Architecture::Shift_Add, 150},
};

Exact_Division Made(const Request& r) {
  return For_Fabric(Find_Exact_Division(r.divisor, r.bits, r.is_signed),
                    r.fabric, r.arch);
}

bool All_Fit(const std::vector<int>& stage_ps, double mhz) {
  for (const int ps : stage_ps)
    if (ps * mhz > 1e6) return false;
  return true;
}

std::string Label(const Request& r) {
  return std::to_string(r.divisor) + " " + std::to_string(r.bits) + " " +
         Fabric_Name(r.fabric) + " " + std::to_string(r.mhz);
}

// Every number of stages below the one chosen has a stage too slow for
// the clock, by the same model; the chosen one has none, and its delays
// are those the hardware's layout gives.
TEST(Clock, ChoosesTheFewestStagesWhoseStagesAllFit) {
  for (const Request& r : Requests) {
    const Exact_Division division = Made(r);
    const std::vector<Fabric_Output> ports = Fabric_Ports(division);
    const Clock_Fit fit = Fit_Clock(division.program, ports, r.fabric, r.mhz);
    ASSERT_TRUE(fit.fits) << Label(r);
    for (int n = 0; n < fit.stages; ++n)
      EXPECT_FALSE(
          All_Fit(Stage_Delays_Ps(division.program, n, ports, r.fabric), r.mhz))
          << Label(r) << " at " << n << " stages";
    const std::vector<int> chosen =
        Stage_Delays_Ps(division.program, fit.stages, ports, r.fabric);
    EXPECT_TRUE(All_Fit(chosen, r.mhz)) << Label(r);
    EXPECT_EQ(fit.stage_ps, chosen) << Label(r);
    EXPECT_EQ(chosen.size(), static_cast<std::size_t>(fit.stages) + 1)
        << Label(r);
    // With rst, one stage at least.
    const Clock_Fit one =
        Fit_Clock(division.program, ports, r.fabric, r.mhz, 1);
    EXPECT_EQ(one.stages, std::max(1, fit.stages)) << Label(r);
  }
}

// The fastest clock is that of the most stages; a little faster fits none.
TEST(Clock, NamesTheFastestClockOfTheModel) {
  for (const Request& r : Requests) {
    const Exact_Division division = Made(r);
    const std::vector<Fabric_Output> ports = Fabric_Ports(division);
    std::vector<int> most =
        Stage_Delays_Ps(division.program, Most_Stages, ports, r.fabric);
    const int longest = *std::max_element(most.begin(), most.end());
    const Clock_Fit fit =
        Fit_Clock(division.program, ports, r.fabric, 1e6 / longest * 1.01);
    EXPECT_FALSE(fit.fits) << Label(r);
    EXPECT_EQ(fit.fastest_ps, longest) << Label(r);
    EXPECT_TRUE(
        Fit_Clock(division.program, ports, r.fabric, Fastest_Mhz(longest)).fits)
        << Label(r);
  }
}

// "7.8, 7.8 and 7.8 ns" of a comment as picoseconds rounded to tenths.
std::string Tenths(const std::vector<int>& ps) {
  std::string text;
  for (std::size_t i = 0; i < ps.size(); ++i) {
    if (i > 0) text += i + 1 == ps.size() ? " and " : ", ";
    const int tenths = (ps[i] + 50) / 100;
    text += std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
  }
  return text + " ns";
}

TEST(Clock, CommentsAndJsonCarryEachStagesDelay) {
  const Request r{3, 32, false, Fabric::Ice40, Architecture::Auto, 150};
  const Exact_Division division = Made(r);
  const Clock_Fit fit =
      Fit_Clock(division.program, Fabric_Ports(division), r.fabric, r.mhz);
  ASSERT_GT(fit.stages, 0);
  const std::vector<std::string> base = {"-e",     "-b",    "32",
                                         "--fpga", "ice40", "3"};
  auto run = [&](std::vector<std::string> more) {
    more.insert(more.begin(), base.begin(), base.end());
    return Shiftdiv(more);
  };
  const std::string stages = "x through " + std::to_string(fit.stages) +
                             " bank" + (fit.stages == 1 ? "" : "s") +
                             " to q and r, stages of an estimated " +
                             Tenths(fit.stage_ps);
  for (const char* format : {"verilog", "vhdl"}) {
    const Outcome clocked = run({"--clock", "150", "-f", format});
    EXPECT_EQ(clocked.status, 0) << format << clocked.err;
    EXPECT_NE(clocked.out.find(stages), std::string::npos)
        << format << clocked.out;
    EXPECT_NE(
        clocked.out.find("For 150 MHz (6.7 ns), the fewest register stages "
                         "whose every stage fits: " +
                         std::to_string(fit.stages) + "."),
        std::string::npos)
        << format;
    EXPECT_EQ(clocked.out.find("ns path"), std::string::npos) << format;
    // --stages N: the same hardware and stage delays, without the clock.
    const Outcome staged =
        run({"--stages", std::to_string(fit.stages), "-f", format});
    EXPECT_NE(staged.out.find(stages), std::string::npos) << format;
    EXPECT_EQ(staged.out.find("ns path"), std::string::npos) << format;
    EXPECT_EQ(staged.out.find("For 150 MHz"), std::string::npos) << format;
  }
  const Outcome json = run({"--clock", "150", "-f", "json"});
  std::string ns;
  for (const int ps : fit.stage_ps) {
    std::ostringstream number;
    number << ps / 1000.0;
    ns += (ns.empty() ? "" : ",") + number.str();
  }
  EXPECT_NE(json.out.find("\"stages\":" + std::to_string(fit.stages) +
                          ",\"stage_ns\":[" + ns + "]"),
            std::string::npos)
      << json.out;
  // Without a clock, the JSON is as it was.
  EXPECT_EQ(run({"-f", "json"}).out.find("stage_ns"), std::string::npos);
}

TEST(Clock, AClockNoStagesReachIsAUsageError) {
  const Outcome o = Shiftdiv({"-e", "-b", "32", "--fpga", "ice40", "--clock",
                              "1000", "-f", "verilog", "3"});
  EXPECT_EQ(o.status, Status_Usage);
  EXPECT_EQ(o.out, "");
  const std::string lead =
      "shiftdiv: --clock 1000: floor(x / 3) and x mod 3 on unsigned 32-bit x "
      "reaches at most ";
  ASSERT_EQ(o.err.rfind(lead, 0), 0u) << o.err;
  const std::string mhz =
      o.err.substr(lead.size(), o.err.find(' ', lead.size()) - lead.size());
  EXPECT_EQ(o.err.substr(lead.size() + mhz.size()),
            " MHz on iCE40 by its estimate, with up to 64 register stages\n");
  // Nothing is written when any divisor misses the clock, even after one
  // that meets it.
  const Outcome two = Shiftdiv({"-e", "-b", "32", "--fpga", "ice40", "--clock",
                                "180", "-f", "json", "3", "1000"});
  EXPECT_EQ(two.status, Status_Usage);
  EXPECT_EQ(two.out, "");
  EXPECT_NE(two.err.find("--clock 180: floor(x / 1000)"), std::string::npos)
      << two.err;
  // That fastest clock itself is taken.
  EXPECT_EQ(Shiftdiv({"-e", "-b", "32", "--fpga", "ice40", "--clock", mhz, "-f",
                      "json", "3"})
                .status,
            0)
      << mhz;
}

}  // namespace
}  // namespace shiftdiv
