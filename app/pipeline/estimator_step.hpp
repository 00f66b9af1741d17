// The estimator's steps of the pipeline (app/pipeline/pipeline.cpp): the Kalman
// estimator of a design file's [estimator] table, designed and verified with
// the separation check of its LQG loop, and the LQG run on its estimate.
//
// A continuous design gets the continuous-time estimator and the LQG run of
// runLqg; a discrete design (app/pipeline/discrete_step.hpp) the discrete-time
// estimator of its sampled plant (Ad, Bd) and the sampled LQG loop of
// runSampledLqg (response/lqg_run.hpp). For a continuous plant designed in
// discrete time, Qn, Rn and Nn are then the covariances of the noise
// sequences of the sampled model, as for the usual `kalman` on a sampled
// model.
#pragma once

#include <optional>

#include "app/design_file/design_problem.hpp"
#include "app/pipeline/discrete_result.hpp"
#include "design/estimator.hpp"
#include "design/regulator.hpp"
#include "design/separation.hpp"
#include "response/closed_loop_run.hpp"
#include "response/lqg_run.hpp"

namespace lqr::app {

struct EstimatorResult {
    EstimatorDesign design;
    // The poles of the LQG loop and whether they are the regulator's and the
    // estimator's.
    SeparationCheck separation;
};

// The verified estimator of the plant's [estimator] table for the
// continuous design, nothing without the table. Throws DesignError when no
// verified estimator exists, or when the LQG loop's poles are not the
// regulator's and the estimator's.
std::optional<EstimatorResult> estimatorStep(DesignProblem const& plant,
                                             RegulatorDesign const& regulator);

// The same for a discrete design.
std::optional<EstimatorResult> discreteEstimatorStep(DesignProblem const& plant,
                                                     DiscreteResult const& discrete);

// The estimator of a tracking law acting on the estimate (app/
// tracking_step.hpp): designed on the plant A as estimatorStep does (for a
// discrete design, A its Ad, as discreteEstimatorStep), its separation
// checked on the loop of the gain K on (Aa, Ba) whose poles are the
// tracking design's trackingPoles: the plant augmented by the integrators
// with K = [Kx Ki] under integral action (design/separation.hpp), else the
// plant itself with K = Kx. Throws as estimatorStep.
EstimatorResult trackingEstimatorStep(DesignProblem const& plant, Matrix<double> const& A,
                                      bool discrete, Matrix<double> const& Aa,
                                      Matrix<double> const& Ba, Matrix<double> const& K,
                                      Matrix<Complex<double>> const& trackingPoles);

// The noise of the run of the table, none without a noise_seed.
std::optional<SimulatedNoise> simulatedNoise(EstimatorProblem const& problem);

// The LQG run: the plant from its x0, the estimator from its own, u = -F xh,
// with the simulated noise when the table gives a seed.
ClosedLoopResponse lqgRunStep(DesignProblem const& plant, RegulatorDesign const& regulator,
                              EstimatorResult const& estimator);

// The sampled LQG loop of a discrete design.
ClosedLoopResponse sampledLqgRunStep(DesignProblem const& plant, DiscreteResult const& discrete,
                                     EstimatorResult const& estimator);

}  // namespace lqr::app
