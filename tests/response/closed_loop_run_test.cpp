// runClosedLoop: the exact run of a closed loop against closed forms (a
// stiff loop at a long step, an unstable loop that grows, decoupled states
// with several inputs and outputs, a discrete regulator loop with a
// feedthrough), a discrete tracking loop against scipy's
// dlsim, the samples of the running time sum, the stop at a sample that is
// not finite, and the settings it refuses.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "matrix/matrix.hpp"
#include "response/closed_loop_run.hpp"
#include "support/matrix_differences.hpp"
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
using lqr::test::matrixOf;
using lqr::test::runSettings;
using lqr::test::scalar;

// The loop of the state feedback u = -F x on the plant (A, B, C), T its
// sample time.
ClosedLoop stateFeedbackLoop(Matrix<double> const& A, Matrix<double> const& B,
                             Matrix<double> const& C, Matrix<double> const& F, double const T = 0.0)
{
    ControlLaw law;
    law.Kx = F;
    law.sampleTime = T;
    return lqr::closeLoop(lqr::stateSpace(A, B, C, Matrix<double>(0, 0), T), law);
}

// x' = a x + u, u = -f x: x(t) = e^((a - f) t) x0 at every sample, whatever
// the step: a stiff loop with its pole at -1e6 at a step of 0.01 s (RK4
// would need a step below 3e-6 s), a slow one, and an unstable one, which
// grows as it must. The input is the law at each sample, u = -f x(t), the
// output y = x.
TEST(ClosedLoopRun, IsTheLoopsExactSolutionAtAnyStep)
{
    struct Case {
        char const* name;
        double a;
        double f;
        double step;
        double duration;
    };
    Case const cases[] = {
        {"stiff: a pole at -1e6, step 0.01", -1e6 + 3.0, 3.0, 0.01, 0.1},
        {"slow, step 0.5", -0.3, 0.1, 0.5, 10.0},
        {"unstable: a pole at +2", 2.5, 0.5, 0.01, 5.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ClosedLoopResponse const run = lqr::runClosedLoop(
            stateFeedbackLoop(scalar(c.a), scalar(1.0), scalar(1.0), scalar(c.f)),
            runSettings(scalar(1.0), c.step, c.duration));
        ASSERT_EQ(run.columnCount(), 4u);
        ASSERT_EQ(run.sampleCount(), lqr::closedLoopSampleCount(c.step, c.duration, 1u << 20));
        for (std::size_t s = 0; s < run.sampleCount(); ++s) {
            double const t = run.value(s, 0);
            double const x = std::exp((c.a - c.f) * t);
            // e^(lambda h) rounded once, raised to the k-th power.
            double const tolerance = 1e-15 * static_cast<double>(s + 2) * std::fabs(x) + 1e-300;
            EXPECT_NEAR(run.value(s, 1), x, tolerance) << "t = " << t;
            EXPECT_NEAR(run.value(s, 2), -c.f * x, c.f * tolerance) << "t = " << t;
            EXPECT_EQ(run.value(s, 3), run.value(s, 1));
        }
    }
}

// Two decoupled first-order states, x' = -x + u with u = -x, outputs x1 and
// 2 x2: every state e^(-2t) times its start, each output its state's
// product, each measure fed with every sample.
TEST(ClosedLoopRun, WritesEveryInputAndOutputAndMeasuresEachOutput)
{
    Matrix<double> const A = matrixOf<double>(2, 2, {-1, 0, 0, -1});
    Matrix<double> const I = matrixOf<double>(2, 2, {1, 0, 0, 1});
    Matrix<double> const C = matrixOf<double>(2, 2, {1, 0, 0, 2});
    ClosedLoopResponse const run = lqr::runClosedLoop(
        stateFeedbackLoop(A, I, C, I), runSettings(matrixOf<double>(2, 1, {1, -0.5}), 0.5, 3.0));

    ASSERT_EQ(run.columnCount(), 7u);
    ASSERT_EQ(run.sampleCount(), 5u);  // 0.5 .. 2.5
    ASSERT_EQ(run.measures.size(), 2u);
    std::vector<lqr::ResponseMeasures> byHand(2);
    double const x0[2] = {1, -0.5};
    for (std::size_t s = 0; s < run.sampleCount(); ++s) {
        SCOPED_TRACE(s);
        double const t = 0.5 * static_cast<double>(s + 1);
        EXPECT_EQ(run.value(s, 0), t);
        for (int k = 0; k < 2; ++k) {
            double const x = x0[k] * std::exp(-2.0 * t);
            EXPECT_NEAR(run.value(s, 1 + k), x, 1e-15);
            EXPECT_EQ(run.value(s, 3 + k), -run.value(s, 1 + k));
        }
        EXPECT_EQ(run.value(s, 5), run.value(s, 1));
        EXPECT_EQ(run.value(s, 6), 2.0 * run.value(s, 2));
        for (int k = 0; k < 2; ++k) {
            byHand[static_cast<std::size_t>(k)].update(run.value(s, 5 + k), run.value(s, 0));
        }
    }
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(run.measures[k].overshoot(), byHand[k].overshoot()) << "output " << k;
        EXPECT_EQ(run.measures[k].settlingTime(), byHand[k].settlingTime()) << "output " << k;
    }
}

