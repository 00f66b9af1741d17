// checkSeparation: the poles of the LQG loop, computed from the loop itself
// and checked against the separation principle.
//
// With the regulator u = -F xh on the estimate of an estimator of gain L,
// the loop of the plant and the estimator has, in the states [x; xh], the
// system matrix
//
//     M = [[A, -B F], [L C_m, A - B F - L C_m]],
//
// the same in continuous time and for the discrete predictor. In the states
// [x; x - xh] it is block triangular, [[A - B F, B F], [0, A - L C_m]], so
// that its 2n eigenvalues are those of the regulator, A - B F, and of the
// estimator, A - L C_m: the separation principle. The same holds for a
// controller with integrators beside the estimate (integral action): in
// [x; xi; x - xh] the loop is block triangular with the blocks of the
// augmented design's loop and of the estimator, so its 2n + p eigenvalues
// are theirs. checkSeparation takes M as the closed loop's own system matrix
// (closeLoop, system/closed_loop.hpp), computes its eigenvalues, matches each
// to the nearest unmatched one of the regulator's and the estimator's poles,
// and reports the largest distance relative to ||M|| (Frobenius).
//
// The tolerance: a simple eigenvalue of M moves by about its condition
// number times eps ||M|| under rounding; a pole that the regulator and the
// estimator share makes a double eigenvalue of M, often defective, that
// moves by about sqrt(eps) ||M||. separationTolerance is well above both,
// and well below the O(1) relative distances of a loop assembled wrongly
// (a block of the wrong sign, or a gain that is not the one designed).
#pragma once

#include "matrix/matrix.hpp"

namespace lqr {

inline constexpr double separationTolerance = 1e-6;

struct SeparationCheck {
    // The eigenvalues of M, 2n x 1 (2n + p with integrators), in the eigen
    // solver's order.
    Matrix<Complex<double>> loopPoles = Matrix<Complex<double>>(0, 0);
    // The largest distance of a loop pole from the design pole matched to
    // it, relative to ||M||.
    double largestMismatch = 0.0;

    bool holds() const { return largestMismatch <= separationTolerance; }
};

// The check of the loop matrix M ((2n + p) x (2n + p) with p integrators),
// given the regulator's poles (eigenvalues of A - B F, or of Aa - Ba [Kx Ki]
// with integrators, n + p of them) and the estimator's (of A - L C_m, n x 1).
// Throws MatrixException when the counts do not fit, and what the eigen
// solver throws.
SeparationCheck checkSeparation(Matrix<double> const& M,
                                Matrix<Complex<double>> const& regulatorPoles,
                                Matrix<Complex<double>> const& estimatorPoles);

}  // namespace lqr
