// Trying a division program on inputs: on every input of up to 40 bits (a
// check for the tests and the bench, never how a printed program is
// proven), or on a sample, which the search uses to rank candidates.
#ifndef SHIFTDIV_EXACT_TRIAL_CHECK_H
#define SHIFTDIV_EXACT_TRIAL_CHECK_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/straight_line.h"

namespace shiftdiv {

// Called now and then during a check of every input with the share done.
using Progress = std::function<void(double done)>;

// True when statements q_statement and r_statement are C's x / d and x % d
// (for signed input, as width-bit patterns) at every given input pattern,
// or at every input when inputs is null, with every range rule kept. Uses
// all hardware threads for large sweeps and stops at the first wrong input.
bool Check_Division(const Program& program, std::size_t q_statement,
                    std::size_t r_statement, std::uint64_t divisor,
                    const std::vector<std::uint64_t>* inputs,
                    const Progress& progress = {});

// Multiples of d in [0, largest], each the start of a run of equal
// floor(x / d), where a quotient one too low shows first: the first and
// last few, those next to powers of two below 2^bits, and pseudo-random
// ones.
std::vector<std::uint64_t> Run_Start_Inputs(std::uint64_t divisor,
                                            std::uint64_t largest, int bits);

// At least count inputs in [0, largest]: both ends of the range, the
// neighbourhoods of multiples of d, and pseudo-random inputs.
std::vector<std::uint64_t> Sample_Inputs(std::uint64_t divisor,
                                         std::uint64_t largest,
                                         std::size_t count);

// Patterns (width bits) of negative x of `bits` bits where C's quotient
// steps, x = -j d and one either side, for the j of the first and last
// runs, of the runs next to powers of two and of pseudo-random ones.
std::vector<std::uint64_t> Negative_Step_Inputs(std::uint64_t divisor,
                                                int bits, int width);

// The smallest and largest value of statement r_statement over the given
// inputs of an unsigned program; nullopt when a range rule breaks.
std::optional<std::pair<std::uint64_t, std::uint64_t>> Sampled_Range(
    const Program& program, std::size_t r_statement,
    const std::vector<std::uint64_t>& inputs);

}  // namespace shiftdiv

#endif  // SHIFTDIV_EXACT_TRIAL_CHECK_H