// x[k+1] = 0.5 x + u under u = -0.3 x, y = x + 2 u: x[k] = 2 0.2^k at
// t = k T, T = 0.5, while the next sum is below the duration 2 (0.5, 1 and
// 1.5, as a continuous run counts them); each sample holds the input the law
// gives at its state, -0.3 x[k], and the output of that input, 0.4 x[k].
TEST(ClosedLoopRun, DiscreteRegulatorLoopIsItsRecursion)
{
    ClosedLoopResponse const run = lqr::runClosedLoop(
        lqr::closeLoop(lqr::stateSpace(scalar(0.5), scalar(1.0), scalar(1.0), scalar(2.0), 0.5),
                       [] {
                           ControlLaw law;
                           law.Kx = scalar(0.3);
                           law.sampleTime = 0.5;
                           return law;
                       }()),
        runSettings(scalar(2.0), 0.01, 2.0));
    ASSERT_EQ(run.sampleCount(), 3u);
    ASSERT_EQ(run.columnCount(), 4u);
    double x = 2.0;
    for (std::size_t k = 0; k < 3; ++k) {
        x = 0.2 * x;
        EXPECT_EQ(run.value(k, 0), 0.5 * static_cast<double>(k + 1));
        EXPECT_NEAR(run.value(k, 1), x, 1e-15);
        EXPECT_NEAR(run.value(k, 2), -0.3 * x, 1e-15);
        EXPECT_NEAR(run.value(k, 3), 0.4 * x, 1e-15);
    }
}

// The sampled loop of a discrete plant with a feedthrough, a reference gain
// and integral action together, against scipy.signal.dlsim of the closed
// loop in z = [x; xi] with the input r.
TEST(ClosedLoopRun, DiscreteTrackingLoopIsTheClosedLoopThatScipySimulates)
{
    double const T = 0.25;
    lqr::StateSpace const plant = lqr::stateSpace(
        matrixOf<double>(2, 2, {0.9, 0.2, -0.1, 0.7}), matrixOf<double>(2, 1, {0.0, 0.5}),
        matrixOf<double>(1, 2, {1.0, 0.5}), scalar(0.3), T);
    ControlLaw law;
    law.N = scalar(0.2);
    law.Kx = matrixOf<double>(1, 2, {0.4, 0.6});
    law.Ki = scalar(-0.5);
    law.sampleTime = T;
    RunSettings s = runSettings(matrixOf<double>(3, 1, {0.1, -0.2, 0.0}), T, 40.5 * T);
    s.reference = scalar(0.7);
    s.fromTimeZero = true;
    ClosedLoopResponse const run = lqr::runClosedLoop(lqr::closeLoop(plant, law), s);
    // Samples 0 .. 40 at t = k T; the last is the first whose successor
    // reaches the duration.
    ASSERT_EQ(run.sampleCount(), 41u);
    ASSERT_EQ(run.columnCount(), 1u + 2u + 1u + 1u + 1u + 1u);
    std::vector<double> const reference = {0.066,
                                           0.09697499999999999,
                                           0.14610843749999997,
                                           0.20595387109374996,
                                           0.2709957071777343,
                                           0.3371453979241943,
                                           0.697361007178686,
                                           0.9163064278392303};
    std::vector<double> got;
    for (std::size_t k : {0, 1, 2, 3, 4, 5, 40}) {
        got.push_back(run.value(k, run.outputColumn(0)));
    }
    got.push_back(run.value(40, 5));  // xi
    EXPECT_TRUE(lqr::test::valuesNear(got, reference, 1e-13, 1.0));
    for (std::size_t k = 0; k < run.sampleCount(); ++k) {
        EXPECT_NEAR(run.value(k, 0), static_cast<double>(k) * T, 1e-12) << k;
        EXPECT_EQ(run.value(k, 6), 0.7) << k;
    }
    // The input at a sample is the law at that sample's state.
    double const u5 =
        0.2 * 0.7 - 0.4 * run.value(5, 1) - 0.6 * run.value(5, 2) + 0.5 * run.value(5, 5);
    EXPECT_NEAR(run.value(5, 3), u5, 1e-15);
    // The output before the step is (C - D Kx) x0 = 0.88 * 0.1 + 0.32 * -0.2.
    EXPECT_NEAR(run.initialOutput[0], 0.088 - 0.064, 1e-15);
}

