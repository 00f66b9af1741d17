#include "design/discrete_riccati.hpp"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "design/design_error.hpp"
#include "design/riccati_problem.hpp"
#include "matrix/lu_decomposition.hpp"
#include "matrix/lyapunov.hpp"
#include "matrix/row_products.hpp"

namespace lqr {

namespace {

// Doubling steps before the iteration counts as not converging: step k covers 2^k steps
// of the Riccati difference equation, and the error falls as rho^(2^k) for the closed
// loop's spectral radius rho, so that 1 - rho = 1e-12 takes about 45 steps.
constexpr int maxDoublingSteps = 64;
// Newton steps of the refinement: each one squares the error while the conditioning
// allows; two or three reach the rounding level.
constexpr int maxRefinementSteps = 4;
// Steps of Hewer's iteration from a stabilising gain that may be far from the optimum.
constexpr int maxNewtonSteps = 60;

double const epsilon = std::numeric_limits<double>::epsilon();

// The cross-free form of the problem: A~ = A - B R^-1 N', G = B R^-1 B', Q~ = Q - N R^-1 N'.
struct CrossFree {
    Matrix<double> A;
    Matrix<double> G;
    Matrix<double> Q;
};

CrossFree crossFree(DiscreteRiccatiProblem const& p)
{
    LuDecomposition const lu(p.R);
    Matrix<double> const RinvBt = lu.solve(p.B.transpose());
    Matrix<double> const RinvNt = lu.solve(p.N.transpose());
    return {difference(p.A, p.B * RinvNt), symmetricPart(p.B * RinvBt),
            symmetricPart(difference(p.Q, p.N * RinvNt))};
}

// The doubling iteration on the cross-free form with the state weight Q; H_k on return.
Matrix<double> doubling(Matrix<double> A, Matrix<double> G, Matrix<double> H)
{
    std::uint32_t const n = A.rowCount();
    Matrix<double> const I = identityMatrix(n);
    for (int step = 0; step < maxDoublingSteps; ++step) {
        LuDecomposition const lu(sum(I, rowProduct(G, H)));
        if (lu.singular()) {
            throw DesignError("the doubling iteration met a singular I + G H");
        }
        Matrix<double> const WinvA = lu.solve(A);
        Matrix<double> const WinvG = lu.solve(G);
        Matrix<double> const nextH =
            symmetricPart(sum(H, transposedProduct(A, rowProduct(H, WinvA))));
        Matrix<double> const nextG =
            symmetricPart(sum(G, productTransposed(rowProduct(A, WinvG), A)));
        Matrix<double> const nextA = rowProduct(A, WinvA);
        double const change = frobeniusNorm(difference(nextH, H));
        double const size = frobeniusNorm(nextH);
        if (!std::isfinite(change) || !std::isfinite(size) || !allFinite(nextG) ||
            !allFinite(nextA)) {
            throw DesignError("the doubling iteration overflowed");
        }
        A = nextA;
        G = nextG;
        H = nextH;
        if (change <= epsilon * size) {
            return H;
        }
    }
    throw DesignError(
        "the doubling iteration did not converge: the symplectic pencil has an eigenvalue on or "
        "next to the unit circle");
}

// One Newton step from P with its gain F: P + X.
Matrix<double> newtonStep(DiscreteRiccatiProblem const& p, Matrix<double> const& P,
                          Matrix<double> const& F, Matrix<double> const& residual)
{
    Matrix<double> const closedLoop = difference(p.A, rowProduct(p.B, F));
    Matrix<double> const X = solveDiscreteLyapunov(closedLoop, residual);
    if (!allFinite(X)) {
        throw DesignError("the Stein equation of a Newton step has no finite solution");
    }
    return symmetricPart(sum(P, X));
}

}  // namespace

DiscreteRiccatiProblem discreteRiccatiProblem(Matrix<double> const& A, Matrix<double> const& B,
                                              Matrix<double> const& Q, Matrix<double> const& R,
                                              Matrix<double> const& N)
{
    std::uint32_t const n = A.rowCount();
    std::uint32_t const m = B.columnCount();
    bool const hasN = N.rowCount() != 0 || N.columnCount() != 0;
    if (n == 0 || A.columnCount() != n || B.rowCount() != n || Q.rowCount() != n ||
        Q.columnCount() != n || R.rowCount() != m || R.columnCount() != m ||
        (hasN && (N.rowCount() != n || N.columnCount() != m))) {
        throw MatrixException(message::operationVoid);
    }
    return {A, B, Q, R, hasN ? N : Matrix<double>(n, m)};
}

DiscreteRiccatiProblem scaledBy(DiscreteRiccatiProblem const& p, std::vector<double> const& t)
{
    int const n = static_cast<int>(p.A.rowCount());
    int const m = static_cast<int>(p.B.columnCount());
    DiscreteRiccatiProblem s{p.A.copy(), p.B.copy(), p.Q.copy(), p.R, p.N.copy()};
    for (int i = 0; i < n; ++i) {
        double const ti = t[static_cast<std::size_t>(i)];
        for (int j = 0; j < n; ++j) {
            double const tj = t[static_cast<std::size_t>(j)];
            s.A(i, j) = p.A(i, j) / ti * tj;
            s.Q(i, j) = p.Q(i, j) * ti * tj;
        }
        for (int j = 0; j < m; ++j) {
            s.B(i, j) = p.B(i, j) / ti;
            s.N(i, j) = p.N(i, j) * ti;
        }
    }
    return s;
}

std::vector<double> balancedUnits(DiscreteRiccatiProblem const& p)
{
    int const n = static_cast<int>(p.A.rowCount());
    CrossFree const c = crossFree(p);
    Matrix<double> H(2 * p.A.rowCount(), 2 * p.A.rowCount());
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            H(i, j) = c.A(i, j);
            H(i, n + j) = -c.G(i, j);
            H(n + i, j) = -c.Q(i, j);
            H(n + i, n + j) = -c.A(j, i);
        }
    }
    if (!allFinite(H)) {
        return std::vector<double>(p.A.rowCount(), 1.0);
    }
    return symplecticUnits(H);
}

