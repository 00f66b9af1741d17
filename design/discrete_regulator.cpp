#include "design/discrete_regulator.hpp"

#include "design/eigenvalue_text.hpp"

#include <vector>

#include "matrix/eigen_decomposition.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <sstream>

#include "design/regulator.hpp"
#include "design/riccati_problem.hpp"
#include "design/stabilisability.hpp"
#include "matrix/lu_decomposition.hpp"

namespace lqr {

namespace {

// How far from the unit circle, in modulus, an eigenvalue of the symplectic pencil may be
// and still be named as the reason for a failed design. Such eigenvalues come in pairs
// z, 1/conj(z) that meet on the circle, usually as a Jordan block, so that the computed
// pair is split by about the square root of the rounding error.
constexpr double pencilCircleTolerance = 1e-6;

// The outcome of one method: a verified design, or why there is none.
struct Attempt {
    std::optional<DiscreteRegulatorDesign> design;
    std::string failure;
};

// P by solve in the units t, in the units of the data.
template <typename Solve>
Matrix<double> solvedIn(DiscreteRiccatiProblem const& p, std::vector<double> const& t, Solve solve)
{
    DiscreteRiccatiProblem const s = scaledBy(p, t);
    return unscaledSolution(t, solve(s));
}

// P refined in the units of its own solution, where the verification measures it.
Matrix<double> refinedInItsUnits(DiscreteRiccatiProblem const& p, Matrix<double> const& P)
{
    std::vector<double> const t = solutionUnits(P);
    return unscaledSolution(t, refineDiscreteRiccati(scaledBy(p, t), scaledSolution(t, P)));
}

// The design of P, verified, or why it did not pass.
Attempt verified(DiscreteRiccatiProblem const& p, DiscreteRiccatiMethod const method,
                 Matrix<double> const& P)
{
    try {
        Matrix<double> const F = discreteGain(p, P);
        DiscreteDesignVerification verification = verifyDiscreteDesign(p, P, F);
        if (!verification.passes()) {
            return {std::nullopt, verificationFailure(verification)};
        }
        return {DiscreteRegulatorDesign{P, F, method, verification}, ""};
    } catch (MatrixException const& e) {
        // A P the checks cannot even evaluate, one with a NaN for instance.
        return {std::nullopt, std::string("the design could not be checked: ") + e.what()};
    }
}

// Rounds of solving again in the units of the last solution.
constexpr int maxUnitRounds = 3;

// P by solve in the balanced units, refined in the units of its own solution and
// verified. Where it does not pass, solved again in those units while they change: a
// state whose cost is 10^20 beside one of cost 1 leaves the method's P off in the small
// block in units that did not foresee it, and the units of even that P bring the blocks
// to like sizes.
template <typename Solve>
Attempt attempt(DiscreteRiccatiProblem const& p, DiscreteRiccatiMethod const method, Solve solve)
{
    Attempt result{std::nullopt, ""};
    try {
        std::vector<double> ran = balancedUnits(p);
        Matrix<double> P = refinedInItsUnits(p, solvedIn(p, ran, solve));
        result = verified(p, method, P);
        for (int round = 0; round < maxUnitRounds && !result.design; ++round) {
            std::vector<double> const units = solutionUnits(P);
            if (units == ran) {
                break;
            }
            P = refinedInItsUnits(p, solvedIn(p, units, solve));
            ran = units;
            result = verified(p, method, P);
        }
    } catch (MatrixException const& e) {
        return {std::nullopt, e.what()};
    } catch (DesignError const& e) {
        return {std::nullopt, e.what()};
    }
    return result;
}

// An eigenvalue z of the symplectic pencil L - z M, L = [A~ 0; -Q~ I], M = [I G; 0 A~'],
// within pencilCircleTolerance of the unit circle, if there is one. The pencil need not
// be regular in M (A~ may be singular): its Cayley transform z = (1 + s) / (1 - s) maps
// the circle onto the imaginary axis and the eigenvalues to those s of
// (L + M)^-1 (L - M); a singular L + M is the eigenvalue z = -1 itself.
std::optional<Complex<double>> unitCircleEigenvalue(DiscreteRiccatiProblem const& p)
{
    int const n = static_cast<int>(p.A.rowCount());
    LuDecomposition const lu(p.R);
    Matrix<double> const RinvBt = lu.solve(p.B.transpose());
    Matrix<double> const RinvNt = lu.solve(p.N.transpose());
    Matrix<double> const A = sum(p.A, negated(p.B * RinvNt));
    Matrix<double> const G = p.B * RinvBt;
    Matrix<double> const Q = sum(p.Q, negated(p.N * RinvNt));
    Matrix<double> plus(2 * static_cast<unsigned>(n), 2 * static_cast<unsigned>(n));
    Matrix<double> minus(2 * static_cast<unsigned>(n), 2 * static_cast<unsigned>(n));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double const identity = i == j ? 1.0 : 0.0;
            // L = [A 0; -Q I], M = [I G; 0 A'].
            plus(i, j) = A(i, j) + identity;
            minus(i, j) = A(i, j) - identity;
            plus(i, n + j) = G(i, j);
            minus(i, n + j) = -G(i, j);
            plus(n + i, j) = -Q(i, j);
            minus(n + i, j) = -Q(i, j);
            plus(n + i, n + j) = identity + A(j, i);
            minus(n + i, n + j) = identity - A(j, i);
        }
    }
    LuDecomposition const cayley(plus);
    if (cayley.singular()) {
        return Complex<double>(-1.0, 0.0);
    }
    Matrix<double> const K = cayley.solve(minus);
    if (!allFinite(K)) {
        return Complex<double>(-1.0, 0.0);
    }
    std::vector<Complex<double>> const E = eigenvaluesOf(K);
    std::optional<Complex<double>> closest;
    double closestDistance = pencilCircleTolerance;
    for (int k = 0; k < 2 * n; ++k) {
        Complex<double> const s = E[static_cast<std::size_t>(k)];
        // z = (1 + s) / (1 - s).
        double const dr = 1.0 - s.re;
        double const di = -s.im;
        double const d = dr * dr + di * di;
        Complex<double> const z(((1.0 + s.re) * dr + s.im * di) / d,
                                (s.im * dr - (1.0 + s.re) * di) / d);
        double const distance = std::fabs(std::hypot(z.re, z.im) - 1.0);
        if (distance <= closestDistance && z.im >= 0.0) {
            closest = z;
            closestDistance = distance;
        }
    }
    return closest;
}

}  // namespace

