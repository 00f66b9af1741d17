// The sampling step of the pipeline (app/pipeline/pipeline.hpp): the plant
// and the weights a design file's design is made for.
//
// A plant is designed in its own sense of time: a continuous plant in
// continuous time, a discrete one (dt) in discrete time. A continuous plant
// that [design] asks to design in discrete time is sampled here, with a
// zero-order hold at the sample time (system/sampling.hpp), and its weights
// are those of each sample ("per-step", as dlqr) or the continuous cost
// integrated over each period ("sampled", as lqrd: matrix/discretisation.hpp
// sampledCost, with T Qi for the integrators of integral action, which the
// computer holds between samples); every later step sees a discrete plant.
#pragma once

#include "app/design_file/design_problem.hpp"
#include "app/pipeline/design_result.hpp"

namespace lqr::app {

// Throws DesignError when the sampled plant or its weights overflow.
DesignPlant samplingStep(DesignProblem const& problem);

}  // namespace lqr::app
