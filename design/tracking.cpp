#include "design/tracking.hpp"

#include "design/eigenvalue_text.hpp"

#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

#include "design/stabilisability.hpp"
#include "design/steady_state.hpp"
#include "design/weight_checks.hpp"
#include "matrix/lu_decomposition.hpp"

namespace lqr {

namespace {

using namespace tracking_detail;

std::string figure(double const value)
{
    std::ostringstream os;
    os << value;
    return os.str();
}

ReferenceGain referenceGainOf(Matrix<double> const& A, Matrix<double> const& B,
                              Matrix<double> const& C, Matrix<double> const& Dgiven,
                              Matrix<double> const& F, bool const discrete,
                              std::vector<std::string> const& outputNames)
{
    char const* const function = discrete ? "discreteReferenceGain" : "referenceGain";
    checkPlantShapes(function, A, B, C, Dgiven);
    std::uint32_t const n = A.rowCount();
    std::uint32_t const m = B.columnCount();
    std::uint32_t const p = C.rowCount();
    if (F.rowCount() != m || F.columnCount() != n) {
        throw MatrixException(std::string(function) + ": F is " + shapeText(F) + ", but B is " +
                              shapeText(B));
    }
    if (p == 0) {
        throw DesignError("a reference gain needs outputs to track, and the plant has none");
    }
    if (p != m) {
        std::string const plant =
            "a reference gain needs as many tracked outputs as inputs, and the plant has " +
            counted(p, "output", "outputs") + " and " + counted(m, "input", "inputs");
        if (p < m) {
            throw DesignError(plant + ": integral action holds up to as many outputs as inputs");
        }
        throw DesignError(plant +
                          ": no law holds more outputs than inputs at independent "
                          "references, integral action neither");
    }
    Matrix<double> const D = feedthrough(Dgiven, p, m);

    // The steady state of the closed loop for a constant v = Nbar r:
    // x = -(A - B F)^-1 B v, or (I - (A - B F))^-1 B v.
    Matrix<double> closedLoop = A.copy();
    closedLoop += negated(B * F);
    Matrix<double> system = discrete ? identityMatrix(n) : negated(closedLoop);
    if (discrete) {
        system += negated(closedLoop);
    }
    LuDecomposition const lu(system);
    if (lu.singular()) {
        throw DesignError(std::string("the closed loop A - B F has a pole at ") +
                          (discrete ? "z = 1" : "s = 0") + ": it has no steady state");
    }
    Matrix<double> const state = lu.solve(B);
    Matrix<double> outputMap = C.copy();
    outputMap += negated(D * F);
    Matrix<double> G = outputMap * state;
    G += D;
    // The terms G is summed from: |D| + |C - D F| |x|.
    Matrix<double> terms = magnitudesOf(outputMap) * magnitudesOf(state);
    terms += magnitudesOf(D);

    // G is singular exactly when [A B; C D] (discrete: [A - I, B; C, D]) is,
    // det G = det [A B; C D] / det(A - B F): the plant's own data decide
    // first, then G against its terms.
    if (!fullRowRank(steadyStateMatrix(A, B, C, D, discrete ? 1.0 : 0.0, std::nullopt)) ||
        !fullRowRankAgainst(G, terms)) {
        throw DesignError(
            "the closed loop's steady-state gain from the reference to the outputs "
            "is singular: " +
            steadyStateZero(A, B, C, D, discrete, false, outputNames));
    }
    Matrix<double> const Nbar = LuDecomposition(G).inverse();
    Matrix<double> check = G * Nbar;
    check += negated(identityMatrix(p));
    double const residual = frobeniusNorm(check);
    if (!(residual <= referenceGainResidualLimit)) {
        throw DesignError(
            "the reference gain fails its check: ||G Nbar - I|| = " + figure(residual) +
            " is above the limit " + figure(referenceGainResidualLimit));
    }
    return {Nbar, G, residual};
}

IntegralAugmentation augmentationOf(Matrix<double> const& A, Matrix<double> const& B,
                                    Matrix<double> const& C, Matrix<double> const& Dgiven,
                                    bool const discrete, double const T)
{
    std::uint32_t const n = A.rowCount();
    std::uint32_t const m = B.columnCount();
    std::uint32_t const p = C.rowCount();
    Matrix<double> const D = feedthrough(Dgiven, p, m);
    // The integrators' rows: -C and -D, scaled by the sample time in
    // discrete time, where each integrator also keeps its own value.
    double const gain = discrete ? -T : -1.0;
    IntegralAugmentation z{Matrix<double>(n + p, n + p), Matrix<double>(n + p, m)};
    place(z.A, A, 0, 0);
    place(z.A, scaled(C, gain), n, 0);
    place(z.B, B, 0, 0);
    place(z.B, scaled(D, gain), n, 0);
    if (discrete) {
        place(z.A, identityMatrix(p), n, n);
    }
    return z;
}

// N is n x m, or 0 x 0 for none.
void checkCrossWeightShape(char const* function, Matrix<double> const& N, std::uint32_t const n,
                           std::uint32_t const m)
{
    bool const none = N.rowCount() == 0 && N.columnCount() == 0;
    if (!none && (N.rowCount() != n || N.columnCount() != m)) {
        throw MatrixException(std::string(function) + ": N is " + shapeText(N) + ", but needs " +
                              std::to_string(n) + " x " + std::to_string(m));
    }
}

// [N; 0], (n + p) x m: the integrators have no cross weight; 0 x 0 for none.
Matrix<double> augmentedCrossWeight(Matrix<double> const& N, std::uint32_t const p)
{
    if (N.rowCount() == 0 && N.columnCount() == 0) {
        return Matrix<double>(0, 0);
    }
    Matrix<double> Nz(N.rowCount() + p, N.columnCount());
    place(Nz, N, 0, 0);
    return Nz;
}

// [Kx Ki] = Kz: the first n columns and the last p.
std::pair<Matrix<double>, Matrix<double>> splitGain(Matrix<double> const& Kz, std::uint32_t const n,
                                                    std::uint32_t const p)
{
    std::uint32_t const m = Kz.rowCount();
    Matrix<double> Kx(m, n);
    Matrix<double> Ki(m, p);
    for (std::uint32_t i = 0; i < m; ++i) {
        for (std::uint32_t j = 0; j < n; ++j) {
            entry(Kx, i, j) = entry(Kz, i, j);
        }
        for (std::uint32_t j = 0; j < p; ++j) {
            entry(Ki, i, j) = entry(Kz, i, n + j);
        }
    }
    return {std::move(Kx), std::move(Ki)};
}

// The integral design's failure with its reason: where integralActionObstacle
// finds one (looked for only now that the design failed), that one.
[[noreturn]] void integralDesignFailed(DesignError const& failure, Matrix<double> const& A,
                                       Matrix<double> const& B, Matrix<double> const& C,
                                       Matrix<double> const& D, bool const discrete,
                                       std::vector<std::string> const& outputNames)
{
    if (auto const obstacle = integralActionObstacle(A, B, C, D, discrete, outputNames)) {
        throw DesignError("integral action cannot be stabilised: " + *obstacle);
    }
    throw failure;
}

}  // namespace

ReferenceGain referenceGain(Matrix<double> const& A, Matrix<double> const& B,
                            Matrix<double> const& C, Matrix<double> const& D,
                            Matrix<double> const& F, std::vector<std::string> const& outputNames)
{
    return referenceGainOf(A, B, C, D, F, false, outputNames);
}

ReferenceGain discreteReferenceGain(Matrix<double> const& A, Matrix<double> const& B,
                                    Matrix<double> const& C, Matrix<double> const& D,
                                    Matrix<double> const& F,
                                    std::vector<std::string> const& outputNames)
{
    return referenceGainOf(A, B, C, D, F, true, outputNames);
}

IntegralAugmentation integralAugmentation(Matrix<double> const& A, Matrix<double> const& B,
                                          Matrix<double> const& C, Matrix<double> const& D)
{
    checkPlantShapes("integralAugmentation", A, B, C, D);
    return augmentationOf(A, B, C, D, false, 0.0);
}

IntegralAugmentation discreteIntegralAugmentation(Matrix<double> const& A, Matrix<double> const& B,
                                                  Matrix<double> const& C, Matrix<double> const& D,
                                                  double const T)
{
    checkPlantShapes("discreteIntegralAugmentation", A, B, C, D);
    if (!(T > 0.0) || !std::isfinite(T)) {
        throw MatrixException(
            "discreteIntegralAugmentation: the sample time must be positive and finite");
    }
    return augmentationOf(A, B, C, D, true, T);
}

Matrix<double> integralWeight(Matrix<double> const& Q, Matrix<double> const& Qi)
{
    std::uint32_t const n = Q.rowCount();
    std::uint32_t const p = Qi.rowCount();
    if (Q.columnCount() != n || Qi.columnCount() != p) {
        throw MatrixException("integralWeight: Q is " + shapeText(Q) + " and Qi " + shapeText(Qi) +
                              ": both must be square");
    }
    Matrix<double> W(n + p, n + p);
    place(W, Q, 0, 0);
    place(W, Qi, n, n);
    return W;
}

std::optional<std::string> integralActionObstacle(Matrix<double> const& A, Matrix<double> const& B,
                                                  Matrix<double> const& C,
                                                  Matrix<double> const& Dgiven, bool const discrete,
                                                  std::vector<std::string> const& outputNames)
{
    checkPlantShapes("integralActionObstacle", A, B, C, Dgiven);
    if (C.rowCount() == 0 || C.rowCount() > B.columnCount()) {
        return steadyStateObstacle(A, B, C, Dgiven, discrete, outputNames);
    }
    // The test of the plant's own modes is that of continuous time (right
    // half plane); a discrete plant's unreached modes outside the unit
    // circle are left to the discrete design, which names them.
    if (!discrete) {
        if (auto const mode = uncontrollableUnstableMode(A, B)) {
            return "(A, B) is not stabilisable: the mode " + eigenvalueText(*mode) +
                   " of A is not reached by the input";
        }
    }
    return steadyStateObstacle(A, B, C, Dgiven, discrete, outputNames);
}

void checkIntegralActionProblem(Matrix<double> const& A, Matrix<double> const& B,
                                Matrix<double> const& C, Matrix<double> const& D,
                                Matrix<double> const& Q, Matrix<double> const& R,
                                Matrix<double> const& Qi, bool const discrete,
                                std::vector<std::string> const& outputNames)
{
    char const* const function = discrete ? "designDiscreteIntegralAction" : "designIntegralAction";
    checkPlantShapes(function, A, B, C, D);
    std::uint32_t const n = A.rowCount();
    std::uint32_t const m = B.columnCount();
    std::uint32_t const p = C.rowCount();
    bool const fits = Q.rowCount() == n && Q.columnCount() == n && R.rowCount() == m &&
                      R.columnCount() == m && Qi.rowCount() == p && Qi.columnCount() == p;
    if (!fits) {
        throw MatrixException(std::string(function) + ": the weights do not fit: Q " +
                              shapeText(Q) + ", R " + shapeText(R) + ", Qi " + shapeText(Qi) +
                              " for A " + shapeText(A) + ", B " + shapeText(B) + ", C " +
                              shapeText(C));
    }
    WeightCheck const semiDefinite = checkPositiveSemiDefinite(Qi);
    if (semiDefinite.verdict == WeightCheck::Verdict::notSymmetric) {
        throw MatrixException(std::string(function) + ": Qi is not symmetric");
    }
    if (!semiDefinite.passes()) {
        throw MatrixException(std::string(function) +
                              ": Qi is not positive semi-definite: its smallest "
                              "eigenvalue is " +
                              figure(semiDefinite.smallestEigenvalue));
    }
    // The plant's own stabilisability (a QR per unstable mode) is tested only
    // where something fails: here, or in the design (integralDesignFailed), so
    // that its reason comes first as ever.
    bool const singularQi = !checkPositiveDefinite(Qi).passes();
    if (singularQi || steadyStateObstacle(A, B, C, D, discrete, outputNames)) {
        if (auto const obstacle = integralActionObstacle(A, B, C, D, discrete, outputNames)) {
            throw DesignError("integral action cannot be stabilised: " + *obstacle);
        }
    }
    if (singularQi) {
        throw DesignError(
            std::string("no stabilising solution: Qi is singular, so the cost does not weigh an "
                        "integrator, a mode at ") +
            (discrete ? "z = 1" : "s = 0") +
            " that the optimal design leaves in place; Qi must be positive definite");
    }
}

IntegralActionDesign designIntegralAction(Matrix<double> const& A, Matrix<double> const& B,
                                          Matrix<double> const& C, Matrix<double> const& D,
                                          Matrix<double> const& Q, Matrix<double> const& R,
                                          Matrix<double> const& Qi,
                                          std::vector<std::string> const& outputNames)
{
    return designIntegralAction(A, B, C, D, Q, R, Matrix<double>(0, 0), Qi, outputNames);
}

IntegralActionDesign designIntegralAction(Matrix<double> const& A, Matrix<double> const& B,
                                          Matrix<double> const& C, Matrix<double> const& D,
                                          Matrix<double> const& Q, Matrix<double> const& R,
                                          Matrix<double> const& N, Matrix<double> const& Qi,
                                          std::vector<std::string> const& outputNames)
{
    checkIntegralActionProblem(A, B, C, D, Q, R, Qi, false, outputNames);
    checkCrossWeightShape("designIntegralAction", N, A.rowCount(), B.columnCount());
    IntegralAugmentation const z = integralAugmentation(A, B, C, D);
    std::optional<RegulatorDesign> designed;
    try {
        designed = designRegulator(z.A, z.B, integralWeight(Q, Qi), R,
                                   augmentedCrossWeight(N, C.rowCount()));
    } catch (DesignError const& e) {
        integralDesignFailed(e, A, B, C, D, false, outputNames);
    }
    RegulatorDesign augmented = std::move(*designed);
    auto [Kx, Ki] = splitGain(augmented.F, A.rowCount(), C.rowCount());
    return {std::move(augmented), std::move(Kx), std::move(Ki)};
}

DiscreteIntegralActionDesign designDiscreteIntegralAction(
    Matrix<double> const& A, Matrix<double> const& B, Matrix<double> const& C,
    Matrix<double> const& D, Matrix<double> const& Q, Matrix<double> const& R,
    Matrix<double> const& N, Matrix<double> const& Qi, double const T,
    std::vector<std::string> const& outputNames)
{
    checkIntegralActionProblem(A, B, C, D, Q, R, Qi, true, outputNames);
    checkCrossWeightShape("designDiscreteIntegralAction", N, A.rowCount(), B.columnCount());
    IntegralAugmentation const z = discreteIntegralAugmentation(A, B, C, D, T);
    DiscreteRegulatorDesign augmented = designDiscreteRegulator(
        z.A, z.B, integralWeight(Q, Qi), R, augmentedCrossWeight(N, C.rowCount()));
    auto [Kx, Ki] = splitGain(augmented.F, A.rowCount(), C.rowCount());
    return {std::move(augmented), std::move(Kx), std::move(Ki)};
}

}  // namespace lqr