#include "app/pipeline/design_analysis.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/analysis_error.hpp"
#include "analysis/frequency_response.hpp"
#include "design/design_error.hpp"

namespace lqr::app {

namespace {

// From a hundredth of the lowest to a hundred times the highest of the
// loop's crossings and pole frequencies (up to the Nyquist frequency of a
// discrete loop), logarithmically.
LoopResponseSamples sampleLoop(LoopRealisation const& Li, InputMargins const& margins,
                               std::vector<Mode> const& closedLoop)
{
    std::vector<double> marks = margins.gainCrossovers;
    marks.insert(marks.end(), margins.phaseCrossovers.begin(), margins.phaseCrossovers.end());
    for (Mode const& mode : closedLoop) {
        marks.push_back(mode.wn);
    }
    for (Mode const& mode : modes(Li.A, Li.sampleTime)) {
        marks.push_back(mode.wn);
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
    double const top = Li.isDiscrete() ? std::numbers::pi / Li.sampleTime : HUGE_VAL;
    double const first = std::log10(low) - 2.0;
    double const last = std::log10(std::min(100.0 * high, top));
    FrequencyResponse const G(Li.A, Li.B, Li.C, Li.D);
    LoopResponseSamples samples;
    for (std::size_t k = 0; k < loopResponsePoints; ++k) {
        double const e =
            first + (last - first) * static_cast<double>(k) / (loopResponsePoints - 1.0);
        double const w = std::pow(10.0, e);
        samples.frequency.push_back(w);
        samples.value.push_back(G.at(responsePoint(Li, w))(0, 0));
    }
    return samples;
}

}  // namespace

DesignAnalysis analyseLoop(Matrix<double> const& closedLoopMatrix, StateSpace const& L,
                           AnalysisNeeds const& needs)
{
    DesignAnalysis analysis;
    analysis.sampleTime = L.sampleTime;
    bool const samples = needs.loopResponses && L.inputCount() != 0;
    if (needs.modes || samples) {
        analysis.openLoop = modes(L.A, L.sampleTime);
        analysis.closedLoop = modes(closedLoopMatrix, L.sampleTime);
    }
    if ((!needs.margins && !samples) || L.inputCount() == 0) {
        return analysis;
    }
    try {
        analysis.margins = loopMargins(L);
    } catch (AnalysisError const& e) {
        throw DesignError(std::string("the loop margins: ") + e.what());
    }
    if (samples) {
        for (std::uint32_t i = 0; i < L.inputCount(); ++i) {
            analysis.loopResponses.push_back(sampleLoop(
                singleInputLoop(L, i), analysis.margins->inputs[i], analysis.closedLoop));
        }
    }
    if (!needs.modes) {
        analysis.openLoop.clear();
        analysis.closedLoop.clear();
    }
    return analysis;
}

}  // namespace lqr::app
