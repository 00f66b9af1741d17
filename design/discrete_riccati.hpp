// The discrete algebraic Riccati equation of the regulator x[k+1] = A x[k] + B u[k] with
// the cost sum of x'Qx + u'Ru + 2x'Nu,
//
//   P = A'PA - (A'PB + N) (R + B'PB)^-1 (B'PA + N') + Q,
//
// its gain F = (R + B'PB)^-1 (B'PA + N') of u = -F x, and the methods that solve it:
//
//  - solveDiscreteRiccatiByDoubling: the structure-preserving doubling algorithm (SDA) of E. K.-W.
//  Chu,
//    H.-Y. Fan, W.-W. Lin and C.-S. Wang, "Structure-preserving algorithms for periodic
//    discrete-time algebraic Riccati equations", Int. J. Control 77 (2004); convergence:
//    W.-W. Lin and S.-F. Xu, SIAM J. Matrix Anal. Appl. 28 (2006). On the cross-free form
//    (A~ = A - B R^-1 N', Q~ = Q - N R^-1 N', G = B R^-1 B', which has the same P):
//        W = I + G_k H_k,  A_k+1 = A_k W^-1 A_k,  G_k+1 = G_k + A_k W^-1 G_k A_k',
//        H_k+1 = H_k + A_k' H_k W^-1 A_k,   A_0 = A~, G_0 = G, H_0 = Q~.
//    H_k is the Riccati difference equation's value after 2^k steps from P = 0: it
//    converges quadratically to the stabilising solution when (A~, Q~) is detectable and
//    the symplectic pencil has no eigenvalue on the unit circle. It needs no inverse of A,
//    only of W, whose eigenvalues are those of I + G H with G, H positive semi-definite.
//    Cost: about 8 n^3 multiply-adds a step, ten to thirty steps.
//  - solveDiscreteRiccatiByNewton: the Newton iteration of G. A. Hewer, "An iterative technique for
//  the
//    computation of the steady state gains for the discrete optimal regulator", IEEE
//    Trans. Autom. Control 16 (1971), from a stabilising gain F_0: P_j solves the Stein
//    equation (A - B F_j)' P_j (A - B F_j) - P_j + Q - N F_j - F_j' N' + F_j' R F_j = 0,
//    F_j+1 = gain(P_j). Every F_j is stabilising and P_j decreases monotonically to the
//    stabilising solution, quadratically near it; it needs neither detectability nor an
//    invertible A. The starting gain comes from the doubling algorithm on the problem
//    with Q~ + delta I, which is detectable.
//  - refineDiscreteRiccati: Newton steps P <- P + X, (A - B F)' X (A - B F) - X + Res(P) = 0, F the
//  gain
//    of P, while they reduce the residual: the last digits of either method's P.
//
// The Stein equations are solved by solveDiscreteLyapunov (matrix/lyapunov.hpp,
// Bartels-Stewart on the real Schur form); a Newton step whose closed loop makes the
// equation singular (lambda_i lambda_j = 1) ends the refinement, and Hewer's iteration.
#pragma once

#include <vector>

#include "matrix/matrix.hpp"

namespace lqr {

// The data of one problem, with N an n x m matrix (zero for no cross weight).
struct DiscreteRiccatiProblem {
    Matrix<double> A;
    Matrix<double> B;
    Matrix<double> Q;
    Matrix<double> R;
    Matrix<double> N;
};

// The problem with the shapes checked (A n x n, B n x m, Q n x n, R m x m, N n x m or
// 0 x 0 for none, n >= 1): throws MatrixException "Operatiorn void!!" when they do not fit.
DiscreteRiccatiProblem discreteRiccatiProblem(Matrix<double> const& A, Matrix<double> const& B,
                                              Matrix<double> const& Q, Matrix<double> const& R,
                                              Matrix<double> const& N);

// The same problem in other units of the states, x = T x~ with T diagonal (t its
// diagonal, powers of two, so that every scaled entry is exact):
//   A~ = T^-1 A T,  B~ = T^-1 B,  Q~ = T Q T,  N~ = T N,  R~ = R,
// whose solution is P~ = T P T (scaledSolution, design/riccati_problem.hpp) and gain
// F~ = F T.
DiscreteRiccatiProblem scaledBy(DiscreteRiccatiProblem const& p, std::vector<double> const& t);

// The units in which the methods start: those that balance the symplectic pencil's
// pattern, the units symplecticUnits (design/riccati_problem.hpp) finds for
// [A~ -G; -Q~ -A~'] of the cross-free form (A~ = A - B R^-1 N', G = B R^-1 B',
// Q~ = Q - N R^-1 N'), whose off-diagonal blocks are those of the pencil
// [A~ 0; -Q~ I] - z [I G; 0 A~']. Balanced units are the same whatever units the data
// came in, to a power of two. All ones when a block is not finite.
std::vector<double> balancedUnits(DiscreteRiccatiProblem const& p);

// F = (R + B'PB)^-1 (B'PA + N'). Throws "Operatiorn void!! ; Invert matrix not exist" when
// R + B'PB is singular.
Matrix<double> discreteGain(DiscreteRiccatiProblem const& p, Matrix<double> const& P);

// The residual of P in the closed-loop form for the gain F,
//   (A - B F)' P (A - B F) - P + Q - N F - F' N' + F' R F,
// which is the Riccati residual of P when F is P's gain, and exceeds it by
// (F - gain)' (R + B'PB) (F - gain) otherwise.
Matrix<double> discreteRiccatiResidual(DiscreteRiccatiProblem const& p, Matrix<double> const& P,
                                       Matrix<double> const& F);

// The stabilising solution by the doubling algorithm, symmetric. Throws DesignError when
// the iteration breaks down or does not converge within its limit of steps (the pencil
// has an eigenvalue on or next to the unit circle); MatrixException when R is singular.
Matrix<double> solveDiscreteRiccatiByDoubling(DiscreteRiccatiProblem const& p);

// The stabilising solution by Hewer's iteration from a stabilising gain that the doubling
// algorithm finds for the regularised problem. Throws DesignError when no stabilising
// start is found or the iteration does not converge.
Matrix<double> solveDiscreteRiccatiByNewton(DiscreteRiccatiProblem const& p);

// P refined by Newton steps while they reduce the residual (at most a few): the result is
// never worse than P. Stops at a step whose Stein equation cannot be solved.
Matrix<double> refineDiscreteRiccati(DiscreteRiccatiProblem const& p, Matrix<double> const& P);

}  // namespace lqr
