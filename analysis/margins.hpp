// Loop margins at the plant input: how much gain, phase and delay each input
// channel tolerates, and how far the return difference stays from singular.
//
//   LoopMargins margins = loopMargins(L);      L from analysis/loop.hpp
//
// For each input i, the scalar loop L_i broken there with the other loops
// closed (singleInputLoop):
//  - the gain margins: the closed loop with L_i scaled by a real k > 0 is
//    stable for k_lower < k < k_upper, the interval around k = 1 bounded by
//    the critical gains k = -1 / L_i(w) at the frequencies where L_i(w) is
//    real and negative (the phase crossovers, and w = 0 and the top
//    frequency); in dB, 20 log10 k, -inf or +inf where no bound exists
//    (a point where |L_i| < 1e-10, a zero of L_i on the axis, bounds
//    nothing: its critical gain would exceed 200 dB);
//  - the phase margin at each gain crossover |L_i(w)| = 1,
//    180 + arg L_i(w) in degrees, wrapped into (-180, 180]; the one of
//    smallest size is reported with its crossover frequency (+inf and NaN
//    when |L_i| never crosses 1);
//  - the delay margin, the smallest delay that turns one crossover onto -1:
//    min over the crossovers of (phase margin in [0, 360) in radians) / w,
//    in seconds (+inf without a crossover), discrete loops included.
// For all inputs together: the smallest singular value of I + L(w) over all
// w, and the frequency where it is reached (+inf for w -> infinity).
//
// Frequencies are in rad/s. A continuous loop is read on s = j w, w >= 0; a
// discrete one on z = e^{j w T}, 0 <= w <= pi / T.
//
// How the crossings are found. |L_i(j w)| = 1 exactly where j w is an
// eigenvalue of the Hamiltonian matrix of the level set (Boyd, Balakrishnan
// and Kabamba, Math. Control Signals Systems 2, 1989; Bruinsma and Steinbuch,
// Systems & Control Letters 14, 1990); L_i(j w) is real exactly where j w is
// a zero of the odd function L_i(s) - L_i(-s), the finite eigenvalues of its
// system pencil, computed by a real shift and inversion. A discrete loop is
// first mapped onto a continuous one by the Cayley transform (bilinearImage).
// Each eigenvalue near the imaginary axis is then finished on the loop's own
// frequency response: bracketed and bisected to the last bit of w, so no
// crossing depends on a grid. A candidate near which the function does not
// change its sign is dropped: a curve that only touches |L| = 1 or the real
// axis is not counted as crossing it.
// The smallest singular value is located on a logarithmic grid (with the
// frequencies of the open- and closed-loop poles among its points), each local
// minimum refined by golden-section search, and the result certified by
// the level-set Hamiltonian of I + L a relative 1e-8 below it: when that has
// eigenvalues on the imaginary axis, the minimum is sought again from their
// frequencies. The minimum's value is then exact to about 1e-8 relative, its
// frequency to about 1e-5 relative (the function is flat at its minimum).
//
// Throws AnalysisError (analysis/analysis_error.hpp) when the loop closed
// with k = 1 is not stable: margins are defined for a stable loop only;
// what checkLoop throws for a malformed loop.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/loop.hpp"

namespace lqr {

struct InputMargins {
    double gainMarginLowerDb;
    double gainMarginUpperDb;
    // The frequency of each critical gain; NaN when the margin is infinite.
    double lowerGainFrequency;
    double upperGainFrequency;
    double phaseMarginDeg;
    double crossoverFrequency;
    double delayMargin;
    // Every frequency with |L_i| = 1, and every one inside (0, top) with L_i
    // real, ascending.
    std::vector<double> gainCrossovers;
    std::vector<double> phaseCrossovers;
};

struct LoopMargins {
    std::vector<InputMargins> inputs;
    double minReturnDifference;
    double minReturnDifferenceFrequency;
};

LoopMargins loopMargins(LoopRealisation const& L);

class LoopForm;
// The same on a loop's shared form (analysis/loop_form.hpp), which has
// checked the loop and its stability: the margins of every input and the
// return difference, and those of one input.
LoopMargins loopMargins(LoopForm const& form);
InputMargins inputMargins(LoopForm const& form, std::uint32_t input);

// The margins of a scalar loop (one input), with its closed loop stable; the
// entry of loopMargins for each single-input loop.
InputMargins scalarLoopMargins(LoopRealisation const& L);

// The smallest singular value of I + L(w) and its frequency.
struct ReturnDifferenceMinimum {
    double value;
    double frequency;
};
ReturnDifferenceMinimum minimumReturnDifference(LoopRealisation const& L);
ReturnDifferenceMinimum minimumReturnDifference(LoopForm const& form);

}  // namespace lqr
