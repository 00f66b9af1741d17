// The margins and modes of every example's design, and of a discrete loop,
// against GNU Octave's control package (margin, sigma, damp), a reference
// outside this code. Octave forms each input's loop with the others closed
// from A, B and F itself, by its own arithmetic. Skipped without Octave.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/margins.hpp"
#include "analysis/modes.hpp"
#include "app/design_file/design_file.hpp"
#include "app/pipeline/pipeline.hpp"
#include "design/regulator.hpp"
#include "matrix/matrix.hpp"
#include "support/golden_text.hpp"
#include "support/octave_run.hpp"

namespace {

using lqr::Matrix;
using lqr::test::octaveMatrix;

constexpr double inf = std::numeric_limits<double>::infinity();

// Printed digits are six significant ones: the figures must agree far
// better than that. Octave's margin goes through the transfer function's
// polynomials, whose roots lose digits with the order of the loop.
constexpr double marginTolerance = 1e-7;
constexpr double modeTolerance = 1e-9;

struct Case {
    std::string name;
    Matrix<double> A;
    Matrix<double> B;
    Matrix<double> F;
    double sampleTime;
};

std::vector<Case> cases()
{
    std::vector<Case> result;
    for (char const* file :
         {"aircraft_longitudinal", "aircraft_pitch", "boeing747_lateral", "cart_pole",
          "dc_motor_speed", "double_integrator", "quadrotor_hover"}) {
        lqr::app::DesignProblem const p =
            lqr::app::readDesignFile(std::string(AIRCRAFT_LQR_EXAMPLES) + "/" + file + ".toml");
        lqr::RegulatorDesign const d = lqr::designRegulator(p.A, p.B, p.Q, p.R);
        result.push_back({file, p.A, p.B, d.F, 0.0});
    }
    // Cheap control of the cart and pendulum, R = 1e-10: gains of 1e6 and
    // more beside plant entries of 1, a badly scaled loop whose crossover is
    // near 6000 rad/s.
    {
        lqr::app::DesignProblem p =
            lqr::app::readDesignFile(std::string(AIRCRAFT_LQR_EXAMPLES) + "/cart_pole.toml");
        p.R(0, 0) = 1e-10;
        lqr::RegulatorDesign const d = lqr::designRegulator(p.A, p.B, p.Q, p.R);
        result.push_back({"cart_pole with R = 1e-10", p.A, p.B, d.F, 0.0});
    }
    // The aircraft designed in discrete time at 10 ms and 100 ms, its pair
    // discretised by the program: margins below the continuous guarantees.
    for (char const* file : {"aircraft_discrete_10ms", "aircraft_discrete_100ms"}) {
        lqr::app::DesignResult const r = lqr::app::designAndRun(
            lqr::app::readDesignFile(std::string(AIRCRAFT_LQR_EXAMPLES) + "/" + file + ".toml"));
        result.push_back({file, r.plant.system.A, r.plant.system.B, r.regulator->F(),
                          r.plant.system.sampleTime});
    }
    // The double integrator sampled at T = 1 s, a gain that puts both poles
    // at |z| = 0.5.
    Matrix<double> A(2, 2), B(2, 1), F(1, 2);
    A(0, 0) = 1.0;
    A(0, 1) = 1.0;
    A(1, 1) = 1.0;
    B(0, 0) = 0.5;
    B(1, 0) = 1.0;
    F(0, 0) = 0.3;
    F(0, 1) = 0.9;
    result.push_back({"discrete double integrator", A, B, F, 1.0});
    return result;
}

// One Octave script for every case: for each input the lines
//   M case input gamma phi w_gamma w_phi dc
// (margin of the input's loop, and its zero-frequency value), then
//   S case value-at-our-frequency smallest-on-a-grid
// and the poles' figures D case open|closed wn zeta.
std::string octaveScript(std::vector<Case> const& all, std::vector<lqr::LoopMargins> const& ours)
{
    std::ostringstream s;
    s.precision(17);
    for (std::size_t c = 0; c < all.size(); ++c) {
        Case const& k = all[c];
        bool const discrete = k.sampleTime > 0.0;
        s << "A = " << octaveMatrix(k.A) << "; B = " << octaveMatrix(k.B)
          << "; F = " << octaveMatrix(k.F) << "; m = columns(B);\n";
        s << "T = " << (discrete ? k.sampleTime : 0.0) << ";\n";
        s << "for i = 1:m\n"
             "  o = setdiff(1:m, i); Ai = A - B(:, o) * F(o, :);\n"
             "  if T > 0, L = ss(Ai, B(:, i), F(i, :), 0, T); else L = ss(Ai, B(:, i), F(i, :), "
             "0); "
             "end\n"
             "  [g, p, wg, wp] = margin(L);\n"
             "  % L(0) (z = 1), infinite at a pole there.\n"
             "  if min(abs(eig(Ai) - (T > 0))) > 1e-8 * norm(Ai, 1), dc = real(dcgain(L)); "
             "else dc = Inf; end\n"
             "  printf('M "
          << c << " %d %.17g %.17g %.17g %.17g %.17g\\n', i - 1, g, p, wg, wp, dc);\n"
          << "end\n";
        // Octave's own frequency response of each input's loop at every
        // gain crossover found here: X case input w |L| arg L (degrees).
        for (std::size_t i = 0; i < ours[c].inputs.size(); ++i) {
            for (double const w : ours[c].inputs[i].gainCrossovers) {
                s << "o = setdiff(1:m, " << i + 1 << "); Ai = A - B(:, o) * F(o, :);\n"
                  << "if T > 0, L = ss(Ai, B(:, " << i + 1 << "), F(" << i + 1
                  << ", :), 0, T); else L = ss(Ai, B(:, " << i + 1 << "), F(" << i + 1
                  << ", :), 0); end\n"
                  << "H = freqresp(L, " << w << "); printf('X " << c << " " << i << " " << w
                  << " %.17g %.17g\\n', abs(H), angle(H) * 180 / pi);\n";
            }
        }
        double const w = ours[c].minReturnDifferenceFrequency;
        s << "if T > 0, G = ss(A, B, F, eye(m), T); grid = linspace(1e-4, pi / T, 20000); "
             "else G = ss(A, B, F, eye(m)); grid = logspace(-5, 5, 20000); end\n"
          << "sv = sigma(G, grid); atours = 1; w = " << (std::isfinite(w) ? w : -1.0)
          << "; if w >= 0, so = sigma(G, [w, w]); atours = min(so(:, 1)); end\n"
          << "printf('S " << c << " %.17g %.17g\\n', atours, min(sv(:)));\n";
        s << "if T > 0, P = ss(A, B, F, 0, T); Pc = ss(A - B * F, B, F, 0, T); "
             "else P = ss(A, B, F, 0); Pc = ss(A - B * F, B, F, 0); end\n"
          << "[wn, z] = damp(P); printf('D " << c << " open %.17g %.17g\\n', [wn(:)'; z(:)']);\n"
          << "[wn, z] = damp(Pc); printf('D " << c
          << " closed %.17g %.17g\\n', [wn(:)'; z(:)']);\n";
    }
    return s.str();
}

// A number as Octave prints it, "Inf" and "NaN" included (strtod reads
// them; a stream's operator>> does not).
double number(std::istringstream& in)
{
    std::string token;
    in >> token;
    return std::strtod(token.c_str(), nullptr);
}

void expectClose(double actual, double expected, double tolerance, std::string const& what)
{
    if (std::isinf(expected) || std::isinf(actual)) {
        EXPECT_EQ(actual, expected) << what;
    } else {
        EXPECT_NEAR(actual, expected, tolerance * (1.0 + std::fabs(expected))) << what;
    }
}

TEST(OctaveReference, MarginsAndModesOfTheExamples)
{
    std::vector<Case> const all = cases();
    std::vector<lqr::LoopMargins> ours;
    for (Case const& k : all) {
        ours.push_back(lqr::loopMargins(lqr::stateFeedbackLoop(k.A, k.B, k.F, k.sampleTime)));
    }
    lqr::test::OctaveRun const run = lqr::test::runOctave(octaveScript(all, ours), "reference");
    if (!run.skipped.empty()) {
        GTEST_SKIP() << run.skipped;
    }
    ASSERT_EQ(run.status, 0) << run.err;

    std::map<std::size_t, std::map<std::string, std::vector<std::pair<double, double>>>> poles;
    std::size_t marginLines = 0;
    std::size_t crossoverChecks = 0;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string kind;
        std::size_t c = 0;
        in >> kind >> c;
        if (kind == "M") {
            std::size_t input = 0;
            in >> input;
            double const gamma = number(in);
            double const phi = number(in);
            [[maybe_unused]] double const wGamma = number(in);
            double const wPhi = number(in);
            double const dc = number(in);
            ASSERT_LT(input, ours[c].inputs.size());
            lqr::InputMargins const& m = ours[c].inputs[input];
            std::string const what = all[c].name + ", input " + std::to_string(input);
            SCOPED_TRACE(what);
            ++marginLines;
            // Phase margin: Octave gives the least 180 + arg L over the
            // crossovers, 180 at none.
            // Where Octave's margin finds no crossover, its polynomial roots
            // may have missed one (poles crowded near z = 1): Octave's own
            // frequency response checks each crossover found here (X lines).
            if (!std::isnan(wPhi)) {
                expectClose(m.phaseMarginDeg, phi, marginTolerance, "phase margin");
                expectClose(m.crossoverFrequency, wPhi, marginTolerance, "crossover");
            }
            // Gain margin: Octave's is the nearest critical gain above 1 if
            // there is one, else the nearest below, at frequencies w > 0.
            double const upper = std::pow(10.0, m.gainMarginUpperDb / 20.0);
            double const lower = std::pow(10.0, m.gainMarginLowerDb / 20.0);
            if (std::isinf(gamma)) {
                EXPECT_FALSE(m.upperGainFrequency > 0.0 && std::isfinite(m.upperGainFrequency));
                EXPECT_FALSE(m.lowerGainFrequency > 0.0 && std::isfinite(m.lowerGainFrequency));
            } else if (gamma > 1.0) {
                expectClose(upper, gamma, marginTolerance, "upper gain margin");
            } else {
                EXPECT_FALSE(std::isfinite(m.upperGainFrequency) && m.upperGainFrequency > 0.0);
                if (!(m.lowerGainFrequency == 0.0)) {
                    expectClose(lower, gamma, marginTolerance, "lower gain margin");
                }
            }
            // The critical gain at w = 0 bounds the margins too.
            if (std::isfinite(dc) && dc < 0.0) {
                double const k = -1.0 / dc;
                if (k < 1.0) {
                    EXPECT_GE(lower, k * (1.0 - marginTolerance));
                } else {
                    EXPECT_LE(upper, k * (1.0 + marginTolerance));
                }
            }
        } else if (kind == "X") {
            std::size_t input = 0;
            in >> input;
            double const w = number(in);
            double const magnitude = number(in);
            double const angle = number(in);
            ++crossoverChecks;
            lqr::InputMargins const& m = ours[c].inputs[input];
            SCOPED_TRACE(all[c].name + ", input " + std::to_string(input));
            expectClose(magnitude, 1.0, 1e-9, "|L| at a crossover");
            if (w == m.crossoverFrequency) {
                double pm = 180.0 + angle;
                pm = pm > 180.0 ? pm - 360.0 : pm;
                expectClose(m.phaseMarginDeg, pm, 1e-9, "phase margin by Octave's response");
            }
        } else if (kind == "S") {
            double const atOurs = number(in);
            double const gridMinimum = number(in);
            SCOPED_TRACE(all[c].name);
            expectClose(ours[c].minReturnDifference, atOurs, 1e-9, "sigma_min at its frequency");
            EXPECT_LE(ours[c].minReturnDifference, gridMinimum * (1.0 + 1e-9));
        } else if (kind == "D") {
            std::string which;
            in >> which;
            double const wn = number(in);
            double const zeta = number(in);
            poles[c][which].emplace_back(wn, zeta);
        }
    }
    std::size_t expectedLines = 0;
    for (Case const& k : all) {
        expectedLines += k.B.columnCount();
    }
    EXPECT_EQ(marginLines, expectedLines)
        << lqr::test::excerpt(run.out, 2000) << lqr::test::excerpt(run.err, 2000);
    std::size_t expectedChecks = 0;
    for (lqr::LoopMargins const& m : ours) {
        for (lqr::InputMargins const& input : m.inputs) {
            expectedChecks += input.gainCrossovers.size();
        }
    }
    EXPECT_EQ(crossoverChecks, expectedChecks);

    for (std::size_t c = 0; c < all.size(); ++c) {
        Matrix<double> const closed = sum(all[c].A, lqr::negated(all[c].B * all[c].F));
        for (auto const& [which, matrix] :
             {std::pair{std::string("open"), all[c].A}, std::pair{std::string("closed"), closed}}) {
            SCOPED_TRACE(all[c].name + ", " + which + " loop");
            std::vector<lqr::Mode> const m = lqr::modes(matrix, all[c].sampleTime);
            std::vector<std::pair<double, double>> const& reference = poles[c][which];
            ASSERT_EQ(m.size(), reference.size());
            double const scale = 1.0 + lqr::frobeniusNorm(matrix) /
                                           (all[c].sampleTime > 0.0 ? all[c].sampleTime : 1.0);
            for (std::size_t k = 0; k < m.size(); ++k) {
                EXPECT_NEAR(
                    m[k].wn, reference[k].first,
                    modeTolerance * scale + 1e-6 * scale * (reference[k].first < 1e-4 * scale));
                if (reference[k].first > 1e-4 * scale) {
                    EXPECT_NEAR(m[k].zeta, reference[k].second, modeTolerance * scale);
                }
            }
        }
    }
}

}  // namespace
