// The keys of the design file for discrete time and the general cost, read where their
// tables are read (app/design_file/schema.cpp):
//
//   [plant]      D (p x m, needs C: y = C x + D u), dt (the plant is discrete-time,
//                x[k+1] = A x[k] + B u[k], with this sample time in seconds)
//   [weights]    N (n x m: the cost x'Qx + u'Ru + 2x'Nu); with Qy and D the output
//                cost adds C'QyD to N and D'QyD to R; [Q N; N' R] must be positive
//                semi-definite (R definite is checked on its own)
//   [design]     time ("continuous" or "discrete"), sample_time (seconds, for a
//                continuous plant designed in discrete time by a zero-order hold),
//                cost ("per-step": Q, R, N weigh each sample, as dlqr; "sampled": the
//                continuous cost integrated over each period, as lqrd)
//   [simulation] a discrete design runs at its sample time: step may be left out, and
//                when given it must be the sample time
//
// Every rule that fails is a DesignFileError at the key, with the figure.
#pragma once

#include "app/design_file/design_problem.hpp"
#include "app/design_file/toml_reader.hpp"

namespace lqr::app {

// D and dt of [plant], after A, B and C.
void readDiscretePlantKeys(TomlReader const& reader, toml::table const& system,
                           DesignProblem& plant);

// N of [weights] and the cross weight and input weight of an output weight with D,
// after Q (or Qy) and R are read and checked; then the check of [Q N; N' R].
void readCrossWeight(TomlReader const& reader, toml::table const& weights, DesignProblem& plant);

// The [design] table (null when the file has none: a discrete plant is then designed in
// discrete time, a continuous one in continuous time).
void readDesignTable(TomlReader const& reader, toml::table const* table, DesignProblem& plant);

// The step of the run from [simulation]: the file's step, or the sample time of a
// discrete design when step is left out. Returns the node that errors about the step
// point at (the step, or the table).
toml::node const& readRunStep(TomlReader const& reader, toml::table const& simulation,
                              DesignProblem& plant);

}  // namespace lqr::app
