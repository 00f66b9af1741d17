// The closed-loop time response of a state-feedback design, for any plant
// with n states, m inputs and p outputs.
//
// simulateClosedLoop is the one run loop of the project: from the initial
// state x0 it simulates dx/dt = A x + B u with u = -F x, the input held over
// each step, and hands every sample (the time t, the state x after the step,
// the input u that was held) to the caller as it is made. The input is
// (-F) x with -F formed once, the step nextByRK4 (response/runge_kutta.hpp),
// and t the running sum t + step that starts at step and goes on while the
// next sum is below the duration; the first sample is always made.
//
// runClosedLoop keeps the samples of that loop as numbers, with the outputs
// y = C x and their ResponseMeasures (response/response_measures.hpp). The
// built-in aircraft's report (app/built_in/aircraft_response.hpp) streams the same
// loop's samples as text.
//
// The loop checks itself without touching the arithmetic of its values:
// before the first step, that its step keeps the response bounded
// (response/step_stability.hpp); after each step, that every number of the
// sample is finite. Either failure ends the run with a ClosedLoopRunError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "matrix/matrix.hpp"
#include "response/eq_of_motion.hpp"
#include "response/response_measures.hpp"

namespace lqr {

// A run that cannot give a bounded, finite response. The text says why: the
// step too long for the closed loop, with the step that would do, or the
// time at which the response stopped being finite.
class ClosedLoopRunError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Takes one sample of the run: the time t, the state x after the step and
// the input u held during it (m x 1). Both matrices are the run's own and
// change after the call returns.
using ClosedLoopSample =
    std::function<void(double t, Matrix<double> const& x, Matrix<double> const& u)>;

// The run loop on the plant f: f's input points at the run's input matrix
// while the run lasts and is null again when it returns, normally or by an
// exception; f's A and B, F and the caller's x0 are only read. F is m x n for
// f's n x m B; the shapes are not checked here (a product that does not fit
// throws MatrixException). Throws ClosedLoopRunError when the run would grow
// without bound or its state or input stops being finite (before that
// sample is handed on), and what the matrix operations and sample throw.
void simulateClosedLoop(eq_of_motion<double>& f, Matrix<double> const& F, Matrix<double> x0,
                        double step, double duration, ClosedLoopSample const& sample);

struct ClosedLoopResponse {
    std::uint32_t stateCount = 0;
    std::uint32_t inputCount = 0;
    std::uint32_t outputCount = 0;
    // The estimates of the states that follow them, n in the runs of an LQG
    // loop (response/lqg_run.hpp), else 0.
    std::uint32_t estimateCount = 0;
    // Columns after the outputs, 0 for a regulator's run (a tracking run's
    // integrators and references, response/tracking_run.hpp).
    std::uint32_t extraCount = 0;
    // Sample after sample, each 1 + n + e + m + p (+ extra) numbers: t, x,
    // the estimates xh (when e = n), u, y (and the extra columns).
    std::vector<double> values;
    // One per output, in output order.
    std::vector<ResponseMeasures> measures;

    std::size_t columnCount() const
    {
        return 1u + stateCount + estimateCount + inputCount + outputCount + extraCount;
    }
    std::size_t sampleCount() const { return values.size() / columnCount(); }
    double value(std::size_t sample, std::size_t column) const
    {
        return values[sample * columnCount() + column];
    }
};

// Throws ClosedLoopRunError, naming the time t, when a number of values
// from index first on is not finite: the check of the sample just recorded
// by a run whose loop is not simulateClosedLoop's own (a sampled loop), or
// of the outputs it forms from a sample.
void requireFiniteSample(std::vector<double> const& values, std::size_t first, double t);

// The number of samples a run with this step and duration records, counted
// by the same running sum of the time, but no further than limit + 1: a
// caller can tell a run above a limit without counting all of it. At least 1.
std::size_t closedLoopSampleCount(double step, double duration, std::size_t limit);

// A is n x n, B n x m, C p x n (p may be 0), F m x n and x0 n x 1, with
// n, m >= 1; step is positive and finite and duration finite. The operands
// are only read: the run has an eq_of_motion of its own, on copies of A and
// B. Throws MatrixException, the library's error of a call whose operands do
// not fit, when a shape or the step does not fit (its text names the
// shapes), ClosedLoopRunError when the run would grow without bound or its
// response (an output, too) stops being finite, and what the matrix
// operations throw.
ClosedLoopResponse runClosedLoop(Matrix<double> const& A, Matrix<double> const& B,
                                 Matrix<double> const& C, Matrix<double> const& F,
                                 Matrix<double> const& x0, double step, double duration);

}  // namespace lqr
