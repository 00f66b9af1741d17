#include "response/closed_loop_run.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "matrix/dense_kernels.hpp"
#include "response/gaussian_noise.hpp"
#include "system/interconnection.hpp"
#include "system/sampling.hpp"

namespace lqr {

namespace {

void requireFits(bool const fits, std::string const& what)
{
    if (!fits) {
        throw MatrixException("the closed-loop run: " + what);
    }
}

void checkSettings(ClosedLoop const& loop, RunSettings const& s)
{
    LoopLayout const& layout = loop.layout;
    checkSystem(loop.system, "the closed loop");
    requireFits(loop.system.stateCount() == layout.loopStates() &&
                    loop.system.inputCount() == layout.loopInputs() &&
                    loop.system.outputCount() == layout.columns(),
                "the loop's layout does not fit its system");
    requireFits(
        s.initialState.rowCount() == layout.loopStates() && s.initialState.columnCount() == 1,
        "the initial state is " + shapeText(s.initialState) + ", the loop has " +
            std::to_string(layout.loopStates()) + " states");
    requireFits(s.reference.rowCount() == layout.references && s.reference.columnCount() == 1,
                "the reference is " + shapeText(s.reference) + ", the loop has " +
                    std::to_string(layout.references) + " references");
    if (s.noise) {
        std::uint32_t const noises = layout.processNoise + layout.measurementNoise;
        requireFits(noises > 0 && s.noise->covariance.rowCount() == noises &&
                        s.noise->covariance.columnCount() == noises,
                    "the noise covariance is " + shapeText(s.noise->covariance) +
                        ", the loop has " + std::to_string(noises) + " noise inputs");
    }
    double const h = loop.system.isDiscrete() ? loop.system.sampleTime : s.step;
    requireFits(h > 0.0 && std::isfinite(h) && std::isfinite(s.duration),
                "the step must be positive and finite, the duration finite");
}

std::string notFiniteMessage(double const t)
{
    char time[32];
    *std::to_chars(time, time + sizeof time - 1, t).ptr = '\0';
    return std::string("the response is not finite at t = ") + time +
           " s: a state, input or output went beyond the range of double-precision numbers";
}

void append(std::vector<double>& values, Matrix<double> const& v, std::uint32_t const from,
            std::uint32_t const to)
{
    for (std::uint32_t i = from; i < to; ++i) {
        values.push_back(v(static_cast<int>(i), 0));
    }
}

// y <- M x + N u for column vectors, N u left out for an N without columns:
// each entry two dot products along the rows (matrix/dense_kernels.hpp),
// into y's own storage, once per sample.
void productInto(Matrix<double> const& M, Matrix<double> const& x, Matrix<double> const& N,
                 Matrix<double> const& u, Matrix<double>& y)
{
    double const* const m = kernels::data(M);
    double const* const n = kernels::data(N);
    double const* const xs = kernels::data(x);
    double const* const us = kernels::data(u);
    double* const ys = kernels::data(y);
    std::size_t const columns = M.columnCount();
    std::size_t const inputs = N.columnCount();
    for (std::size_t i = 0; i < M.rowCount(); ++i) {
        double value = kernels::dot(m + i * columns, xs, columns);
        if (inputs != 0) {
            value += kernels::dot(n + i * inputs, us, inputs);
        }
        ys[i] = value;
    }
}

// The inputs the run drives: the reference, and the noises when they are
// simulated.
std::vector<std::uint32_t> drivenInputs(LoopLayout const& layout, bool const noise)
{
    return indexRange(
        0, layout.references + (noise ? layout.processNoise + layout.measurementNoise : 0));
}

// Records the samples of the run: t, the states and estimates, the law's
// input and the outputs (C z + D r), the integrators and the reference.
class SampleRecorder {
public:
    SampleRecorder(ClosedLoop const& loop, Matrix<double> const& reference)
        : layout_(loop.layout), reference_(reference)
    {
        std::vector<std::uint32_t> const rows =
            indexRange(layout_.states + layout_.estimates, layout_.inputs + layout_.outputs);
        C_ = rowsOf(loop.system.C, rows);
        Dr_ = rowsOf(columnsOf(loop.system.D, indexRange(0, layout_.references)), rows);
        uy_ = Matrix<double>(static_cast<std::uint32_t>(rows.size()), 1);
    }

