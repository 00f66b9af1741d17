#include "app/design_analysis.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/analysis_error.hpp"
#include "analysis/loop_form.hpp"
#include "analysis/loop_response.hpp"
#include "analysis/parallel.hpp"
#include "design/design_error.hpp"

namespace lqr::plant {

namespace {

// From a hundredth of the lowest to a hundred times the highest of the
// loop's crossings and pole frequencies (up to the Nyquist frequency of a
// discrete loop), logarithmically, on the loop's shared form.
LoopResponseSamples sampleLoop(LoopForm const& form, LoopRealisation const& L,
                               std::uint32_t const input, InputMargins const& margins,
                               std::vector<Mode> const& closedLoop)
{
    LoopRealisation const Li = singleInputLoop(L, input);
    std::vector<double> marks = margins.gainCrossovers;
    marks.insert(marks.end(), margins.phaseCrossovers.begin(), margins.phaseCrossovers.end());
    for (Mode const& mode : closedLoop) {
        marks.push_back(mode.wn);
    }
    for (double const wn : loopPoleFrequencies(Li)) {
        marks.push_back(wn);
    }
    double low = HUGE_VAL;
    double high = 0.0;
    for (double const w : marks) {
        if (std::isfinite(w)) {
            high = std::max(high, w);
        }
    }
    // Below 1e-8 of the highest, a pole's frequency is the rounding of a
    // zero pole (a multiple zero's computed values scatter by eps^(1/k)).
    for (double const w : marks) {
        if (w > 1e-8 * high && std::isfinite(w)) {
            low = std::min(low, w);
        }
    }
    if (!std::isfinite(low)) {
        low = high = 1.0;
    }
    double const top = form.topFrequency();
    double const first = std::log10(low) - 2.0;
    double const last = std::log10(std::min(100.0 * high, top));
    LoopResponseSamples samples;
    for (std::size_t k = 0; k < loopResponsePoints; ++k) {
        double const e =
            first + (last - first) * static_cast<double>(k) / (loopResponsePoints - 1.0);
        samples.frequency.push_back(std::pow(10.0, e));
    }
    for (Complex<double> const& value : loopResponse(form, Li, input, samples.frequency)) {
        samples.value.push_back(value);
    }
    return samples;
}

}  // namespace

namespace {

// Modes of A and of the closed loop and the margins of the loop L at once
// (analysis/parallel.hpp), then each input's sampled response.
DesignAnalysis analyseLoop(Matrix<double> const& A, Matrix<double> const& closed,
                           LoopRealisation const& L, double const sampleTime)
{
    DesignAnalysis analysis;
    analysis.sampleTime = sampleTime;
    std::optional<LoopForm> form;
    try {
        parallelFor(
            3,
            [&](std::size_t const part) {
                if (part == 0) {
                    analysis.openLoop = modes(A, sampleTime);
                } else if (part == 1) {
                    analysis.closedLoop = modes(closed, sampleTime);
                } else if (L.inputCount() > 0) {
                    form.emplace(L);
                    analysis.margins = loopMargins(*form);
                }
            },
            L.stateCount() >= parallelOrder);
        if (!form) {
            return analysis;
        }
        analysis.loopResponses.resize(L.inputCount());
        parallelFor(
            L.inputCount(),
            [&](std::size_t const i) {
                auto const input = static_cast<std::uint32_t>(i);
                analysis.loopResponses[i] =
                    sampleLoop(*form, L, input, analysis.margins->inputs[i], analysis.closedLoop);
            },
            L.stateCount() >= parallelOrder);
    } catch (AnalysisError const& e) {
        throw DesignError(std::string("the loop margins: ") + e.what());
    }
    return analysis;
}

}  // namespace

DesignAnalysis analyseDesign(Matrix<double> const& A, Matrix<double> const& B,
                             Matrix<double> const& F, double const sampleTime)
{
    Matrix<double> const closed = sum(A, negated(B * F));
    if (B.columnCount() == 0) {
        DesignAnalysis analysis;
        analysis.sampleTime = sampleTime;
        analysis.openLoop = modes(A, sampleTime);
        analysis.closedLoop = modes(closed, sampleTime);
        return analysis;
    }
    return analyseLoop(A, closed, stateFeedbackLoop(A, B, F, sampleTime), sampleTime);
}

DesignAnalysis analyseObserverDesign(Matrix<double> const& A, Matrix<double> const& B,
                                     Matrix<double> const& Cm, Matrix<double> const& F,
                                     Matrix<double> const& K, double const sampleTime)
{
    LoopRealisation const L = observerLoop(A, B, Cm, F, K, sampleTime);
    return analyseLoop(A, closedLoopMatrix(L), L, sampleTime);
}

DesignAnalysis analyseIntegralObserverDesign(Matrix<double> const& A, Matrix<double> const& Aa,
                                             Matrix<double> const& Ba, Matrix<double> const& Cm,
                                             Matrix<double> const& Kz, Matrix<double> const& K,
                                             double const sampleTime)
{
    LoopRealisation const L = integralObserverLoop(Aa, Ba, Cm, Kz, K, sampleTime);
    return analyseLoop(A, closedLoopMatrix(L), L, sampleTime);
}

}  // namespace lqr::plant
