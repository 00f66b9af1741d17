// runClosedLoop on the loops of each control law (system/control_law.hpp)
// against closed forms and recursions written here from the law's
// equations: the estimation error, which decays exactly as the estimator's
// poles say at any step; the noisy error, whose variance over a long run is
// that of the held noise (the Kalman covariance to O(h)) in continuous time
// and the predicted covariance in discrete time; the seeds; the feedthrough
// of the input an estimate calls for; a reference gain and integral action,
// on the state and on an estimate, in closed form and, sampled, by the
// predictor loop's recursion; the stop at a sample that is not finite; and
// the laws whose parts do not fit.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "matrix/matrix.hpp"
#include "response/closed_loop_run.hpp"
#include "support/matrix_test_support.hpp"
#include "support/run_settings.hpp"
#include "support/thrown_text.hpp"
#include "system/closed_loop.hpp"

namespace {

using lqr::ClosedLoop;
using lqr::ClosedLoopResponse;
using lqr::ControlLaw;
using lqr::Matrix;
using lqr::RunSettings;
using lqr::SimulatedNoise;
using lqr::StateSpace;
using lqr::test::diagonalOf;
using lqr::test::matrixOf;
using lqr::test::runSettings;
using lqr::test::scalar;

Matrix<double> const none(0, 0);

// [a; b] of two columns.
Matrix<double> stacked(Matrix<double> const& a, Matrix<double> const& b)
{
    Matrix<double> s(a.rowCount() + b.rowCount(), 1);
    for (unsigned i = 0; i < a.rowCount(); ++i) {
        s(static_cast<int>(i), 0) = a(static_cast<int>(i), 0);
    }
    for (unsigned i = 0; i < b.rowCount(); ++i) {
        s(static_cast<int>(a.rowCount() + i), 0) = b(static_cast<int>(i), 0);
    }
    return s;
}

// The law u = -Kx xh on the estimate of the plant (A, B) from y_m = C_m x.
ControlLaw estimatorLaw(Matrix<double> const& A, Matrix<double> const& B, Matrix<double> const& Kx,
                        Matrix<double> const& Cm, Matrix<double> const& L, double const T = 0.0)
{
    ControlLaw law;
    law.Kx = Kx;
    law.estimator = lqr::EstimatorModel{A, B, Cm, L};
    law.sampleTime = T;
    return law;
}

// x_i - xh_i of a sample.
double estimationError(ClosedLoopResponse const& r, std::size_t const sample, std::uint32_t const i)
{
    return r.value(sample, 1 + i) - r.value(sample, 1 + r.stateCount + i);
}

// The error e = x - xh obeys e' = (A - L C_m) e whatever the regulator does:
// with A and L diagonal, e_i(t) = e_i(0) e^(lambda_i t) at every sample, at a
// short step and a long one, and with a regulator pole at -101 at a step of
// 0.1 s, beyond RK4's stability limit. The input is -F xh, the output C x.
TEST(LqgRun, NoiselessErrorDecaysExactlyAsTheEstimatorPolesSay)
{
    struct Case {
        char const* name;
        Matrix<double> A, B, C, F, L;
        std::vector<double> poles;
        Matrix<double> x0;
        double step;
        double duration;
    };
    // dx/dt = diag(1, -1) x + [1; 1] u, both states measured, L = diag(3, 2):
    // the estimator's poles -2 and -3, the regulator's -1.5 +- 1.32i.
    Matrix<double> const A = diagonalOf({1, -1});
    Matrix<double> const B = matrixOf<double>(2, 1, {1, 1});
    Matrix<double> const C = matrixOf<double>(1, 2, {1, 1});
    Matrix<double> const F = matrixOf<double>(1, 2, {4, -1});
    Matrix<double> const L = diagonalOf({3, 2});
    Matrix<double> const x0 = matrixOf<double>(2, 1, {0.5, -0.2});
    Case const cases[] = {
        {"decoupled, step 0.01", A, B, C, F, L, {-2, -3}, x0, 0.01, 5.0},
        {"decoupled, step 0.5", A, B, C, F, L, {-2, -3}, x0, 0.5, 5.0},
        {"regulator pole at -101, step 0.1",
         scalar(-1),
         scalar(1),
         scalar(1),
         scalar(100),
         scalar(1),
         {-2},
         scalar(1),
         0.1,
         2.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t const n = c.A.rowCount();
        Matrix<double> const Cm = diagonalOf(std::vector<double>(n, 1.0));
        ClosedLoopResponse const r = lqr::runClosedLoop(
            lqr::closeLoop(lqr::stateSpace(c.A, c.B, c.C, none),
                           estimatorLaw(c.A, c.B, c.F, Cm, c.L)),
            runSettings(stacked(c.x0, Matrix<double>(n, 1)), c.step, c.duration));
        ASSERT_EQ(r.estimateCount, n);
        ASSERT_EQ(r.columnCount(), 1u + 2 * n + 2u);
        ASSERT_EQ(r.sampleCount(), lqr::closedLoopSampleCount(c.step, c.duration, 1u << 20));
        double scale = 0.0;
        for (std::uint32_t i = 0; i < n; ++i) {
            scale = std::fmax(scale, std::fabs(c.x0(static_cast<int>(i), 0)));
        }
        for (std::size_t s = 0; s < r.sampleCount(); ++s) {
            double const t = r.value(s, 0);
            double xh = 0.0;
            double u = 0.0;
            double y = 0.0;
            for (std::uint32_t i = 0; i < n; ++i) {
                double const exact = c.x0(static_cast<int>(i), 0) * std::exp(c.poles[i] * t);
                // The error is the difference of x and xh, which decay more
                // slowly: its rounding is that of the run's scale, x0.
                EXPECT_NEAR(estimationError(r, s, i), exact, 1e-14 * scale)
                    << "t = " << t << ", state " << i;
                xh = r.value(s, 1 + n + i);
                u -= c.F(0, static_cast<int>(i)) * xh;
                y += c.C(0, static_cast<int>(i)) * r.value(s, 1 + i);
            }
            EXPECT_NEAR(r.value(s, 1 + 2 * n), u, 1e-15 * (1.0 + std::fabs(u))) << "t = " << t;
            EXPECT_NEAR(r.value(s, 2 + 2 * n), y, 1e-15 * (1.0 + std::fabs(y))) << "t = " << t;
        }
    }
}

// The scalar plant dx/dt = -x + w, y = x + v with Qn = Rn = 1: the Kalman
// covariance P and gain L are sqrt(2) - 1, and the error obeys e' = a e + w
// - L v, a = -sqrt(2). The run holds a sample of (w; v) of covariance I / h
// over each step h, so that exactly e[k+1] = phi e[k] + gamma (w_k - L v_k),
// phi = e^(a h), gamma = (phi - 1) / a, whose stationary variance is
// gamma^2 (1 + L^2) / (h (1 - phi^2)), P to O(h^2) (0.414207 against
// 0.414214 at h = 0.01). The error's mean square over 2000 s is that within
// five standard errors of the mean of an AR(1) sequence's squares.
TEST(LqgRun, NoisyErrorHasTheVarianceOfTheHeldNoiseWhichIsTheKalmanCovariance)
{
    double const p = std::sqrt(2.0) - 1.0;
    double const h = 0.01;
    StateSpace const plant = lqr::stateSpace(scalar(-1), scalar(1), scalar(1), none);
    ClosedLoop const loop = lqr::closeLoop(
        plant, estimatorLaw(scalar(-1), scalar(1), scalar(0.5), scalar(1), scalar(p)), scalar(1.0));
    RunSettings s = runSettings(Matrix<double>(2, 1), h, 2000.0);
    s.noise = SimulatedNoise{diagonalOf({1, 1}), 42};
    ClosedLoopResponse const r = lqr::runClosedLoop(loop, s);

    double const a = -std::sqrt(2.0);
    double const phi = std::exp(a * h);
    double const gamma = (phi - 1.0) / a;
    double const variance = gamma * gamma * (1.0 + p * p) / (h * (1.0 - phi * phi));
    double sumOfSquares = 0.0;
    for (std::size_t k = 0; k < r.sampleCount(); ++k) {
        sumOfSquares += estimationError(r, k, 0) * estimationError(r, k, 0);
    }
    double const count = static_cast<double>(r.sampleCount());
    double const standardError =
        variance * std::sqrt(2.0 * (1.0 + phi * phi) / ((1.0 - phi * phi) * count));
    EXPECT_NEAR(sumOfSquares / count, variance, 5.0 * standardError);
}

// x[k+1] = 0.9 x[k] + w[k], y[k] = x[k] + v[k] with Qn = 1, Rn = 2: the
// predicted error variance solves P = a^2 P r / (P + r) + q, that is
// P^2 + (r (1 - a^2) - q) P - q r = 0, and L = a P / (P + r). The error's
// mean square over 100000 samples is P within five standard errors.
TEST(LqgRun, SampledErrorHasThePredictedCovariance)
{
    double const a = 0.9;
    double const q = 1.0;
    double const rn = 2.0;
    double const b = rn * (1.0 - a * a) - q;
    double const p = (-b + std::sqrt(b * b + 4.0 * q * rn)) / 2.0;
    double const L = a * p / (p + rn);
    StateSpace const plant = lqr::stateSpace(scalar(a), scalar(1), scalar(1), none, 1.0);
    ClosedLoop const loop = lqr::closeLoop(
        plant, estimatorLaw(scalar(a), scalar(1), scalar(0.3), scalar(1), scalar(L), 1.0),
        scalar(1.0));
    RunSettings s = runSettings(Matrix<double>(2, 1), 1.0, 100000.0);
    s.noise = SimulatedNoise{diagonalOf({q, rn}), 3};
    ClosedLoopResponse const r = lqr::runClosedLoop(loop, s);
    double sumOfSquares = 0.0;
    for (std::size_t k = 0; k < r.sampleCount(); ++k) {
        sumOfSquares += estimationError(r, k, 0) * estimationError(r, k, 0);
    }
    // The error is an AR(1) sequence of coefficient c = a - L: its mean
    // square has the standard error P sqrt(2 (1 + c^2) / ((1 - c^2) count)).
    double const c = a - L;
    double const count = static_cast<double>(r.sampleCount());
    double const standardError = p * std::sqrt(2.0 * (1.0 + c * c) / ((1.0 - c * c) * count));
    EXPECT_NEAR(sumOfSquares / count, p, 5.0 * standardError);
}

// The plant of the tracking tests below, and its zero-order hold at T = 0.1
// (scipy's expm, and A^-1 (Ad - I) B).
Matrix<double> const plantA = matrixOf<double>(2, 2, {0, 1, -2, -0.5});
Matrix<double> const plantB = matrixOf<double>(2, 1, {0, 1});
Matrix<double> const sampledA = matrixOf<double>(
    2, 2, {0.990180930582829, 0.09721635233819681, -0.19443270467639362, 0.9415727544137306});
Matrix<double> const sampledB = matrixOf<double>(2, 1, {0.004909534708585517, 0.09721635233819681});
double const sampleTime = 0.1;

// Process noise on the second state and measurement noise, correlated.
SimulatedNoise noise(std::uint64_t const seed)
{
    return SimulatedNoise{matrixOf<double>(2, 2, {0.1, 0.02, 0.02, 0.01}), seed};
}

// In continuous and discrete time, the same seed gives the same bits, another
// seed other values, and no noise the run without it; the sample at t = 0 of
// a run from there is the state before any noise.
TEST(LqgRun, SameSeedGivesTheSameBitsAndAnotherSeedOtherValues)
{
    struct Case {
        char const* name;
        Matrix<double> A, B, L;
        double T;
    };
    Case const cases[] = {
        {"continuous", plantA, plantB, matrixOf<double>(2, 1, {1.2, 0.7}), 0.0},
        {"discrete", sampledA, sampledB, matrixOf<double>(2, 1, {0.6, 0.9}), sampleTime},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        StateSpace const plant =
            lqr::stateSpace(c.A, c.B, matrixOf<double>(1, 2, {1, 0}), none, c.T);
        ClosedLoop const loop =
            lqr::closeLoop(plant,
                           estimatorLaw(c.A, c.B, matrixOf<double>(1, 2, {1, 1}),
                                        matrixOf<double>(1, 2, {1, 0}), c.L, c.T),
                           matrixOf<double>(2, 1, {0, 1}));
        auto run = [&](std::optional<SimulatedNoise> const& n) {
            RunSettings s = runSettings(matrixOf<double>(4, 1, {0.1, 0, 0, 0}), 0.01, 2.0);
            s.noise = n;
            s.fromTimeZero = true;
            return lqr::runClosedLoop(loop, s);
        };
        ClosedLoopResponse const first = run(noise(7));
        ClosedLoopResponse const again = run(noise(7));
        ClosedLoopResponse const other = run(noise(8));
        ClosedLoopResponse const quiet = run(std::nullopt);
        EXPECT_EQ(first.values, again.values);
        EXPECT_NE(first.values, other.values);
        ASSERT_EQ(first.values.size(), quiet.values.size());
        EXPECT_NE(first.values, quiet.values);
        for (std::size_t col = 0; col < first.columnCount(); ++col) {
            EXPECT_EQ(first.value(0, col), quiet.value(0, col)) << "column " << col;
        }
    }
}

// With a feedthrough D the outputs are C x + D u of the input u = -F xh that
// the sample's estimate calls for.
TEST(LqgRun, OutputsAddTheFeedthroughOfTheInputTheEstimateCallsFor)
{
    for (double const T : {0.0, 0.1}) {
        SCOPED_TRACE(T == 0.0 ? "continuous" : "discrete");
        Matrix<double> const A = scalar(T == 0.0 ? -1.0 : 0.5);
        StateSpace const plant = lqr::stateSpace(A, scalar(1), scalar(2), scalar(0.25), T);
        ClosedLoopResponse const r = lqr::runClosedLoop(
            lqr::closeLoop(plant, estimatorLaw(A, scalar(1), scalar(0.5), scalar(1),
                                               scalar(T == 0.0 ? 3.0 : 0.4), T)),
            runSettings(matrixOf<double>(2, 1, {1, 0}), 0.1, 1.0));
        ASSERT_EQ(r.sampleCount(), lqr::closedLoopSampleCount(0.1, 1.0, 100));
        for (std::size_t s = 0; s < r.sampleCount(); ++s) {
            double const x = r.value(s, 1);
            double const xh = r.value(s, 2);
            EXPECT_NE(x, xh) << "sample " << s;
            EXPECT_DOUBLE_EQ(r.value(s, 3), -0.5 * xh) << "sample " << s;
            EXPECT_DOUBLE_EQ(r.value(s, 4), 2.0 * x + 0.25 * (-0.5 * xh)) << "sample " << s;
        }
    }
}

// dx/dt = u, y = x under u = N r - kx s - ki xi, dxi/dt = r - y, with
// kx = 2 zeta wn and ki = -wn^2: d = x - r obeys d'' + 2 zeta wn d' +
// wn^2 d = 0 from d(0) = x0 - r and d'(0) = u(0) = N r - kx x0, so that with
// sigma = zeta wn and wd = wn sqrt(1 - zeta^2)
//   d = e^(-sigma t) (d0 cos wd t + (v0 + sigma d0) / wd sin wd t),
//   u = d' = e^(-sigma t) (v0 cos wd t - (sigma v0 + wn^2 d0) / wd sin wd t),
// and xi = (N r - kx x - u) / ki. On the state, and on an estimate that
// starts at the state (it stays there: the estimation error decays from 0),
// with a reference gain beside the integrator. The step measures of the
// run from rest are the second-order system's, to the sampling of the peak.
TEST(IntegralActionRun, IsTheSecondOrderLoopInClosedForm)
{
    double const h = 1e-3;
    double const r = 0.2;
    double const zeta = 0.5;
    double const wn = 2.0;
    double const kx = 2.0 * zeta * wn;
    double const ki = -wn * wn;
    double const sigma = zeta * wn;
    double const wd = wn * std::sqrt(1.0 - zeta * zeta);
    struct Case {
        char const* name;
        bool estimated;
        double N;
        double x0;
    };
    Case const cases[] = {
        {"on the state, from rest", false, 0.0, 0.0},
        {"on an estimate from the state, with a reference gain", true, 0.5, 0.1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ControlLaw law = c.estimated
                             ? estimatorLaw(scalar(0), scalar(1), scalar(kx), scalar(1), scalar(3))
                             : ControlLaw{};
        law.Kx = scalar(kx);
        law.Ki = scalar(ki);
        if (c.N != 0.0) {
            law.N = scalar(c.N);
        }
        ClosedLoop const loop =
            lqr::closeLoop(lqr::stateSpace(scalar(0), scalar(1), scalar(1), none), law);
        RunSettings s = runSettings(c.estimated ? matrixOf<double>(3, 1, {c.x0, c.x0, 0})
                                                : matrixOf<double>(2, 1, {c.x0, 0}),
                                    h, 12.0);
        s.reference = scalar(r);
        s.fromTimeZero = true;
        ClosedLoopResponse const run = lqr::runClosedLoop(loop, s);
        // t, x, (xh,) u, y, xi, r.
        std::size_t const e = c.estimated ? 1 : 0;
        ASSERT_EQ(run.columnCount(), 6u + e);
        ASSERT_EQ(run.sampleCount(), 1 + lqr::closedLoopSampleCount(h, 12.0, 1u << 20));

        double const d0 = c.x0 - r;
        double const v0 = c.N * r - kx * c.x0;
        double worst = 0.0;
        for (std::size_t k = 0; k < run.sampleCount(); ++k) {
            double const t = run.value(k, 0);
            double const decay = std::exp(-sigma * t);
            double const x =
                r + decay * (d0 * std::cos(wd * t) + (v0 + sigma * d0) / wd * std::sin(wd * t));
            double const u = decay * (v0 * std::cos(wd * t) -
                                      (sigma * v0 + wn * wn * d0) / wd * std::sin(wd * t));
            double const xi = (c.N * r - kx * x - u) / ki;
            worst = std::fmax(worst, std::fabs(run.value(k, 1) - x));
            worst = std::fmax(worst, std::fabs(run.value(k, 1 + e) - x));
            worst = std::fmax(worst, std::fabs(run.value(k, 2 + e) - u));
            worst = std::fmax(worst, std::fabs(run.value(k, 4 + e) - xi));
            EXPECT_EQ(run.value(k, 3 + e), run.value(k, 1));
            EXPECT_EQ(run.value(k, 5 + e), r);
        }
        EXPECT_LT(worst, 1e-12);
        if (c.estimated) {
            continue;
        }
        lqr::StepInfo const info = lqr::stepInfoOf(run, {r}).at(0);
        double const pi = std::acos(-1.0);
        double const overshoot = std::exp(-pi * zeta / std::sqrt(1 - zeta * zeta));
        EXPECT_NEAR(*info.overshootPercent, 100.0 * overshoot, 1e-4);
        EXPECT_NEAR(info.peakTime, pi / wd, h / 2 + 1e-9);
        // The peak sample lies within h / 2 of the peak, where y'' = -wn^2 (y - r).
        EXPECT_NEAR(info.peak, r * (1 + overshoot), 5e-8);
        EXPECT_NEAR(info.steadyStateError, 0.0, 1e-5);
        EXPECT_EQ(*info.undershootPercent, 0.0);
    }
}

// dx/dt = -x + u, y = x + u / 2 under u = N r - x with N = 4/3, the inverse
// of the loop's steady-state gain 3/4: dx/dt = -2 x + N r, so that
// x(t) = x1 + (x0 - x1) e^(-2t), x1 = N r / 2, and y settles at r. Before
// the step u = -x0 and y = x0 / 2.
TEST(ReferenceGainRun, FollowsTheLoopInClosedForm)
{
    double const h = 0.01;
    double const r = 0.3;
    double const x0 = 0.1;
    double const N = 4.0 / 3.0;
    ControlLaw law;
    law.N = scalar(N);
    law.Kx = scalar(1.0);
    RunSettings s = runSettings(scalar(x0), h, 5.0);
    s.reference = scalar(r);
    s.fromTimeZero = true;
    ClosedLoopResponse const run = lqr::runClosedLoop(
        lqr::closeLoop(lqr::stateSpace(scalar(-1), scalar(1), scalar(1), scalar(0.5)), law), s);
    // t, x, u, y, r.
    ASSERT_EQ(run.columnCount(), 5u);
    EXPECT_EQ(run.sampleCount(), 1 + lqr::closedLoopSampleCount(h, 5.0, 1000000));
    ASSERT_EQ(run.initialOutput.size(), 1u);
    EXPECT_EQ(run.initialOutput[0], 0.05);

    double const x1 = N * r / 2.0;
    for (std::size_t k = 0; k < run.sampleCount(); ++k) {
        double const t = run.value(k, 0);
        double const x = x1 + (x0 - x1) * std::exp(-2.0 * t);
        double const u = N * r - x;
        EXPECT_NEAR(run.value(k, 1), x, 1e-14) << "t = " << t;
        EXPECT_NEAR(run.value(k, 2), u, 1e-14) << "t = " << t;
        EXPECT_NEAR(run.value(k, 3), x + 0.5 * u, 1e-14) << "t = " << t;
        EXPECT_EQ(run.value(k, 4), r);
    }
    lqr::StepInfo const info = lqr::stepInfoOf(run, {r}).at(0);
    EXPECT_EQ(info.step, r - 0.05);
    EXPECT_NEAR(info.steadyState, r, 1e-5);
    EXPECT_EQ(*info.overshootPercent, 0.0);
}

// The error of an estimate under a tracking law decays by itself: on the
// integrator x' = u measured (A - L C_m = -3; sampled, 1 - 0.3), e = x - xh
// is 0.3 e^(-3t), or 0.3 0.7^k, whatever the law with its integrator and
// reference gain does.
TEST(LqgTrackingRun, EstimationErrorDecaysByItselfUnderTheLaw)
{
    for (double const T : {0.0, 0.1}) {
        SCOPED_TRACE(T == 0.0 ? "continuous" : "discrete");
        ControlLaw law = estimatorLaw(scalar(1.0 * (T > 0.0)), scalar(T > 0.0 ? T : 1.0),
                                      scalar(2.0), scalar(1), scalar(T > 0.0 ? 0.3 : 3.0), T);
        law.Ki = scalar(-4.0);
        law.N = scalar(0.5);
        StateSpace const plant =
            lqr::stateSpace(law.estimator->A, law.estimator->B, scalar(1), none, T);
        RunSettings s = runSettings(matrixOf<double>(3, 1, {0.1, -0.2, 0}), 0.01, 3.0);
        s.reference = scalar(0.2);
        s.fromTimeZero = true;
        ClosedLoopResponse const run = lqr::runClosedLoop(lqr::closeLoop(plant, law), s);
        for (std::size_t k = 0; k < run.sampleCount(); ++k) {
            double const t = run.value(k, 0);
            double const exact =
                T > 0.0 ? 0.3 * std::pow(0.7, static_cast<double>(k)) : 0.3 * std::exp(-3.0 * t);
            EXPECT_NEAR(estimationError(run, k, 0), exact, 1e-14) << "t = " << t;
        }
    }
}

// The law on the predicted estimate of the sampled plant with a feedthrough,
// a reference gain and an integrator together, against its recursion written
// from the law's equations:
//   u = N r - Kx xh - Ki xi,  y = C x + D u,
//   x+ = Ad x + Bd u,  xh+ = Ad xh + Bd u + L (C_m x - C_m xh),
//   xi+ = xi + T (r - y).
// With noise the integrators still follow the plant's outputs y, not the
// noisy measurements: xi[k+1] = xi[k] + T (r - y[k]) in the recorded samples.
TEST(LqgTrackingRun, SampledRunIsTheRecursionOfThePredictorLoop)
{
    double const T = sampleTime;
    double const N = 0.5, Ki = -4.0, D = 0.25, r = 0.4;
    std::array<double, 2> const Kx = {3, 2}, L = {0.6, 0.9};
    ControlLaw law =
        estimatorLaw(sampledA, sampledB, matrixOf<double>(1, 2, {Kx[0], Kx[1]}),
                     matrixOf<double>(1, 2, {1, 0}), matrixOf<double>(2, 1, {L[0], L[1]}), T);
    law.N = scalar(N);
    law.Ki = scalar(Ki);
    StateSpace const plant =
        lqr::stateSpace(sampledA, sampledB, matrixOf<double>(1, 2, {1, 0}), scalar(D), T);
    ClosedLoop const loop = lqr::closeLoop(plant, law, matrixOf<double>(2, 1, {0, 1}));
    RunSettings s = runSettings(matrixOf<double>(5, 1, {0.1, -0.2, 0, 0.3, 0}), T, 4.05);
    s.reference = scalar(r);
    s.fromTimeZero = true;
    ClosedLoopResponse const run = lqr::runClosedLoop(loop, s);
    // t, x1, x2, xh1, xh2, u, y, xi, r: samples 0 .. 40.
    ASSERT_EQ(run.columnCount(), 9u);
    ASSERT_EQ(run.sampleCount(), 41u);
    EXPECT_NEAR(run.initialOutput[0], 0.1 + D * (-Kx[1] * 0.3), 1e-16);

    auto const a = [](int i, int j) { return sampledA(i, j); };
    std::array<double, 2> x = {0.1, -0.2}, xh = {0.0, 0.3};
    double xi = 0.0;
    for (std::size_t k = 0; k < run.sampleCount(); ++k) {
        SCOPED_TRACE(testing::Message() << "sample " << k);
        double const u = N * r - (Kx[0] * xh[0] + Kx[1] * xh[1]) - Ki * xi;
        double const y = x[0] + D * u;
        std::vector<double> const expected = {
            static_cast<double>(k) * T, x[0], x[1], xh[0], xh[1], u, y, xi, r};
        for (std::size_t col = 0; col < expected.size(); ++col) {
            EXPECT_NEAR(run.value(k, col), expected[col], 1e-13) << "column " << col;
        }
        double const innovation = x[0] - xh[0];
        std::array<double, 2> const nextX = {a(0, 0) * x[0] + a(0, 1) * x[1] + sampledB(0, 0) * u,
                                             a(1, 0) * x[0] + a(1, 1) * x[1] + sampledB(1, 0) * u};
        std::array<double, 2> const nextXh = {
            a(0, 0) * xh[0] + a(0, 1) * xh[1] + sampledB(0, 0) * u + L[0] * innovation,
            a(1, 0) * xh[0] + a(1, 1) * xh[1] + sampledB(1, 0) * u + L[1] * innovation};
        xi = xi + T * (r - y);
        x = nextX;
        xh = nextXh;
    }

    s.noise = noise(3);
    ClosedLoopResponse const noisy = lqr::runClosedLoop(loop, s);
    EXPECT_NE(noisy.values, run.values);
    for (std::size_t k = 0; k + 1 < noisy.sampleCount(); ++k) {
        double const next = noisy.value(k, 7) + T * (r - noisy.value(k, 6));
        EXPECT_NEAR(noisy.value(k + 1, 7), next, 1e-14) << "sample " << k;
    }
}

// A run stops at its first sample that is not finite and names its time:
// the output 1e10 x of a sampled LQG loop after one step from x = 1e308,
// and the first sample, at t = 0, of tracking runs from such a state.
TEST(LawRuns, StopAtTheFirstSampleThatIsNotFinite)
{
    struct Case {
        char const* name;
        ControlLaw law;
        double T;
        char const* time;
    };
    ControlLaw lqg = estimatorLaw(scalar(0.5), scalar(1), scalar(0.3), scalar(1), scalar(0.2), 1.0);
    ControlLaw tracking;
    tracking.N = scalar(1.0);
    tracking.Kx = scalar(0.5);
    ControlLaw sampledTracking = tracking;
    sampledTracking.sampleTime = 0.1;
    Case const cases[] = {
        {"sampled LQG", lqg, 1.0, "1"},
        {"tracking", tracking, 0.0, "0"},
        {"sampled tracking", sampledTracking, 0.1, "0"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        StateSpace const plant =
            lqr::stateSpace(scalar(c.T > 0.0 ? 0.5 : -1.0), scalar(1), scalar(1e10), none, c.T);
        bool const estimated = c.law.estimator.has_value();
        RunSettings s =
            runSettings(estimated ? matrixOf<double>(2, 1, {1e308, 0}) : scalar(1e308), 0.01, 5.0);
        if (!estimated) {
            s.reference = scalar(1.0);
            s.fromTimeZero = true;
        }
        EXPECT_EQ(lqr::test::thrownText<lqr::ClosedLoopRunError>(
                      [&] { lqr::runClosedLoop(lqr::closeLoop(plant, c.law), s); }),
                  std::string("the response is not finite at t = ") + c.time +
                      " s: a state, input or output went beyond the range of double-precision "
                      "numbers");
    }
}

// The closed loop of a law whose parts do not fit the plant or each other is
// refused, naming the part.
TEST(LawRuns, LoopOfALawWhosePartsDoNotFitIsRefused)
{
    StateSpace const plant = lqr::stateSpace(plantA, plantB, matrixOf<double>(1, 2, {1, 0}), none);
    ControlLaw const good =
        estimatorLaw(plantA, plantB, matrixOf<double>(1, 2, {1, 1}), matrixOf<double>(1, 2, {1, 0}),
                     matrixOf<double>(2, 1, {1, 1}));
    struct Case {
        char const* name;
        ControlLaw law;
        std::string message;
    };
    std::vector<Case> cases;
    ControlLaw law = good;
    law.Kx = matrixOf<double>(1, 3, {1, 1, 1});
    cases.push_back({"Kx of three columns", law, "the control law: Kx is 1 x 3, it must be 1 x 2"});
    law = good;
    law.N = matrixOf<double>(1, 2, {1, 1});
    cases.push_back({"N of two columns", law, "the control law: N is 1 x 2, it must be 1 x 1"});
    law = good;
    law.Ki = matrixOf<double>(2, 1, {1, 1});
    cases.push_back({"Ki of two rows", law, "the control law: Ki is 2 x 1, it must be 1 x 1"});
    law = good;
    law.estimator->L = matrixOf<double>(1, 2, {1, 1});
    cases.push_back({"L of one row", law, "the control law: L is 1 x 2, it must be 2 x 1"});
    law = good;
    law.estimator->Cm = matrixOf<double>(1, 3, {1, 0, 0});
    cases.push_back(
        {"C_m of three columns", law, "the control law: C_m is 1 x 3, it must be 1 x 2"});
    law = good;
    law.sampleTime = 0.1;
    law.estimator->A = sampledA;
    law.estimator->B = sampledB;
    cases.push_back({"a discrete law", law,
                     "the loop of a plant and its controller: the systems have different sample "
                     "times (0.000000 s and 0.100000 s)"});
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const text =
            lqr::test::thrownText<lqr::MatrixException>([&] { lqr::closeLoop(plant, c.law); });
        EXPECT_EQ(text, c.message);
    }
}

// A law whose Kx has more rows than the plant has inputs is refused, with
// integrators or without: a loop that ran its first rows alone would drop
// the others without a word.
TEST(LawRuns, LoopOfALawForMoreInputsThanThePlantHasIsRefused)
{
    StateSpace const plant = lqr::stateSpace(scalar(-1), scalar(1), scalar(1), none);
    ControlLaw regulator;
    regulator.Kx = matrixOf<double>(2, 1, {1, 2});
    ControlLaw integral = regulator;
    integral.Ki = matrixOf<double>(2, 1, {0.5, 0.25});
    for (ControlLaw const& law : {regulator, integral}) {
        for (auto const& close : {std::function<void()>([&] { lqr::closeLoop(plant, law); }),
                                  std::function<void()>([&] { lqr::loopAtInput(plant, law); })}) {
            EXPECT_EQ(lqr::test::thrownText<lqr::MatrixException>(close),
                      "the control law: Kx has 2 rows, the plant 1 inputs");
        }
    }
}

}  // namespace
