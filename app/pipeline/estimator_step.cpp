/*
 * Adds the estimator to the design and later checks, on the closed loop, that the state feedback
 * and the estimator kept their own poles. The two steps stand on either side of closing the loop:
 * the law is built from the estimator the first one stores, and the second needs the loop that law
 * closes.
 */
#include "app/pipeline/estimator_step.hpp"

#include <sstream>

#include "design/design_error.hpp"

namespace lqr::app {

void estimatorStep(DesignResult& result)
{
    if (!result.problem.estimator) {
        return;
    }
    EstimatorProblem const& problem = *result.problem.estimator;
    result.estimator = EstimatorResult{
        designKalman(result.plant.system, problem.Cm, problem.noise, result.problem.names.states),
        {}};
}

void separationStep(DesignResult& result)
{
    if (!result.estimator) {
        return;
    }
    EstimatorDesign const& design = result.estimator->design;
    // With integral action the tracking poles number n + p, so the regulator's n could not account
    // for the loop's.
    Matrix<Complex<double>> const& statePoles =
        result.tracking ? result.tracking->poles : result.regulator->closedLoopPoles();
    SeparationCheck separation =
        checkSeparation(*result.loop, statePoles, design.verification.poles);
    if (!separation.holds()) {
        std::ostringstream why;
        why << "the LQG loop's poles are not the "
            << (result.tracking ? "tracking design's" : "regulator's")
            << " and the estimator's: the largest distance is " << separation.largestMismatch
            << " of its block's norm (tolerance " << separationTolerance
            << "), the coupling of the separated form " << separation.coupling
            << " of the loop matrix's (tolerance " << couplingTolerance << ")";
        throw DesignError(why.str());
    }
    result.estimator->separation = std::move(separation);
}

std::optional<SimulatedNoise> noiseOf(DesignProblem const& problem)
{
    // Without a seed the estimator is still designed for the noise, but the run is free of it.
    if (!problem.estimator || !problem.estimator->noiseSeed) {
        return std::nullopt;
    }
    return SimulatedNoise{jointNoiseCovariance(problem.estimator->noise),
                          *problem.estimator->noiseSeed};
}

}  // namespace lqr::app
