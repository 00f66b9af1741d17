#include "app/pipeline/tracking_step.hpp"

#include <string>
#include <utility>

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

}  // namespace

void trackingStep(DesignResult& result)
{
    if (!result.problem.tracking) {
        return;
    }
    TrackingProblem const& problem = *result.problem.tracking;
    Names const& names = result.problem.names;
    TrackingResult tracking;
    if (problem.integral) {
        tracking.integralAction =
            designLqi(result.plant.system, result.plant.weights, result.plant.Qi, names.outputs);
        tracking.poles = tracking.integralAction->augmented.closedLoopPoles();
    } else {
        tracking.referenceGain =
            referenceGainOf(result.plant.system, result.regulator->F(), names.outputs);
        tracking.poles = result.regulator->closedLoopPoles();
    }
    result.tracking = std::move(tracking);
}

void trackingMeasures(DesignResult& result)
{
    if (!result.tracking) {
        return;
    }
    TrackingProblem const& problem = *result.problem.tracking;
    TrackingResult& tracking = *result.tracking;
    std::vector<double> references;
    for (std::uint32_t k = 0; k < problem.reference.rowCount(); ++k) {
        references.push_back(problem.reference(static_cast<int>(k), 0));
    }
    tracking.stepInfo = stepInfoOf(result.response, references, problem.settlingThreshold);
    TrackingCriteria const& c = problem.criteria;
    if (c.overshootPercent || c.riseTime || c.settlingTime || c.steadyStateErrorPercent) {
        for (StepInfo const& info : tracking.stepInfo) {
            tracking.criteria.push_back(checks(c, info));
        }
    }
}

}  // namespace lqr::app
