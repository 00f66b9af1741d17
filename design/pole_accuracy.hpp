// How far each computed pole of a closed loop may be from the true one, as the units of
// the states make no difference, for the stability checks of the designs.
//
// The checks' first margin is normwise: a backward stable eigen solver gives the
// eigenvalues of M + E with ||E|| of a few units of rounding of ||M|| (balanced), so a
// pole closer to the axis (or to the unit circle) than that cannot be told from one on it.
// For a loop whose entries span many orders of magnitude that bound is far too wide for
// its small poles: the integrator beside a fast mode, [[0, 1], [-1, -a]], has the poles
// -1/a and about -a, and the normwise margin of about eps a swallows -1/a from a = 10^8
// on, though every entry of the loop, and so its small pole, is known to the last digits.
// The componentwise accuracy of a simple eigenvalue lambda with right and left eigenvectors
// x and y (M x = lambda x, y^T M = lambda y^T) under a change of every entry of M by at
// most epsilon times the entry of S (S >= |M| entry by entry: the magnitudes of the terms
// M was formed from) is, to first order,
//
//   epsilon |y|^T S |x| / |y^T x|
//
// (the componentwise condition number of the eigenvalue, Geurts, "A contribution to the
// theory of condition", Numer. Math. 39, 1982), the same in any diagonal scaling of the
// states. epsilon is the rounding of the loop's formation, 16 n eps, plus the
// componentwise backward error of the computed pair,
//   max_i |(M x - lambda x)_i| / (S |x|)_i,
// so that a pole the solver did not find to its componentwise accuracy gets the margin it
// deserves; beyond sqrt(eps) the pair is no eigenpair to the first order the bound rests
// on, and the pole's accuracy is infinite. A defective or nearly defective eigenvalue (y^T x near
// zero) has a margin that no design can pass; the checks then keep the normwise one, the smaller of
// the two being a valid bound.
#pragma once

#include <vector>

#include "matrix/matrix.hpp"

namespace lqr {

// The componentwise accuracy of each of the poles (eigenvalues of M, as eigenvaluesOf
// gives them, in their order), for the magnitudes S of the terms M was formed from;
// infinity for a pole whose eigenvectors could not be found.
std::vector<double> componentwisePoleAccuracy(Matrix<double> const& M, Matrix<double> const& S,
                                              std::vector<Complex<double>> const& poles);

// The margin of a stability check by each pole's own accuracy: with f_i the poles'
// figures (real parts, or moduli in discrete time) and m_i = min(normwise,
// componentwise_i), the margin m with max f + m = max (f_i + m_i), so that "max f + m
// below the limit" says that every pole is below it by its own accuracy.
double marginOfEachPole(std::vector<double> const& figures, double normwise,
                        std::vector<double> const& componentwise);

// The sizes of the terms A - B F is formed from, |A| + |B| |F| entry by entry.
Matrix<double> closedLoopTermSizes(Matrix<double> const& A, Matrix<double> const& B,
                                   Matrix<double> const& F);

}  // namespace lqr
