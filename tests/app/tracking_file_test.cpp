// Design files with [tracking]: what the table sets (x0 at rest by default,
// the run's extra sample at t = 0, the criteria), the three reports of a
// tracking result (the new sections at the end of the text, the "tracking"
// and "step_info" keys, the integrator and reference columns of the
// response), and the tracking designs that do not exist, each refused with
// its reason. The faulty tables are in bad_design_file_cases.hpp.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/bad_design_file_cases.hpp"
#include "app/design_file/design_file.hpp"
#include "app/pipeline/pipeline.hpp"
#include "app/reports/reports.hpp"
#include "design/design_error.hpp"
#include "response/closed_loop_run.hpp"
#include "support/golden_text.hpp"
#include "support/matrix_test_support.hpp"
#include "support/named_cases.hpp"
#include "support/thrown_text.hpp"

namespace {

// The lines of a report, without the empty piece after its last line end.
std::vector<std::string> reportLines(std::string const& text)
{
    std::vector<std::string> lines = lqr::test::linesOf(text);
    if (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

using lqr::app::DesignProblem;
using lqr::app::DesignResult;
using lqr::app::parseDesignFile;
using lqr::test::caseName;
using lqr::test::edited;
using lqr::test::elementsOf;
using lqr::test::PrintTo;
using lqr::test::validPlant;

// The DC motor of bad_design_file_cases.hpp without its x0, its speed commanded to
// 0.5 with integral action, a band of 5 % and two criteria.
std::string const integralFile =
    edited(edited("x0 = [1.0, 0.0]\n", ""), "duration = 1.0", "duration = 5.0") +
    "\n[tracking]\n"
    "reference = [0.5]\n"
    "integral = true\n"
    "Qi = [[10000.0]]\n"
    "settling_threshold = 0.05\n"
    "[tracking.criteria]\n"
    "rise_time = 0.5\n"
    "settling_time = 2.0\n";

// dx/dt = -x + u, y = x, Q = 3, R = 1: P = 1, F = 1, the closed loop -2 and
// Nbar = 2; the step r = 0.2 from rest.
std::string const referenceGainFile =
    "[plant]\nA = [[-1.0]]\nB = [[1.0]]\nC = [[1.0]]\n"
    "[weights]\nQ = [[3.0]]\nR = [[1.0]]\n"
    "[tracking]\nreference = [0.2]\n"
    "[simulation]\nstep = 0.01\nduration = 4.0\n"
    "[names]\noutputs = [\"speed\"]\n";

TEST(TrackingTable, StartsAtRestAndCountsTheSampleAtTimeZero)
{
    DesignProblem const plant = parseDesignFile(integralFile, "plant.toml");
    ASSERT_TRUE(plant.tracking.has_value());
    EXPECT_EQ(elementsOf(plant.x0), (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(plant.sampleCount, 1 + lqr::closedLoopSampleCount(0.01, 5.0, 1000));
    EXPECT_EQ(elementsOf(plant.tracking->reference), (std::vector<double>{0.5}));
    EXPECT_TRUE(plant.tracking->integral);
    EXPECT_EQ(elementsOf(plant.tracking->Qi), (std::vector<double>{10000.0}));
    EXPECT_EQ(plant.tracking->settlingThreshold, 0.05);
    EXPECT_EQ(plant.tracking->criteria.riseTime, 0.5);
    EXPECT_EQ(plant.tracking->criteria.settlingTime, 2.0);
    EXPECT_FALSE(plant.tracking->criteria.overshootPercent.has_value());

    // Without [tracking] nothing changes: x0 stays required and the run
    // counts its samples as before.
    DesignProblem const regulator = parseDesignFile(validPlant, "plant.toml");
    EXPECT_FALSE(regulator.tracking.has_value());
    EXPECT_EQ(regulator.sampleCount, lqr::closedLoopSampleCount(0.01, 1.0, 1000));
}

TEST(TrackingReports, IntegralActionAddsItsSectionsColumnsAndKeys)
{
    DesignResult const result = lqr::app::designAndRun(parseDesignFile(integralFile, "plant.toml"));
    ASSERT_TRUE(result.tracking.has_value());

    // The text: the regulator's report, then the tracking sections.
    std::vector<std::string> const lines = reportLines(lqr::app::textReport(result));
    std::size_t const header = static_cast<std::size_t>(
        std::find(lines.begin(), lines.end(), "time,x1,x2,u1,y1,xi(y1),r(y1)") - lines.begin());
    ASSERT_LT(header, lines.size());
    std::size_t const measures = header + 1 + result.response.sampleCount();
    ASSERT_LT(measures + 1, lines.size());
    EXPECT_EQ(lines[measures], "output,overshoot,steady_state,settling_time");
    // The measures of the speed's distance from its command, 0.5.
    std::vector<std::string> const measured = lqr::test::piecesOf(lines[measures + 1], ',');
    ASSERT_EQ(measured.size(), 4u);
    EXPECT_EQ(measured[0], "y1");
    EXPECT_EQ(measured[2], "0.5");
    EXPECT_EQ(lines[measures + 2], "tracking:integral action");
    EXPECT_EQ(lines[measures + 3], "law: u = -Kx x - Ki xi, dxi/dt = r - y (Kx, Ki below)");
    EXPECT_EQ(lines[measures + 4], "reference:{");
    // The step info and the criteria, then the margins and the modes.
    auto const margins = std::find(lines.begin(), lines.end(), "margins");
    ASSERT_GE(margins - lines.begin(), 5);
    std::vector<std::string> const tail(margins - 5, margins);
    EXPECT_EQ(tail[0],
              "output,rise_time,settling_time,threshold,overshoot_percent,undershoot_percent,peak,"
              "peak_time,steady_state,steady_state_error");
    EXPECT_EQ(tail[1].substr(0, 3), "y1,");
    EXPECT_EQ(tail[2], "output,criterion,limit,value,verdict");
    EXPECT_EQ(tail[3].substr(0, 16), "y1,rise_time,0.5");
    EXPECT_EQ(tail[4].substr(0, 19), "y1,settling_time,2,");

    // The JSON: tracking and step_info before the response, whose columns
    // hold the integrator and the reference.
    nlohmann::ordered_json const json = nlohmann::ordered_json::parse(lqr::app::jsonReport(result));
    std::vector<std::string> keys;
    for (auto const& item : json.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"names", "P", "F", "closed_loop_poles",
                                              "hamiltonian_eigenvalues", "verification",
                                              "simulation", "measures", "tracking", "step_info",
                                              "margins", "modes", "response"}));
    nlohmann::ordered_json const& tracking = json["tracking"];
    EXPECT_EQ(tracking["integral"], true);
    EXPECT_EQ(tracking["Kx"].size(), 1u);
    EXPECT_EQ(tracking["Kx"][0].size(), 2u);
    EXPECT_EQ(tracking["Ki"][0].size(), 1u);
    EXPECT_EQ(tracking["poles"].size(), 3u);
    EXPECT_EQ(tracking["verification"]["stable"], true);
    EXPECT_EQ(tracking["columns"]["integrators"], nlohmann::ordered_json({"xi(y1)"}));
    EXPECT_EQ(tracking["columns"]["references"], nlohmann::ordered_json({"r(y1)"}));
    nlohmann::ordered_json const& info = json["step_info"][0];
    EXPECT_EQ(info["output"], "y1");
    EXPECT_EQ(info["threshold"], 0.05);
    EXPECT_EQ(info["criteria"][0]["criterion"], "rise_time");
    EXPECT_EQ(info["criteria"][0]["met"], info["rise_time"].get<double>() <= 0.5);
    nlohmann::ordered_json const& response = json["response"];
    ASSERT_EQ(response.size(), 7u);
    std::size_t const samples = result.response.sampleCount();
    EXPECT_EQ(response["time"][0], 0.0);
    for (std::size_t s = 0; s < samples; ++s) {
        ASSERT_EQ(response["r(y1)"][s], 0.5);
    }
    // With integral action the speed ends at its command.
    EXPECT_NEAR(response["y1"][samples - 1].get<double>(), 0.5, 1e-3);

    std::string const csv = lqr::app::csvReport(result);
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "time,x1,x2,u1,y1,xi(y1),r(y1)");
}

// The measures of a tracking run are those of each output's distance from
// its reference: the steady state is the reference, the overshoot the first
// extreme of y - r, which for a step that swings past its command once is
// the peak's excess over it; a first-order step that never passes its
// command has none.
TEST(TrackingReports, MeasureTheStepAgainstItsReference)
{
    struct Case {
        char const* name;
        std::string file;
        double reference;
    };
    Case const cases[] = {{"integral action", integralFile, 0.5},
                          {"reference gain", referenceGainFile, 0.2}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::ordered_json const json = nlohmann::ordered_json::parse(
            lqr::app::jsonReport(lqr::app::designAndRun(parseDesignFile(c.file, "plant.toml"))));
        nlohmann::ordered_json const& measures = json["measures"][0];
        nlohmann::ordered_json const& info = json["step_info"][0];
        EXPECT_EQ(measures["steady_state"].get<double>(), c.reference);
        double const overshoot = info["overshoot_percent"].get<double>();
        double const excess = overshoot > 0.0 ? info["peak"].get<double>() - c.reference : 0.0;
        EXPECT_NEAR(measures["overshoot"].get<double>(), excess, 1e-12);
    }
}

TEST(TrackingReports, ReferenceGainReportsNbarAndTheFirstOrderStep)
{
    DesignResult const result =
        lqr::app::designAndRun(parseDesignFile(referenceGainFile, "plant.toml"));
    ASSERT_TRUE(result.tracking && result.tracking->referenceGain);
    EXPECT_NEAR(result.tracking->referenceGain->Nbar(0, 0), 2.0, 1e-12);
    nlohmann::ordered_json const json = nlohmann::ordered_json::parse(lqr::app::jsonReport(result));
    EXPECT_EQ(json["tracking"]["integral"], false);
    EXPECT_EQ(json["tracking"]["Nbar"][0][0], result.tracking->referenceGain->Nbar(0, 0));
    EXPECT_EQ(json["tracking"]["columns"]["integrators"], nlohmann::ordered_json::array());
    // y = 0.2 (1 - e^-2t): 10 % to 90 % in ln(9) / 2, no overshoot, no
    // criteria; the held input changes the times by the order of the step.
    nlohmann::ordered_json const& info = json["step_info"][0];
    EXPECT_EQ(info["output"], "speed");
    EXPECT_NEAR(info["rise_time"].get<double>(), std::log(9.0) / 2.0, 0.01);
    EXPECT_NEAR(info["settling_time"].get<double>(), std::log(50.0) / 2.0, 0.01);
    EXPECT_EQ(info["overshoot_percent"], 0.0);
    EXPECT_FALSE(info.contains("criteria"));
    EXPECT_EQ(json["response"].size(), 5u);

    std::vector<std::string> const lines = reportLines(lqr::app::textReport(result));
    // The step info's line of the output, before the margins.
    auto const margins = std::find(lines.begin(), lines.end(), "margins");
    ASSERT_NE(margins, lines.begin());
    EXPECT_EQ((margins - 1)->substr(0, 6), "speed,");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "tracking:reference gain"), lines.end());
}