Matrix<double> discreteGain(DiscreteRiccatiProblem const& p, Matrix<double> const& P)
{
    Matrix<double> const BtP = transposedProduct(p.B, P);
    return LuDecomposition(sum(p.R, rowProduct(BtP, p.B)))
        .solve(sum(rowProduct(BtP, p.A), p.N.transpose()));
}

Matrix<double> discreteRiccatiResidual(DiscreteRiccatiProblem const& p, Matrix<double> const& P,
                                       Matrix<double> const& F)
{
    Matrix<double> const closedLoop = difference(p.A, rowProduct(p.B, F));
    Matrix<double> const NF = rowProduct(p.N, F);
    Matrix<double> result = transposedProduct(closedLoop, rowProduct(P, closedLoop));
    result = difference(result, P);
    result = sum(result, p.Q);
    result = difference(result, sum(NF, NF.transpose()));
    return sum(result, transposedProduct(F, rowProduct(p.R, F)));
}

Matrix<double> solveDiscreteRiccatiByDoubling(DiscreteRiccatiProblem const& p)
{
    CrossFree const c = crossFree(p);
    return doubling(c.A, c.G, c.Q);
}

Matrix<double> solveDiscreteRiccatiByNewton(DiscreteRiccatiProblem const& p)
{
    // A stabilising start: the gain of the problem with the state weight Q~ + delta I,
    // which makes every mode of A~ observable in the cost.
    CrossFree const c = crossFree(p);
    double const size = frobeniusNorm(c.Q);
    double const delta = size > 0.0 ? size : 1.0;
    Matrix<double> F(0, 0);
    try {
        F = discreteGain(
            p, doubling(c.A, c.G, sum(c.Q, scaled(identityMatrix(p.A.rowCount()), delta))));
    } catch (DesignError const&) {
        std::ostringstream why;
        why << "no stabilising gain to start from: the problem with the state weight Q + " << delta
            << " I has no solution by doubling either";
        throw DesignError(why.str());
    } catch (MatrixException const&) {
        throw DesignError(
            "no stabilising gain to start from: the regularised problem's gain "
            "has a singular R + B'PB");
    }

    Matrix<double> P(p.A.rowCount(), p.A.rowCount());
    double previousChange = HUGE_VAL;
    for (int step = 0; step < maxNewtonSteps; ++step) {
        Matrix<double> next(0, 0);
        try {
            next = newtonStep(p, P, F, discreteRiccatiResidual(p, P, F));
        } catch (MatrixException const&) {
            // (A - B F)' X (A - B F) - X has no inverse: A - B F has eigenvalues with
            // z_i z_j = 1, so F is not stabilising.
            throw DesignError("the gain of step " + std::to_string(step + 1) +
                              " does not stabilise the loop: its Stein equation is singular");
        }
        double const change = frobeniusNorm(difference(next, P));
        double const size = frobeniusNorm(next);
        P = next;
        F = discreteGain(p, P);
        if (!std::isfinite(change) || !std::isfinite(size)) {
            break;
        }
        if (change <= 4.0 * epsilon * size || (change <= 1e-8 * size && change >= previousChange)) {
            return P;
        }
        previousChange = change;
    }
    throw DesignError("Hewer's iteration did not converge");
}

Matrix<double> refineDiscreteRiccati(DiscreteRiccatiProblem const& p, Matrix<double> const& P0)
{
    Matrix<double> P = P0;
    Matrix<double> F = discreteGain(p, P);
    Matrix<double> residual = discreteRiccatiResidual(p, P, F);
    double residualNorm = frobeniusNorm(residual);
    for (int step = 0; step < maxRefinementSteps && residualNorm > 0.0; ++step) {
        Matrix<double> candidate(0, 0);
        Matrix<double> candidateF(0, 0);
        try {
            candidate = newtonStep(p, P, F, residual);
            candidateF = discreteGain(p, candidate);
        } catch (DesignError const&) {
            break;
        } catch (MatrixException const&) {
            break;
        }
        Matrix<double> const candidateResidual = discreteRiccatiResidual(p, candidate, candidateF);
        double const candidateNorm = frobeniusNorm(candidateResidual);
        if (!(candidateNorm < residualNorm)) {
            break;
        }
        // A step that gained less than a factor of four is at the rounding level: the next
        // would gain nothing.
        bool const atRoundingLevel = candidateNorm > 0.25 * residualNorm;
        P = candidate;
        F = candidateF;
        residual = candidateResidual;
        residualNorm = candidateNorm;
        if (atRoundingLevel) {
            break;
        }
    }
    return P;
}

}  // namespace lqr
