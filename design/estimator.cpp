#include "design/estimator.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "design/discrete_regulator.hpp"
#include "design/discrete_verification.hpp"
#include "design/eigenvalue_text.hpp"
#include "design/noise_model.hpp"
#include "design/pole_accuracy.hpp"
#include "design/regulator.hpp"
#include "design/riccati_problem.hpp"
#include "design/schur_riccati.hpp"
#include "design/stabilisability.hpp"
#include "design/weight_checks.hpp"
#include "matrix/eigen_decomposition.hpp"
#include "matrix/lu_decomposition.hpp"
#include "matrix/qr_decomposition.hpp"

namespace lqr {

namespace {

Matrix<Complex<double>> polesOf(Matrix<double> const& M)
{
    std::vector<Complex<double>> const values = eigenvaluesOf(M);
    Matrix<Complex<double>> poles(static_cast<unsigned>(values.size()), 1);
    for (std::size_t k = 0; k < values.size(); ++k) {
        poles(static_cast<int>(k), 0) = values[k];
    }
    return poles;
}

// The largest real part (continuous) or modulus (discrete) of the values;
// NaN when one of them is NaN, so that the check fails.
double stabilityFigure(Matrix<Complex<double>> const& values, bool const discrete)
{
    double figure = -HUGE_VAL;
    for (std::uint32_t k = 0; k < values.rowCount(); ++k) {
        Complex<double> const z = values(static_cast<int>(k), 0);
        double const f = discrete ? std::hypot(z.re, z.im) : z.re;
        if (std::isnan(f)) {
            return f;
        }
        figure = std::max(figure, f);
    }
    return figure;
}

}  // namespace

std::string estimatorVerificationFailure(EstimatorVerification const& v)
{
    std::ostringstream why;
    if (!v.residualPasses()) {
        why << "relative residual of the filter Riccati equation " << v.relativeResidual
            << " is above the limit " << v.residualLimit;
    } else if (!v.gainPasses()) {
        why << "relative gain residual " << v.gainResidual << " is above the limit "
            << v.residualLimit;
    } else if (!v.symmetryPasses()) {
        why << "the error covariance P is not symmetric: ||P - P^T|| / ||P|| = " << v.symmetry
            << " is above the limit " << v.symmetryLimit;
    } else if (!v.stable()) {
        if (v.discrete) {
            why << "the estimator A - L C_m is not stable: its spectral radius is "
                << v.stabilityFigure << ", not below 1 - " << v.stabilityMargin;
        } else {
            why << "the estimator A - L C_m is not stable: its spectral abscissa is "
                << v.stabilityFigure;
            if (v.stabilityFigure < 0.0) {
                why << ", not below -" << v.stabilityMargin << ", the accuracy of its poles";
            }
        }
    }
    return why.str();
}

namespace {

// The poles of A - L C_m, their stability figure and the margin it must
// keep, in v's own sense of time (v.discrete set).
void setEstimatorPoles(EstimatorVerification& v, Matrix<double> const& A, Matrix<double> const& Cm,
                       Matrix<double> const& L)
{
    Matrix<double> const estimator = sum(A, negated(L * Cm));
    double const size = frobeniusNorm(estimator);
    v.poles = polesOf(estimator);
    v.stabilityFigure = stabilityFigure(v.poles, v.discrete);
    v.stabilityMargin = v.discrete ? discreteStabilityTolerance(A.rowCount(), size)
                                   : imaginaryAxisMargin(A.rowCount(), size);
    if (!v.stable() && (!v.discrete || v.stabilityFigure < 1.0)) {
        // Too close to the axis (the circle) for the normwise margin: each pole
        // by its own accuracy (design/pole_accuracy.hpp).
        std::vector<Complex<double>> values(A.rowCount());
        std::vector<double> figures(A.rowCount());
        for (std::uint32_t k = 0; k < A.rowCount(); ++k) {
            values[k] = v.poles(static_cast<int>(k), 0);
            figures[k] = v.discrete ? values[k].magnitude() : values[k].re;
        }
        v.stabilityMargin = marginOfEachPole(
            figures, v.stabilityMargin,
            componentwisePoleAccuracy(estimator, closedLoopTermSizes(A, L, Cm), values));
    }
}

}  // namespace

EstimatorVerification verifyEstimator(Matrix<double> const& A, Matrix<double> const& Cm,
                                      NoiseModel const& noise, Matrix<double> const& P,
                                      Matrix<double> const& L)
{
    // The filter Riccati equation is the regulator's of the dual problem
    // (A^T, C_m^T; G Qn G^T, Rn, G Nn), whose gain is L^T: its residual and
    // its limits are the regulator's (design/verification.hpp), measured on
    // the same terms and the same rounding of their evaluation.
    Matrix<double> const cross = hasCrossCovariance(noise)
                                     ? processCrossCovariance(noise, Cm.rowCount())
                                     : Matrix<double>(0, 0);
    RegulatorProblem const dual = prepareProblem(A.transpose(), Cm.transpose(),
                                                 processNoiseCovariance(noise), noise.Rn, cross);
    DesignVerification const figures = verifyDesign(dual, P, L.transpose());

    EstimatorVerification v;
    v.relativeResidual = figures.relativeResidual;
    v.symmetry = figures.symmetry;
    v.discrete = false;
    v.residualLimit = figures.residualLimit;
    v.symmetryLimit = figures.symmetryLimit;
    v.relativeErrorEstimate = relativeErrorEstimate(scaledByStates(dual), P);
    setEstimatorPoles(v, A, Cm, L);
    return v;
}

std::string accuracyNote(EstimatorDesign const& design)
{
    return accuracyNote(design.verification.relativeErrorEstimate);
}

EstimatorDesign designEstimator(Matrix<double> const& A, Matrix<double> const& Cm,
                                NoiseModel const& noise, std::vector<std::string> const& stateNames)
{
    checkNoiseModel(A, Cm, noise);

    // The dual regulator problem (A^T, C_m^T; G Qn G^T, Rn, G Nn). A cross
    // weight N is taken out by the usual change of variables: the regulator of
    // (A^T - C_m^T Rn^-1 N^T, C_m^T) with the weight G Qn G^T - N Rn^-1 N^T
    // has the same Riccati solution P (Anderson and Moore, Optimal Control:
    // Linear Quadratic Methods, section 3.4).
    Matrix<double> const W = processNoiseCovariance(noise);
    Matrix<double> const RnInv = noise.Rn.inverse();
    Matrix<double> dualA = A.transpose();
    Matrix<double> dualQ = W;
    if (hasCrossCovariance(noise)) {
        Matrix<double> const GN = processCrossCovariance(noise, Cm.rowCount());
        dualA = sum(dualA, negated((Cm.transpose() * RnInv) * GN.transpose()));
        dualQ = symmetricPart(sum(W, negated((GN * RnInv) * GN.transpose())));
    }
    Matrix<double> const dualB = Cm.transpose();

    std::optional<RegulatorDesign> dual;
    try {
        // The estimator estimates its own error, on its own problem.
        dual = designRegulator(dualA, dualB, dualQ, noise.Rn, Matrix<double>(0, 0),
                               RegulatorOptions{false});
    } catch (DesignError const& e) {
        // Why, looked for only now that the design failed, on the balanced
        // problem as the regulator looks for its reasons.
        if (auto const mode = undetectableMode(A, Cm)) {
            throw DesignError("no stabilising estimator: " +
                              undetectableModeText(*mode, stateNames));
        }
        if (auto const lambda = unobservableAxisMode(dualA, dualQ)) {
            throw DesignError(
                "no stabilising estimator: the Hamiltonian of the filter Riccati equation "
                "has an eigenvalue on the imaginary axis, " +
                eigenvalueText(*lambda) +
                ": a mode of A on the imaginary axis is not excited by the process noise");
        }
        throw DesignError(std::string("no verified estimator: the dual regulator design: ") +
                          e.what());
    }

    EstimatorDesign design;
    design.P = dual->P;
    design.L =
        (sum(dual->P * Cm.transpose(), processCrossCovariance(noise, Cm.rowCount()))) * RnInv;
    design.discrete = false;
    design.method = methodName(dual->method);
    design.verification = verifyEstimator(A, Cm, noise, design.P, design.L);
    if (!design.verification.passes()) {
        throw DesignError("no verified estimator: " +
                          estimatorVerificationFailure(design.verification));
    }
    return design;
}

EstimatorVerification verifyDiscreteEstimator(Matrix<double> const& A, Matrix<double> const& Cm,
                                              NoiseModel const& noise, Matrix<double> const& P,
                                              Matrix<double> const& L)
{
    // The dual problem's closed-loop residual for F = L^T is the transpose of
    // the Joseph form above, its gain residual that of L S = K transposed.
    DiscreteRiccatiProblem const dual =
        discreteRiccatiProblem(A.transpose(), Cm.transpose(), processNoiseCovariance(noise),
                               noise.Rn, processCrossCovariance(noise, Cm.rowCount()));
    DiscreteDesignVerification const figures = verifyDiscreteDesign(dual, P, L.transpose());

    EstimatorVerification v;
    v.relativeResidual = figures.relativeResidual;
    v.gainResidual = figures.gainResidual;
    v.symmetry = figures.symmetry;
    v.residualLimit = figures.residualLimit;
    v.symmetryLimit = figures.symmetryLimit;
    v.relativeErrorEstimate = figures.relativeErrorEstimate;
    v.discrete = true;
    setEstimatorPoles(v, A, Cm, L);
    return v;
}

EstimatorDesign designDiscreteEstimator(Matrix<double> const& A, Matrix<double> const& Cm,
                                        NoiseModel const& noise,
                                        std::vector<std::string> const& stateNames)
{
    checkNoiseModel(A, Cm, noise);
    Matrix<double> const GN = processCrossCovariance(noise, Cm.rowCount());
    std::optional<DiscreteRegulatorDesign> dual;
    try {
        dual = designDiscreteRegulator(A.transpose(), Cm.transpose(), processNoiseCovariance(noise),
                                       noise.Rn, GN);
    } catch (DesignError const& e) {
        if (auto const mode = undetectableMode(A, Cm, true)) {
            throw DesignError("no stabilising estimator: " +
                              undetectableModeText(*mode, stateNames));
        }
        std::string const why = e.what();
        if (why.rfind("no stabilising solution: the symplectic pencil has an eigenvalue on the "
                      "unit circle",
                      0) == 0) {
            throw DesignError(
                "no stabilising estimator: a mode of A on the unit circle is not "
                "excited by the process noise (the dual regulator design: " +
                why + ")");
        }
        throw DesignError("no verified estimator: the dual regulator design: " + why);
    }

    EstimatorDesign design;
    design.discrete = true;
    design.P = dual->P;
    // L^T is the dual design's gain (R + B^T P B)^-1 (B^T P A + N^T), verified
    // there: (C_m P C_m^T + Rn)^-1 (C_m P A^T + Nn^T G^T). M = P C_m^T S^-1 by
    // the same kind of solve, S M^T = C_m P.
    design.L = dual->F.transpose();
    Matrix<double> const PCt = design.P * Cm.transpose();
    LuDecomposition const S(sum(Cm * PCt, noise.Rn));
    design.M = S.solve(PCt.transpose()).transpose();
    design.Z = symmetricPart(sum(design.P, negated((design.M * Cm) * design.P)));
    design.method = methodName(dual->method);
    design.verification = verifyDiscreteEstimator(A, Cm, noise, design.P, design.L);
    if (!design.verification.passes()) {
        throw DesignError("no verified estimator: " +
                          estimatorVerificationFailure(design.verification));
    }
    return design;
}

}  // namespace lqr
