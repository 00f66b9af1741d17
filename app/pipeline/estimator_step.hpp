// The steps of a design file with [estimator] (app/design_file/
// estimator_table.hpp) in the pipeline (app/pipeline/pipeline.hpp). Both do
// nothing without the table.
//
//   design      the Kalman estimator of the plant (designKalman), in the
//               plant's sense of time and verified: for a continuous plant
//               designed in discrete time the estimator of its sampled
//               model, whose Qn, Rn and Nn are then the covariances of the
//               noise sequences, as for the usual `kalman` on a sampled
//               model; the law then acts on its estimate
//               (system/control_law.hpp);
//   separation  once the loop is closed, the check that its poles are the
//               state feedback's (the regulator's, or the tracking
//               design's) and the estimator's (design/separation.hpp), on
//               the closed loop's own system matrix.
//
// The noise of the run, with the table's noise_seed: the process noise
// through G and the measurement noise, of the joint covariance
// [[Qn, Nn], [Nn^T, Rn]] (noiseOf).
#pragma once

#include <optional>

#include "app/pipeline/design_result.hpp"

namespace lqr::app {

// Throws DesignError when no verified estimator exists.
void estimatorStep(DesignResult& result);

// Throws DesignError when the loop's poles are not the state feedback's and
// the estimator's.
void separationStep(DesignResult& result);

// The noise the run simulates, none without [estimator] or its noise_seed.
std::optional<SimulatedNoise> noiseOf(DesignProblem const& problem);

}  // namespace lqr::app
