// The time response of a closed loop (system/closed_loop.hpp): its exact
// response at the sampling instants, whatever the plant, the law and the
// sense of time.
//
//   ClosedLoopResponse response = runClosedLoop(loop, settings);
//
// A discrete loop runs its own recursion at its sample time,
//
//   z[k+1] = A z[k] + B e[k],
//
// a continuous one the same recursion of its zero-order hold over one step h
// (system/sampling.hpp: A_h = e^(A h), B_h = integral_0^h e^(A t) dt B),
// which is the loop's exact solution for an input that is constant over each
// step: the reference, a step at t = 0, and the noise samples, one per step
// and held over it. There is no truncation error and no stability limit: a
// stiff loop runs at any step, and an unstable loop grows as it does.
//
// e = [r; w; v] are the loop's inputs (the reference, the process and the
// measurement noise, system/closed_loop.hpp), z its states [x; xh; xi]. The
// noise is the program's own Gaussian stream (response/gaussian_noise.hpp):
// one sample of (w; v) per step, in step order, w first, of the covariance
// the settings give, divided by h for a continuous loop (white noise of that
// intensity held over each step, whose integral over a step has the
// covariance of the exact increment); the same seed gives the same bits with
// every compiler.
//
// The samples: t = h, 2h, ... as the running sum t + h, while the next sum
// is below the duration (the first sample is always made), each holding t
// and the loop's outputs [x; xh; u; y; xi; r] at that instant: the state,
// the estimates, the input the law gives there, the outputs y = C x + D u of
// that input, the integrators and the reference. With fromTimeZero the
// sample at t = 0 comes first (the step of a reference starts there). Each
// output's ResponseMeasures are fed with every sample of its distance from
// its steady state: zero, or the output's reference when the loop has as
// many references as outputs; a run with noise has none. A sample that is
// not finite ends the run with a ClosedLoopRunError that names its time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "matrix/matrix.hpp"
#include "response/response_measures.hpp"
#include "response/step_info.hpp"
#include "system/closed_loop.hpp"

namespace lqr {

// A run that cannot give a finite response: the time at which it stopped
// being finite.
class ClosedLoopRunError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The simulated noise of a run: the covariance [[Qn, Nn], [Nn^T, Rn]] of
// (w; v) (intensities for a continuous loop), (w + q) x (w + q) and positive
// semi-definite, and the seed of its stream.
struct SimulatedNoise {
    Matrix<double> covariance{0, 0};
    std::uint64_t seed = 0;
};

struct RunSettings {
    // The step of a continuous loop; a discrete loop runs at its sample time.
    double step = 0.0;
    double duration = 0.0;
    // The loop's initial state [x0; xh0; xi0].
    Matrix<double> initialState{0, 0};
    // The reference r, one per reference input of the loop (0 x 1 for none).
    Matrix<double> reference{0, 1};
    // The noise, for a loop with noise inputs; none runs them at zero.
    std::optional<SimulatedNoise> noise;
    // Whether the sample at t = 0 is recorded.
    bool fromTimeZero = false;
};

struct ClosedLoopResponse {
    std::uint32_t stateCount = 0;
    std::uint32_t inputCount = 0;
    std::uint32_t outputCount = 0;
    // The estimates of the states that follow them, n with an estimator,
    // else 0.
    std::uint32_t estimateCount = 0;
    // Columns after the outputs: the integrators and the references.
    std::uint32_t extraCount = 0;
    // Sample after sample, each 1 + n + e + m + p (+ extra) numbers: t, x,
    // the estimates xh (when e = n), u, y (and the extra columns).
    std::vector<double> values;
    // One per output, in output order: the measures of the output's
    // distance from the value it settles towards, its steady state (0 for a
    // regulator, the reference for a loop with references), fed with every
    // sample. Empty for a run with noise, whose first extreme is a wiggle of
    // the noise rather than the loop's.
    std::vector<ResponseMeasures> measures;
    std::vector<double> steadyStates;
    // The outputs at the initial state with every input of the loop at
    // zero: the outputs before a step of the reference.
    std::vector<double> initialOutput;

    std::size_t columnCount() const
    {
        return 1u + stateCount + estimateCount + inputCount + outputCount + extraCount;
    }
    std::size_t sampleCount() const { return values.size() / columnCount(); }
    double value(std::size_t sample, std::size_t column) const
    {
        return values[sample * columnCount() + column];
    }
    // The column of output k in a sample.
    std::size_t outputColumn(std::uint32_t k) const
    {
        return 1u + stateCount + estimateCount + inputCount + k;
    }
};

// The number of samples a run with this step and duration records after
// t = 0, counted by the same running sum of the time, but no further than
// limit + 1: a caller can tell a run above a limit without counting all of
// it. At least 1.
std::size_t closedLoopSampleCount(double step, double duration, std::size_t limit);

// Throws MatrixException when the settings do not fit the loop (the initial
// state, the reference, the noise's dimension, a step that is not positive
// and finite, a duration that is not finite); ClosedLoopRunError when a
// sample is not finite; and what the matrix operations throw.
ClosedLoopResponse runClosedLoop(ClosedLoop const& loop, RunSettings const& settings);

// The step measures (response/step_info.hpp) of each output of a run from
// t = 0: from its initial output to its reference, with the settling band
// threshold.
std::vector<StepInfo> stepInfoOf(ClosedLoopResponse const& response,
                                 std::vector<double> const& references,
                                 double threshold = defaultSettlingThreshold);

}  // namespace lqr
