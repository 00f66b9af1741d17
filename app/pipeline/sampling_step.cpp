#include "app/pipeline/sampling_step.hpp"

#include "app/text/value_text.hpp"
#include "design/design_error.hpp"
#include "matrix/discretisation.hpp"
#include "system/sampling.hpp"

namespace lqr::app {

DesignPlant samplingStep(DesignProblem const& problem)
{
    DesignPlant plant{stateSpace(problem.A, problem.B, problem.C, problem.D, problem.dt),
                      {problem.Q, problem.R, problem.N},
                      problem.tracking ? problem.tracking->Qi : Matrix<double>(0, 0),
                      false,
                      problem.design.cost};
    if (!problem.isDiscreteDesign() || problem.isDiscretePlant()) {
        return plant;
    }
    double const T = problem.sampleTime();
    if (problem.design.cost == DiscreteCost::sampled) {
        SampledCost const c = sampledCost(problem.A, problem.B, problem.Q, problem.R, problem.N, T);
        plant.system = {c.Ad, c.Bd, plant.system.C, plant.system.D, T};
        plant.weights = {c.Q, c.R, c.N};
        plant.Qi = scaled(plant.Qi, T);
    } else {
        plant.system = zeroOrderHold(plant.system, T);
    }
    plant.discretised = true;
    Weights const& w = plant.weights;
    if (!allFinite(plant.system.A) || !allFinite(plant.system.B) || !allFinite(w.Q) ||
        !allFinite(w.R) || !allFinite(w.N)) {
        throw DesignError("the plant sampled at " + shortestDecimal(T) +
                          " s overflows: e^(A T) is beyond the range of doubles");
    }
    return plant;
}

}  // namespace lqr::app
