// The steps of the pipeline (app/pipeline/pipeline.hpp) between the design
// and the analysis, the same for every design file:
//
//   law       the control law of what the design steps made
//             (system/control_law.hpp): the regulator's F, or the tracking
//             design's Nbar or [Kx Ki], acting on the state or, with an
//             estimator, on its estimate;
//   loop      the closed loop of the plant and the law, and the loop broken
//             at the plant input (system/closed_loop.hpp), with the process
//             noise input G where the run simulates noise;
//   run       the exact run of the closed loop (response/closed_loop_run.hpp)
//             from [x0; xh0; 0] (the plant's x0, the estimator's own initial
//             state, the integrators at zero), with the file's step and
//             duration (a discrete loop at its sample time), the reference of
//             [tracking] as a step from t = 0, and the noise of [estimator]'s
//             noise_seed.
#pragma once

#include "app/pipeline/design_result.hpp"

namespace lqr::app {

ControlLaw controlLawOf(DesignResult const& result);

void closedLoopStep(DesignResult& result);

// Throws ClosedLoopRunError when a sample is not finite.
void runStep(DesignResult& result);

}  // namespace lqr::app
