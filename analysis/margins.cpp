#include "analysis/margins.hpp"

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <sstream>

#include "analysis/analysis_error.hpp"
#include "analysis/crossing_search.hpp"
#include "analysis/loop_form.hpp"
#include "analysis/parallel.hpp"

namespace lqr {

namespace {

using analysis_detail::SquaredZeros;
using Cx = std::complex<double>;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// A loop gain that is taken as zero at a phase crossover: the critical gain
// of a point at 1e-10 would be 200 dB.
constexpr double negligibleLoopGain = 1e-10;

double decibels(double const gain)
{
    return 20.0 * std::log10(gain);
}

double imageScale(LoopForm const& form)
{
    SchurSystem const& G = form.image();
    return frobeniusNorm(G.T) + frobeniusNorm(G.Bt) * frobeniusNorm(G.C);
}

// T_i at a point where L_i is real, with its error bound; AnalysisError where
// the bound leaves T_i unknown even to a percent: there the loop's
// realisation (its scale against the size of its response) cannot tell a
// pole of L_i from a finite value, nor give the critical gain.
LoopForm::Bounded decidedComplement(LoopForm const& form, std::uint32_t const input, double const w)
{
    LoopForm::Bounded const t = form.complementWithError(input, w);
    if (t.error > 1e-2 * std::max(1.0, std::abs(t.value))) {
        std::ostringstream text;
        text << "the loop's response at input " << input + 1 << " at " << w
             << " rad/s cannot be computed to working precision (its bound " << t.error
             << " on a value of size " << std::abs(t.value)
             << "): the loop's scale is too large for its margins";
        throw AnalysisError(text.str());
    }
    return t;
}

// Whether L_i is infinite at w to rounding: T_i = 1 within its error bound,
// a pole of L_i on the axis, where the critical gain is zero.
bool atPole(LoopForm const& form, std::uint32_t const input, double const w)
{
    LoopForm::Bounded const t = decidedComplement(form, input, w);
    return std::abs(1.0 - t.value) <= t.error;
}

// The candidates of one kind of crossing, finished on the response.
std::vector<double> finishedCrossings(LoopForm const& form,
                                      std::vector<Complex<double>> const& points,
                                      std::function<double(double)> const& f, bool insideOnly)
{
    double const top = form.topFrequency();
    std::vector<double> crossings;
    for (double const nu : analysis_detail::axisPoints(points, imageScale(form))) {
        double const w = form.imageFrequency(nu);
        if (insideOnly && !(w > 0.0 && w < top * (1.0 - 1e-6))) {
            continue;
        }
        if (auto const root = analysis_detail::refineRoot(f, w, top)) {
            if (!insideOnly || (*root > 0.0 && *root < top)) {
                crossings.push_back(*root);
            }
        }
    }
    return analysis_detail::distinct(crossings);
}

// The frequencies where |L_i| = 1: Re T_i = 1/2.
std::vector<double> gainCrossovers(LoopForm const& form, SquaredZeros const& zeros,
                                   std::uint32_t const input)
{
    std::size_t const n = form.stateCount();
    if (n == 0) {
        return {};
    }
    SchurSystem const& G = form.image();
    int const i = static_cast<int>(input);
    double const alpha = 0.5 - G.D(i, i);
    if (alpha == 0.0) {
        // |L_i| = 1 at w = inf (or at z = -1 or 1 of a discrete loop): the
        // level set has no finite realisation there.
        throw AnalysisError(
            "the loop's gain is exactly 1 at the end of its frequency range: its gain "
            "crossovers cannot be computed");
    }
    std::vector<Complex<double>> const points =
        zeros.ofRealPart(alpha, kernels::data(G.C) + input * n, kernels::data(G.Bt) + input * n);
    auto const f = [&](double w) { return form.complement(input, w).real() - 0.5; };
    return finishedCrossings(form, points, f, false);
}

// The frequencies inside (0, top) where L_i is real: T_i real, and not a
// pole of L_i (where L_i passes through infinity).
std::vector<double> phaseCrossovers(LoopForm const& form, SquaredZeros const& zeros,
                                    std::uint32_t const input)
{
    std::size_t const n = form.stateCount();
    if (n == 0) {
        return {};
    }
    SchurSystem const& G = form.image();
    std::vector<Complex<double>> const points =
        zeros.ofImaginaryPart(kernels::data(G.C) + input * n, kernels::data(G.Bt) + input * n);
    auto const f = [&](double w) { return form.complement(input, w).imag(); };
    std::vector<double> crossings;
    for (double const w : finishedCrossings(form, points, f, true)) {
        if (!atPole(form, input, w)) {
            crossings.push_back(w);
        }
    }
    return crossings;
}

InputMargins marginsOfInput(LoopForm const& form, SquaredZeros const& zeros,
                            std::uint32_t const input)
{
    double const top = form.topFrequency();
    InputMargins margins{};
    margins.gainCrossovers = gainCrossovers(form, zeros, input);
    margins.phaseCrossovers = phaseCrossovers(form, zeros, input);

    // The critical gains k = -1 / L_i = 1 - 1 / T_i at the points where L_i
    // is real. At a pole of L_i on the axis (T_i = 1 to rounding: an
    // integrator at w = 0) the critical gain is zero: the root locus leaves
    // the pole there at k = 0, into either half plane, and k = 0 bounds no
    // gain of (0, 1); where it enters the right half plane, the bound is the
    // crossing through which it comes back, a phase crossover of its own.
    std::vector<double> realPoints = margins.phaseCrossovers;
    realPoints.push_back(0.0);
    realPoints.push_back(top);
    double lower = 0.0;
    double upper = infinity;
    margins.lowerGainFrequency = notANumber;
    margins.upperGainFrequency = notANumber;
    for (double const w : realPoints) {
        LoopForm::Bounded const t = decidedComplement(form, input, w);
        Cx const oneMinus = 1.0 - t.value;
        if (std::abs(oneMinus) <= t.error) {
            continue;
        }
        Cx const value = t.value / oneMinus;
        // A loop gain below 1e-10 is taken as none (a zero of L_i on the
        // axis, where the phase crossing is the zero's): its critical gain
        // would exceed 200 dB.
        if (!std::isfinite(value.real()) || !std::isfinite(value.imag()) || !(value.real() < 0.0) ||
            std::abs(value) < negligibleLoopGain) {
            continue;
        }
        double const k = -1.0 / value.real();
        if (k < 1.0 && k > lower) {
            lower = k;
            margins.lowerGainFrequency = w;
        } else if (k > 1.0 && k < upper) {
            upper = k;
            margins.upperGainFrequency = w;
        }
    }
    margins.gainMarginLowerDb = lower > 0.0 ? decibels(lower) : -infinity;
    margins.gainMarginUpperDb = std::isfinite(upper) ? decibels(upper) : infinity;

    margins.phaseMarginDeg = infinity;
    margins.crossoverFrequency = notANumber;
    margins.delayMargin = infinity;
    for (double const w : margins.gainCrossovers) {
        Cx const value = form.loop(input, w);
        double pm = 180.0 + std::atan2(value.imag(), value.real()) * (180.0 / std::numbers::pi);
        if (pm > 180.0) {
            pm -= 360.0;
        }
        if (std::fabs(pm) < std::fabs(margins.phaseMarginDeg)) {
            margins.phaseMarginDeg = pm;
            margins.crossoverFrequency = w;
        }
        if (w > 0.0) {
            double const turn = pm < 0.0 ? pm + 360.0 : pm;
            margins.delayMargin =
                std::min(margins.delayMargin, turn * (std::numbers::pi / 180.0) / w);
        }
    }
    return margins;
}

}  // namespace

InputMargins inputMargins(LoopForm const& form, std::uint32_t const input)
{
    if (input >= form.inputCount()) {
        throw MatrixException(message::indexIncorrect);
    }
    return marginsOfInput(form, SquaredZeros(form.image().T), input);
}

InputMargins scalarLoopMargins(LoopRealisation const& L)
{
    checkLoop(L);
    if (L.inputCount() != 1) {
        throw MatrixException(message::operationVoid);
    }
    return inputMargins(LoopForm(L), 0);
}

LoopMargins loopMargins(LoopForm const& form)
{
    SquaredZeros const zeros(form.image().T);
    LoopMargins margins;
    margins.inputs.resize(form.inputCount());
    ReturnDifferenceMinimum minimum{};
    // The return difference first, whose own points take the threads that
    // the inputs leave.
    parallelFor(
        form.inputCount() + 1,
        [&](std::size_t const k) {
            if (k == 0) {
                minimum = minimumReturnDifference(form);
            } else {
                margins.inputs[k - 1] =
                    marginsOfInput(form, zeros, static_cast<std::uint32_t>(k - 1));
            }
        },
        form.stateCount() >= parallelOrder);
    margins.minReturnDifference = minimum.value;
    margins.minReturnDifferenceFrequency = minimum.frequency;
    return margins;
}

LoopMargins loopMargins(LoopRealisation const& L)
{
    return loopMargins(LoopForm(L));
}

ReturnDifferenceMinimum minimumReturnDifference(LoopRealisation const& L)
{
    return minimumReturnDifference(LoopForm(L, false));
}

}  // namespace lqr
