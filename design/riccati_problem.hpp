// RegulatorProblem: a continuous-time regulator problem prepared once for
// every method of the design and for its verification.
//
// For dx/dt = A x + B u and the cost integral of x^T Q x + u^T R u +
// 2 x^T N u the stabilising solution P of
//
//   A^T P + P A - (P B + N) R^-1 (B^T P + N^T) + Q = 0
//
// gives the gain F = R^-1 (B^T P + N^T) of u = -F x. With the substitutions
//
//   Ac = A - B R^-1 N^T,  G = B R^-1 B^T,  Qc = Q - N R^-1 N^T
//
// the equation is Ac^T P + P Ac - P G P + Qc = 0, whose Hamiltonian is
//
//   H = [ Ac   -G    ]
//       [ -Qc  -Ac^T ].
//
// R is factored once, R = L L^T (Cholesky), and every use of R^-1 goes
// through L: G = W^T W with W = L^-1 B^T and N R^-1 N^T = V^T V with
// V = L^-1 N^T, both symmetric and semi-definite by construction whatever
// R's condition; the gain is a solve with L and L^T, never a product with an
// explicit inverse. The weights are symmetrised, (Q + Q^T) / 2 and
// (R + R^T) / 2: a weight formed by a script is symmetric only to the
// rounding of its last bits, and the equation is that of its symmetric part.
#pragma once

#include <vector>

#include "matrix/cholesky.hpp"
#include "matrix/matrix.hpp"

namespace lqr {

struct RegulatorProblem {
    Matrix<double> A;
    Matrix<double> B;
    Matrix<double> Q;  // symmetrised
    Matrix<double> R;  // symmetrised
    Matrix<double> N;  // n x m, zero when the cost has no cross term
    bool hasCrossWeight;
    Cholesky factor;   // of R
    Matrix<double> H;  // the Hamiltonian above, 2n x 2n

    unsigned states() const { return A.rowCount(); }
    unsigned inputs() const { return B.columnCount(); }
};

// The problem of (A, B, Q, R, N), N n x m or 0 x 0 for none. Throws
// MatrixException "Operatiorn void!!" when the shapes do not fit, the
// library's not-positive-definite text when R's Cholesky factorisation
// breaks down, and the non-finite-entry text when an entry is not finite;
// DesignError when the Hamiltonian of finite data overflows.
RegulatorProblem prepareProblem(Matrix<double> const& A, Matrix<double> const& B,
                                Matrix<double> const& Q, Matrix<double> const& R,
                                Matrix<double> const& N);

// The same problem in other units of the states, x = T x~ with T diagonal,
// its entries powers of two (so that every scaled entry is exact):
//   A~ = T^-1 A T,  B~ = T^-1 B,  Q~ = T Q T,  N~ = T N,  R~ = R,
// whose solution is P~ = T P T and gain F~ = F T. T is chosen so that the
// Hamiltonian is balanced by a symplectic scaling diag(T^-1, T): from the
// scaling D = diag(D1, D2) that balances H (matrix/balance.hpp),
// T = sqrt(D1 D2^-1) rounded to a power of two (Benner, "Symplectic
// balancing of Hamiltonian matrices", SIAM J. Sci. Comput. 22, 2001, for
// the idea). The scaled problem has the same eigenvalues and its entries
// of like size where the plant's units make them differ by orders of
// magnitude; the methods and the Newton refinement work on it, and P is
// carried back.
struct ScaledProblem {
    RegulatorProblem problem;
    std::vector<double> t;  // T's diagonal
};
ScaledProblem scaledByStates(RegulatorProblem const& problem);

// The scaling T that gives a solution near P a diagonal of about one,
// T(i, i) = P(i, i)^(-1/2) to a power of two (1 where P(i, i) is not
// positive): the units in which Newton's method refines P.
ScaledProblem scaledBySolution(RegulatorProblem const& problem, Matrix<double> const& P);

// The problem in the units of the given diagonal t of T.
ScaledProblem scaledBy(RegulatorProblem const& problem, std::vector<double> t);

// P = T^-1 P~ T^-1, and P~ = T P T.
Matrix<double> unscaledSolution(ScaledProblem const& scaled, Matrix<double> const& Ps);
Matrix<double> scaledSolution(ScaledProblem const& scaled, Matrix<double> const& P);
// The same for T's diagonal t; the discrete design's units are the same kind.
Matrix<double> unscaledSolution(std::vector<double> const& t, Matrix<double> const& Ps);
Matrix<double> scaledSolution(std::vector<double> const& t, Matrix<double> const& P);

// The diagonals of the two scalings above, for the Hamiltonian H (2n x 2n) of a
// problem, and for a solution P: T = sqrt(D1 D2^-1) from the scaling D = diag(D1, D2)
// that balances H; T(i, i) = P(i, i)^(-1/2), each to a power of two.
std::vector<double> symplecticUnits(Matrix<double> const& H);
std::vector<double> solutionUnits(Matrix<double> const& P);

// F = R^-1 (B^T P + N^T), by the Cholesky factor.
Matrix<double> gainOf(RegulatorProblem const& problem, Matrix<double> const& P);

// The Riccati residual of P,
//   A^T P + P A - W^T W + Q,  W = L^-1 (B^T P + N^T)  (R = L L^T),
// in which W^T W = (P B + N) R^-1 (B^T P + N^T) = F^T R F is formed as a
// symmetric semi-definite product, and the size of the terms it is made of,
//   terms = ||Q|| + 2 ||A|| ||P|| + ||W||^2  (Frobenius norms),
// the scale against which it is measured: none of them grows with a badly
// scaled or ill-conditioned R (a cheap control R = 1e-20 has F of 1e10 and
// W^T W of 1). P B + N may be small only by cancellation (a gain far above
// the plant's own scale, as in cheap control): the rounding of its
// evaluation, about eps ||P|| ||B|| ||F||, then bounds how small the
// residual can be computed; evaluationScale = terms +
// 2 || (|P| |B| + |N|) |F| || (elementwise absolute values) is the size of
// everything that is rounded on the way.
struct RiccatiResidual {
    Matrix<double> residual;
    double norm;
    double terms;
    double evaluationScale;
    double relative() const { return terms > 0.0 ? norm / terms : norm; }
};
RiccatiResidual riccatiResidualOf(RegulatorProblem const& problem, Matrix<double> const& P,
                                  Matrix<double> const& F);

// The base limit of the relative residual for n states, 16 n eps: the
// rounding of the residual's own evaluation with room to spare, where
// nothing cancels. A design's own limit (DesignVerification::residualLimit)
// is this one scaled by what is rounded in its evaluation. A solution that
// is off by a relative delta in a well-conditioned problem gives a figure of
// about delta.
double riccatiResidualLimit(unsigned n);

// The limit of the relative residual: 16 n eps of everything that is rounded
// in its evaluation, relative to the terms, 16 n eps (evaluationScale /
// terms); 16 n eps where P B + N needs no cancellation.
double residualLimitOf(RiccatiResidual const& residual, unsigned n);

// X Y, the plain product in row order (i, k, j), for the design's n x n work.
Matrix<double> productOf(Matrix<double> const& X, Matrix<double> const& Y);
// X^T Y without forming X^T.
Matrix<double> transposedProductOf(Matrix<double> const& X, Matrix<double> const& Y);
// (P + P^T) / 2.
Matrix<double> symmetricPart(Matrix<double> const& P);

}  // namespace lqr
