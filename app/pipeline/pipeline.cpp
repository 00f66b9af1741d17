#include "app/pipeline/pipeline.hpp"

#include <exception>
#include <optional>
#include <sstream>
#include <utility>

#include "app/command_line/exit_status.hpp"
#include "app/design_file/design_file.hpp"
#include "app/pipeline/discrete_step.hpp"
#include "app/pipeline/estimator_step.hpp"
#include "design/design_error.hpp"
#include "design/tracking.hpp"

namespace lqr::app {

DesignProblem readStep(std::string const& path)
{
    return readDesignFile(path);
}

RegulatorDesign designStep(DesignProblem const& plant)
{
    return designRegulator(plant.A, plant.B, plant.Q, plant.R, plant.N);
}

ClosedLoopResponse runStep(DesignProblem const& plant, RegulatorDesign const& design)
{
    return runClosedLoop(plant.A, plant.B, outputMatrix(plant, design.F), design.F, plant.x0,
                         plant.step, plant.duration);
}

// The plant's D, or the p x m zeros of a plant without one.
Matrix<double> feedthroughOf(DesignProblem const& plant)
{
    if (plant.D.rowCount() != 0) {
        return plant.D;
    }
    return Matrix<double>(plant.C.rowCount(), plant.B.columnCount());
}

DesignAnalysis analysisStep(DesignProblem const& plant, RegulatorDesign const& design,
                            TrackingResult const* const tracking)
{
    if (tracking == nullptr || !tracking->integralAction) {
        return analyseDesign(plant.A, plant.B, design.F);
    }
    // The law with integral action runs on the plant and one integrator per
    // output, dxi/dt = r - y: its loop at the plant input is the state
    // feedback [Kx Ki] of the augmented plant.
    IntegralAugmentation const augmented =
        integralAugmentation(plant.A, plant.B, plant.C, feedthroughOf(plant));
    return analyseDesign(augmented.A, augmented.B, tracking->integralAction->augmented.F);
}

// The same for a discrete design: the loop of the sampled plant, with the
// integrators xi[k+1] = xi[k] + T (r - y[k]) under integral action.
DesignAnalysis discreteAnalysisStep(DesignProblem const& plant, DiscreteResult const& discrete,
                                    TrackingResult const* const tracking)
{
    if (tracking == nullptr || !tracking->discreteIntegralAction) {
        return analyseDesign(discrete.Ad, discrete.Bd, discrete.design.F, discrete.sampleTime);
    }
    IntegralAugmentation const augmented = discreteIntegralAugmentation(
        discrete.Ad, discrete.Bd, plant.C, feedthroughOf(plant), discrete.sampleTime);
    return analyseDesign(augmented.A, augmented.B, tracking->discreteIntegralAction->augmented.F,
                         discrete.sampleTime);
}

namespace {

// The tracking law on the estimate of the estimator gain L: the loop of
// the observer-based controller broken at the plant input, with its
// integrators under integral action.
DesignAnalysis observerAnalysisStep(DesignProblem const& plant, RegulatorDesign const& design,
                                    TrackingResult const& tracking, Matrix<double> const& L)
{
    Matrix<double> const& Cm = plant.estimator->Cm;
    if (!tracking.integralAction) {
        return analyseObserverDesign(plant.A, plant.B, Cm, design.F, L);
    }
    IntegralAugmentation const augmented =
        integralAugmentation(plant.A, plant.B, plant.C, feedthroughOf(plant));
    return analyseIntegralObserverDesign(plant.A, augmented.A, augmented.B, Cm,
                                         tracking.integralAction->augmented.F, L);
}

// The same for a discrete design, L the predictor gain.
DesignAnalysis discreteObserverAnalysisStep(DesignProblem const& plant,
                                            DiscreteResult const& discrete,
                                            TrackingResult const& tracking, Matrix<double> const& L)
{
    Matrix<double> const& Cm = plant.estimator->Cm;
    double const T = discrete.sampleTime;
    if (!tracking.discreteIntegralAction) {
        return analyseObserverDesign(discrete.Ad, discrete.Bd, Cm, discrete.design.F, L, T);
    }
    IntegralAugmentation const augmented =
        discreteIntegralAugmentation(discrete.Ad, discrete.Bd, plant.C, feedthroughOf(plant), T);
    return analyseIntegralObserverDesign(discrete.Ad, augmented.A, augmented.B, Cm,
                                         tracking.discreteIntegralAction->augmented.F, L, T);
}

}  // namespace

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

DesignResult designAndRun(DesignProblem plant)
{
    if (plant.isDiscreteDesign()) {
        DiscreteResult discrete = discreteDesignStep(plant);
        if (plant.tracking) {
            TrackingOutcome tracking = discreteTrackingStep(plant, discrete);
            plant.names.extraColumns = std::move(tracking.extraColumns);
            DesignAnalysis analysis =
                tracking.estimator ? discreteObserverAnalysisStep(plant, discrete, tracking.result,
                                                                  tracking.estimator->design.L)
                                   : discreteAnalysisStep(plant, discrete, &tracking.result);
            DesignResult result{std::move(plant), noContinuousDesign(),
                                std::move(tracking.response)};
            result.tracking = std::move(tracking.result);
            result.estimator = std::move(tracking.estimator);
            result.discrete = std::move(discrete);
            result.analysis = std::move(analysis);
            return result;
        }
        std::optional<EstimatorResult> estimator = discreteEstimatorStep(plant, discrete);
        ClosedLoopResponse response = estimator ? sampledLqgRunStep(plant, discrete, *estimator)
                                                : sampledRunStep(plant, discrete);
        DesignAnalysis analysis =
            estimator
                ? analyseObserverDesign(discrete.Ad, discrete.Bd, plant.estimator->Cm,
                                        discrete.design.F, estimator->design.L, discrete.sampleTime)
                : discreteAnalysisStep(plant, discrete, nullptr);
        DesignResult result{std::move(plant), noContinuousDesign(), std::move(response)};
        result.discrete = std::move(discrete);
        result.analysis = std::move(analysis);
        result.estimator = std::move(estimator);
        return result;
    }
    RegulatorDesign design = designStep(plant);
    if (plant.tracking) {
        TrackingOutcome tracking = trackingStep(plant, design);
        plant.names.extraColumns = std::move(tracking.extraColumns);
        DesignAnalysis analysis =
            tracking.estimator
                ? observerAnalysisStep(plant, design, tracking.result, tracking.estimator->design.L)
                : analysisStep(plant, design, &tracking.result);
        DesignResult result{std::move(plant), std::move(design), std::move(tracking.response)};
        result.tracking = std::move(tracking.result);
        result.estimator = std::move(tracking.estimator);
        result.analysis = std::move(analysis);
        return result;
    }
    std::optional<EstimatorResult> estimator = estimatorStep(plant, design);
    ClosedLoopResponse response =
        estimator ? lqgRunStep(plant, design, *estimator) : runStep(plant, design);
    DesignAnalysis analysis = estimator
                                  ? analyseObserverDesign(plant.A, plant.B, plant.estimator->Cm,
                                                          design.F, estimator->design.L)
                                  : analysisStep(plant, design);
    DesignResult result{std::move(plant), std::move(design), std::move(response)};
    result.analysis = std::move(analysis);
    result.estimator = std::move(estimator);
    return result;
}

namespace {

// design -> run -> report of a problem read from source, as runPipeline
// words its failures.
void designAndReport(DesignProblem problem, std::string const& source, ReportFormat const format,
                     ReportStream const& open)
{
    std::optional<DesignResult> result;
    try {
        result = designAndRun(std::move(problem));
    } catch (DesignError const& e) {
        throw PipelineFailure(app::exitDesignFailed, source + ": " + e.what());
    } catch (ClosedLoopRunError const& e) {
        throw PipelineFailure(app::exitDesignFailed, source + ": " + e.what());
    } catch (std::exception const& e) {
        throw PipelineFailure(app::exitDesignFailed, source + ": the design failed: " + e.what());
    }
    reportStep(*result, format, open());
}

}  // namespace

void runPipeline(std::string const& path, ReportFormat const format, ReportStream const& open)
{
    std::optional<DesignProblem> problem;
    try {
        problem = readStep(path);
    } catch (DesignFileError const& e) {
        throw PipelineFailure(app::exitUsage, e.what());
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
        throw PipelineFailure(app::exitUsage, e.what());
    }
    std::ostringstream os;
    designAndReport(std::move(*problem), source, format, [&os]() -> std::ostream& { return os; });
    return os.str();
}

}  // namespace lqr::app
