// checkSeparation: the poles of the LQG loop, computed from the loop itself
// in its separated form, and checked against the separation principle.
//
// With the regulator u = -F xh on the estimate of an estimator of gain L,
// the loop of the plant and the estimator has, in the states [x; xh], the
// system matrix
//
//     M = [[A, -B F], [L C_m, A - B F - L C_m]],
//
// the same in continuous time and for the discrete predictor. In the states
// [x; e], e = x - xh the estimation error, it is block triangular,
//
//     [[A - B F, B F], [0, A - L C_m]],
//
// so that its 2n eigenvalues are those of the regulator, A - B F, and of the
// estimator, A - L C_m: the separation principle. The same holds for a
// controller with integrators beside the estimate (integral action): in
// [x; xi; e] the loop is block triangular with the blocks of the augmented
// design's loop and of the estimator. M itself is ill-conditioned where the
// two sets of poles are close (a small pole of M can be off by a percent
// where the blocks give it to the last digits), so checkSeparation takes the
// closed loop's own M (closeLoop, system/closed_loop.hpp), changes it to the
// separated coordinates (sums of its entries, each rounded once), and
//  - takes the loop's poles from the two diagonal blocks, each on its own;
//  - measures the coupling, the block below the diagonal that is zero in
//    exact arithmetic, relative to ||M|| (Frobenius): a few roundings of the
//    entries when the loop is the design's, O(1) when it is assembled
//    wrongly (a block of the wrong sign, a gain that is not the one
//    designed);
//  - matches each block's poles to the nearest unmatched one of the
//    design's (the state feedback's, the estimator's), the largest distance
//    relative to that block's norm: a simple pole moves by its condition
//    number times eps, a multiple one by about sqrt(eps), both far below
//    separationTolerance.
#pragma once

#include "matrix/matrix.hpp"
#include "system/closed_loop.hpp"

namespace lqr {

inline constexpr double separationTolerance = 1e-6;
inline constexpr double couplingTolerance = 1e-10;

struct SeparationCheck {
    // The eigenvalues of the separated form's diagonal blocks, 2n x 1 (2n + p
    // with integrators): the state feedback's block first, then the
    // estimator's, each in the eigen solver's order.
    Matrix<Complex<double>> loopPoles = Matrix<Complex<double>>(0, 0);
    // The largest distance of a loop pole from the design pole matched to
    // it, relative to the norm of the pole's block.
    double largestMismatch = 0.0;
    // The norm of the block of the separated form that must be zero,
    // relative to ||M||.
    double coupling = 0.0;

    bool holds() const
    {
        return largestMismatch <= separationTolerance && coupling <= couplingTolerance;
    }
};

// The check of the closed loop of a law on an estimate, given the state
// feedback's poles (eigenvalues of A - B F, or of Aa - Ba [Kx Ki] with
// integrators, n + p of them) and the estimator's (of A - L C_m, n x 1).
// Throws MatrixException when the loop has no estimator or the counts do not
// fit, and what the eigen solver throws.
SeparationCheck checkSeparation(ClosedLoop const& loop, Matrix<Complex<double>> const& statePoles,
                                Matrix<Complex<double>> const& estimatorPoles);

}  // namespace lqr
