// The pipeline of a design file, one named step after the other, the same
// path for every file:
//
//   read     the file into a DesignProblem (app/design_file/design_file.hpp):
//            every table, shape, weight, limit and name checked;
//   sample   the plant and weights the design is made for, a continuous
//            plant sampled where [design] asks for discrete time
//            (app/pipeline/sampling_step.hpp);
//   design   the design steps of the family, in order, each verifying what
//            it makes before it returns: the regulator (regulator_step.hpp),
//            the tracking design (tracking_step.hpp), the Kalman estimator
//            (estimator_step.hpp); a step whose table the file lacks does
//            nothing, and each designs in the plant's own sense of time;
//   law      the control law of what they made, and its closed loop with
//            the plant, and the loop broken at the plant input
//            (loop_steps.hpp);
//   check    the checks of the closed loop: the separation of an LQG loop;
//   run      the exact run of the closed loop (loop_steps.hpp), then the
//            measures of a family that reads the run (the tracking's step
//            measures);
//   analyse  the loop margins and the modes of the closed loop and of the
//            loop at the input, as far as the report reads them
//            (design_analysis.hpp);
//   report   the result in the format asked for (app/reports/reports.hpp).
//
// Each step takes what the earlier ones made; a failure ends the pipeline
// there with the step's exit status and message, and nothing is written. A
// family the program gains adds its table reader (app/design_file/
// schema.cpp), its steps to the lists of pipeline.cpp and its report
// sections (app/reports/), its results a member of DesignResult
// (app/pipeline/design_result.hpp).
#pragma once

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/design_file/design_problem.hpp"
#include "app/pipeline/design_result.hpp"
#include "app/reports/reports.hpp"

namespace lqr::app {

// Why the pipeline stopped: the one-line message for the error stream and
// the exit status (app/command_line/exit_status.hpp).
class PipelineFailure : public std::runtime_error {
public:
    PipelineFailure(int status, std::string const& message)
        : std::runtime_error(message), status_(status)
    {
    }
    int status() const noexcept { return status_; }

private:
    int status_;
};

// What the format's report reads of the analysis.
AnalysisNeeds analysisNeedsOf(ReportFormat format);

// sample -> design -> law -> check -> run -> analyse, for a problem already
// read. Throws what the steps throw (DesignError, MatrixException,
// ClosedLoopRunError).
DesignResult designAndRun(DesignProblem problem, AnalysisNeeds const& needs = {});

void reportStep(DesignResult const& result, ReportFormat format, std::ostream& os);

// Where the report goes: asked for once, when the run has succeeded, so that
// a run that fails opens and writes nothing.
using ReportStream = std::function<std::ostream&()>;

// read -> ... -> report for the file at path ("-" standard input), the
// report written as it is made to the stream that open gives. Throws
// PipelineFailure: exitUsage for the file, exitDesignFailed for the design
// and the run, with the file's name; and what open throws.
void runPipeline(std::string const& path, ReportFormat format, ReportStream const& open);

// The same for a design file's text, the result returned whole: the entry of
// the program's other front ends (the Python module, the page in the
// browser). source names the file in the messages. Throws PipelineFailure
// as runPipeline.
std::string designFileResult(std::string_view text, std::string const& source, ReportFormat format);

}  // namespace lqr::app
