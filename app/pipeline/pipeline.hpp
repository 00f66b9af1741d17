// The pipeline of a design file, one named step after the other:
//
//   read    the file into a DesignProblem (app/design_file/design_file.hpp): every table,
//           shape, weight, limit and name checked;
//   design  the regulator (designRegulator), which verifies the design
//           (residual, symmetry, stability) before it returns it, or says
//           why no verified design exists; a discrete design instead
//           (discreteDesignStep, app/pipeline/discrete_step.hpp) when [design] or dt
//           asks for one;
//   (estimator, with an [estimator] table) the Kalman estimator
//           (app/pipeline/estimator_step.hpp), continuous or discrete as the design,
//           verified, and the separation check of its LQG loop;
//   run     the closed loop from x0 (runClosedLoop; the sampled loop,
//           sampledRunStep, for a discrete design), or with an estimator
//           the LQG run on its estimate; with [tracking], the tracking
//           design and the step of the reference instead (trackingStep, or
//           discreteTrackingStep on the sampled loop of a discrete design,
//           app/pipeline/tracking_step.hpp);
//   analyse the loop margins and the modes of the design (analyseDesign);
//   report  the result in the format asked for (app/reports/reports.hpp).
//
// Each step takes what the earlier ones made and nothing else; a failure
// ends the pipeline there with the step's exit status and message, and
// nothing is written. A step the program gains (a discrete design, a
// tracking design, an estimator, margins) is a function of its own file,
// called here in its place, with its result a member of DesignResult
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

// The steps.
DesignProblem readStep(std::string const& path);
RegulatorDesign designStep(DesignProblem const& plant);
ClosedLoopResponse runStep(DesignProblem const& plant, RegulatorDesign const& design);
// The margins and modes of the loop that runs: the regulator's, or with
// integral action ([tracking]) that of the plant with its integrators.
DesignAnalysis analysisStep(DesignProblem const& plant, RegulatorDesign const& design,
                            TrackingResult const* tracking = nullptr);
void reportStep(DesignResult const& result, ReportFormat format, std::ostream& os);

// design and run, for a problem already read. Throws what the steps throw
// (DesignError, MatrixException, and what the run throws).
DesignResult designAndRun(DesignProblem plant);

// Where the report goes: asked for once, when the run has succeeded, so that
// a run that fails opens and writes nothing.
using ReportStream = std::function<std::ostream&()>;

// read -> design -> run -> report for the file at path ("-" standard input),
// the report written as it is made to the stream that open gives. Throws
// PipelineFailure: exitUsage for the file, exitDesignFailed for the design
// and the run, with the file's name; and what open throws.
void runPipeline(std::string const& path, ReportFormat format, ReportStream const& open);

// The same for a design file's text, the result returned whole: the entry of
// the program's other front ends (the Python module, the page in the
// browser). source names the file in the messages. Throws PipelineFailure
// as runPipeline.
std::string designFileResult(std::string_view text, std::string const& source, ReportFormat format);

}  // namespace lqr::app
