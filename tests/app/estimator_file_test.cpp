// The [estimator] table through the pipeline: the aircraft's LQG example
// (the built-in regulator on the estimate from theta and q), the estimates
// beside the states in every format, simulated noise reproducible from its
// seed, and a plant whose unstable mode the measurements do not see refused
// with the mode named; the measurements' names.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/built_in/aircraft_model.hpp"
#include "app/design_file/design_file.hpp"
#include "app/pipeline/pipeline.hpp"
#include "app/reports/reports.hpp"
#include "design/regulator.hpp"
#include "support/golden_text.hpp"
#include "support/matrix_test_support.hpp"
#include "support/thrown_text.hpp"

namespace {

using lqr::app::DesignResult;
using lqr::test::elementsOf;

DesignResult aircraftLqg(std::string const& extra = "")
{
    std::string text = lqr::test::fileBytes(AIRCRAFT_LQR_EXAMPLES "/aircraft_lqg.toml");
    return lqr::app::designAndRun(lqr::app::parseDesignFile(text + extra, "aircraft_lqg.toml"));
}

// e^T P^-1 e, the Lyapunov function of the noiseless estimation error e of
// the Kalman estimator: along e' = (A - L C_m) e its derivative is
// -e^T (P^-1 G Qn G^T P^-1 + C_m^T Rn^-1 C_m) e <= 0.
double errorLyapunov(lqr::Matrix<double> const& Pinv, lqr::ClosedLoopResponse const& run,
                     std::size_t const sample)
{
    std::uint32_t const n = run.stateCount;
    double v = 0.0;
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t j = 0; j < n; ++j) {
            double const ei = run.value(sample, 1 + i) - run.value(sample, 1 + n + i);
            double const ej = run.value(sample, 1 + j) - run.value(sample, 1 + n + j);
            v += ei * Pinv(static_cast<int>(i), static_cast<int>(j)) * ej;
        }
    }
    return v;
}

// The built-in regulator bit for bit, a verified estimator, separation, and
// a run whose estimation error never grows in the estimator's own measure.
TEST(EstimatorFile, AircraftExampleRunsTheBuiltInRegulatorOnTheEstimate)
{
    DesignResult const result = aircraftLqg();
    lqr::RegulatorDesign const builtIn = lqr::designRegulator(
        lqr::aircraft::systemMatrix(), lqr::aircraft::inputMatrix(),
        lqr::aircraft::stateWeight(lqr::aircraft::outputMatrix(), lqr::aircraft::outputWeight()),
        lqr::aircraft::inputWeight());
    EXPECT_EQ(elementsOf(result.regulator->F()), elementsOf(builtIn.F));
    ASSERT_TRUE(result.estimator.has_value());
    EXPECT_TRUE(result.estimator->design.verification.passes());
    EXPECT_TRUE(result.estimator->separation.holds());
    EXPECT_EQ(result.estimator->separation.loopPoles.rowCount(), 8u);

    lqr::ClosedLoopResponse const& run = result.response;
    ASSERT_EQ(run.estimateCount, 4u);
    ASSERT_EQ(run.columnCount(), 11u);
    lqr::Matrix<double> const Pinv = result.estimator->design.P.inverse();
    double previous = errorLyapunov(Pinv, run, 0);
    double const first = previous;
    int rises = 0;
    for (std::size_t s = 1; s < run.sampleCount(); ++s) {
        double const v = errorLyapunov(Pinv, run, s);
        rises += v > previous * (1.0 + 1e-9) ? 1 : 0;
        previous = v;
    }
    EXPECT_EQ(rises, 0);
    EXPECT_LT(previous, 1e-3 * first);
    // The input at every sample is the law at that sample's estimate, -F xh.
    lqr::Matrix<double> const& F = result.regulator->F();
    for (std::size_t s : {std::size_t{0}, run.sampleCount() / 2}) {
        double u = 0.0;
        for (std::uint32_t i = 0; i < 4; ++i) {
            u -= F(0, static_cast<int>(i)) * run.value(s, 5 + i);
        }
        EXPECT_NEAR(run.value(s, 9), u, 1e-12 * (1.0 + std::fabs(u))) << "sample " << s;
    }
}

