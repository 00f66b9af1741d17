// verifyDesign: checks a regulator design (P, F) for the plant (A, B) and
// the weights (Q, R, N) by three figures, none of which depends on how P was
// found:
//
//  - the relative Riccati residual
//        ||A^T P + P A - W^T W + Q|| / (||Q|| + 2 ||A|| ||P|| + ||W||^2),
//    Frobenius norms, W = L^-1 (B^T P + N^T) with R = L L^T, so that
//    W^T W = (P B + N) R^-1 (B^T P + N^T) = F^T R F (riccatiResidualOf,
//    design/riccati_problem.hpp): the residual against the size of the terms
//    it is made of, none of which grows with a badly scaled or
//    ill-conditioned R, so that the figure cannot be made small by a large
//    denominator (Higham, Accuracy and Stability of Numerical Algorithms, on
//    backward errors of matrix equations; Sun, "Residual bounds of
//    approximate solutions of the algebraic Riccati equation", Numer. Math.
//    76, 1997). The limit is 16 n eps of everything that is rounded in the
//    residual's evaluation (residualLimitOf): 16 n eps, or more where
//    P B + N is small by cancellation, as for a cheap-control gain;
//  - the symmetry of P, ||P - P^T|| / ||P|| (0 for P = 0);
//  - the closed-loop poles, the eigenvalues of A - B F (balancing, Hessenberg
//    form and the Francis iteration, matrix/eigen_decomposition.hpp), and
//    the largest of their real parts: the design is stable when it is below
//    minus the margin imaginaryAxisMargin (design/schur_riccati.hpp) of the
//    balanced closed loop, the margin the diagnoses use too. A pole closer
//    to the axis than that cannot be told from one on it.
#pragma once

#include "design/riccati_problem.hpp"
#include "matrix/matrix.hpp"

namespace lqr {

// The base limit of the relative residual, riccatiResidualLimit(n), is
// declared with the residual (design/riccati_problem.hpp).

// The limit of ||P - P^T|| / ||P||: the methods symmetrise P, so anything
// above the rounding of a P handed in from elsewhere is not a solution.
double symmetryLimit(unsigned n);

struct DesignVerification {
    double relativeResidual;
    double residualLimit;
    double symmetry;
    double symmetryLimit;
    // The largest real part of the closed-loop poles and the margin it has
    // to be below.
    double spectralAbscissa;
    double stabilityMargin;
    // The eigenvalues of A - B F, n x 1.
    Matrix<Complex<double>> closedLoopPoles;

    bool residualPasses() const { return relativeResidual <= residualLimit; }
    bool symmetryPasses() const { return symmetry <= symmetryLimit; }
    bool stable() const { return spectralAbscissa < -stabilityMargin; }
    bool passes() const { return residualPasses() && symmetryPasses() && stable(); }
};

// The three figures of the design of the prepared problem.
DesignVerification verifyDesign(RegulatorProblem const& problem, Matrix<double> const& P,
                                Matrix<double> const& F);

// The same for the plain data, N n x m or 0 x 0 for none. Throws
// MatrixException when the shapes do not fit, R is not positive definite or
// an entry is not finite.
DesignVerification verifyDesign(Matrix<double> const& A, Matrix<double> const& B,
                                Matrix<double> const& Q, Matrix<double> const& R,
                                Matrix<double> const& P, Matrix<double> const& F,
                                Matrix<double> const& N = Matrix<double>(0, 0));

// An estimate of P's relative error, ||P - P*|| / ||P*||: the condition
// estimate of the Riccati equation times the relative residual,
//   kappa = ||X|| (||Q|| + 2 ||A|| ||P|| + ||F|| ||R|| ||F||) / ||P||,
// X the solution of Ac^T X + X Ac + I = 0, whose norm is that of the
// inverse Lyapunov operator of the closed loop, 1 / sep(Ac^T, -Ac) (Byers,
// "Numerical condition of the algebraic Riccati equation", Contemp. Math.
// 47, 1985; Kenney and Hewer, 1990). Infinity when the closed loop is not
// stable.
double relativeErrorEstimate(RegulatorProblem const& problem, Matrix<double> const& P,
                             Matrix<double> const& F, double relativeResidual);

// The estimate of a solution P of the problem measured in the units of scaled, the problem
// in units of like size (scaledByStates, design/riccati_problem.hpp): with P~ = T P T and
// its gain F~ = F T exact scalings, the estimate has the condition of the problem in those
// units, not of the units the data came in. The designs' estimate.
double relativeErrorEstimate(ScaledProblem const& scaled, Matrix<double> const& P);

}  // namespace lqr
