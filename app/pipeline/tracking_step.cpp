#include "app/pipeline/tracking_step.hpp"

#include <utility>

#include "response/lqg_run.hpp"
#include "response/tracking_run.hpp"

namespace lqr::app {

namespace {

std::vector<CriterionCheck> checks(TrackingCriteria const& c, StepInfo const& info)
{
    std::vector<CriterionCheck> list;
    auto add = [&](char const* key, std::optional<double> const& limit,
                   std::optional<double> const& value) {
        if (limit) {
            list.push_back({key, *limit, value});
        }
    };
    add("overshoot_percent", c.overshootPercent, info.overshootPercent);
    add("rise_time", c.riseTime, info.riseTime);
    add("settling_time", c.settlingTime, info.settlingTime);
    add("steady_state_error_percent", c.steadyStateErrorPercent, info.steadyStateErrorPercent());
    return list;
}

// The run's step measures, the criteria and the run in the layout of a
// regulator's.
void finish(TrackingOutcome& outcome, TrackingProblem const& problem, TrackingResponse run)
{
    TrackingResult& result = outcome.result;
    result.stepInfo = trackingStepInfo(run, problem.settlingThreshold);
    TrackingCriteria const& c = problem.criteria;
    if (c.overshootPercent || c.riseTime || c.settlingTime || c.steadyStateErrorPercent) {
        for (StepInfo const& info : result.stepInfo) {
            result.criteria.push_back(checks(c, info));
        }
    }

    ClosedLoopResponse& response = outcome.response;
    response.stateCount = run.stateCount;
    response.estimateCount = run.estimateCount;
    response.inputCount = run.inputCount;
    response.outputCount = run.outputCount;
    response.extraCount = run.integratorCount + run.outputCount;
    response.measures.resize(run.outputCount);
    for (std::size_t s = 0; s < run.sampleCount(); ++s) {
        for (std::uint32_t k = 0; k < run.outputCount; ++k) {
            response.measures[k].update(run.value(s, run.outputColumn(k)), run.value(s, 0));
        }
    }
    response.values = std::move(run.values);
}

// The plant's D, or none for a zero D: files that gave D = 0 with [tracking]
// keep the bits of the design and run without it.
Matrix<double> feedthroughOf(DesignProblem const& plant)
{
    if (plant.D.rowCount() == 0 || frobeniusNorm(plant.D) == 0.0) {
        return Matrix<double>(0, 0);
    }
    return plant.D;
}

// The loop the estimator's separation is checked on: the plant (A, B)
// augmented by the integrators with the gain [Kx Ki], or the plant with Kx.
struct TrackingLoop {
    Matrix<double> A;
    Matrix<double> B;
    Matrix<double> K;
};

// The run of the law on the estimate, with the estimator of the plant's
// table designed and checked on the loop.
TrackingResponse runOnEstimate(DesignProblem const& plant, TrackingOutcome& outcome,
                               Matrix<double> const& A, Matrix<double> const& B,
                               Matrix<double> const& D, TrackingLaw const& law,
                               TrackingLoop const& loop, double const sampleTime)
{
    bool const discrete = sampleTime > 0.0;
    outcome.estimator =
        trackingEstimatorStep(plant, A, discrete, loop.A, loop.B, loop.K, outcome.result.poles);
    EstimatorProblem const& problem = *plant.estimator;
    LqgLoop const lqg{A, B, plant.C, law.Kx, problem.Cm, outcome.estimator->design.L, D};
    Matrix<double> const& r = plant.tracking->reference;
    if (discrete) {
        return runSampledLqgTrackingStep(lqg, law, r, plant.x0, problem.x0, sampleTime,
                                         plant.duration, simulatedNoise(problem));
    }
    return runLqgTrackingStep(lqg, law, r, plant.x0, problem.x0, plant.step, plant.duration,
                              simulatedNoise(problem));
}

TrackingOutcome start(DesignProblem const& plant)
{
    TrackingProblem const& problem = *plant.tracking;
    TrackingOutcome outcome;
    outcome.result.integral = problem.integral;
    outcome.result.reference = problem.reference;
    outcome.extraColumns = plant.names.extraColumns;
    return outcome;
}

}  // namespace

TrackingOutcome trackingStep(DesignProblem const& plant, RegulatorDesign const& design)
{
    TrackingProblem const& problem = *plant.tracking;
    TrackingOutcome outcome = start(plant);
    TrackingResult& result = outcome.result;
    Matrix<double> const D = feedthroughOf(plant);

    TrackingLaw law;
    if (problem.integral) {
        result.integralAction = designIntegralAction(plant.A, plant.B, plant.C, D, plant.Q, plant.R,
                                                     plant.N, problem.Qi, plant.names.outputs);
        law.Kx = result.integralAction->Kx;
        law.Ki = result.integralAction->Ki;
        result.poles = result.integralAction->augmented.verification.closedLoopPoles;
    } else {
        result.referenceGain =
            referenceGain(plant.A, plant.B, plant.C, D, design.F, plant.names.outputs);
        law.N = result.referenceGain->Nbar;
        law.Kx = design.F;
        result.poles = design.verification.closedLoopPoles;
    }
    if (plant.estimator) {
        TrackingLoop loop{plant.A, plant.B, law.Kx};
        if (problem.integral) {
            IntegralAugmentation const augmented =
                integralAugmentation(plant.A, plant.B, plant.C, D);
            loop = {augmented.A, augmented.B, result.integralAction->augmented.F};
        }
        finish(outcome, problem,
               runOnEstimate(plant, outcome, plant.A, plant.B, D, law, loop, 0.0));
        return outcome;
    }
    finish(outcome, problem,
           runTrackingStep(plant.A, plant.B, plant.C, D, law, problem.reference, plant.x0,
                           plant.step, plant.duration));
    return outcome;
}

TrackingOutcome discreteTrackingStep(DesignProblem const& plant, DiscreteResult const& discrete)
{
    TrackingProblem const& problem = *plant.tracking;
    TrackingOutcome outcome = start(plant);
    TrackingResult& result = outcome.result;
    Matrix<double> const D = feedthroughOf(plant);
    double const T = discrete.sampleTime;

    TrackingLaw law;
    if (problem.integral) {
        // The sampled cost holds the integrators over each period.
        Matrix<double> const Qi =
            discrete.cost == DiscreteCost::sampled ? scaled(problem.Qi, T) : problem.Qi;
        result.discreteIntegralAction =
            designDiscreteIntegralAction(discrete.Ad, discrete.Bd, plant.C, D, discrete.Q,
                                         discrete.R, discrete.N, Qi, T, plant.names.outputs);
        law.Kx = result.discreteIntegralAction->Kx;
        law.Ki = result.discreteIntegralAction->Ki;
        result.poles = result.discreteIntegralAction->augmented.verification.closedLoopPoles;
    } else {
        result.referenceGain = discreteReferenceGain(discrete.Ad, discrete.Bd, plant.C, D,
                                                     discrete.design.F, plant.names.outputs);
        law.N = result.referenceGain->Nbar;
        law.Kx = discrete.design.F;
        result.poles = discrete.design.verification.closedLoopPoles;
    }
    if (plant.estimator) {
        TrackingLoop loop{discrete.Ad, discrete.Bd, law.Kx};
        if (problem.integral) {
            IntegralAugmentation const augmented =
                discreteIntegralAugmentation(discrete.Ad, discrete.Bd, plant.C, D, T);
            loop = {augmented.A, augmented.B, result.discreteIntegralAction->augmented.F};
        }
        finish(outcome, problem,
               runOnEstimate(plant, outcome, discrete.Ad, discrete.Bd, D, law, loop, T));
        return outcome;
    }
    finish(outcome, problem,
           runSampledTrackingStep(discrete.Ad, discrete.Bd, plant.C, D, law, problem.reference,
                                  plant.x0, T, plant.duration));
    return outcome;
}

}  // namespace lqr::app
