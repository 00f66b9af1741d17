// The design file's keys of discrete time and the general cost, through the reader and
// the pipeline: every faulty use gets its exact message; D with an output weight forms
// N and R as the output cost does; a discrete plant and a sampled continuous one give
// the discrete design of the sampled problem and the sampled run; the continuous design
// with N solves the Riccati equation with the cross term; the reports carry the
// discrete results.
#include <algorithm>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/bad_design_file_cases.hpp"
#include "app/design_file/design_file.hpp"
#include "app/pipeline/pipeline.hpp"
#include "app/reports/reports.hpp"
#include "design/discrete_regulator.hpp"
#include "matrix/discretisation.hpp"
#include "matrix/matrix.hpp"
#include "support/golden_text.hpp"
#include "support/matrix_differences.hpp"
#include "support/matrix_test_support.hpp"
#include "support/thrown_text.hpp"

namespace {

using lqr::Matrix;
using lqr::app::DesignFileError;
using lqr::app::DesignProblem;
using lqr::app::DesignResult;
using lqr::app::parseDesignFile;
using lqr::test::edited;
using lqr::test::elementsOf;
using lqr::test::validPlant;

std::string errorOf(std::string const& text)
{
    return lqr::test::thrownText<DesignFileError>([&] { parseDesignFile(text, "bad.toml"); });
}

// validPlant (the DC motor, lines 1 to 13) with a [design] table from line 15 on.
std::string withDesign(std::string const& table, std::string const& plant = validPlant)
{
    return plant + "\n[design]\n" + table;
}

// validPlant as a discrete-time plant with dt = 0.01 (line 5).
std::string const discretePlant = edited("C = [[1.0, 0.0]]", "C = [[1.0, 0.0]]\ndt = 0.01");

TEST(DiscretePlantFile, EveryFaultyUseGetsItsExactMessage)
{
    struct Case {
        char const* name;
        std::string text;
        char const* message;
    };
    std::string const stateWeighted =
        edited(edited("C = [[1.0, 0.0]]", "D = [[1.0]]"), "Qy = [[100.0]]", "Q = [[1, 0], [0, 1]]");
    std::vector<Case> const cases = {
        {"zero dt", edited("C = [[1.0, 0.0]]", "C = [[1.0, 0.0]]\ndt = 0"),
         "bad.toml:5:6: dt must be positive, not 0"},
        {"D without C", stateWeighted,
         "bad.toml:4:5: D feeds the inputs through to the outputs, but [plant] has no C: give C, "
         "or leave D out"},
        {"D of the wrong shape", edited("C = [[1.0, 0.0]]", "C = [[1.0, 0.0]]\nD = [[1.0, 2.0]]"),
         "bad.toml:5:5: D is 1 x 2, but C is 1 x 2 and B is 2 x 1: D needs to be 1 x 1"},
        {"N of the wrong shape", edited("R = [[1.0]]", "R = [[1.0]]\nN = [[1.0]]"),
         "bad.toml:9:5: N is 1 x 1, but A is 2 x 2 and B is 2 x 1: N needs to be 2 x 1"},
        // [[100, 0, 20], [0, 0, 0], [20, 0, 1]]: (101 - sqrt(99^2 + 1600)) / 2 = -2.88773.
        {"N too large for Q and R", edited("R = [[1.0]]", "R = [[1.0]]\nN = [[20.0], [0.0]]"),
         "bad.toml:9:5: [Q N; N^T R] is not positive semi-definite: its smallest eigenvalue is "
         "-2.88773: the cross weight N is too large for Q and R"},
        {"unknown key in [design]", withDesign("tim = \"discrete\"\n"),
         "bad.toml:16:1: unknown key \"tim\" in [design]; expected time, sample_time or cost"},
        {"time of neither kind", withDesign("time = \"sometimes\"\n"),
         "bad.toml:16:8: time must be \"continuous\" or \"discrete\", not \"sometimes\""},
        {"time that is a number", withDesign("time = 3\n"),
         "bad.toml:16:8: time must be \"continuous\" or \"discrete\", not an integer"},
        {"discrete time without a sample time", withDesign("time = \"discrete\"\n"),
         "bad.toml:16:8: time = \"discrete\" for a continuous plant needs sample_time, the "
         "sample time of the zero-order hold in seconds"},
        {"zero sample time", withDesign("sample_time = 0\n"),
         "bad.toml:16:15: sample_time must be positive, not 0"},
        {"sample time of a discrete plant", withDesign("sample_time = 0.01\n", discretePlant),
         "bad.toml:17:15: sample_time is for a continuous plant designed in discrete time, but "
         "[plant] has dt = 0.01: the plant is designed at its own sample time"},
        {"continuous design of a discrete plant",
         withDesign("time = \"continuous\"\n", discretePlant),
         "bad.toml:17:8: time = \"continuous\", but [plant] has dt = 0.01: a discrete-time plant "
         "has a discrete design only"},
        {"sample time of a continuous design",
         withDesign("time = \"continuous\"\nsample_time = 0.01\n"),
         "bad.toml:17:15: sample_time is for a discrete design, but time = \"continuous\""},
        {"cost of a continuous design", withDesign("cost = \"sampled\"\n"),
         "bad.toml:16:8: cost is for a discrete design, but the design is continuous"},
        {"cost of neither kind", withDesign("sample_time = 0.01\ncost = \"hourly\"\n"),
         "bad.toml:17:8: cost must be \"per-step\" or \"sampled\", not \"hourly\""},
        {"sampled cost of a discrete plant", withDesign("cost = \"sampled\"\n", discretePlant),
         "bad.toml:17:8: cost = \"sampled\" integrates the continuous cost over each period, but "
         "[plant] has dt = 0.01: use \"per-step\""},
        {"step other than the sample time", withDesign("sample_time = 0.02\n"),
         "bad.toml:12:8: step = 0.01, but the discrete design runs at its sample time 0.02: give "
         "that step, or leave step out"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.text.empty()) << "the fixture's edit did not apply";
        EXPECT_EQ(errorOf(c.text), c.message);
    }
}

TEST(DiscretePlantFile, OutputWeightWithDFormsTheCrossWeightAndTheInputWeight)
{
    // y = C x + D u with C = [1, 0], D = 0.5, Qy = 100: Q = C'QyC, N = C'QyD = [50; 0],
    // R = 1 + D'QyD = 26; a given N is added to C'QyD (within [Q N; N' R] >= 0).
    std::string const text = edited("C = [[1.0, 0.0]]", "C = [[1.0, 0.0]]\nD = [[0.5]]");
    DesignProblem const plant = parseDesignFile(text, "d.toml");
    EXPECT_EQ(elementsOf(plant.Q), (std::vector<double>{100, 0, 0, 0}));
    EXPECT_EQ(elementsOf(plant.N), (std::vector<double>{50, 0}));
    EXPECT_EQ(elementsOf(plant.R), (std::vector<double>{26}));
    DesignProblem const both =
        parseDesignFile(edited(text, "R = [[1.0]]", "R = [[1.0]]\nN = [[-1.0], [0.0]]"), "d.toml");
    EXPECT_EQ(elementsOf(both.N), (std::vector<double>{49, 0}));
    EXPECT_FALSE(plant.isDiscreteDesign());
    EXPECT_TRUE(plant.usesDesignKeys());
    EXPECT_FALSE(parseDesignFile(validPlant, "v.toml").usesDesignKeys());
}

TEST(DiscretePlantFile, ADiscretePlantIsDesignedAndRunAtItsSampleTime)
{
    // Without step the run takes dt: 1 s in steps of 0.01 s, as the continuous file.
    DesignProblem const plant =
        parseDesignFile(edited(discretePlant, "step = 0.01\n", ""), "d.toml");
    EXPECT_TRUE(plant.isDiscreteDesign());
    EXPECT_EQ(plant.step, 0.01);
    EXPECT_EQ(plant.sampleCount, parseDesignFile(validPlant, "v.toml").sampleCount);
    DesignResult const result = lqr::app::designAndRun(plant);
    ASSERT_TRUE(result.regulator->isDiscrete());
    lqr::DiscreteRegulatorDesign const expected =
        lqr::designDiscreteRegulator(plant.A, plant.B, plant.Q, plant.R);
    EXPECT_EQ(elementsOf(result.regulator->F()), elementsOf(expected.F));
    EXPECT_FALSE(result.plant.discretised);
    // The first sample: x1 = A x0 + B u0 with u0 = -F x0, x0 = (1, 0), and
    // the input the law gives there, u1 = -F x1.
    Matrix<double> const& F = expected.F;
    double const u0 = -F(0, 0);
    double const x1 = -0.02 + 2.0 * u0;
    double const u1 = -(F(0, 0) * -10.0 + F(0, 1) * x1);
    lqr::ClosedLoopResponse const& run = result.response;
    EXPECT_TRUE(lqr::test::valuesNear(
        {run.value(0, 0), run.value(0, 1), run.value(0, 2), run.value(0, 3), run.value(0, 4)},
        {0.01, -10.0, x1, u1, -10.0}, 1e-13));
}

TEST(DiscretePlantFile, AContinuousPlantIsSampledWithTheCostItAsksFor)
{
    for (char const* cost : {"per-step", "sampled"}) {
        SCOPED_TRACE(cost);
        DesignProblem const plant = parseDesignFile(
            edited(withDesign(std::string("sample_time = 0.01\ncost = \"") + cost + "\"\n"),
                   "step = 0.01\n", ""),
            "s.toml");
        DesignResult const result = lqr::app::designAndRun(plant);
        ASSERT_TRUE(result.regulator->isDiscrete());
        lqr::app::DesignPlant const& d = result.plant;
        EXPECT_TRUE(d.discretised);
        Matrix<double> Ad = lqr::zeroOrderHold(plant.A, plant.B, 0.01).Ad;
        Matrix<double> Q = plant.Q;
        if (std::string(cost) == "sampled") {
            lqr::SampledCost const c =
                lqr::sampledCost(plant.A, plant.B, plant.Q, plant.R, Matrix<double>(0, 0), 0.01);
            Ad = c.Ad;
            Q = c.Q;
        }
        EXPECT_EQ(elementsOf(d.system.A), elementsOf(Ad));
        EXPECT_EQ(elementsOf(d.weights.Q), elementsOf(Q));
        EXPECT_TRUE(
            std::get<lqr::DiscreteRegulatorDesign>(result.regulator->design).verification.passes());
        // The fastest closed-loop pole, ln(z) / T near -9.8, has |s| T near 0.1: the
        // sample time is short against it.
        EXPECT_FALSE(
            nlohmann::json::parse(lqr::app::jsonReport(result))["design"]["sample_time_long"]);
    }
}

TEST(DiscretePlantFile, TheContinuousDesignWithNSolvesTheEquationWithTheCrossTerm)
{
    // A'P + PA - (PB + N) R^-1 (B'P + N') + Q = 0 and F = R^-1 (B'P + N').
    DesignProblem const plant =
        parseDesignFile(edited("R = [[1.0]]", "R = [[1.0]]\nN = [[3.0], [0.0]]"), "n.toml");
    DesignResult const result = lqr::app::designAndRun(plant);
    EXPECT_FALSE(result.regulator->isDiscrete());
    Matrix<double> const& P = result.regulator->P();
    Matrix<double> const S = lqr::sum(P * plant.B, plant.N);  // PB + N, R = 1
    Matrix<double> const residual = lqr::sum(
        lqr::sum(lqr::sum(plant.A.transpose() * P, P * plant.A), lqr::negated(S * S.transpose())),
        plant.Q);
    EXPECT_LT(lqr::frobeniusNorm(residual), 1e-10 * lqr::frobeniusNorm(plant.Q));
    EXPECT_TRUE(
        lqr::test::valuesNear(elementsOf(result.regulator->F()), elementsOf(S.transpose()), 1e-12));
}

TEST(DiscretePlantFile, TheReportsCarryTheDiscreteResults)
{
    DesignResult const result =
        lqr::app::designAndRun(parseDesignFile(withDesign("sample_time = 0.01\n"), "s.toml"));
    std::vector<std::string> const text = lqr::test::linesOf(lqr::app::textReport(result));
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.front(), "P:{");
    // The design section ends the report's sections before the margins and the modes.
    auto const margins = std::find(text.begin(), text.end(), "margins");
    ASSERT_NE(margins, text.begin());
    EXPECT_EQ((margins - 1)->rfind("sample time: the fastest closed-loop pole s = ", 0), 0u);
    std::string const json = lqr::app::jsonReport(result);
    for (char const* key : {"\"closed_loop_poles_s\": [", "\"design\": {", "\"time\": \"discrete\"",
                            "\"sample_time\": 0.01", "\"cost\": \"per-step\"", "\"discretised\": {",
                            "\"spectral_radius\": 0.", "\"sample_time_long\": false"}) {
        EXPECT_NE(json.find(key), std::string::npos) << key;
    }
    EXPECT_EQ(json.find("hamiltonian_eigenvalues"), std::string::npos);
    // A file without the new keys has no design key.
    std::string const plain =
        lqr::app::jsonReport(lqr::app::designAndRun(parseDesignFile(validPlant, "v.toml")));
    EXPECT_EQ(plain.find("\"design\""), std::string::npos);
}

