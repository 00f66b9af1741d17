#include "app/pipeline/design_analysis.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/analysis_error.hpp"
#include "analysis/loop_form.hpp"
#include "analysis/loop_response.hpp"
#include "analysis/parallel.hpp"
#include "analysis/zeros.hpp"
#include "design/design_error.hpp"
#include "system/separated_states.hpp"

namespace lqr::app {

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

AnalysedLoop analysedLoopOf(ClosedLoop const& loop, StateSpace const& atInput)
{
    LoopLayout const& layout = loop.layout;
    if (layout.estimates == 0) {
        return {loop.system.A, atInput, nullptr, atInput.A};
    }
    std::uint32_t const n = layout.states;
    std::uint32_t const p = layout.integrators;
    return {separatedClosedLoop(loop.system.A, n, p), separatedStates(atInput, n, p),
            [n, p](Matrix<Complex<double>> const& V) { return unseparatedVectors(V, n, p); },
            atInput.A};
}

AnalysedLoop analysedLoopOf(StateSpace const& atInput)
{
    return {closedLoopMatrix(atInput), atInput, nullptr, atInput.A};
}

DesignAnalysis analyseLoop(AnalysedLoop const& loop, AnalysisNeeds const& needs)
{
    StateSpace const& L = loop.atInput;
    DesignAnalysis analysis;
    analysis.sampleTime = L.sampleTime;
    std::size_t const m = L.inputCount();
    bool const samples = needs.loopResponses && m != 0;
    bool const margins = (needs.margins || samples) && m != 0;
    bool const modesWanted = needs.modes || samples;
    // The modes of the open and the closed loop, the margins on the loop's
    // one shared form, and for the plots each input's loop with its pole
    // frequencies and its zeros, at once (analysis/parallel.hpp); then each
    // input's sampled response.
    std::optional<LoopForm> form;
    std::vector<std::optional<LoopRealisation>> loops(m);
    std::vector<std::vector<double>> poles(m);
    bool const worthThreads = L.stateCount() >= parallelOrder;
    analysis.loopZeros.resize(samples ? m : 0);
    try {
        parallelFor(
            3 + (samples ? m : 0),
            [&](std::size_t const part) {
                if (part == 0 && modesWanted) {
                    analysis.openLoop = modes(loop.openLoop, L.sampleTime);
                } else if (part == 1 && modesWanted) {
                    analysis.closedLoop = modes(loop.closedLoop, L.sampleTime, loop.toStates);
                } else if (part == 2 && margins) {
                    form.emplace(L, loop.closedLoop);
                    analysis.margins = loopMargins(*form);
                } else if (part >= 3) {
                    auto const input = static_cast<std::uint32_t>(part - 3);
                    loops[input].emplace(singleInputLoop(L, input));
                    poles[input] = loopPoleFrequencies(*loops[input]);
                    analysis.loopZeros[input] = scalarZeros(*loops[input]);
                }
            },
            worthThreads);
        if (samples) {
            analysis.loopResponses.resize(m);
            parallelFor(
                m,
                [&](std::size_t const i) {
                    analysis.loopResponses[i] =
                        sampleLoop(*form, *loops[i], poles[i], static_cast<std::uint32_t>(i),
                                   analysis.margins->inputs[i], analysis.closedLoop);
                },
                worthThreads);
        }
    } catch (AnalysisError const& e) {
        throw DesignError(std::string("the loop margins: ") + e.what());
    }
    if (!needs.modes) {
        analysis.openLoop.clear();
        analysis.closedLoop.clear();
    }
    if (!needs.margins) {
        analysis.margins.reset();
    }
    return analysis;
}

}  // namespace lqr::app