TEST(ClosedLoopRun, SampleCountFollowsTheRunningSumOfTheTime)
{
    struct Case {
        double step;
        double duration;
        std::size_t limit;
        std::size_t count;
    };
    Case const cases[] = {
        {0.01, 30.0, 1'000'000, 2999},  // the built-in run's
        {0.25, 1.0, 100, 3},            // 0.25, 0.5, 0.75; the sum 1.0 ends it
        {0.1, 0.3, 100, 2},             // 0.1 + 0.1 + 0.1 is 0.30000000000000004
        {0.6, 1.0, 100, 1},             // one sample, at 0.6
        {2.0, 1.0, 100, 1},             // the first sample is always there
        {0.001, 1000.0, 10, 11},        // stops counting one past the limit
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << ", duration " << c.duration);
        EXPECT_EQ(lqr::closedLoopSampleCount(c.step, c.duration, c.limit), c.count);
        ClosedLoopResponse const run = lqr::runClosedLoop(
            stateFeedbackLoop(scalar(-1.0), scalar(1.0), scalar(1.0), scalar(0.0)),
            runSettings(scalar(1.0), c.step, std::fmin(c.duration, 2.0)));
        EXPECT_EQ(run.sampleCount(),
                  lqr::closedLoopSampleCount(c.step, std::fmin(c.duration, 2.0), 1u << 20));
    }
}

// A loop that leaves the range of doubles stops at the first sample that
// is not finite, naming its time: x' = 800 x passes 1.8e308 after
// ln(1.8e308) / 800 = 0.887 s, the sample at 0.89 s (the
// running sum of 89 steps of 0.01 s, 0.8900000000000006).
TEST(ClosedLoopRun, StopsAtTheFirstSampleThatIsNotFinite)
{
    EXPECT_EQ(lqr::test::thrownText<lqr::ClosedLoopRunError>([] {
                  lqr::runClosedLoop(
                      stateFeedbackLoop(scalar(800.0), scalar(1.0), scalar(1.0), scalar(0.0)),
                      runSettings(scalar(1.0), 0.01, 2.0));
              }),
              "the response is not finite at t = 0.8900000000000006 s: a state, input or output "
              "went beyond the range of double-precision numbers");
}

TEST(ClosedLoopRun, RefusesSettingsThatDoNotFitTheLoop)
{
    ClosedLoop const loop =
        stateFeedbackLoop(matrixOf<double>(2, 2, {-1, 0, 0, -1}), matrixOf<double>(2, 1, {0, 1}),
                          matrixOf<double>(1, 2, {1, 0}), matrixOf<double>(1, 2, {1, 1}));
    Matrix<double> const x0 = matrixOf<double>(2, 1, {1, 0});
    double const inf = std::numeric_limits<double>::infinity();
    double const nan = std::numeric_limits<double>::quiet_NaN();
    std::string const times =
        "the closed-loop run: the step must be positive and finite, the duration finite";
    struct Case {
        char const* name;
        RunSettings settings;
        std::string message;
    };
    RunSettings withReference = runSettings(x0, 0.1, 1.0);
    withReference.reference = scalar(1.0);
    RunSettings withNoise = runSettings(x0, 0.1, 1.0);
    withNoise.noise = lqr::SimulatedNoise{scalar(1.0), 3};
    Case const cases[] = {
        {"initial state of other rows", runSettings(Matrix<double>(3, 1), 0.1, 1.0),
         "the closed-loop run: the initial state is 3 x 1, the loop has 2 states"},
        {"a reference the loop has not", withReference,
         "the closed-loop run: the reference is 1 x 1, the loop has 0 references"},
        {"noise the loop has not", withNoise,
         "the closed-loop run: the noise covariance is 1 x 1, the loop has 0 noise inputs"},
        {"zero step", runSettings(x0, 0.0, 1.0), times},
        {"negative step", runSettings(x0, -0.1, 1.0), times},
        {"NaN step", runSettings(x0, nan, 1.0), times},
        {"infinite step", runSettings(x0, inf, 1.0), times},
        {"infinite duration", runSettings(x0, 0.1, inf), times},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lqr::test::thrownText<lqr::MatrixException>(
                      [&] { lqr::runClosedLoop(loop, c.settings); }),
                  c.message);
    }
}

}  // namespace
