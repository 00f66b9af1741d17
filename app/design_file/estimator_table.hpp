// The [estimator] table of the design file: the Kalman estimator of the
// states from measurements, and the LQG run on its estimate.
//
//   [estimator]
//   measured = ["theta", "q"]   # the names of the measured states, or a
//                               # q x n measurement matrix C_m
//   G = [...]                   # n x w process-noise input, default the identity
//   Qn = [...]                  # w x w process-noise covariance, required
//   Rn = [...]                  # q x q measurement-noise covariance, required
//   Nn = [...]                  # w x q cross covariance, optional
//   x0 = [...]                  # the estimator's initial state, default 0
//   noise_seed = 5              # optional: simulated noise from this seed
//
// Read after [names] (a measured state is named as [names] names it, or
// x1 .. xn) and [simulation] (the LQG run has 2n states: its size is checked
// again against the limits). The covariances are checked as the weights are
// (app/design_file/schema.cpp): Qn symmetric positive semi-definite, Rn symmetric
// positive definite, and with Nn the joint covariance [[Qn, Nn], [Nn^T, Rn]]
// positive semi-definite. The estimates' columns of the response,
// "<state>_hat", which must differ from every other column, and [names]'
// measurements, which label the rows of C_m, are named after it
// (app/design_file/names.hpp).
#pragma once

#include "app/design_file/design_problem.hpp"
#include "app/design_file/toml_reader.hpp"

namespace lqr::app {

void readEstimatorTable(TomlReader const& reader, toml::table const* table, DesignProblem& plant);

}  // namespace lqr::app
