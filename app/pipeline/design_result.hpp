// DesignResult: what the pipeline's steps (app/pipeline/pipeline.hpp) make
// of a design file's problem, in the order they make it, and the input of
// the reports (app/reports/reports.hpp). A design is continuous or discrete
// by the sample time of the plant it was made for; a family of the design
// file (tracking, an estimator) adds its member here, filled by its own step.
#pragma once

#include <optional>
#include <vector>

#include "app/design_file/design_problem.hpp"
#include "app/pipeline/design_analysis.hpp"
#include "design/family.hpp"
#include "design/separation.hpp"
#include "response/closed_loop_run.hpp"
#include "system/closed_loop.hpp"

namespace lqr::app {

// The plant and the weights the design is made for: the file's, or for a
// continuous plant designed in discrete time its zero-order hold at the
// sample time with the weights per step or of the sampled cost.
struct DesignPlant {
    StateSpace system;
    Weights weights;
    // The weight of the integrators of integral action (for the sampled
    // cost, T Qi: the integrators are held over each period); 0 x 0 without.
    Matrix<double> Qi{0, 0};
    // Whether system is the hold of the file's continuous plant.
    bool discretised = false;
    DiscreteCost cost = DiscreteCost::perStep;
};

// One criterion held against one output's measure.
struct CriterionCheck {
    // The key of [tracking.criteria], "rise_time" say.
    char const* key;
    double limit;
    // The measure; absent when it does not exist (never reached 90 %, not
    // settled by the end of the run).
    std::optional<double> value;

    bool met() const { return value.has_value() && *value <= limit; }
};

// With [tracking]: the tracking design, then its step measures.
struct TrackingResult {
    // The reference gain, without integral action.
    std::optional<ReferenceGain> referenceGain;
    // The design with integral action.
    std::optional<IntegralAction> integralAction;
    // The poles of the tracking law's state feedback: those of A - B F for a
    // reference gain, the n + p of the augmented loop with integral action.
    Matrix<Complex<double>> poles{0, 0};
    // One per output.
    std::vector<StepInfo> stepInfo;
    // Per output, the file's criteria in the order overshoot, rise time,
    // settling time, steady-state error; empty without criteria.
    std::vector<std::vector<CriterionCheck>> criteria;
};

// With [estimator]: the verified estimator and the separation check of the
// loop it closes.
struct EstimatorResult {
    EstimatorDesign design;
    SeparationCheck separation;
};

struct DesignResult {
    DesignProblem problem;
    DesignPlant plant;
    // The verified regulator of the plant.
    std::optional<Regulator> regulator;
    std::optional<TrackingResult> tracking;
    std::optional<EstimatorResult> estimator;
    // The law the design steps made, its closed loop and the loop broken at
    // the plant input (system/closed_loop.hpp).
    ControlLaw law;
    std::optional<ClosedLoop> loop;
    std::optional<StateSpace> loopAtInput;
    // The run of the closed loop: from x0, or the step of the reference from
    // t = 0 with [tracking]; with an estimator its estimates after the states.
    ClosedLoopResponse response;
    // The loop margins and the modes.
    DesignAnalysis analysis;
};

}  // namespace lqr::app
