// The estimator's sections of the text and JSON reports (app/reports/reports.hpp):
// nothing without an [estimator] table.
//
// Text, at the end of the report:
//   estimator: the kind of estimator and which gain is which, the method
//   measured:{C_m}  L:{...}  (discrete: M:{...})  estimator P:{...}
//   (discrete: estimator Z:{...})  estimator poles:{...}
//   estimator verification: the figures and their limits
//   LQG loop poles:{...}
//   separation: whether it holds, the largest distance and the tolerance
// Matrices in the report's matrix text format.
//
// JSON, the key "estimator" (before "response"): time, form, measured, L,
// (M), P, (Z), method, poles, verification, loop_poles, separation,
// initial_estimate, noise_seed.
#pragma once

#include <ostream>

#include "app/pipeline/design_result.hpp"
#include "app/reports/report_sections.hpp"

namespace lqr::app {

void writeEstimatorSection(std::ostream& os, DesignResult const& result);
void addEstimator(Json& json, DesignResult const& result);

}  // namespace lqr::app
