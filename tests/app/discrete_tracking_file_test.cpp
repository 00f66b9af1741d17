// Design files with [tracking] and a discrete design, a cross weight or a
// feedthrough: the designs the pipeline makes of them against scipy
// (tests/design/discrete_tracking_reference.py) and closed forms, the run on
// the sampled loop and its columns, the outputs with D, and the refusal of an
// output the input cannot move at steady state (z = 1).
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/design_file/design_file.hpp"
#include "app/pipeline/pipeline.hpp"
#include "app/reports/reports.hpp"
#include "design/design_error.hpp"
#include "support/matrix_differences.hpp"
#include "support/matrix_test_support.hpp"
#include "support/named_cases.hpp"
#include "support/thrown_text.hpp"

namespace {

using lqr::app::designAndRun;
using lqr::app::DesignResult;
using lqr::app::parseDesignFile;
using lqr::test::caseName;
using lqr::test::elementsOf;
using lqr::test::PrintTo;
using lqr::test::valuesNear;

std::string const aircraft =
    "[plant]\n"
    "A = [[-0.00643, 0.0263, -32.18, 0.0], [-0.0941, -0.624, 0.0, 830.0],\n"
    "     [0.0, 0.0, 0.0, 1.0], [-0.000222, -0.00153, 0.0, -0.668]]\n"
    "B = [[0.0], [0.0], [0.0], [-2.08]]\n"
    "C = [[0.0, -0.0012048192771084338, 1.0, 0.0]]\n"
    "[weights]\nQy = [[1.0]]\nR = [[0.0001]]\n"
    "[tracking]\nreference = [0.02]\nintegral = true\nQi = [[10.0]]\n";

std::vector<double> augmentedGain(DesignResult const& result)
{
    return elementsOf(result.tracking->integralAction->augmented.F());
}

struct DiscreteFileCase {
    char const* name;
    std::string design;
    double T;
    std::vector<double> reference;  // Kz by scipy
};

class DiscreteTrackingFile : public testing::TestWithParam<DiscreteFileCase> {};

// The built-in aircraft's flight-path angle with integral action, designed
// per step (the ZOH pair augmented) and for the sampled cost (Van Loan's
// weights with the integrator held over each period, T Qi).
TEST_P(DiscreteTrackingFile, DesignsTheAugmentedSampledPlantAndRunsItsSampledLoop)
{
    DiscreteFileCase const& c = GetParam();
    DesignResult const result = designAndRun(
        parseDesignFile(aircraft + c.design + "[simulation]\nduration = 30.0\n", "plant.toml"));
    ASSERT_TRUE(result.regulator->isDiscrete());
    ASSERT_TRUE(result.tracking.has_value());
    ASSERT_TRUE(result.tracking->integralAction.has_value());
    EXPECT_TRUE(valuesNear(augmentedGain(result), c.reference, 1e-7, 0.0));
    EXPECT_TRUE(
        std::get<lqr::DiscreteRegulatorDesign>(result.tracking->integralAction->augmented.design)
            .verification.passes());

    // One sample per period from t = 0, the columns t, x, u, y, xi, r.
    lqr::ClosedLoopResponse const& run = result.response;
    ASSERT_EQ(run.columnCount(), 1u + 4u + 1u + 1u + 1u + 1u);
    ASSERT_EQ(run.sampleCount(), static_cast<std::size_t>(std::lround(30.0 / c.T)));
    EXPECT_EQ(run.value(0, 0), 0.0);
    EXPECT_NEAR(run.value(7, 0), 7 * c.T, 1e-12);
    // xi[k+1] = xi[k] + T (r - y[k]).
    for (std::size_t k : {0u, 1u, 50u}) {
        EXPECT_NEAR(run.value(k + 1, 7), run.value(k, 7) + c.T * (0.02 - run.value(k, 6)), 1e-15);
    }
    // The integrator holds gamma at its command.
    std::size_t const last = run.sampleCount() - 1;
    EXPECT_NEAR(run.value(last, 6), 0.02, 1e-9);
    lqr::StepInfo const& info = result.tracking->stepInfo[0];
    ASSERT_TRUE(info.settlingTime.has_value());
    EXPECT_LT(*info.settlingTime, 10.0);

    nlohmann::ordered_json const json = nlohmann::ordered_json::parse(lqr::app::jsonReport(result));
    EXPECT_EQ(json["design"]["time"], "discrete");
    EXPECT_EQ(json["tracking"]["verification"]["stable"], true);
    EXPECT_LT(json["tracking"]["verification"]["spectral_radius"].get<double>(), 1.0);
    EXPECT_EQ(json["tracking"]["poles"].size(), 5u);
    EXPECT_EQ(json["response"]["xi(y1)"].size(), run.sampleCount());
}

INSTANTIATE_TEST_SUITE_P(
    Costs, DiscreteTrackingFile,
    testing::Values(DiscreteFileCase{"perStep50ms",
                                     "[design]\nsample_time = 0.05\n",
                                     0.05,
                                     {-0.00510666277761814, 0.18228180566372382,
                                      -179.40057251911924, -4.744816968950526, 238.4374243597326}},
                    DiscreteFileCase{
                        "sampled100ms",
                        "[design]\nsample_time = 0.1\ncost = \"sampled\"\n",
                        0.1,
                        {-0.004207353064933832, 0.14742611192025956, -145.51808073763362,
                         -4.189038768793369, 179.87657010153552}}),
    caseName);

struct ReferenceGainCase {
    char const* name;
    std::string text;
    // Nbar in closed form.
    double Nbar;
};

class ReferenceGainFile : public testing::TestWithParam<ReferenceGainCase> {};

// The reference gain with a cross weight or a feedthrough, continuous and
// discrete: Nbar in closed form, and the run's output, y = C x + D u, ends at
// the reference r = 0.5.
TEST_P(ReferenceGainFile, HoldsTheOutputAtTheReference)
{
    ReferenceGainCase const& c = GetParam();
    DesignResult const result = designAndRun(parseDesignFile(
        c.text + "[tracking]\nreference = [0.5]\n[simulation]\nstep = 0.01\nduration = 20.0\n",
        "plant.toml"));
    ASSERT_TRUE(result.tracking.has_value());
    ASSERT_TRUE(result.tracking->referenceGain.has_value());
    EXPECT_NEAR(result.tracking->referenceGain->Nbar(0, 0), c.Nbar, 1e-12 * std::fabs(c.Nbar));
    lqr::ClosedLoopResponse const& run = result.response;
    std::size_t const last = run.sampleCount() - 1;
    double const x = run.value(last, 1);
    double const u = run.value(last, 2);
    double const y = run.value(last, 3);
    EXPECT_NEAR(y, 0.5, 1e-9);
    double const d = result.problem.D.rowCount() == 0 ? 0.0 : result.problem.D(0, 0);
    EXPECT_NEAR(y, result.problem.C(0, 0) * x + d * u, 1e-15);
    EXPECT_NEAR(result.tracking->stepInfo[0].steadyStateError, 0.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Plants, ReferenceGainFile,
    testing::Values(
        // dx/dt = -x + u, Q = 3, R = 1, N = 1: the equivalent problem
        // a = -2, q = 2 has P = sqrt(6) - 2, F = P + 1; the loop -sqrt(6)
        // gives G = 1 / sqrt(6).
        ReferenceGainCase{"continuousCrossWeight",
                          "[plant]\nA = [[-1.0]]\nB = [[1.0]]\nC = [[1.0]]\n"
                          "[weights]\nQ = [[3.0]]\nR = [[1.0]]\nN = [[1.0]]\n",
                          std::sqrt(6.0)},
        // y = x + u / 2, Q = 3, R = 1: F = 1, the steady state x = Nbar r / 2,
        // u = Nbar r / 2, y = 3/4 Nbar r.
        ReferenceGainCase{"continuousFeedthrough",
                          "[plant]\nA = [[-1.0]]\nB = [[1.0]]\nC = [[1.0]]\nD = [[0.5]]\n"
                          "[weights]\nQ = [[3.0]]\nR = [[1.0]]\n",
                          4.0 / 3.0},
        // x[k+1] = x[k] / 2 + u[k], y = x + u, Q = 7/8, R = 1: P = 1 solves
        // P = a^2 P - (a b P)^2 / (1 + b^2 P) + q = 1/4 - 1/8 + 7/8, and
        // F = a b P / (1 + b^2 P) = 1/4; the loop 1/4 gives x = 4/3 v and
        // u = v - x / 4 = 2/3 v, y = 2 v: Nbar = 1/2.
        ReferenceGainCase{"discreteFeedthrough",
                          "[plant]\ndt = 0.01\nA = [[0.5]]\nB = [[1.0]]\nC = [[1.0]]\nD = [[1.0]]\n"
                          "[weights]\nQ = [[0.875]]\nR = [[1.0]]\n",
                          0.5}),
    caseName);

// Integral action in continuous time with both N and D: the file's weights
// reach the augmented design, whose gain is scipy's (the case
// continuousCrossWeightAndFeedthrough of discrete_tracking_reference.py),
// and the outputs, C x + D u, end at their references.
TEST(ContinuousTrackingFile, PassesTheCrossWeightAndTheFeedthroughToTheAugmentedDesign)
{
    std::string const text =
        "[plant]\n"
        "A = [[-1.0, 2.0, 0.0], [0.0, -0.5, 1.0], [0.5, 0.0, 0.2]]\n"
        "B = [[1.0, 0.0], [0.0, 1.0], [1.0, -1.0]]\n"
        "C = [[1.0, 0.0, 0.0], [0.0, 1.0, 1.0]]\n"
        "D = [[0.0, 0.1], [0.2, 0.0]]\n"
        "[weights]\n"
        "Q = [[2.0, 0.5, 0.0], [0.5, 1.0, 0.0], [0.0, 0.0, 1.0]]\n"
        "R = [[1.0, 0.2], [0.2, 2.0]]\n"
        "N = [[0.3, 0.0], [0.1, -0.2], [0.0, 0.4]]\n"
        "[tracking]\nreference = [1.0, -0.5]\nintegral = true\nQi = [[3.0, 1.0], [1.0, 2.0]]\n"
        "[simulation]\nstep = 0.01\nduration = 40.0\n";
    DesignResult const result = designAndRun(parseDesignFile(text, "plant.toml"));
    ASSERT_TRUE(result.tracking && result.tracking->integralAction);
    EXPECT_TRUE(
        valuesNear(elementsOf(result.tracking->integralAction->augmented.F()),
                   {1.1396693997945382, 1.6529769648989678, 2.143768329121599, -1.1298813709830016,
                    -1.3723380861009329, 0.597056496834759, 0.511143579298587, -0.7721860270057989,
                    -0.8221323700438135, 0.415041668369406},
                   5e-9, 0.0));
    lqr::ClosedLoopResponse const& run = result.response;
    std::size_t const last = run.sampleCount() - 1;
    // t, x1 x2 x3, u1 u2, y1 y2.
    double const u1 = run.value(last, 4);
    double const u2 = run.value(last, 5);
    EXPECT_NEAR(run.value(last, 6), run.value(last, 1) + 0.1 * u2, 1e-15);
    EXPECT_NEAR(run.value(last, 7), run.value(last, 2) + run.value(last, 3) + 0.2 * u1, 1e-15);
    EXPECT_NEAR(run.value(last, 6), 1.0, 1e-6);
    EXPECT_NEAR(run.value(last, 7), -0.5, 1e-6);
}

TEST(DiscreteTrackingFile, RefusesAnOutputTheInputCannotMoveAtSteadyState)
{
    // x[k+1] = x[k] / 2 + u[k], y = -x / 2 + u: y = 0 at every steady state.
    std::string const text =
        "[plant]\ndt = 0.1\nA = [[0.5]]\nB = [[1.0]]\nC = [[-0.5]]\nD = [[1.0]]\n"
        "[weights]\nQ = [[1.0]]\nR = [[1.0]]\n"
        "[tracking]\nreference = [1.0]\nintegral = true\nQi = [[1.0]]\n"
        "[simulation]\nduration = 1.0\n[names]\noutputs = [\"speed\"]\n";
    lqr::app::DesignProblem plant = parseDesignFile(text, "plant.toml");
    EXPECT_EQ(lqr::test::thrownText<lqr::DesignError>([&] { designAndRun(std::move(plant)); }),
              "integral action cannot be stabilised: the plant has a transmission zero at z = 1: "
              "the inputs cannot move output \"speed\" at steady state, so its integrator cannot "
              "come to rest");
}

}  // namespace
