/*
 * Drives a design file from text to report through a fixed sequence of steps that share one
 * DesignResult, each reading what earlier ones stored there. Both entry points differ only in
 * where the text comes from and where the report goes; they meet in a common path that designs
 * first and asks for the output stream afterwards. Failures of reading and of designing become
 * PipelineFailure with different exit statuses.
 */
#include "app/pipeline/pipeline.hpp"

#include <exception>
#include <optional>
#include <span>
#include <sstream>
#include <utility>

#include "app/command_line/exit_status.hpp"
#include "app/design_file/design_file.hpp"
#include "app/pipeline/estimator_step.hpp"
#include "app/pipeline/loop_steps.hpp"
#include "app/pipeline/regulator_step.hpp"
#include "app/pipeline/sampling_step.hpp"
#include "app/pipeline/tracking_step.hpp"
#include "design/design_error.hpp"

namespace lqr::app {

namespace {

using Step = void (*)(DesignResult& result);

// The design steps, in order: the tracking design takes the regulator's F,
// the estimator comes last. Each does nothing without its table.
constexpr Step designSteps[] = {regulatorStep, trackingStep, estimatorStep};

// The checks of the closed loop.
constexpr Step loopChecks[] = {separationStep};

// The measures that read the run.
constexpr Step runMeasures[] = {trackingMeasures};

// A step reports failure by throwing, which also skips the steps after it.
void runSteps(std::span<Step const> steps, DesignResult& result)
{
    for (Step const step : steps) {
        step(result);
    }
}

// design -> run -> report of a problem read from source, as runPipeline
// words its failures.
void designAndReport(DesignProblem problem, std::string const& source, ReportFormat const format,
                     ReportStream const& open)
{
    // Held outside the try so that the report is written beyond the handlers: an error from open()
    // or from writing is then not reworded as a failed design. The two named exceptions stand
    // before std::exception because the first matching handler wins, and only the general one adds
    // "the design failed".
    std::optional<DesignResult> result;
    try {
        result = designAndRun(std::move(problem), analysisNeedsOf(format));
    } catch (DesignError const& e) {
        throw PipelineFailure(exitDesignFailed, source + ": " + e.what());
    } catch (ClosedLoopRunError const& e) {
        throw PipelineFailure(exitDesignFailed, source + ": " + e.what());
    } catch (std::exception const& e) {
        throw PipelineFailure(exitDesignFailed, source + ": the design failed: " + e.what());
    }
    reportStep(*result, format, open());
}

}  // namespace

AnalysisNeeds analysisNeedsOf(ReportFormat const format)
{
    switch (format) {
        case ReportFormat::csv:
            return {false, false, false};
        case ReportFormat::text:
            return {true, false, true};
        case ReportFormat::json:
            break;
    }
    // JSON leaves the switch for the defaults of AnalysisNeeds, which ask for everything.
    return {};
}

DesignResult designAndRun(DesignProblem problem, AnalysisNeeds const& needs)
{
    DesignResult result;
    // The sampling reads the problem before the next line moves it away, so these two cannot be
    // swapped.
    result.plant = samplingStep(problem);
    result.problem = std::move(problem);
    runSteps(designSteps, result);
    closedLoopStep(result);
    // The poles are checked before the run, so a loop that fails is never simulated; the measures
    // need the response that runStep stores.
    runSteps(loopChecks, result);
    runStep(result);
    runSteps(runMeasures, result);
    result.analysis = analyseLoop(analysedLoopOf(*result.loop, *result.loopAtInput), needs);
    return result;
}

void reportStep(DesignResult const& result, ReportFormat const format, std::ostream& os)
{
    switch (format) {
        case ReportFormat::json:
            writeJsonReport(os, result);
            return;
        case ReportFormat::csv:
            writeCsvReport(os, result);
            return;
        case ReportFormat::text:
            break;
    }
    writeTextReport(os, result);
}

void runPipeline(std::string const& path, ReportFormat const format, ReportStream const& open)
{
    // The try covers the reading alone, which keeps exitUsage for faults of the file.
    std::optional<DesignProblem> problem;
    try {
        problem = readDesignFile(path);
    } catch (DesignFileError const& e) {
        throw PipelineFailure(exitUsage, e.what());
    }
    designAndReport(std::move(*problem), path == "-" ? "<stdin>" : path, format, open);
}

std::string designFileResult(std::string_view const text, std::string const& source,
                             ReportFormat const format)
{
    std::optional<DesignProblem> problem;
    try {
        problem = parseDesignFile(text, source);
    } catch (DesignFileError const& e) {
        throw PipelineFailure(exitUsage, e.what());
    }
    std::ostringstream os;
    // The return type is spelled out because a lambda would otherwise deduce a stream by value,
    // which cannot be copied. Capturing os by reference is sound as the call ends before os does.
    designAndReport(std::move(*problem), source, format, [&os]() -> std::ostream& { return os; });
    return os.str();
}

}  // namespace lqr::app
