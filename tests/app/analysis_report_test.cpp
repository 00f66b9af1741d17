// The margins and modes sections of a design file's reports: the text lines
// and the JSON keys hold the analysis's figures, infinite ones as "inf" and
// "-inf", absent ones as "none" and null.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/design_file/design_file.hpp"
#include "app/pipeline/design_analysis.hpp"
#include "app/pipeline/pipeline.hpp"
#include "app/reports/reports.hpp"
#include "support/golden_text.hpp"

namespace {

using Json = nlohmann::ordered_json;
using lqr::app::DesignResult;

DesignResult const& lateralResult()
{
    static DesignResult const result = lqr::app::designAndRun(
        lqr::app::readDesignFile(std::string(AIRCRAFT_LQR_EXAMPLES) + "/boeing747_lateral.toml"));
    return result;
}

// The lines of the text report from the title line on.
std::vector<std::string> sectionOf(std::string const& title)
{
    std::vector<std::string> const lines =
        lqr::test::linesOf(lqr::app::textReport(lateralResult()));
    auto const start = std::find(lines.begin(), lines.end(), title);
    return {start, lines.end()};
}

TEST(AnalysisReport, TextMarginsHaveALinePerInputAndTheReturnDifference)
{
    lqr::LoopMargins const& m = *lateralResult().analysis.margins;
    std::ostringstream rudder;
    rudder << "δr,-inf,inf," << m.inputs[0].phaseMarginDeg << "," << m.inputs[0].crossoverFrequency
           << "," << m.inputs[0].delayMargin;
    std::vector<std::string> const expected{
        "margins",
        "input,gain_margin_lower_db,gain_margin_upper_db,phase_margin_deg,crossover_rad_s,"
        "delay_margin_s",
        rudder.str(),
        // The aileron's loop never crosses |L| = 1.
        "δa,-inf,inf,inf,none,inf", "min_return_difference,frequency_rad_s", "1,inf", "modes"};
    std::vector<std::string> const lines = sectionOf("margins");
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), expected);
}

TEST(AnalysisReport, TextModesListTheOpenThenTheClosedLoop)
{
    DesignResult const& result = lateralResult();
    std::vector<std::string> const lines = sectionOf("modes");
    ASSERT_EQ(lines.size(), 2 + 8 + 1);
    EXPECT_EQ(lines[1], "loop,pole,wn,zeta,time_constant,dominant_states,dominance");
    lqr::Mode const& slowest = result.analysis.closedLoop[0];
    std::ostringstream expected;
    expected << "closed," << slowest.pole << "," << slowest.wn << "," << slowest.zeta << ","
             << slowest.timeConstant << ","
             << result.problem.names.states[slowest.dominantStates[0].state] << " "
             << slowest.dominantStates[0].share;
    EXPECT_EQ(lines[6].substr(0, expected.str().size()), expected.str());
    for (std::size_t k = 2; k < 10; ++k) {
        EXPECT_EQ(lines[k].substr(0, k < 6 ? 5 : 7), k < 6 ? "open," : "closed,");
    }
}

TEST(AnalysisReport, JsonHoldsTheFiguresWithInfinitiesAsStrings)
{
    DesignResult const& result = lateralResult();
    Json const json = Json::parse(lqr::app::jsonReport(result));
    lqr::LoopMargins const& m = *result.analysis.margins;
    Json const& rudder = json["margins"]["inputs"][0];
    EXPECT_EQ(rudder["input"], "δr");
    EXPECT_EQ(rudder["gain_margin_lower_db"], "-inf");
    EXPECT_EQ(rudder["gain_margin_upper_db"], "inf");
    EXPECT_EQ(rudder["phase_margin_deg"].get<double>(), m.inputs[0].phaseMarginDeg);
    EXPECT_EQ(rudder["crossover_rad_s"].get<double>(), m.inputs[0].crossoverFrequency);
    EXPECT_EQ(rudder["delay_margin_s"].get<double>(), m.inputs[0].delayMargin);
    EXPECT_EQ(rudder["loop_response"]["frequency_rad_s"].size(), lqr::app::loopResponsePoints);
    Json const& aileron = json["margins"]["inputs"][1];
    EXPECT_EQ(aileron["phase_margin_deg"], "inf");
    EXPECT_TRUE(aileron["crossover_rad_s"].is_null());
    EXPECT_EQ(aileron["delay_margin_s"], "inf");
    EXPECT_EQ(json["margins"]["min_return_difference"]["value"].get<double>(), 1.0);
    EXPECT_EQ(json["margins"]["min_return_difference"]["frequency_rad_s"], "inf");

    for (char const* loop : {"open_loop", "closed_loop"}) {
        SCOPED_TRACE(loop);
        std::vector<lqr::Mode> const& modes = std::string(loop) == "open_loop"
                                                  ? result.analysis.openLoop
                                                  : result.analysis.closedLoop;
        Json const& list = json["modes"][loop];
        ASSERT_EQ(list.size(), modes.size());
        for (std::size_t k = 0; k < modes.size(); ++k) {
            EXPECT_EQ(list[k]["pole"][0].get<double>(), modes[k].pole.re);
            EXPECT_EQ(list[k]["pole"][1].get<double>(), modes[k].pole.im);
            EXPECT_EQ(list[k]["wn"].get<double>(), modes[k].wn);
            EXPECT_EQ(list[k]["zeta"].get<double>(), modes[k].zeta);
            EXPECT_EQ(list[k]["time_constant"].get<double>(), modes[k].timeConstant);
            ASSERT_EQ(list[k]["dominant_states"].size(), modes[k].dominantStates.size());
            EXPECT_EQ(list[k]["dominant_states"][0]["state"],
                      result.problem.names.states[modes[k].dominantStates[0].state]);
            EXPECT_EQ(list[k]["dominance"], "participation");
        }
    }
}

}  // namespace

