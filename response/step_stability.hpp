// Whether the closed-loop run (response/closed_loop_run.hpp) stays bounded
// at its step, decided before the run.
//
// The run holds u = -F x over each step of length h and advances x by RK4,
// which makes one step a linear map x -> M x of the state,
//
//   M = R(hA) - h S(hA) B F,
//   R(z) = 1 + z + z^2/2 + z^3/6 + z^4/24,   S(z) = 1 + z/2 + z^2/6 + z^3/24,
//
// and the run is bounded exactly when the spectral radius of M is at most 1.
// stepMap forms M column by column with the run's own step from the unit
// vectors, so M holds what the run does, not a formula of it.
//
// For the scalar test equation x' = lambda x the same step multiplies x by
// R(h lambda): RK4 is stable for h lambda inside the region |R(z)| <= 1,
// which crosses the negative real axis at -2.785 and the imaginary axis at
// +-2.828i (Hairer and Wanner, Solving Ordinary Differential Equations II,
// section IV.2). As h shrinks, M tends to R(h (A - B F)), so the closed-loop
// poles tell which step would do: the longest step that keeps h lambda
// inside the region for every pole, found along each pole's direction.
#pragma once

#include <complex>
#include <string>

#include "matrix/matrix.hpp"

namespace lqr {

// |z| of the boundary of RK4's stability region along the direction of
// angle (arg z, radians), the first r > 0 with |R(r e^(i angle))| > 1;
// 0 for a direction into the right half-plane, where every step grows.
double rk4StabilityRadius(double angle);

// The longest step h that keeps h lambda inside RK4's stability region, and
// the pole that sets it; step is 0 when some pole is not in the open left
// half-plane, infinite when there are no poles. A pole at 0 to rounding
// (within 64 eps of the largest pole's size) is a constant mode, which RK4
// keeps at any step, and sets no limit.
struct PoleStepLimit {
    double step;
    std::complex<double> pole;
};
PoleStepLimit rk4PoleStepLimit(Matrix<Complex<double>> const& poles);

// M, the map of one step of the run (A n x n, B n x m, F m x n).
Matrix<double> stepMap(Matrix<double> const& A, Matrix<double> const& B, Matrix<double> const& F,
                       double step);

// The spectral radius of a square matrix with finite entries, from its
// eigenvalues (eigenvaluesOf, matrix/eigen_decomposition.hpp); throws what
// that throws.
double spectralRadius(Matrix<double> const& M);

// A run longer than this many steps is not allowed (app/design_file/design_file.hpp keeps
// runs to a million steps); a spectral radius up to 1 + boundedGrowthSlack
// grows the state by less than e^(10^6 x 10^-9), 0.1 %, over such a run, and
// counts as bounded: the computed radius of a map whose true radius is 1 -
// 10^-14 (a slow pole) may come out a few units in the last place above 1.
inline constexpr double boundedGrowthSlack = 1e-9;

// Empty when the run of this step stays bounded; otherwise why not, as a
// clause for an error message: the growth of one step (the spectral radius
// of M above 1 + boundedGrowthSlack, or M not finite), the fastest
// closed-loop pole where the step puts it outside RK4's region, and a step
// that keeps the run bounded (checked on its own map). Empty, too, when the
// eigen solver cannot decide: the run's own finiteness check still guards it.
std::string unboundedRunReason(Matrix<double> const& A, Matrix<double> const& B,
                               Matrix<double> const& F, double step);

// For a run that stopped being finite: the fastest closed-loop pole and a
// step that keeps the run bounded, where the step puts that pole outside
// RK4's region; empty otherwise, or when the poles cannot be computed.
std::string poleStepAdvice(Matrix<double> const& A, Matrix<double> const& B,
                           Matrix<double> const& F, double step);

}  // namespace lqr