char const* methodName(DiscreteRiccatiMethod const method)
{
    switch (method) {
        case DiscreteRiccatiMethod::doubling:
            return "structure-preserving-doubling";
        case DiscreteRiccatiMethod::newtonHewer:
            return "newton-hewer";
    }
    return "unknown";
}

std::string accuracyNote(DiscreteRegulatorDesign const& design)
{
    return accuracyNote(design.verification.relativeErrorEstimate);
}

DiscreteRegulatorDesign designDiscreteRegulator(Matrix<double> const& A, Matrix<double> const& B,
                                                Matrix<double> const& Q, Matrix<double> const& R,
                                                Matrix<double> const& N)
{
    DiscreteRiccatiProblem const p = discreteRiccatiProblem(A, B, Q, R, N);
    if (!allFinite(p.A) || !allFinite(p.B) || !allFinite(p.Q) || !allFinite(p.R) ||
        !allFinite(p.N)) {
        throw DesignError("the plant or the weights hold a non-finite entry");
    }
    if (LuDecomposition(p.R).singular()) {
        throw MatrixException(message::noInverse);
    }

    Attempt const first =
        attempt(p, DiscreteRiccatiMethod::doubling,
                [](DiscreteRiccatiProblem const& s) { return solveDiscreteRiccatiByDoubling(s); });
    if (first.design) {
        return *first.design;
    }
    Attempt const second =
        attempt(p, DiscreteRiccatiMethod::newtonHewer,
                [](DiscreteRiccatiProblem const& s) { return solveDiscreteRiccatiByNewton(s); });
    if (second.design) {
        return *second.design;
    }

    if (auto const mode = uncontrollableUnstableDiscreteMode(p.A, p.B)) {
        throw DesignError("no stabilising solution: (A, B) is not stabilisable: the mode " +
                          eigenvalueText(*mode) + " of A is not reached by the input");
    }
    if (auto const z = unitCircleEigenvalue(p)) {
        throw DesignError(
            "no stabilising solution: the symplectic pencil has an eigenvalue on the unit "
            "circle, " +
            eigenvalueText(*z));
    }
    if (second.failure == first.failure) {
        throw DesignError("no verified design: the doubling algorithm and Hewer's iteration: " +
                          first.failure);
    }
    throw DesignError("no verified design: the doubling algorithm: " + first.failure +
                      "; Hewer's iteration: " + second.failure);
}

}  // namespace lqr