namespace {

// A discrete design's analysis: the poles z with their s = ln(z) / T, and
// the margins on the unit circle. The double integrator sampled at T = 1 s
// with the gain [0.3 0.9], which puts both poles at |z| = 0.5.
TEST(AnalysisReport, JsonOfADiscreteDesignGivesThePolesAndTheirLogarithms)
{
    DesignResult result = lqr::app::designAndRun(
        lqr::app::readDesignFile(std::string(AIRCRAFT_LQR_EXAMPLES) + "/double_integrator.toml"));
    lqr::Matrix<double> A(2, 2), B(2, 1), F(1, 2);
    A(0, 0) = A(0, 1) = A(1, 1) = 1.0;
    B(0, 0) = 0.5;
    B(1, 0) = 1.0;
    F(0, 0) = 0.3;
    F(0, 1) = 0.9;
    lqr::StateSpace const L = lqr::stateFeedbackLoop(A, B, F, 1.0);
    result.analysis = lqr::app::analyseLoop(lqr::app::analysedLoopOf(L));
    Json const json = Json::parse(lqr::app::jsonReport(result));
    Json const& closed = json["modes"]["closed_loop"];
    ASSERT_EQ(closed.size(), 2u);
    for (Json const& mode : closed) {
        double const re = mode["pole"][0], im = mode["pole"][1];
        EXPECT_NEAR(std::hypot(re, im), 0.5, 1e-12);
        EXPECT_NEAR(mode["s"][0].get<double>(), std::log(0.5), 1e-12);
        EXPECT_NEAR(mode["s"][1].get<double>(), std::atan2(im, re), 1e-12);
        EXPECT_NEAR(mode["wn"].get<double>(), std::hypot(std::log(0.5), std::atan2(im, re)), 1e-12);
    }
    Json const& input = json["margins"]["inputs"][0];
    // The critical gain at z = -1, the Nyquist frequency pi rad/s.
    EXPECT_NEAR(input["upper_gain_frequency_rad_s"].get<double>(), std::acos(-1.0), 1e-12);
    std::vector<double> const w = input["loop_response"]["frequency_rad_s"];
    EXPECT_LE(w.back(), std::acos(-1.0) * (1.0 + 1e-15));
    // L(z) = F (z I - A)^-1 B = (1.05 z - 0.75) / (z - 1)^2: one zero, z = 5/7.
    ASSERT_EQ(input["zeros"].size(), 1u);
    EXPECT_NEAR(input["zeros"][0][0].get<double>(), 5.0 / 7.0, 1e-15);
    EXPECT_EQ(input["zeros"][0][1].get<double>(), 0.0);
}

// The continuous double integrator's loop F (s I - A)^-1 B = (f1 + f2 s) / s^2
// has the one zero -f1 / f2, from the JSON's own F.
TEST(AnalysisReport, JsonHoldsEachInputsLoopZeros)
{
    DesignResult const result = lqr::app::designAndRun(
        lqr::app::readDesignFile(std::string(AIRCRAFT_LQR_EXAMPLES) + "/double_integrator.toml"));
    Json const json = Json::parse(lqr::app::jsonReport(result));
    double const f1 = json["F"][0][0], f2 = json["F"][0][1];
    Json const& zeros = json["margins"]["inputs"][0]["zeros"];
    ASSERT_EQ(zeros.size(), 1u);
    EXPECT_NEAR(zeros[0][0].get<double>(), -f1 / f2, 1e-14 * f1 / f2);
    EXPECT_EQ(zeros[0][1].get<double>(), 0.0);
}

}  // namespace

namespace {

// With integral action the loop that runs holds the integrators: the modes
// of its closed loop are the tracking design's n + p poles, and the
// integrator's state is named as the run names it.
TEST(AnalysisReport, IntegralActionAnalysesTheLoopWithItsIntegrators)
{
    DesignResult const result = lqr::app::designAndRun(lqr::app::readDesignFile(
        std::string(AIRCRAFT_LQR_EXAMPLES) + "/aircraft_flight_path_hold.toml"));
    ASSERT_TRUE(result.tracking.has_value());
    lqr::Matrix<lqr::Complex<double>> const& poles = result.tracking->poles;
    std::vector<lqr::Mode> const& closed = result.analysis.closedLoop;
    ASSERT_EQ(closed.size(), poles.rowCount());
    for (std::uint32_t k = 0; k < poles.rowCount(); ++k) {
        lqr::Complex<double> const p = poles(static_cast<int>(k), 0);
        double nearest = HUGE_VAL;
        for (lqr::Mode const& mode : closed) {
            nearest = std::min(nearest, std::hypot(mode.pole.re - p.re, mode.pole.im - p.im));
        }
        EXPECT_LT(nearest, 1e-9 * (1.0 + std::hypot(p.re, p.im))) << "pole " << k;
    }
    Json const json = Json::parse(lqr::app::jsonReport(result));
    EXPECT_EQ(json["modes"]["open_loop"][0]["dominant_states"][0]["state"],
              "xi(" + result.problem.names.outputs[0] + ")");
}

}  // namespace
