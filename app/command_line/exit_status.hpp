// The program's exit statuses, as the command line (app/command_line/command_line.hpp)
// and the pipeline's steps (app/pipeline/pipeline.hpp) give them.
#pragma once

namespace lqr::app {

// A verified design, its result written.
inline constexpr int exitVerified = 0;
// The design failed: the solver, the verification or the run.
inline constexpr int exitDesignFailed = 1;
// A usage, input or output error.
inline constexpr int exitUsage = 2;

}  // namespace lqr::app
