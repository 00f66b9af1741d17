// designEstimator: the steady-state Kalman estimator of a plant, verified.
//
// The plant and its noises:
//
//     dx/dt = A x + B u + G w,    y_m = C_m x + v,
//
// w and v zero-mean white noises with E[w w^T] = Qn, E[v v^T] = Rn and
// E[w v^T] = Nn (intensities: each times the Dirac delta of the time lag).
// The estimator
//
//     dxh/dt = A xh + B u + L (y_m - C_m xh),    L = (P C_m^T + G Nn) Rn^-1,
//
// minimises the steady-state error covariance P = E[(x - xh)(x - xh)^T],
// the stabilising solution of the filter Riccati equation
//
//     A P + P A^T - (P C_m^T + G Nn) Rn^-1 (C_m P + Nn^T G^T) + G Qn G^T = 0
//
// (Kalman and Bucy, "New results in linear filtering and prediction theory",
// J. Basic Eng. 83, 1961). It is the regulator equation of the dual problem:
// the plant (A^T, C_m^T) with the weights Q = G Qn G^T, R = Rn and the cross
// weight N = G Nn, whose gain F is L^T. designEstimator solves that dual
// problem with the verified regulator design (design/regulator.hpp), then
// checks the result again in the estimator's own terms: the relative
// residual of the equation above, the symmetry of P, and the stability of
// A - L C_m, whose eigenvalues are the estimator's poles.
//
// In discrete time, x[k+1] = A x[k] + B u[k] + G w[k], y[k] = C_m x[k] + v[k]
// with the covariances Qn, Rn and Nn of the sequences w and v, the same
// duality on the discrete Riccati equation (designDiscreteEstimator below)
// gives two gains that are easily confused, so both are named:
//
//   - the predictor gain L of the one-step predictor
//         xh[k+1|k] = A xh[k|k-1] + B u[k] + L (y[k] - C_m xh[k|k-1]),
//         L = (A P C_m^T + G Nn) (C_m P C_m^T + Rn)^-1;
//   - the filter gain M of the measurement update
//         xh[k|k] = xh[k|k-1] + M (y[k] - C_m xh[k|k-1]),
//         M = P C_m^T (C_m P C_m^T + Rn)^-1,
// with P the covariance of the predicted error x[k] - xh[k|k-1], and
// Z = (I - M C_m) P that of the updated error x[k] - xh[k|k]. These are the
// gains and covariances of the usual `kalman` function of control toolboxes.
// The estimator's poles are the eigenvalues of A - L C_m, inside the unit
// circle.
//
// Preconditions, each checked (checkNoiseModel): the shapes fit, Qn is
// symmetric positive semi-definite, Rn symmetric positive definite, and with
// Nn the joint covariance [[Qn, Nn], [Nn^T, Rn]] positive semi-definite. A
// stabilising estimator exists only when (A, C_m) is detectable: every mode
// of A that does not decay by itself is seen by a measurement. When it is
// not, the error names that mode and the states that dominate it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "design/design_error.hpp"
#include "design/noise_model.hpp"
#include "design/verification.hpp"
#include "matrix/matrix.hpp"

namespace lqr {

// The estimator's own checks: the relative residual of the filter Riccati
// equation
//     A P + P A^T - K Rn^-1 K^T + G Qn G^T = 0,  K = P C_m^T + G Nn,
// (continuous time), which is the regulator's Riccati equation of the dual
// problem (A^T, C_m^T; G Qn G^T, Rn, G Nn) with the gain L^T = Rn^-1 K^T:
// its relative residual and limit are the regulator's (verifyDesign,
// design/verification.hpp), whose terms do not grow with a badly scaled
// Rn^-1 or with entries of P that the measurements do not see, and whose
// limit allows for the rounding of P C_m^T + G Nn where it cancels; in
// discrete time, that of the error covariance's own equation for the gain L
// (the Joseph form),
//     (A - L C_m) P (A - L C_m)^T - P + G Qn G^T - G Nn L^T - L Nn^T G^T + L Rn L^T = 0,
// and the gain residual, both as verifyDiscreteDesign
// (design/discrete_verification.hpp) measures them on the dual problem, with
// K = A P C_m^T + G Nn and S = C_m P C_m^T + Rn; the symmetry of P; the
// estimator's poles, the eigenvalues of A - L C_m, and their largest real
// part (continuous) or modulus (discrete).
struct EstimatorVerification {
    double relativeResidual = 0.0;
    // Discrete time: the relative gain residual ||L S - K|| / (||S|| ||L|| + ||K||);
    // 0 in continuous time, where L is formed from P directly.
    double gainResidual = 0.0;
    double symmetry = 0.0;
    // Continuous time: the spectral abscissa; discrete time: the spectral
    // radius.
    double stabilityFigure = 0.0;
    // Discrete time: the margin below 1 that the spectral radius must keep,
    // discreteStabilityTolerance (design/discrete_verification.hpp); 0 in
    // continuous time.
    double stabilityMargin = 0.0;
    bool discrete = false;
    // The eigenvalues of A - L C_m, n x 1.
    Matrix<Complex<double>> poles = Matrix<Complex<double>>(0, 0);