    void record(ClosedLoopResponse& response, double const t, Matrix<double> const& z)
    {
        std::uint32_t const estimated = layout_.states + layout_.estimates;
        Matrix<double>& uy = uy_;
        productInto(C_, z, Dr_, reference_, uy);
        std::size_t const first = response.values.size();
        response.values.push_back(t);
        append(response.values, z, 0, estimated);
        append(response.values, uy, 0, uy.rowCount());
        append(response.values, z, estimated, layout_.loopStates());
        append(response.values, reference_, 0, layout_.references);
        for (std::size_t i = first; i < response.values.size(); ++i) {
            if (!std::isfinite(response.values[i])) {
                throw ClosedLoopRunError(notFiniteMessage(t));
            }
        }
        for (std::size_t k = 0; k < response.measures.size(); ++k) {
            std::uint32_t const output = layout_.inputs + static_cast<std::uint32_t>(k);
            response.measures[k].update(uy(static_cast<int>(output), 0) - response.steadyStates[k],
                                        t);
        }
    }

    // The outputs at z with every input at zero.
    std::vector<double> outputsAt(Matrix<double> const& z) const
    {
        Matrix<double> const uy = C_ * z;
        std::vector<double> y;
        append(y, uy, layout_.inputs, layout_.inputs + layout_.outputs);
        return y;
    }

private:
    LoopLayout layout_;
    Matrix<double> reference_;
    Matrix<double> C_{0, 0};
    Matrix<double> Dr_{0, 0};
    // The law's input and the outputs of the sample at hand.
    Matrix<double> uy_{0, 1};
};

}  // namespace

std::size_t closedLoopSampleCount(double const step, double const duration, std::size_t const limit)
{
    std::size_t count = 0;
    double t = step;
    while (true) {
        ++count;
        if (count > limit) {
            break;
        }
        double const next = t + step;
        t = next;
        if (!(next < duration)) {
            break;
        }
    }
    return count;
}

ClosedLoopResponse runClosedLoop(ClosedLoop const& loop, RunSettings const& settings)
{
    checkSettings(loop, settings);
    LoopLayout const& layout = loop.layout;
    bool const discrete = loop.system.isDiscrete();
    double const h = discrete ? loop.system.sampleTime : settings.step;

    // One step of the loop: z <- Ah z + Bh e, e the driven inputs.
    std::vector<std::uint32_t> const driven = drivenInputs(layout, settings.noise.has_value());
    StateSpace const inputs = withInputs(loop.system, driven);
    StateSpace const stepper = discrete ? inputs : zeroOrderHold(inputs, h);
    Matrix<double> e(static_cast<std::uint32_t>(driven.size()), 1);
    placeBlock(e, settings.reference, 0, 0);
    std::optional<GaussianVectorStream> noise;
    Matrix<double> draw(0, 0);
    if (settings.noise) {
        // White noise of intensity S as a sample of covariance S / h held
        // over each step of length h.
        noise.emplace(
            discrete ? settings.noise->covariance : scaled(settings.noise->covariance, 1.0 / h),
            settings.noise->seed);
        draw = Matrix<double>(noise->dimension(), 1);
    }

    ClosedLoopResponse response;
    response.stateCount = layout.states;
    response.estimateCount = layout.estimates;
    response.inputCount = layout.inputs;
    response.outputCount = layout.outputs;
    response.extraCount = layout.integrators + layout.references;
    response.steadyStates.assign(layout.outputs, 0.0);
    if (layout.references == layout.outputs) {
        for (std::uint32_t k = 0; k < layout.outputs; ++k) {
            response.steadyStates[k] = settings.reference(static_cast<int>(k), 0);
        }
    }
    if (!settings.noise) {
        response.measures.resize(layout.outputs);
    }
    std::size_t const samples =
        closedLoopSampleCount(h, settings.duration, std::numeric_limits<std::size_t>::max() - 2);
    response.values.reserve((samples + 1) * response.columnCount());

    SampleRecorder recorder(loop, settings.reference);
    Matrix<double> z = settings.initialState.copy();
    Matrix<double> next(z.rowCount(), 1);
    response.initialOutput = recorder.outputsAt(z);
    if (settings.fromTimeZero) {
        recorder.record(response, 0.0, z);
    }
    double t = h;
    while (true) {
        if (noise) {
            noise->next(draw);
            placeBlock(e, draw, layout.references, 0);
        }
        productInto(stepper.A, z, stepper.B, e, next);
        std::swap(z, next);
        recorder.record(response, t, z);

        double const after = t + h;
        t = after;
        if (!(after < settings.duration)) {
            break;
        }
    }
    return response;
}

std::vector<StepInfo> stepInfoOf(ClosedLoopResponse const& response,
                                 std::vector<double> const& references, double const threshold)
{
    std::size_t const samples = response.sampleCount();
    std::vector<double> t(samples);
    std::vector<double> y(samples);
    std::vector<StepInfo> infos;
    for (std::uint32_t k = 0; k < response.outputCount; ++k) {
        for (std::size_t s = 0; s < samples; ++s) {
            t[s] = response.value(s, 0);
            y[s] = response.value(s, response.outputColumn(k));
        }
        infos.push_back(stepInfo(t, y, response.initialOutput[k], references[k], threshold));
    }
    return infos;
}

}  // namespace lqr
