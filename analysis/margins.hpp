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
// How the crossings are found. The analysis runs on the loop's shared form
// (analysis/loop_form.hpp): the closed loop, balanced, on its real Schur
// basis, where L_i = T_i / (1 - T_i) with T_i = 1 - S_ii finite on the whole
// axis. |L_i(j w)| = 1 exactly where Re T_i = 1/2 and L_i is real exactly
// where T_i is; both are the zeros of scalar systems of order n in z = -w^2
// on T^2, the imaginary eigenvalues of the level-set Hamiltonian (Boyd,
// Balakrishnan and Kabamba, Math. Control Signals Systems 2, 1989; Bruinsma
// and Steinbuch, Systems & Control Letters 14, 1990) and of the phase pencil
// of L_i(s) - L_i(-s) halved by their +- symmetry, each found by one
// eigenvalue problem of order n (analysis/crossing_search.hpp). A discrete
// loop is first mapped onto a continuous one by the Cayley transform. Each
// eigenvalue near the imaginary axis is then finished on the loop's own
// frequency response: bracketed and bisected to the last bit of w, so no
// crossing depends on a grid. A candidate near which the function does not
// change its sign is dropped: a curve that only touches |L| = 1 or the real
// axis is not counted as crossing it. A critical gain that is zero to
// rounding (T_i = 1 within its error bound: a pole of L_i on the axis, such
// as an integrator at w = 0) bounds no gain, and its point is no phase
// crossover.
// The smallest singular value, 1 / sigma_max(S(w)), is located on a
// logarithmic grid, each local minimum refined by Brent's method, and the
// result certified by the level-set Hamiltonian of S a relative 1e-8 beyond
// it: when that has eigenvalues on the imaginary axis, the minimum is sought
// again from their frequencies. The minimum's value is then exact to about
// 1e-8 relative, its frequency to about 1e-5 relative (the function is flat
// at its minimum); at a pole of L on the axis it is the limit there.
// The inputs, the frequencies and the refinements run on the machine's cores
// (analysis/parallel.hpp), with the same bits on any number of threads.
//
// Throws AnalysisError (analysis/analysis_error.hpp) when the loop closed
// with k = 1 is not stable: margins are defined for a stable loop only;
// what checkLoop throws for a malformed loop. minimumReturnDifference(L)
// takes an unstable closed loop as well.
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
    // real (not a pole of L_i, where it passes through infinity), ascending.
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
