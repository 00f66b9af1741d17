#include "app/pipeline/estimator_step.hpp"

#include <sstream>
#include <utility>

#include "design/design_error.hpp"
#include "response/lqg_run.hpp"

namespace lqr::app {

namespace {

// The estimator with the separation check of its loop with the regulator
// (F, regulatorPoles) on the plant (A, B); designName names the state feedback
// in the reason of a failed check ("regulator's", "tracking design's").
EstimatorResult checkedLoop(Matrix<double> const& A, Matrix<double> const& B,
                            Matrix<double> const& F, Matrix<Complex<double>> const& regulatorPoles,
                            EstimatorProblem const& problem, EstimatorDesign design,
                            char const* const designName = "regulator's")
{
    SeparationCheck separation =
        checkSeparation(A, B, F, problem.Cm, design.L, regulatorPoles, design.verification.poles);
    if (!separation.holds()) {
        std::ostringstream why;
        why << "the LQG loop's poles are not the " << designName
            << " and the estimator's: the largest distance is " << separation.largestMismatch
            << " of the loop matrix's norm, above " << separationTolerance;
        throw DesignError(why.str());
    }
    return EstimatorResult{std::move(design), std::move(separation)};
}

}  // namespace

std::optional<SimulatedNoise> simulatedNoise(EstimatorProblem const& problem)
{
    if (!problem.noiseSeed) {
        return std::nullopt;
    }
    return SimulatedNoise{problem.noise.G, jointNoiseCovariance(problem.noise), *problem.noiseSeed};
}

EstimatorResult trackingEstimatorStep(DesignProblem const& plant, Matrix<double> const& A,
                                      bool const discrete, Matrix<double> const& Aa,
                                      Matrix<double> const& Ba, Matrix<double> const& K,
                                      Matrix<Complex<double>> const& trackingPoles)
{
    EstimatorProblem const& problem = *plant.estimator;
    EstimatorDesign design =
        discrete ? designDiscreteEstimator(A, problem.Cm, problem.noise, plant.names.states)
                 : designEstimator(A, problem.Cm, problem.noise, plant.names.states);
    return checkedLoop(Aa, Ba, K, trackingPoles, problem, std::move(design), "tracking design's");
}

std::optional<EstimatorResult> estimatorStep(DesignProblem const& plant,
                                             RegulatorDesign const& regulator)
{
    if (!plant.estimator) {
        return std::nullopt;
    }
    EstimatorProblem const& problem = *plant.estimator;
    return checkedLoop(plant.A, plant.B, regulator.F, regulator.verification.closedLoopPoles,
                       problem,
                       designEstimator(plant.A, problem.Cm, problem.noise, plant.names.states));
}

std::optional<EstimatorResult> discreteEstimatorStep(DesignProblem const& plant,
                                                     DiscreteResult const& discrete)
{
    if (!plant.estimator) {
        return std::nullopt;
    }
    EstimatorProblem const& problem = *plant.estimator;
    return checkedLoop(
        discrete.Ad, discrete.Bd, discrete.design.F, discrete.design.verification.closedLoopPoles,
        problem,
        designDiscreteEstimator(discrete.Ad, problem.Cm, problem.noise, plant.names.states));
}

ClosedLoopResponse lqgRunStep(DesignProblem const& plant, RegulatorDesign const& regulator,
                              EstimatorResult const& estimator)
{
    EstimatorProblem const& problem = *plant.estimator;
    LqgLoop const loop{plant.A, plant.B, plant.C, regulator.F, problem.Cm, estimator.design.L,
                       plant.D};
    return runLqg(loop, plant.x0, problem.x0, plant.step, plant.duration, simulatedNoise(problem));
}

ClosedLoopResponse sampledLqgRunStep(DesignProblem const& plant, DiscreteResult const& discrete,
                                     EstimatorResult const& estimator)
{
    EstimatorProblem const& problem = *plant.estimator;
    LqgLoop const loop{discrete.Ad, discrete.Bd,        plant.C, discrete.design.F,
                       problem.Cm,  estimator.design.L, plant.D};
    return runSampledLqg(loop, plant.x0, problem.x0, discrete.sampleTime, plant.duration,
                         simulatedNoise(problem));
}

}  // namespace lqr::app
