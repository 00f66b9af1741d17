#include "design/regulator.hpp"

#include "design/eigenvalue_text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>

#include "design/riccati_problem.hpp"
#include "design/schur_riccati.hpp"
#include "design/sign_function_riccati.hpp"
#include "design/stabilisability.hpp"

namespace lqr {

namespace {

// The outcome of one method: a verified design, or why there is none.
struct Attempt {
    std::optional<RegulatorDesign> design;
    std::string failure;
};

// P from solve on the scaled problem, refined there and carried back; one
// confirmed Newton step in the units of P's own diagonal; refined on the
// problem itself where its residual asks for it; its gain and its check.
template <typename Solve>
Attempt attempt(RegulatorProblem const& problem, ScaledProblem const& scaled,
                RiccatiMethod const method, RegulatorOptions const& options, Solve solve)
{
    std::optional<Matrix<double>> P;
    try {
        P = solve();
    } catch (MatrixException const& e) {
        return {std::nullopt, e.what()};
    } catch (DesignError const& e) {
        return {std::nullopt, e.what()};
    }
    if (!P) {
        return {std::nullopt, ""};
    }
    try {
        Matrix<double> refined = unscaledSolution(scaled, refineByNewton(scaled.problem, *P));
        ScaledProblem const units = scaledBySolution(problem, refined);
        refined = unscaledSolution(
            units, confirmedNewtonStep(units.problem, scaledSolution(units, refined)));
        refined = refineByNewton(problem, refined);
        Matrix<double> const F = gainOf(problem, refined);
        DesignVerification verification = verifyDesign(problem, refined, F);
        if (!verification.passes()) {
            return {std::nullopt, verificationFailure(verification)};
        }
        double const estimate = options.errorEstimate ? relativeErrorEstimate(scaled, refined)
                                                      : std::numeric_limits<double>::quiet_NaN();
        return {RegulatorDesign{refined, F, method, std::move(verification), {}, estimate}, ""};
    } catch (MatrixException const& e) {
        // A P the checks cannot even evaluate, one with a NaN for instance.
        return {std::nullopt, std::string("the design could not be checked: ") + e.what()};
    }
}

}  // namespace

char const* methodName(RiccatiMethod const method)
{
    switch (method) {
        case RiccatiMethod::schur:
            return "schur";
        case RiccatiMethod::matrixSign:
            return "matrix-sign-function";
    }
    return "unknown";
}

std::string verificationFailure(DesignVerification const& v)
{
    std::ostringstream why;
    if (!v.residualPasses()) {
        why << "relative Riccati residual " << v.relativeResidual << " is above the limit "
            << v.residualLimit;
    } else if (!v.symmetryPasses()) {
        why << "P is not symmetric: ||P - P^T|| / ||P|| = " << v.symmetry << " is above the limit "
            << v.symmetryLimit;
    } else if (!v.stable()) {
        why << "the closed loop A - B F is not stable: its spectral abscissa is "
            << v.spectralAbscissa << ", not below -" << v.stabilityMargin;
    }
    return why.str();
}

std::string accuracyNote(RegulatorDesign const& design)
{
    return accuracyNote(design.relativeErrorEstimate);
}

std::string accuracyNote(double const e)
{
    if (!(e > accuracyWarningLevel)) {
        return "";
    }
    std::ostringstream note;
    note.precision(1);
    if (!std::isfinite(e) || e >= 1.0) {
        note << "P may have no correct digit (estimated relative error " << e
             << "): the problem is too ill-conditioned for double precision";
        return note.str();
    }
    int const digits = std::max(1, static_cast<int>(std::floor(-std::log10(e))));
    note << "P may have only about " << digits << " correct digit" << (digits == 1 ? "" : "s")
         << " (estimated relative error " << std::scientific << e
         << "): the problem is ill-conditioned";
    return note.str();
}

RegulatorDesign designRegulator(Matrix<double> const& A, Matrix<double> const& B,
                                Matrix<double> const& Q, Matrix<double> const& R,
                                Matrix<double> const& N, RegulatorOptions const& options)
{
    RegulatorProblem const problem = prepareProblem(A, B, Q, R, N);

    ScaledProblem const scaled = scaledByStates(problem);

    SchurSolution const schur = solveBySchur(scaled.problem);
    Attempt first =
        attempt(problem, scaled, RiccatiMethod::schur, options, [&] { return schur.P; });
    if (first.failure.empty()) {
        first.failure = schur.failure;
    }
    if (first.design) {
        first.design->hamiltonianEigenvalues = schur.eigenvalues;
        return *first.design;
    }
    Attempt second = attempt(problem, scaled, RiccatiMethod::matrixSign, options, [&] {
        return std::optional<Matrix<double>>(solveBySignFunction(scaled.problem));
    });
    if (second.design) {
        second.design->hamiltonianEigenvalues = schur.eigenvalues;
        return *second.design;
    }

    if (auto const mode = uncontrollableUnstableMode(A, B)) {
        throw DesignError("no stabilising solution: (A, B) is not stabilisable: the eigenvalue " +
                          eigenvalueText(*mode) + " of A is not reached by the input");
    }
    // The plant and the weight of the problem without a cross term,
    // A - B R^-1 N^T and Q - N R^-1 N^T: the Hamiltonian's blocks.
    int const n = static_cast<int>(problem.states());
    Matrix<double> Ac(problem.states(), problem.states());
    Matrix<double> Qc(problem.states(), problem.states());
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            Ac(i, j) = problem.H(i, j);
            Qc(i, j) = -problem.H(n + i, j);
        }
    }
    if (auto const mode = unobservableAxisMode(Ac, Qc)) {
        throw DesignError(
            "no stabilising solution: the Hamiltonian has an eigenvalue on the imaginary "
            "axis, " +
            eigenvalueText(*mode) + ", a mode of A that the weights do not see");
    }
    // Neither: a stabilising solution exists, but the methods could not
    // reach it in double precision (an eigenvalue of the Hamiltonian that
    // cannot be told from the axis in its rounding, for instance).
    throw DesignError(
        "the problem could not be solved to the accuracy the data allow: the Schur method: " +
        first.failure + "; the matrix sign function: " + second.failure);
}

}  // namespace lqr
