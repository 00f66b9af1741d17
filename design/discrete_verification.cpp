#include "design/discrete_verification.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "design/discrete_riccati.hpp"
#include "design/pole_accuracy.hpp"
#include "design/riccati_problem.hpp"
#include "matrix/eigen_decomposition.hpp"
#include "matrix/lyapunov.hpp"
#include "matrix/row_products.hpp"

namespace lqr {

namespace {

double const epsilon = std::numeric_limits<double>::epsilon();

// The magnitudes of M's entries.
Matrix<double> magnitudes(Matrix<double> const& M)
{
    Matrix<double> result(M.rowCount(), M.columnCount());
    for (int i = 0; i < static_cast<int>(M.rowCount()); ++i) {
        for (int j = 0; j < static_cast<int>(M.columnCount()); ++j) {
            result(i, j) = std::fabs(M(i, j));
        }
    }
    return result;
}

// || |X|' |Y| |X| ||.
double sandwichSize(Matrix<double> const& X, Matrix<double> const& Y)
{
    Matrix<double> const absX = magnitudes(X);
    return frobeniusNorm(transposedProduct(absX, rowProduct(magnitudes(Y), absX)));
}

// The eigenvalues of the closed loop as an n x 1 matrix, and their largest modulus (NaN
// when one of them is NaN, or the loop holds a non-finite entry: then the design is not
// stable).
double polesAndRadius(Matrix<double> const& closedLoop, Matrix<Complex<double>>& poles)
{
    if (!allFinite(closedLoop)) {
        return std::nan("");
    }
    std::vector<Complex<double>> const values = eigenvaluesOf(closedLoop);
    double radius = 0.0;
    for (std::size_t k = 0; k < values.size(); ++k) {
        poles(static_cast<int>(k), 0) = values[k];
        double const modulus = std::hypot(values[k].re, values[k].im);
        // A NaN modulus makes the design unstable, not stable.
        radius =
            std::isnan(modulus) || std::isnan(radius) ? std::nan("") : std::max(radius, modulus);
    }
    return radius;
}

// ||X|| of the Stein equation A_F' X A_F - X + I = 0; infinity where it has no solution.
double inverseSteinSize(Matrix<double> const& closedLoop)
{
    try {
        Matrix<double> const X =
            solveDiscreteLyapunov(closedLoop, identityMatrix(closedLoop.rowCount()));
        return allFinite(X) ? frobeniusNorm(X) : HUGE_VAL;
    } catch (MatrixException const&) {
        return HUGE_VAL;
    }
}

}  // namespace

double discreteStabilityTolerance(unsigned const n, double const closedLoopTerms)
{
    return 16.0 * n * epsilon * std::max(1.0, closedLoopTerms);
}

DiscreteDesignVerification verifyDiscreteDesign(DiscreteRiccatiProblem const& p,
                                                Matrix<double> const& P, Matrix<double> const& F)
{
    unsigned const order = p.A.rowCount();
    DiscreteDesignVerification v;
    v.closedLoopPoles = Matrix<Complex<double>>(order, 1);
    v.spectralRadius = polesAndRadius(sum(p.A, negated(rowProduct(p.B, F))), v.closedLoopPoles);

    // The figures in the units of the solution: P~ = T P T, F~ = F T.
    std::vector<double> const t = solutionUnits(P);
    DiscreteRiccatiProblem const s = scaledBy(p, t);
    Matrix<double> const Ps = scaledSolution(t, P);
    Matrix<double> Fs = F.copy();
    for (int i = 0; i < static_cast<int>(F.rowCount()); ++i) {
        for (int j = 0; j < static_cast<int>(F.columnCount()); ++j) {
            Fs(i, j) = F(i, j) * t[static_cast<std::size_t>(j)];
        }
    }
    Matrix<double> const closedLoop = sum(s.A, negated(rowProduct(s.B, Fs)));
    double const normP = frobeniusNorm(Ps);
    Matrix<double> const absF = magnitudes(Fs);
    double const terms = sandwichSize(closedLoop, Ps) + normP + frobeniusNorm(s.Q) +
                         2.0 * frobeniusNorm(rowProduct(magnitudes(s.N), absF)) +
                         sandwichSize(Fs, s.R);
    double const residual = frobeniusNorm(discreteRiccatiResidual(s, Ps, Fs));
    v.relativeResidual = terms > 0.0 ? residual / terms : residual;

    Matrix<double> const BtP = transposedProduct(s.B, Ps);
    Matrix<double> const K = sum(s.R, rowProduct(BtP, s.B));
    Matrix<double> const S = sum(rowProduct(BtP, s.A), s.N.transpose());
    double const gainTerms = frobeniusNorm(K) * frobeniusNorm(Fs) + frobeniusNorm(S);
    double const gainError = frobeniusNorm(sum(rowProduct(K, Fs), negated(S)));
    v.gainResidual = gainTerms > 0.0 ? gainError / gainTerms : gainError;

    double const asymmetry = frobeniusNorm(sum(Ps, negated(Ps.transpose())));
    v.symmetry = normP > 0.0 ? asymmetry / normP : asymmetry;

    // What one unit of rounding in each entry of F adds to the cost of its loop.
    double const gainRounding = epsilon * epsilon * sandwichSize(Fs, K);
    v.residualLimit =
        riccatiResidualLimit(order) + (terms > 0.0 ? 4.0 * gainRounding / terms : 0.0);
    v.symmetryLimit = symmetryLimit(order);
    v.closedLoopTerms = frobeniusNorm(sum(magnitudes(s.A), rowProduct(magnitudes(s.B), absF)));
    v.stabilityTolerance = discreteStabilityTolerance(order, v.closedLoopTerms);
    if (!v.stable() && v.spectralRadius < 1.0) {
        // Too close to the circle for the normwise tolerance: each pole by its own
        // accuracy (design/pole_accuracy.hpp).
        std::vector<Complex<double>> values(order);
        std::vector<double> moduli(order);
        for (unsigned k = 0; k < order; ++k) {
            values[k] = v.closedLoopPoles(static_cast<int>(k), 0);
            moduli[k] = values[k].magnitude();
        }
        Matrix<double> const loop = sum(p.A, negated(rowProduct(p.B, F)));
        v.stabilityTolerance = marginOfEachPole(
            moduli, v.stabilityTolerance,
            componentwisePoleAccuracy(loop, closedLoopTermSizes(p.A, p.B, F), values));
    }
    // The residual is known only to the rounding of its evaluation, about n eps of its
    // terms: a residual computed below that is no smaller in truth.
    double const evaluation = static_cast<double>(order) * epsilon * terms;
    double const absolute =
        v.stable() ? inverseSteinSize(closedLoop) * (std::fmax(residual, evaluation) + gainRounding)
                   : HUGE_VAL;
    v.relativeErrorEstimate = normP > 0.0 ? absolute / normP : absolute;
    return v;
}

std::string verificationFailure(DiscreteDesignVerification const& v)
{
    std::ostringstream why;
    if (!v.residualPasses()) {
        why << "relative Riccati residual " << v.relativeResidual << " is above the limit "
            << v.residualLimit;
    } else if (!v.gainPasses()) {
        why << "F is not the gain of P: the relative gain residual " << v.gainResidual
            << " is above the limit " << v.residualLimit;
    } else if (!v.symmetryPasses()) {
        why << "P is not symmetric: ||P - P^T|| / ||P|| = " << v.symmetry << " is above the limit "
            << v.symmetryLimit;
    } else if (!v.stable()) {
        if (v.spectralRadius < 1.0) {
            why << "the poles of the closed loop A - B F cannot be told inside the unit circle: "
                   "A - B F is formed from terms up to "
                << v.closedLoopTerms << ", whose rounding moves its poles by up to "
                << v.stabilityTolerance << " (its spectral radius is " << v.spectralRadius << ")";
        } else {
            why << "the closed loop A - B F is not stable: its spectral radius is "
                << v.spectralRadius;
        }
    }
    return why.str();
}

}  // namespace lqr
