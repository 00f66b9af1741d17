#include "design/verification.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "design/pole_accuracy.hpp"
#include "design/schur_riccati.hpp"
#include "matrix/balance.hpp"
#include "matrix/eigen_decomposition.hpp"
#include "matrix/lyapunov.hpp"

namespace lqr {

namespace {

double const epsilon = std::numeric_limits<double>::epsilon();

Matrix<double> closedLoopOf(RegulatorProblem const& problem, Matrix<double> const& F)
{
    return sum(problem.A, negated(productOf(problem.B, F)));
}

}  // namespace

double symmetryLimit(unsigned const n)
{
    return 16.0 * static_cast<double>(std::max(n, 1u)) * epsilon;
}

DesignVerification verifyDesign(RegulatorProblem const& problem, Matrix<double> const& P,
                                Matrix<double> const& F)
{
    unsigned const n = problem.states();
    if (P.rowCount() != n || P.columnCount() != n || F.rowCount() != problem.inputs() ||
        F.columnCount() != n) {
        throw MatrixException(message::operationVoid);
    }
    if (!allFinite(P) || !allFinite(F)) {
        throw MatrixException(message::nonFiniteEntry);
    }
    RiccatiResidual const residual = riccatiResidualOf(problem, P, F);

    double const normP = frobeniusNorm(P);
    double const asymmetry = frobeniusNorm(sum(P, negated(P.transpose())));
    double const symmetry = normP > 0.0 ? asymmetry / normP : asymmetry;

    Matrix<double> const closedLoop = closedLoopOf(problem, F);
    Matrix<double> balanced = closedLoop.copy();
    balance(balanced);
    double const margin = imaginaryAxisMargin(n, frobeniusNorm(balanced));
    Matrix<Complex<double>> poles(n, 1);
    double abscissa = -HUGE_VAL;
    double stabilityMargin = margin;
    if (n > 0) {
        std::vector<Complex<double>> const values = eigenvaluesOf(closedLoop);
        std::vector<double> realParts(n);
        for (unsigned k = 0; k < n; ++k) {
            poles(static_cast<int>(k), 0) = values[k];
            abscissa = std::max(abscissa, values[k].re);
            realParts[k] = values[k].re;
        }
        if (!(abscissa < -margin)) {
            // Too close to the axis for the normwise margin: each pole by its own
            // accuracy (design/pole_accuracy.hpp).
            stabilityMargin = marginOfEachPole(
                realParts, margin,
                componentwisePoleAccuracy(closedLoop, closedLoopTermSizes(problem.A, problem.B, F),
                                          values));
        }
    }
    return {residual.relative(),
            residualLimitOf(residual, n),
            symmetry,
            symmetryLimit(n),
            abscissa,
            stabilityMargin,
            poles};
}

DesignVerification verifyDesign(Matrix<double> const& A, Matrix<double> const& B,
                                Matrix<double> const& Q, Matrix<double> const& R,
                                Matrix<double> const& P, Matrix<double> const& F,
                                Matrix<double> const& N)
{
    return verifyDesign(prepareProblem(A, B, Q, R, N), P, F);
}

double relativeErrorEstimate(RegulatorProblem const& problem, Matrix<double> const& P,
                             Matrix<double> const& F, double const relativeResidual)
{
    unsigned const n = problem.states();
    if (n == 0) {
        return 0.0;
    }
    Matrix<double> X(0, 0);
    try {
        X = solveContinuousLyapunov(closedLoopOf(problem, F), identityMatrix(n));
    } catch (MatrixException const&) {
        return HUGE_VAL;
    }
    double const normP = frobeniusNorm(P);
    double const terms = riccatiResidualOf(problem, P, F).terms;
    double const absolute = frobeniusNorm(X) * terms * relativeResidual;
    return normP > 0.0 ? absolute / normP : absolute;
}

double relativeErrorEstimate(ScaledProblem const& scaled, Matrix<double> const& P)
{
    Matrix<double> const Ps = scaledSolution(scaled, P);
    Matrix<double> const Fs = gainOf(scaled.problem, Ps);
    return relativeErrorEstimate(scaled.problem, Ps, Fs,
                                 riccatiResidualOf(scaled.problem, Ps, Fs).relative());
}

}  // namespace lqr