TEST(EstimatorFile, EstimatesFollowTheStatesInEveryFormat)
{
    DesignResult const result = aircraftLqg();
    std::string const header = "time,u,w,θ,q,u_hat,w_hat,θ_hat,q_hat,δe,γ";
    EXPECT_EQ(lqr::test::linesOf(lqr::app::csvReport(result)).front(), header);
    std::vector<std::string> const text = lqr::test::linesOf(lqr::app::textReport(result));
    EXPECT_NE(std::find(text.begin(), text.end(), header), text.end());
    std::string const json = lqr::app::jsonReport(result);
    EXPECT_NE(json.find("\"estimates\": [\n      \"u_hat\""), std::string::npos);
    EXPECT_NE(json.find("\"estimator\": {\n    \"time\": \"continuous\""), std::string::npos);
    EXPECT_LT(json.find("\"estimator\": {"), json.find("\"response\": {"));
    EXPECT_NE(json.find("\"noise_seed\": null"), std::string::npos);
    // The estimator's section ends the text report.
    std::size_t const separation = text.size() - 2;  // the last piece is empty
    EXPECT_EQ(text[separation].rfind("separation: holds: ", 0), 0u) << text[separation];
}

// The measurements' names: [names]' own, else the measured states' (in the
// order of measured, not of the states), else m1 .. mq for a matrix; in the
// JSON names and on the line after the measured matrix.
TEST(EstimatorFile, MeasurementsAreNamedInTheJsonAndTheText)
{
    struct Case {
        char const* what;
        char const* from;
        char const* to;
        std::vector<std::string> names;
    };
    Case const cases[] = {
        {"the measured states", "", "", {"θ", "q"}},
        {"the measured states in measured's order",
         "measured = [\"θ\", \"q\"]",
         "measured = [\"q\", \"θ\"]",
         {"q", "θ"}},
        {"a measurement matrix",
         "measured = [\"θ\", \"q\"]",
         "measured = [[0, 0, 1, 0], [0, 0, 0, 1]]",
         {"m1", "m2"}},
        {"the file's, one of them a state's",
         "outputs = [\"γ\"]",
         "outputs = [\"γ\"]\nmeasurements = [\"attitude\", \"q\"]",
         {"attitude", "q"}},
    };
    std::string const file = lqr::test::fileBytes(AIRCRAFT_LQR_EXAMPLES "/aircraft_lqg.toml");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = file;
        if (*c.from != '\0') {
            std::size_t const at = text.find(c.from);
            ASSERT_NE(at, std::string::npos);
            text.replace(at, std::string(c.from).size(), c.to);
        }
        DesignResult const result =
            lqr::app::designAndRun(lqr::app::parseDesignFile(text, "aircraft_lqg.toml"));
        nlohmann::json const json = nlohmann::json::parse(lqr::app::jsonReport(result));
        EXPECT_EQ(json["names"]["measurements"], c.names);
        std::string line = "measurements: ";
        for (std::size_t k = 0; k < c.names.size(); ++k) {
            line += (k == 0 ? "" : ", ") + c.names[k];
        }
        // The measured matrix takes a line per measurement between its braces.
        std::vector<std::string> const lines = lqr::test::linesOf(lqr::app::textReport(result));
        auto const measured = std::find(lines.begin(), lines.end(), "measured:{");
        ASSERT_LT(measured + 4, lines.end());
        EXPECT_EQ(measured[3], "}");
        EXPECT_EQ(measured[4], line);
    }
}

// The same seed gives the same bytes; the noise moves the run off the
// noiseless one, another seed elsewhere again.
TEST(EstimatorFile, NoiseIsReproducibleFromTheSeed)
{
    std::string const quiet = lqr::app::csvReport(aircraftLqg());
    std::string const seeded = lqr::app::csvReport(aircraftLqg("noise_seed = 5\n"));
    EXPECT_EQ(seeded, lqr::app::csvReport(aircraftLqg("noise_seed = 5\n")));
    EXPECT_NE(seeded, quiet);
    EXPECT_NE(seeded, lqr::app::csvReport(aircraftLqg("noise_seed = 6\n")));
    // The first extreme of a noisy run is the noise's: it has no measures.
    nlohmann::json const noisy =
        nlohmann::json::parse(lqr::app::jsonReport(aircraftLqg("noise_seed = 5\n")));
    EXPECT_TRUE(noisy["measures"][0]["overshoot"].is_null());
    EXPECT_TRUE(noisy["measures"][0]["settling_time"].is_null());
    std::vector<std::string> const text =
        lqr::test::linesOf(lqr::app::textReport(aircraftLqg("noise_seed = 5\n")));
    EXPECT_NE(std::find(text.begin(), text.end(), "γ,none,0,none"), text.end());
    EXPECT_NE(lqr::app::jsonReport(aircraftLqg("noise_seed = 5\n")).find("\"noise_seed\": 5"),
              std::string::npos);
}

