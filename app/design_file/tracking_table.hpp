// The [tracking] table of the design file: a step of the reference on the
// outputs, followed by a reference gain or by integral action (the design
// and the run: app/pipeline/tracking_step.hpp).
//
//   [tracking]
//   reference = [0.2]            one target per output, required
//   integral = true              optional, default false: true for integral
//                                action (as lqi), false for a reference gain
//   Qi = [[1.0]]                 p x p weight of the integrators, symmetric
//                                positive semi-definite; required with
//                                integral = true and refused without it
//   settling_threshold = 0.02    optional: the settling band, a fraction of
//                                the step in (0, 1)
//
//   [tracking.criteria]          optional, each key optional: the limits the
//   overshoot_percent = 10.0     step measures of every output are held
//   rise_time = 2.0              against (percent of the step, seconds)
//   settling_time = 10.0
//   steady_state_error_percent = 2.0
//
// The table needs outputs (C in [plant]). It is read before [simulation],
// whose x0 it makes optional (default 0).
#pragma once

#include "app/design_file/design_problem.hpp"
#include "app/design_file/toml_reader.hpp"

namespace lqr::app {

// The table (null when the file has none) into plant.tracking.
void readTrackingTable(TomlReader const& reader, toml::table const* table, DesignProblem& plant);

}  // namespace lqr::app
