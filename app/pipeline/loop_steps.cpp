/*
 * Gathers what the design steps left in the result into one control law, closes the plant with it
 * and runs the loop. The law is built first, the loop and its layout follow from it, and the run
 * places its initial state by that layout.
 */
#include "app/pipeline/loop_steps.hpp"

#include "app/pipeline/estimator_step.hpp"

namespace lqr::app {

ControlLaw controlLawOf(DesignResult const& result)
{
    StateSpace const& plant = result.plant.system;
    ControlLaw law;
    law.sampleTime = plant.sampleTime;
    law.Kx = result.regulator->F();
    // Integral action replaces the regulator's F, since Kx and Ki belong to one design; a
    // reference gain keeps F and only adds N. The last branch relies on a tracking result without
    // integral action holding a reference gain.
    if (result.tracking && result.tracking->integralAction) {
        law.Kx = result.tracking->integralAction->Kx;
        law.Ki = result.tracking->integralAction->Ki;
    } else if (result.tracking) {
        law.N = result.tracking->referenceGain->Nbar;
    }
    if (result.estimator) {
        law.estimator = EstimatorModel{plant.A, plant.B, result.problem.estimator->Cm,
                                       result.estimator->design.L};
    }
    return law;
}

void closedLoopStep(DesignResult& result)
{
    result.law = controlLawOf(result);
    Matrix<double> const G =
        noiseOf(result.problem) ? result.problem.estimator->noise.G : Matrix<double>(0, 0);
    result.loop = closeLoop(result.plant.system, result.law, G);
    result.loopAtInput = loopAtInput(result.plant.system, result.law);
}

void runStep(DesignResult& result)
{
    DesignProblem const& problem = result.problem;
    LoopLayout const& layout = result.loop->layout;
    RunSettings settings;
    settings.step = problem.step;
    settings.duration = problem.duration;
    // With two plant states, two estimates and one integrator the vector has five rows: x0 starts
    // at row 0, the estimator's x0 at row 2, and row 4 stays zero.
    settings.initialState = Matrix<double>(layout.loopStates(), 1);
    placeBlock(settings.initialState, problem.x0, 0, 0);
    if (problem.estimator) {
        placeBlock(settings.initialState, problem.estimator->x0, layout.states, 0);
    }
    if (problem.tracking) {
        settings.reference = problem.tracking->reference;
        settings.fromTimeZero = true;
    }
    settings.noise = noiseOf(problem);
    result.response = runClosedLoop(*result.loop, settings);
}

}  // namespace lqr::app