struct RefusedCase {
    char const* name;
    std::string text;
    std::string message;
};

class RefusedTracking : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTracking, SaysWhyInWords)
{
    RefusedCase const& c = GetParam();
    ASSERT_FALSE(c.text.empty()) << "the fixture's edit did not apply";
    DesignProblem plant = parseDesignFile(c.text, "plant.toml");
    EXPECT_EQ(
        lqr::test::thrownText<lqr::DesignError>([&] { lqr::app::designAndRun(std::move(plant)); }),
        c.message);
}

// x' = -x + u with the output 0 x: no input moves it.
std::string const deadOutput =
    "[plant]\nA = [[-1.0]]\nB = [[1.0]]\nC = [[0.0]]\n[weights]\nQ = [[1.0]]\nR = [[1.0]]\n"
    "[simulation]\nstep = 0.1\nduration = 1.0\n[tracking]\nreference = [1.0]\n";

INSTANTIATE_TEST_SUITE_P(
    Plants, RefusedTracking,
    testing::Values(
        RefusedCase{"referenceGainOnADeadOutput", deadOutput,
                    "the closed loop's steady-state gain from the reference to the outputs is "
                    "singular: the plant has a transmission zero at s = 0: the inputs cannot "
                    "move output \"y1\" at steady state; no reference gain can hold it at its "
                    "reference"},
        RefusedCase{
            "integralActionOnADeadOutput", deadOutput + "integral = true\nQi = [[1.0]]\n",
            "integral action cannot be stabilised: the plant has a transmission zero at "
            "s = 0: the inputs cannot move output \"y1\" at steady state, so its integrator "
            "cannot come to rest"},
        RefusedCase{"singularQi", edited(integralFile, "Qi = [[10000.0]]", "Qi = [[0.0]]"),
                    "no stabilising solution: Qi is singular, so the cost does not weigh an "
                    "integrator, a mode at s = 0 that the optimal design leaves in place; Qi "
                    "must be positive definite"},
        RefusedCase{"twoOutputsOneInput",
                    edited(edited(validPlant, "C = [[1.0, 0.0]]", "C = [[1.0, 0.0], [0.0, 1.0]]"),
                           "Qy = [[100.0]]", "Qy = [[100.0, 0.0], [0.0, 1.0]]") +
                        "[tracking]\nreference = [0.5, 0.0]\n",
                    "a reference gain needs as many tracked outputs as inputs, and the plant has "
                    "2 outputs and 1 input: no law holds more outputs than inputs at independent "
                    "references, integral action neither"}),
    caseName);

}  // namespace
