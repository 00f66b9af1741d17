// The designs of the family for a plant given as a system
// (system/state_space.hpp), each in the plant's own sense of time, as the
// toolboxes' lqr dispatches on the sample time: a continuous plant gets the
// continuous design, a discrete one (sampleTime T > 0) the discrete design of
// the same name.
//
//   Regulator k = designLqr(plant, weights);         designRegulator / designDiscreteRegulator
//   IntegralAction i = designLqi(plant, weights, Qi); designIntegralAction /
//   designDiscreteIntegralAction ReferenceGain g = referenceGainOf(plant, F);      referenceGain /
//   discreteReferenceGain EstimatorDesign e = designKalman(plant, Cm, noise); designEstimator /
//   designDiscreteEstimator
//
// Each verifies its design before it returns it and throws what the design
// it dispatches to throws (design/regulator.hpp, discrete_regulator.hpp,
// tracking.hpp, estimator.hpp).
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "design/discrete_regulator.hpp"
#include "design/estimator.hpp"
#include "design/regulator.hpp"
#include "design/tracking.hpp"
#include "system/state_space.hpp"

namespace lqr {

// The cost x'Qx + u'Ru + 2x'Nu, its integral or its sum over the samples.
struct Weights {
    Matrix<double> Q{0, 0};
    Matrix<double> R{0, 0};
    // n x m, or 0 x 0 for none.
    Matrix<double> N{0, 0};
};

// A verified regulator, continuous or discrete, with what both have in
// common; its own figures (the Hamiltonian's eigenvalues and the error
// estimate, or the gain residual and spectral radius) in the alternative.
struct Regulator {
    std::variant<RegulatorDesign, DiscreteRegulatorDesign> design;

    bool isDiscrete() const { return design.index() == 1; }
    Matrix<double> const& P() const;
    Matrix<double> const& F() const;
    // The eigenvalues of A - B F, n x 1.
    Matrix<Complex<double>> const& closedLoopPoles() const;
    // The method's name (methodName).
    char const* method() const;
};

Regulator designLqr(StateSpace const& plant, Weights const& weights);

// Integral action on all p outputs (design/tracking.hpp), continuous or
// discrete.
struct IntegralAction {
    // The design of the plant augmented by its integrators.
    Regulator augmented;
    // m x n and m x p.
    Matrix<double> Kx{0, 0};
    Matrix<double> Ki{0, 0};
};

// For a discrete plant, the integrators xi[k+1] = xi[k] + T (r - y[k]) with
// T its sample time.
IntegralAction designLqi(StateSpace const& plant, Weights const& weights, Matrix<double> const& Qi,
                         std::vector<std::string> const& outputNames = {});

ReferenceGain referenceGainOf(StateSpace const& plant, Matrix<double> const& F,
                              std::vector<std::string> const& outputNames = {});

// The Kalman estimator of the plant from the measurements C_m; for a
// discrete plant the noise model's covariances are those of the sequences.
EstimatorDesign designKalman(StateSpace const& plant, Matrix<double> const& Cm,
                             NoiseModel const& noise,
                             std::vector<std::string> const& stateNames = {});

}  // namespace lqr
