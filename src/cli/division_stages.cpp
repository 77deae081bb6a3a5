#include "cli/division_stages.h"

#include <cmath>

#include "cli/descriptions.h"
#include "cli/number_text.h"
#include "cli/pipeline.h"
#include "core/exact/fabric_division.h"

namespace shiftdiv {

namespace {

// "100 MHz (10.0 ns)"
std::string Clock_Text(double mhz) {
  return Number_Text(mhz) + " MHz (" +
         Nanoseconds_Text(static_cast<int>(std::lround(1e6 / mhz))) + " ns)";
}

// "7.4, 7.1 and 6.9 ns"
std::string Delays_Text(const std::vector<int>& ps) {
  std::string text;
  for (std::size_t i = 0; i < ps.size(); ++i) {
    if (i > 0) text += i + 1 == ps.size() ? " and " : ", ";
    text += Nanoseconds_Text(ps[i]);
  }
  return text + " ns";
}

}  // namespace

Division_Stages Stages_Of(const Hardware& hardware,
                          const Exact_Division& division) {
  Division_Stages stages;
  stages.hardware = hardware;
  if (!division.on_fabric) return stages;
  const Fabric fabric = division.on_fabric->fabric;
  const std::vector<Fabric_Output> ports = Fabric_Ports(division);
  if (hardware.clock_mhz) {
    // rst clears the valid bits of the stages: with it, one at least.
    const Clock_Fit fit =
        Fit_Clock(division.program, ports, fabric, *hardware.clock_mhz,
                  hardware.reset ? 1 : 0);
    stages.fits = fit.fits;
    stages.hardware.stages = fit.stages;
    stages.stage_ps = fit.stage_ps;
    stages.fastest_ps = fit.fastest_ps;
  } else if (hardware.stages > 0) {
    stages.stage_ps =
        Stage_Delays_Ps(division.program, hardware.stages, ports, fabric);
  }
  return stages;
}

std::string Stage_Delay_Text(const Division_Stages& stages) {
  if (stages.stage_ps.empty()) return std::string();
  const int n = stages.hardware.stages;
  std::string text = "\nFrom register to register, x " +
                     (n == 0 ? std::string("to q and r, an estimated ")
                             : "through " + Count_Text(n, "bank") +
                                   " to q and r, stages of an estimated ") +
                     Delays_Text(stages.stage_ps) + ".";
  if (stages.hardware.clock_mhz)
    text += "\nFor " + Clock_Text(*stages.hardware.clock_mhz) +
            ", the fewest register stages whose every stage fits" +
            (stages.hardware.reset ? ", one at least for rst: " : ": ") +
            Number_Text(n) + ".";
  return text;
}

double Fastest_Mhz(int period_ps) { return std::floor(1e7 / period_ps) / 10; }

std::string Unreachable_Clock_Text(const Division_Stages& stages,
                                   const Exact_Division& division) {
  const double mhz = stages.hardware.clock_mhz.value_or(0);
  return "--clock " + Number_Text(mhz) + ": " + Exact_Headline(division) +
         " reaches at most " + Number_Text(Fastest_Mhz(stages.fastest_ps)) +
         " MHz on " + Fabric_Title(division.on_fabric->fabric) +
         " by its estimate, with up to " + Number_Text(Most_Stages) +
         " register stages";
}

}  // namespace shiftdiv
