// verifyDiscreteDesign: checks a discrete-time regulator design (P, F) for the plant
// x[k+1] = A x[k] + B u[k] and the cost sum of x'Qx + u'Ru + 2x'Nu by figures none of
// which depends on how P was found. Every figure is measured in the units of the
// solution, x = T x~ with T(i, i) = P(i, i)^(-1/2) to a power of two (solutionUnits,
// design/riccati_problem.hpp; 1 where P(i, i) is not positive), in which P~ = T P T has a
// diagonal of about one: a state whose cost is 10^20 and one whose cost is 1 weigh alike
// there, so that the figures see an error in either (in the units of the data, the
// Frobenius norm of P is that of its largest block, and an O(1) error in its smallest
// block is below the rounding of the largest). Scaling by powers of two is exact, so that
// the figures are those of the data's own arithmetic:
//
//  - the relative residual of P in the closed-loop form of the Riccati equation
//    (design/discrete_riccati.hpp), with A_F = A - B F,
//        ||A_F' P A_F - P + Q - N F - F' N' + F' R F|| /
//        (|| |A_F|' |P| |A_F| || + ||P|| + ||Q|| + 2 || |N| |F| || + || |F|' |R| |F| ||),
//    Frobenius norms in the solution's units, |X| the entries' magnitudes: the residual
//    against the terms it is summed from, entry by entry, so that a large entry of A_F is
//    paired only with the entries of P it multiplies (the norms' product
//    ||A_F||^2 ||P|| would pair a gain of 10^10 with a cost of 10^20 that never meet,
//    and let any P pass). The closed-loop form is the Stein equation that makes P the
//    cost of the loop that F closes; its terms do not cancel each other for a P that is
//    not a solution, as the terms A'PA and A'PB (R + B'PB)^-1 B'PA of the Riccati form do
//    when R is small against B'PB (then they agree for every P). It adds
//    (F - F_P)' (R + B'PB) (F - F_P) for a gain F other than P's own gain F_P;
//  - the relative gain residual ||(R + B'PB) F - (B'PA + N')|| /
//    (||R + B'PB|| ||F|| + ||B'PA + N'||), in the same units: F is the gain of P to first
//    order;
//  - the symmetry of P, ||P - P'|| / ||P|| (0 for P = 0);
//  - the closed-loop poles, the eigenvalues z of A - B F, and their spectral radius: the
//    design is stable when it is below 1 by more than the accuracy of the computed poles,
//    discreteStabilityTolerance(n, closedLoopTerms), where closedLoopTerms is the size of
//    the terms A - B F is formed from, || |A| + |B| |F| || in the solution's units: their
//    rounding moves the poles of the loop by that much, whatever the loop's own size.
//    A gain that cancels a fast mode (A(0, 0) = 10^15 against B F of 10^15) closes a loop
//    that double precision cannot form, and its poles cannot be told inside the circle;
//  - an estimate of P's relative error: ||X|| (max(||Res||, n eps terms) + g) / ||P|| in
//    the solution's units, X the solution of the Stein equation A_F' X A_F - X + I = 0
//    (the norm of the inverse Stein operator of the closed loop, as the continuous
//    design's estimate, design/verification.hpp), Res the residual above, never taken
//    below the rounding of its own evaluation (a refined P's computed residual is often
//    far below it, the true one is not), and g = eps^2 || |F|' |S| |F| ||
//    (S = R + B'PB) what the rounding of F alone adds to the cost of the loop it closes,
//    (dF)' S (dF) for dF of one unit of rounding in each entry of F: the residual of any
//    P in double precision is at least about that, and it is large where S is, for a
//    gain that cancels a fast mode. Infinity when the closed loop is not stable.
//
// The limits are the continuous design's base limits for n states
// (design/riccati_problem.hpp, design/verification.hpp), the residual's raised by g:
// 16 n eps + 4 g / terms.
#pragma once

#include <string>

#include "design/verification.hpp"
#include "matrix/matrix.hpp"

namespace lqr {

struct DiscreteRiccatiProblem;

// The margin below 1 that the spectral radius must keep: 16 n eps max(1, terms), a few
// times the rounding error of the entries of A - B F formed from terms of that size
// (closedLoopTerms) and of eigenvalues computed by a backward stable method.
double discreteStabilityTolerance(unsigned n, double closedLoopTerms);

struct DiscreteDesignVerification {
    double relativeResidual = 0.0;
    double gainResidual = 0.0;
    double symmetry = 0.0;
    // The largest modulus of the closed-loop poles, and the margin below 1 it must keep.
    double spectralRadius = 0.0;
    double stabilityTolerance = 0.0;
    // The eigenvalues of A - B F, n x 1.
    Matrix<Complex<double>> closedLoopPoles{0, 0};
    // The limit of the residuals, 16 n eps raised by what the rounding of F adds, and the
    // limit of the symmetry, symmetryLimit(n).
    double residualLimit = 0.0;
    double symmetryLimit = 0.0;
    // The size of the terms that A - B F is formed from, || |A| + |B| |F| || in the units
    // of the solution, on which stabilityTolerance rests.
    double closedLoopTerms = 0.0;
    // The estimate of P's relative error, ||P - P*|| / ||P*|| in the units of the
    // solution (accuracyNote, design/discrete_regulator.hpp, words it).
    double relativeErrorEstimate = 0.0;

    bool residualPasses() const { return relativeResidual <= residualLimit; }
    bool gainPasses() const { return gainResidual <= residualLimit; }
    bool symmetryPasses() const { return symmetry <= symmetryLimit; }
    bool stable() const { return spectralRadius < 1.0 - stabilityTolerance; }
    bool passes() const { return residualPasses() && gainPasses() && symmetryPasses() && stable(); }
};

// The figures of the design. Throws MatrixException when R + B'PB is singular, and what
// the eigen solver throws for the closed-loop poles.
DiscreteDesignVerification verifyDiscreteDesign(DiscreteRiccatiProblem const& problem,
                                                Matrix<double> const& P, Matrix<double> const& F);

// Why a verification failed, in words with its figure; empty when it passed.
std::string verificationFailure(DiscreteDesignVerification const& verification);

}  // namespace lqr
