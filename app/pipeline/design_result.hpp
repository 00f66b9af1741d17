// DesignResult: what the pipeline's steps (app/pipeline/pipeline.hpp) make of a plant
// file's problem, the input of the reports (app/reports/reports.hpp). A result the
// format gains (a tracking design, an estimator, margins) adds its member
// here, filled by its own step.
#pragma once

#include <optional>

#include "app/design_file/design_problem.hpp"
#include "app/pipeline/design_analysis.hpp"
#include "app/pipeline/discrete_result.hpp"
#include "app/pipeline/estimator_step.hpp"
#include "app/pipeline/tracking_step.hpp"
#include "design/regulator.hpp"
#include "response/closed_loop_run.hpp"

namespace lqr::app {

struct DesignResult {
    DesignProblem plant;
    // The verified regulator design (designRegulator); empty (no P, F or poles)
    // when the design is discrete.
    RegulatorDesign design;
    // The closed-loop run from the plant's x0 under the design's gain (the
    // sampled loop of a discrete design); with [tracking], the step of the
    // reference under the tracking law, on the estimate with [estimator] too.
    ClosedLoopResponse response;
    // The tracking design and its step measures, with [tracking].
    std::optional<TrackingResult> tracking = std::nullopt;
    // The verified discrete design, when [design] or dt asks for one.
    std::optional<DiscreteResult> discrete = std::nullopt;
    // The loop margins and the modes of the design (analyseDesign).
    DesignAnalysis analysis = {};
    // The verified estimator and its separation check, with an [estimator]
    // table; then the response is the LQG run (with [tracking], of the
    // tracking law on the estimate).
    std::optional<EstimatorResult> estimator = std::nullopt;
};

}  // namespace lqr::app