// x1 grows as e^t and only x2 is measured: no estimator can follow it.
TEST(EstimatorFile, UndetectablePlantIsRefusedWithTheModeNamed)
{
    std::string const text =
        "[plant]\nA = [[1.0, 0.0], [0.0, -1.0]]\nB = [[1.0], [1.0]]\n"
        "[weights]\nQ = [[1.0, 0.0], [0.0, 1.0]]\nR = [[1.0]]\n"
        "[simulation]\nx0 = [1.0, 0.0]\nstep = 0.01\nduration = 1.0\n"
        "[names]\nstates = [\"drift\", \"v\"]\n"
        "[estimator]\nmeasured = [\"v\"]\nQn = [[1.0, 0.0], [0.0, 1.0]]\n"
        "Rn = [[1.0]]\n";
    EXPECT_EQ(lqr::test::thrownText<lqr::DesignError>(
                  [&] { lqr::app::designAndRun(lqr::app::parseDesignFile(text, "u.toml")); }),
              "no stabilising estimator: (A, C_m) is not detectable: the mode 1 of A is not seen "
              "by the measurements; it lies mainly in drift");
}

// The aircraft designed at 10 ms with the estimator: the discrete estimator
// of the sampled plant, both gains in the JSON, separation, and the sampled
// loop's estimation error stepping as e[k+1] = (Ad - L C_m) e[k].
TEST(EstimatorFile, DiscreteDesignGetsTheDiscreteEstimatorAndTheSampledLoop)
{
    std::string const text =
        lqr::test::fileBytes(AIRCRAFT_LQR_EXAMPLES "/aircraft_discrete_10ms.toml") +
        "\n[estimator]\nmeasured = [\"θ\", \"q\"]\n"
        "Qn = [[0.01, 0, 0, 0], [0, 0.01, 0, 0], [0, 0, 1e-6, 0], [0, 0, 0, 1e-6]]\n"
        "Rn = [[1e-4, 0], [0, 1e-4]]\n";
    DesignResult const result =
        lqr::app::designAndRun(lqr::app::parseDesignFile(text, "aircraft_dlqg.toml"));
    ASSERT_TRUE(result.regulator->isDiscrete());
    ASSERT_TRUE(result.estimator.has_value());
    lqr::EstimatorDesign const& design = result.estimator->design;
    EXPECT_TRUE(design.discrete);
    EXPECT_TRUE(design.verification.passes());
    EXPECT_LT(design.verification.stabilityFigure, 1.0);
    EXPECT_TRUE(result.estimator->separation.holds());
    std::string const json = lqr::app::jsonReport(result);
    EXPECT_NE(json.find("\"time\": \"discrete\""), std::string::npos);
    EXPECT_NE(json.find("\"M\": ["), std::string::npos);

    lqr::Matrix<double> const step =
        sum(result.plant.system.A, negated(design.L * result.problem.estimator->Cm));
    lqr::ClosedLoopResponse const& run = result.response;
    auto errorAt = [&](std::size_t const s) {
        lqr::Matrix<double> e(4, 1);
        for (int i = 0; i < 4; ++i) {
            e(i, 0) = run.value(s, 1 + static_cast<std::size_t>(i)) -
                      run.value(s, 5 + static_cast<std::size_t>(i));
        }
        return e;
    };
    double worst = 0.0;
    for (std::size_t s = 0; s + 1 < run.sampleCount(); ++s) {
        lqr::Matrix<double> const predicted = step * errorAt(s);
        lqr::Matrix<double> const actual = errorAt(s + 1);
        worst = std::fmax(
            worst, frobeniusNorm(sum(actual, negated(predicted))) / frobeniusNorm(errorAt(0)));
    }
    EXPECT_LT(worst, 1e-12);
}

}  // namespace
