// The register stages of one division's hardware: those --stages asks
// for, or with --clock the fewest whose every stage fits the clock on the
// fabric's estimate (Fit_Clock); and the sentences that give each stage's
// delay in the comment above it.
#ifndef SHIFTDIV_DIVISION_STAGES_H
#define SHIFTDIV_DIVISION_STAGES_H

#include <string>
#include <vector>

#include "cli/writer.h"
#include "core/exact/exact_division.h"

namespace shiftdiv {

struct Division_Stages {
  Hardware hardware;  // as given, its stages those the clock needs
  bool fits = true;   // false: no number of stages fits the clock
  // Made for a fabric, pipelined or for a clock: each stage's estimated
  // delay between registers (Stage_Delays_Ps); else empty.
  std::vector<int> stage_ps;
  int fastest_ps = 0;  // with a clock: the shortest period reachable
};

Division_Stages Stages_Of(const Hardware& hardware,
                          const Exact_Division& division);

// The comment lines after Fabric_Text, each led by "\n": "From register
// to register, x through 2 banks to q and r, stages of an estimated 7.4,
// 7.1 and 6.9 ns." and, with a clock, "For 100 MHz (10.0 ns), the fewest
// register stages whose every stage fits: 2." Empty without stage delays.
std::string Stage_Delay_Text(const Division_Stages& stages);

// The usage error of a clock no stages reach: "--clock 300: ... reaches at
// most 212.7 MHz on iCE40 by its estimate, with up to 64 register stages".
std::string Unreachable_Clock_Text(const Division_Stages& stages,
                                   const Exact_Division& division);

// The fastest clock a period allows, in MHz rounded down to a tenth, so
// that a clock of that figure fits.
double Fastest_Mhz(int period_ps);

}  // namespace shiftdiv

#endif  // SHIFTDIV_DIVISION_STAGES_H
