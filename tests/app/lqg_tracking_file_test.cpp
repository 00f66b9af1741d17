// Design files with [tracking] and [estimator] together: the tracking law on
// the estimate through the program, its three reports with the tracking and
// the estimator results side by side (the estimates after the states, the
// integrators and references after the outputs), a discrete design with
// integral action, and a noisy run that gives the same bytes from the same
// seed.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/design_file/design_file.hpp"
#include "app/pipeline/pipeline.hpp"
#include "app/reports/reports.hpp"
#include "support/golden_text.hpp"
#include "support/program_run.hpp"

namespace {

using lqr::app::DesignResult;
using lqr::test::runProgram;

std::string const pitch = AIRCRAFT_LQR_EXAMPLES "/aircraft_pitch_lqg.toml";

// The pitch example with integral action, designed in discrete time at
// 50 ms, and the lines added to its [estimator] (the table ends the file).
std::string discreteIntegral(std::string const& estimatorLines = "")
{
    std::string text = lqr::test::fileBytes(pitch);
    auto replace = [&text](std::string const& from, std::string const& to) {
        std::size_t const at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) {
            text.replace(at, from.size(), to);
        }
    };
    replace("integral = false", "integral = true\nQi = [[1.0]]");
    replace("step = 0.01", "step = 0.05");
    replace("[simulation]", "[design]\ntime = \"discrete\"\nsample_time = 0.05\n\n[simulation]");
    return text + estimatorLines;
}

std::vector<std::string> lines(std::string const& text)
{
    return lqr::test::linesOf(text);
}

bool hasLine(std::vector<std::string> const& all, std::string const& line)
{
    return std::find(all.begin(), all.end(), line) != all.end();
}

bool hasLineStarting(std::vector<std::string> const& all, std::string const& start)
{
    return std::any_of(all.begin(), all.end(),
                       [&](std::string const& line) { return line.rfind(start, 0) == 0; });
}

// The example through the program: exit 0 in every format; the CSV and the
// text's response have the estimates after the states and the reference
// after the outputs; the text has the tracking and the estimator sections,
// the JSON both results, the 2n loop poles and every column of the response.
TEST(LqgTrackingFile, ExampleRunsThroughTheProgramInEveryFormat)
{
    std::string const header = "time,α,q,θ,α_hat,q_hat,θ_hat,δ,pitch angle,r(pitch angle)";
    lqr::test::ProgramResult const csv =
        runProgram(AIRCRAFT_LQR_EXECUTABLE, {"--format", "csv", pitch});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(lines(csv.out).front(), header);
    // At t = 0 from rest the law's input is Nbar r, and Nbar is the gain
    // on the pitch angle, the plant's integrator: sqrt(Qy / R) = sqrt(2).
    std::string const first = lines(csv.out)[1];
    EXPECT_EQ(first.rfind("0,0,0,0,0,0,0,", 0), 0u) << first;
    EXPECT_NEAR(std::stod(first.substr(14)), 0.2 * std::sqrt(2.0), 1e-12) << first;
    EXPECT_EQ(first.substr(first.size() - 6), ",0,0.2") << first;

    lqr::test::ProgramResult const text = runProgram(AIRCRAFT_LQR_EXECUTABLE, {pitch});
    ASSERT_EQ(text.status, 0) << text.err;
    std::vector<std::string> const report = lines(text.out);
    EXPECT_TRUE(hasLine(report, header));
    EXPECT_TRUE(hasLine(report, "tracking:reference gain"));
    EXPECT_TRUE(hasLineStarting(report, "estimator: continuous-time Kalman estimator"));
    EXPECT_TRUE(hasLineStarting(report, "separation: holds: "));
    EXPECT_TRUE(hasLineStarting(report, "pitch angle,rise_time,2,"));

    lqr::test::ProgramResult const json =
        runProgram(AIRCRAFT_LQR_EXECUTABLE, {"--format", "json", pitch});
    ASSERT_EQ(json.status, 0) << json.err;
    nlohmann::json const j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["names"]["estimates"], (std::vector<std::string>{"α_hat", "q_hat", "θ_hat"}));
    EXPECT_TRUE(j.contains("tracking"));
    EXPECT_TRUE(j.contains("step_info"));
    EXPECT_EQ(j["estimator"]["loop_poles"].size(), 6u);
    EXPECT_EQ(j["estimator"]["separation"]["holds"], true);
    std::vector<std::string> columns;
    for (auto const& item : j["response"].items()) {
        columns.push_back(item.key());
    }
    std::sort(columns.begin(), columns.end());
    std::vector<std::string> expected = {"time",  "α",     "q", "θ",           "α_hat",
                                         "q_hat", "θ_hat", "δ", "pitch angle", "r(pitch angle)"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(columns, expected);
    EXPECT_EQ(j["response"]["time"].size(), 1001u);
}

// Integral action on the estimate of a discrete design: the predictor, the
// integrator's column between the outputs and the references, the 2n + 1
// loop poles, the samples from t = 0 one period apart.
TEST(LqgTrackingFile, DiscreteDesignWithIntegralAction)
{
    DesignResult const result =
        lqr::app::designAndRun(lqr::app::parseDesignFile(discreteIntegral(), "pitch.toml"));
    ASSERT_TRUE(result.regulator->isDiscrete() && result.tracking && result.estimator);
    EXPECT_TRUE(result.estimator->design.discrete);
    EXPECT_TRUE(result.tracking->integralAction.has_value());
    EXPECT_EQ(lines(lqr::app::csvReport(result)).front(),
              "time,α,q,θ,α_hat,q_hat,θ_hat,δ,pitch angle,xi(pitch angle),r(pitch angle)");
    nlohmann::json const j = nlohmann::json::parse(lqr::app::jsonReport(result));
    EXPECT_EQ(j["estimator"]["time"], "discrete");
    EXPECT_EQ(j["estimator"]["loop_poles"].size(), 7u);
    EXPECT_EQ(j["tracking"]["columns"]["integrators"],
              (std::vector<std::string>{"xi(pitch angle)"}));
    EXPECT_EQ(result.response.value(0, 0), 0.0);
    EXPECT_EQ(result.response.value(1, 0), 0.05);
    EXPECT_EQ(result.response.sampleCount(), 200u);
}

// With a seed the program writes the same bytes twice; another seed, or
// none, other values.
TEST(LqgTrackingFile, NoisyRunIsReproducibleFromItsSeed)
{
    auto run = [](std::string const& estimatorLines) {
        lqr::test::ProgramResult const r = runProgram(
            AIRCRAFT_LQR_EXECUTABLE, {"--format", "csv", "-"}, discreteIntegral(estimatorLines));
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    std::string const seeded = run("noise_seed = 21\n");
    EXPECT_TRUE(lqr::test::sameText(seeded, run("noise_seed = 21\n")));
    EXPECT_FALSE(lqr::test::sameText(seeded, run("noise_seed = 22\n")));
    EXPECT_FALSE(lqr::test::sameText(seeded, run("")));
    EXPECT_EQ(lines(seeded).size(), lines(run("")).size());
}

}  // namespace
