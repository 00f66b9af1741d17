// The tracking step of the pipeline (app/pipeline/pipeline.hpp): for a design file
// with [tracking] (app/design_file/tracking_table.hpp), the tracking design, the step of
// the reference and its measures against the file's criteria.
//
//   design   a reference gain Nbar for the regulator's F (referenceGain), or
//            the regulator with integral action (designIntegralAction), each
//            verified before it is used (design/tracking.hpp), with the
//            file's cross weight N and feedthrough D; for a discrete design
//            their discrete forms on its sampled plant;
//   run      the step of the reference at t = 0 from x0 (runTrackingStep,
//            response/tracking_run.hpp): the response's columns are those of
//            a regulator's run, then one integrator per output
//            "xi(<output>)" with integral action, then the references
//            "r(<output>)"; the outputs' ResponseMeasures are fed as in a
//            regulator's run;
//   estimate with [estimator] too, the law acts on the estimate, u = N r -
//            Kx xh (- Ki xi): the estimator designed as without [tracking]
//            (app/pipeline/estimator_step.hpp), its separation checked on the loop
//            [x; xh; xi] against the tracking design's poles and the
//            estimator's; the run that of runLqgTrackingStep
//            (response/lqg_run.hpp), the estimates' columns after the
//            states; the integrators, states of the controller, integrate
//            the plant's outputs y, the noise entering through the
//            measurements alone;
//   measure  the step measures of each output (stepInfo) and the criteria of
//            [tracking.criteria]: met when the measure exists and is at most
//            the limit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/design_file/design_problem.hpp"
#include "app/pipeline/discrete_result.hpp"
#include "app/pipeline/estimator_step.hpp"
#include "design/regulator.hpp"
#include "design/tracking.hpp"
#include "response/closed_loop_run.hpp"
#include "response/step_info.hpp"

namespace lqr::app {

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

struct TrackingResult {
    bool integral = false;
    // p x 1.
    Matrix<double> reference{0, 0};
    // The reference gain, without integral action.
    std::optional<ReferenceGain> referenceGain;
    // The design with integral action.
    std::optional<IntegralActionDesign> integralAction;
    // The design with integral action in discrete time.
    std::optional<DiscreteIntegralActionDesign> discreteIntegralAction;
    // The poles of the tracking loop: those of A - B F for a reference gain,
    // the n + p of the augmented loop with integral action; z for a discrete
    // design.
    Matrix<Complex<double>> poles{0, 0};
    // One per output.
    std::vector<StepInfo> stepInfo;
    // Per output, the file's criteria in the order overshoot, rise time,
    // settling time, steady-state error; empty without criteria.
    std::vector<std::vector<CriterionCheck>> criteria;
};

struct TrackingOutcome {
    TrackingResult result;
    // The step run, in the layout of a regulator's run with extra columns.
    ClosedLoopResponse response;
    // The names of the extra columns, the design file's (Names::extraColumns).
    std::vector<std::string> extraColumns;
    // With [estimator] too: the verified estimator, whose estimate the law
    // acts on.
    std::optional<EstimatorResult> estimator;
};

// The step for a plant with [tracking] and its verified regulator design.
// Throws DesignError when no verified tracking design exists, and what the
// run throws.
TrackingOutcome trackingStep(DesignProblem const& plant, RegulatorDesign const& design);

// The same for a discrete design (app/pipeline/discrete_step.hpp), on its plant
// (Ad, Bd) and weights: the reference gain of its F (discreteReferenceGain),
// or integral action with xi[k+1] = xi[k] + T (r - y[k]) designed on
// (Ad, Bd) augmented (designDiscreteIntegralAction); the step run on the
// sampled loop (runSampledTrackingStep). For cost = "sampled" the
// integrators, states of the computer held between samples, add
// T xi[k]' Qi xi[k] to the cost of each period: the augmented weight is
// diag(Qd, T Qi) with the cross weight [Nd; 0].
TrackingOutcome discreteTrackingStep(DesignProblem const& plant, DiscreteResult const& discrete);

}  // namespace lqr::app