    // The limits the figures are held to, the regulator's (the dual
    // design's residualLimit, symmetryLimit(n)).
    double residualLimit = 0.0;
    double symmetryLimit = 0.0;

    // The estimate of P's relative error, the dual regulator problem's:
    // relativeErrorEstimate in the problem's balanced units (continuous time,
    // design/verification.hpp), or the discrete verification's
    // (design/discrete_verification.hpp).
    double relativeErrorEstimate = 0.0;

    bool residualPasses() const { return relativeResidual <= residualLimit; }
    bool gainPasses() const { return gainResidual <= residualLimit; }
    bool symmetryPasses() const { return symmetry <= symmetryLimit; }
    bool stable() const
    {
        return discrete ? stabilityFigure < 1.0 - stabilityMargin
                        : stabilityFigure < -stabilityMargin;
    }
    bool passes() const { return residualPasses() && gainPasses() && symmetryPasses() && stable(); }
};

// Why an estimator's verification failed, in words with its figure; empty
// when it passed.
std::string estimatorVerificationFailure(EstimatorVerification const& verification);

struct EstimatorDesign {
    // Continuous time: the estimator gain, n x q. Discrete time: the
    // predictor gain.
    Matrix<double> L = Matrix<double>(0, 0);
    // Discrete time only: the filter gain, n x q; 0 x 0 in continuous time.
    Matrix<double> M = Matrix<double>(0, 0);
    // The error covariance, the solution of the filter Riccati equation;
    // discrete time: of the predicted error.
    Matrix<double> P = Matrix<double>(0, 0);
    // Discrete time only: the covariance of the updated error; 0 x 0 in
    // continuous time.
    Matrix<double> Z = Matrix<double>(0, 0);
    bool discrete = false;
    // The method of the dual regulator design that produced P.
    std::string method;
    EstimatorVerification verification;
};

// The sentence on the digits of P that can be trusted (accuracyNote,
// design/regulator.hpp) for the verification's error estimate; empty at or
// below accuracyWarningLevel.
std::string accuracyNote(EstimatorDesign const& design);

// A mode of A that the measurements do not see and that does not decay by
// itself, with the states that dominate it.
struct UndetectableMode {
    Complex<double> eigenvalue;
    // The indices of the states that dominate the mode, by their
    // participation in it (system/state_shares.hpp: the rule of the loop's
    // modes, which does not depend on the units of the states), the largest
    // share first.
    std::vector<int> dominantStates;
};

// The first undetectable mode of (A, C_m), or nothing when the pair is
// detectable: by the Popov-Belevitch-Hautus test of
// design/stabilisability.hpp on the dual pair (A^T, C_m^T), in continuous
// time for the modes with a real part from -imaginaryAxisTolerance ||A| on,
// in discrete time for those with |z| from 1 - unitCircleTolerance on.
std::optional<UndetectableMode> undetectableMode(Matrix<double> const& A, Matrix<double> const& Cm,
                                                 bool discrete = false);

// The message of an undetectable mode: "(A, C_m) is not detectable: the mode
// <eigenvalue> of A is not seen by the measurements; it lies mainly in <the
// names of its dominant states>". stateNames holds one name per state, or
// nothing for the names x1 .. xn.
std::string undetectableModeText(UndetectableMode const& mode,
                                 std::vector<std::string> const& stateNames = {});

// The continuous-time Kalman estimator, verified. Throws MatrixException
// from checkNoiseModel; DesignError when no verified estimator exists, with
// the reason (an undetectable mode named with its dominant states, a mode on
// the imaginary axis that the process noise does not excite, or the check
// that failed and its figure).
EstimatorDesign designEstimator(Matrix<double> const& A, Matrix<double> const& Cm,
                                NoiseModel const& noise,
                                std::vector<std::string> const& stateNames = {});

// The discrete-time Kalman estimator, verified: the predictor gain L, the
// filter gain M, the predicted and the updated error covariances P and Z,
// by designDiscreteRegulator (design/discrete_regulator.hpp) on the dual
// problem. Throws as designEstimator; the mode that is not detectable is one
// with |z| >= 1, and the mode that no noise excites one on the unit circle.
EstimatorDesign designDiscreteEstimator(Matrix<double> const& A, Matrix<double> const& Cm,
                                        NoiseModel const& noise,
                                        std::vector<std::string> const& stateNames = {});

// The verification of a discrete-time estimator: P the predicted error
// covariance, L the predictor gain.
EstimatorVerification verifyDiscreteEstimator(Matrix<double> const& A, Matrix<double> const& Cm,
                                              NoiseModel const& noise, Matrix<double> const& P,
                                              Matrix<double> const& L);

// The verification of a continuous-time estimator (L, P) in its own terms.
EstimatorVerification verifyEstimator(Matrix<double> const& A, Matrix<double> const& Cm,
                                      NoiseModel const& noise, Matrix<double> const& P,
                                      Matrix<double> const& L);

}  // namespace lqr
