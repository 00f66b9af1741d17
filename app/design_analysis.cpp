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
// Li is the loop broken at input, poles its pole frequencies.
LoopResponseSamples sampleLoop(LoopForm const& form, LoopRealisation const& Li,
                               std::vector<double> const& poles, std::uint32_t const input,
                               InputMargins const& margins, std::vector<Mode> const& closedLoop)
{
    std::vector<double> marks = margins.gainCrossovers;
    marks.insert(marks.end(), margins.phaseCrossovers.begin(), margins.phaseCrossovers.end());
    for (Mode const& mode : closedLoop) {
        marks.push_back(mode.wn);
    }
    marks.insert(marks.end(), poles.begin(), poles.end());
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

// Modes of A and of the closed loop, the margins of the loop L and the
// pole frequencies of each input's loop at once (analysis/parallel.hpp),
// then each input's sampled response.
DesignAnalysis analyseLoop(Matrix<double> const& A, Matrix<double> const& closed,
                           LoopRealisation const& L, double const sampleTime)
{
    DesignAnalysis analysis;
    analysis.sampleTime = sampleTime;
    std::size_t const m = L.inputCount();
    std::optional<LoopForm> form;
    std::vector<std::optional<LoopRealisation>> loops(m);
    std::vector<std::vector<double>> poles(m);
    bool const worthThreads = L.stateCount() >= parallelOrder;
    try {
        parallelFor(
            3 + m,
            [&](std::size_t const part) {
                if (part == 0) {
                    analysis.openLoop = modes(A, sampleTime);
                } else if (part == 1) {
                    analysis.closedLoop = modes(closed, sampleTime);
                } else if (part == 2) {
                    form.emplace(L);
                    analysis.margins = loopMargins(*form);
                } else {
                    auto const input = static_cast<std::uint32_t>(part - 3);
                    loops[input].emplace(singleInputLoop(L, input));
                    poles[input] = loopPoleFrequencies(*loops[input]);
                }
            },
            worthThreads);
        if (!form) {
            return analysis;
        }
        analysis.loopResponses.resize(m);
        parallelFor(
            m,
            [&](std::size_t const i) {
                analysis.loopResponses[i] =
                    sampleLoop(*form, *loops[i], poles[i], static_cast<std::uint32_t>(i),
                               analysis.margins->inputs[i], analysis.closedLoop);
            },
            worthThreads);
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