// A one-step input delay: the regulator puts a closed-loop pole at z = 0
// (exactly, by the delay's structure; to rounding in the design). It is
// counted as a pole at zero, and its s = ln(z) / T is that of z = 0, -inf,
// not the logarithm of its rounding error.
TEST(DiscretePlantFile, APoleCountedAtZeroIsAtMinusInfinityInS)
{
    std::string const delayed =
        "[plant]\n"
        "A = [[1.0, 0.1, 0.005], [0.0, 1.0, 0.1], [0.0, 0.0, 0.0]]\n"
        "B = [[0.0], [0.0], [1.0]]\n"
        "C = [[1.0, 0.0, 0.0]]\n"
        "dt = 0.1\n"
        "[weights]\n"
        "Qy = [[1.0]]\n"
        "R = [[0.1]]\n"
        "[simulation]\n"
        "x0 = [1.0, 0.0, 0.0]\n"
        "duration = 1.0\n";
    nlohmann::json const json = nlohmann::json::parse(
        lqr::app::jsonReport(lqr::app::designAndRun(parseDesignFile(delayed, "d.toml"))));
    ASSERT_EQ(json["design"]["closed_loop_poles_at_zero"], 1);
    int minusInfinity = 0;
    for (nlohmann::json const& pole : json["closed_loop_poles_s"]) {
        if (pole[0] == "-inf") {
            ++minusInfinity;
            EXPECT_EQ(pole[1], 0.0);
        } else {
            // The pair of the double integrator, well away from z = 0.
            EXPECT_GT(pole[0].get<double>(), -10.0);
        }
    }
    EXPECT_EQ(minusInfinity, 1);
}

}  // namespace
