// The margins where the loop has a pole on the imaginary axis (an integrator
// at s = 0, an undamped mode) and under changes of the states' units, held
// against checks written here, outside the analysis: the closed loop's own
// poles with the gain inserted (by the built-in report's eigen solver), and
// a dense sweep of each loop's frequency response by a plain complex
// elimination, its crossings bisected.
#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/loop.hpp"
#include "analysis/margins.hpp"
#include "app/design_file/design_file.hpp"
#include "app/pipeline/pipeline.hpp"
#include "design/discrete_regulator.hpp"
#include "design/regulator.hpp"
#include "design/tracking.hpp"
#include "matrix/matrix.hpp"
#include "support/dense_response.hpp"
#include "support/matrix_test_support.hpp"
#include "support/random_matrices.hpp"

namespace {

using lqr::LoopRealisation;
using lqr::Matrix;
using lqr::test::fromRows;
using lqr::test::response;
using Cx = std::complex<double>;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double degrees = 180.0 / std::numbers::pi;

Cx pointOf(LoopRealisation const& L, double const w)
{
    return L.isDiscrete() ? std::polar(1.0, w * L.sampleTime) : Cx(0.0, w);
}

// Whether the loop L_i closed with the gain k is stable, by its own poles.
bool stableAt(LoopRealisation const& Li, double const k)
{
    Matrix<double> const M = sum(Li.A, lqr::scaled(Li.B * Li.C, -k));
    Matrix<lqr::Complex<double>> const E = M.eigen(1e-12);
    int const n = static_cast<int>(M.rowCount());
    for (int i = 0; i < n; ++i) {
        lqr::Complex<double> const p = E(i, n);
        if (Li.isDiscrete() ? std::hypot(p.re, p.im) >= 1.0 : p.re >= 0.0) {
            return false;
        }
    }
    return true;
}

struct Swept {
    double lowerDb = -inf;
    double upperDb = inf;
    double phaseDeg = inf;
};

// The margins of a scalar loop from 20,001 frequencies, 1e-5 to 1e5 rad/s
// (up to the Nyquist frequency): every sign change of Im L and of |L| - 1
// between neighbours bisected; a real point where |L| exceeds 1e8 is a
// pole's, and bounds nothing.
Swept sweptMargins(LoopRealisation const& Li)
{
    auto const at = [&](double w) { return response(Li, pointOf(Li, w))[0][0]; };
    double const top = Li.isDiscrete() ? std::numbers::pi / Li.sampleTime : inf;
    auto const bisect = [&](auto const& f, double a, double b) {
        for (int k = 0; k < 200 && b - a > 1e-15 * b; ++k) {
            double const c = 0.5 * (a + b);
            ((f(c) < 0.0) == (f(a) < 0.0) ? a : b) = c;
        }
        return 0.5 * (a + b);
    };
    auto const imag = [&](double w) { return at(w).imag(); };
    auto const gain = [&](double w) { return std::abs(at(w)) - 1.0; };
    Swept s;
    double lower = 0.0;
    double upper = inf;
    auto const critical = [&](Cx const L) {
        if (L.real() < 0.0 && std::abs(L) > 1e-10 && std::abs(L) < 1e8) {
            double const k = -1.0 / L.real();
            (k < 1.0 ? lower : upper) = k < 1.0 ? std::max(lower, k) : std::min(upper, k);
        }
    };
    critical(at(0.0));
    if (Li.isDiscrete()) {
        critical(at(top));
    }
    int const points = 20000;
    double previous = 1e-5;
    Cx before = at(previous);
    for (int k = 1; k <= points; ++k) {
        double w = std::pow(10.0, -5.0 + 10.0 * k / points);
        if (w >= top) {
            w = top * (1.0 - 1e-9);
        }
        if (w <= previous) {
            break;
        }
        Cx const now = at(w);
        if ((now.imag() < 0.0) != (before.imag() < 0.0)) {
            critical(at(bisect(imag, previous, w)));
        }
        if ((std::abs(now) < 1.0) != (std::abs(before) < 1.0)) {
            Cx const L = at(bisect(gain, previous, w));
            double pm = 180.0 + std::arg(L) * degrees;
            pm = pm > 180.0 ? pm - 360.0 : pm;
            s.phaseDeg = std::fabs(pm) < std::fabs(s.phaseDeg) ? pm : s.phaseDeg;
        }
        previous = w;
        before = now;
    }
    s.lowerDb = lower > 0.0 ? 20.0 * std::log10(lower) : -inf;
    s.upperDb = std::isfinite(upper) ? 20.0 * std::log10(upper) : inf;
    return s;
}

void expectSameFigure(double const actual, double const expected, double const tolerance,
                      char const* what)
{
    if (std::isfinite(expected)) {
        EXPECT_NEAR(actual, expected, tolerance * (1.0 + std::fabs(expected))) << what;
    } else {
        EXPECT_EQ(actual, expected) << what;
    }
}

// Each input's margins against the sweep, and each gain bound against the
// closed loop's poles: stable just inside, unstable just outside, and
// stable at every gain tried beyond an infinite margin.
void expectMarginsOfTheLoop(LoopRealisation const& L)
{
    lqr::LoopMargins const margins = lqr::loopMargins(L);
    for (std::uint32_t i = 0; i < L.inputCount(); ++i) {
        SCOPED_TRACE("input " + std::to_string(i));
        LoopRealisation const Li = lqr::singleInputLoop(L, i);
        lqr::InputMargins const& m = margins.inputs[i];
        Swept const swept = sweptMargins(Li);
        expectSameFigure(m.gainMarginLowerDb, swept.lowerDb, 1e-7, "lower gain margin");
        expectSameFigure(m.gainMarginUpperDb, swept.upperDb, 1e-7, "upper gain margin");
        expectSameFigure(m.phaseMarginDeg, swept.phaseDeg, 1e-7, "phase margin");
        double const delta = 1e-6;
        if (std::isfinite(m.gainMarginLowerDb)) {
            double const k = std::pow(10.0, m.gainMarginLowerDb / 20.0);
            EXPECT_TRUE(stableAt(Li, k * (1.0 + delta)));
            EXPECT_FALSE(stableAt(Li, k * (1.0 - delta)));
        } else {
            for (double const k : {0.3, 0.1, 1e-2, 1e-4, 1e-6}) {
                EXPECT_TRUE(stableAt(Li, k)) << "k = " << k;
            }
        }
        if (std::isfinite(m.gainMarginUpperDb)) {
            double const k = std::pow(10.0, m.gainMarginUpperDb / 20.0);
            EXPECT_TRUE(stableAt(Li, k * (1.0 - delta)));
            EXPECT_FALSE(stableAt(Li, k * (1.0 + delta)));
        }
    }
}

lqr::app::DesignResult exampleResult(char const* name)
{
    return lqr::app::designAndRun(
        lqr::app::readDesignFile(std::string(AIRCRAFT_LQR_EXAMPLES) + "/" + name + ".toml"));
}

// Integral action, the loop [Kx Ki] on the plant with its integrators.
LoopRealisation integralLoop(Matrix<double> const& A, Matrix<double> const& B,
                             Matrix<double> const& C)
{
    unsigned const m = B.columnCount();
    Matrix<double> const D(C.rowCount(), m);
    lqr::IntegralActionDesign const d =
        lqr::designIntegralAction(A, B, C, D, lqr::identityMatrix(A.rowCount()),
                                  lqr::identityMatrix(m), lqr::identityMatrix(C.rowCount()));
    lqr::IntegralAugmentation const z = lqr::integralAugmentation(A, B, C, D);
    return lqr::stateFeedbackLoop(z.A, z.B, d.augmented.F);
}

// Discrete integral action on a sampled plant (T = 0.1 s), the loop
// [Kx Ki] on the plant and its integrators, whose integrator is a pole of
// the loop at z = 1 (w = 0).
LoopRealisation discreteIntegralLoop()
{
    double const T = 0.1;
    Matrix<double> const A = fromRows({{1.0, 0.1}, {-0.2, 0.95}});
    Matrix<double> const B = fromRows({{0.005}, {0.1}});
    Matrix<double> const C = fromRows({{1.0, 0.0}});
    lqr::IntegralAugmentation const z =
        lqr::discreteIntegralAugmentation(A, B, C, Matrix<double>(1, 1), T);
    Matrix<double> const F =
        lqr::designDiscreteRegulator(z.A, z.B, lqr::identityMatrix(3), lqr::identityMatrix(1)).F;
    return lqr::stateFeedbackLoop(z.A, z.B, F, T);
}

// Loops with an integrator at s = 0 (z = 1), whose critical gain there is zero:
// before, a lower gain margin of -250 to -910 dB "at 0 rad/s" was reported
// where the loop is stable at every smaller gain.
TEST(MarginsAtAPoleOnTheAxis, AnIntegratorBoundsNoGain)
{
    struct Case {
        std::string name;
        LoopRealisation loop;
    };
    lqr::app::DesignResult const quadrotor = exampleResult("quadrotor_hover");
    lqr::app::DesignResult const pitch = exampleResult("aircraft_pitch_lqg");
    std::vector<Case> const cases{
        // The loops at the plant input that the program analyses.
        {"quadrotor_hover", *quadrotor.loopAtInput},
        {"aircraft_pitch_lqg", *pitch.loopAtInput},
        {"integral action on a mass-spring-damper",
         integralLoop(fromRows({{0.0, 1.0}, {-2.0, -0.5}}), fromRows({{0.0}, {1.0}}),
                      fromRows({{1.0, 0.0}}))},
        {"integral action, two inputs",
         integralLoop(fromRows({{0.4, -0.6}, {0.1, -0.9}}), fromRows({{-0.7, 0.2}, {-0.1, -0.7}}),
                      fromRows({{1.6, -0.6}}))},
        {"discrete integral action", discreteIntegralLoop()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        expectMarginsOfTheLoop(c.loop);
    }
    EXPECT_EQ(lqr::loopMargins(cases[0].loop).inputs[0].gainMarginLowerDb, -inf);
    EXPECT_EQ(lqr::loopMargins(cases[1].loop).inputs[0].gainMarginLowerDb, -inf);
    EXPECT_EQ(lqr::loopMargins(cases[4].loop).inputs[0].gainMarginLowerDb, -inf);
}

// sigma_min of I + L at w, m <= 2, from the 2 x 2 Hermitian M^H M.
double smallestSingularValue(LoopRealisation const& L, double const w)
{
    std::vector<std::vector<Cx>> M = response(L, pointOf(L, w));
    if (M.size() == 1) {
        return std::abs(1.0 + M[0][0]);
    }
    M[0][0] += 1.0;
    M[1][1] += 1.0;
    double const a = std::norm(M[0][0]) + std::norm(M[1][0]);
    double const d = std::norm(M[0][1]) + std::norm(M[1][1]);
    double const b = std::abs(std::conj(M[0][0]) * M[0][1] + std::conj(M[1][0]) * M[1][1]);
    double const smallest = 0.5 * (a + d) - std::sqrt(0.25 * (a - d) * (a - d) + b * b);
    return std::sqrt(std::max(0.0, smallest));
}

// The return difference at a pole of the loop on the axis is its limit
// there: before, the minimum was taken at the pole itself, where I + L(j w)
// is not finite (0.370 at 0 rad/s for integral action whose LQR loop keeps
// sigma_min >= 1; 0.870 at sqrt 3 rad/s for an undamped mode). Against a
// sweep of 200,001 frequencies that never meets the pole, and the LQR's
// guarantee sigma_min(I + L) >= 1 for R = I.
TEST(MarginsAtAPoleOnTheAxis, TheReturnDifferenceIsItsLimitAtThePole)
{
    Matrix<double> const A = fromRows({{0.0, 1.0, 0.0}, {-3.0, 0.0, 0.0}, {0.0, 0.0, -1.0}});
    Matrix<double> const B = fromRows({{1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}});
    std::vector<LoopRealisation> const loops{
        lqr::stateFeedbackLoop(
            A, B, lqr::designRegulator(A, B, lqr::identityMatrix(3), lqr::identityMatrix(2)).F),
        integralLoop(fromRows({{0.4, -0.6}, {0.1, -0.9}}), fromRows({{-0.7, 0.2}, {-0.1, -0.7}}),
                     fromRows({{1.6, -0.6}})),
        discreteIntegralLoop(),
    };
    for (LoopRealisation const& L : loops) {
        lqr::ReturnDifferenceMinimum const ours = lqr::minimumReturnDifference(L);
        double least = inf;
        for (int k = 0; k <= 200000; ++k) {
            double const w = std::pow(10.0, -4.0 + 8e-5 * k);
            if (!L.isDiscrete() || w < std::numbers::pi / L.sampleTime) {
                least = std::min(least, smallestSingularValue(L, w));
            }
        }
        if (L.isDiscrete()) {
            least = std::min(least, smallestSingularValue(L, std::numbers::pi / L.sampleTime));
        } else {
            EXPECT_GE(ours.value, 1.0 - 1e-9) << "an LQR loop with R = I";
        }
        EXPECT_LE(ours.value, least * (1.0 + 1e-12));
        EXPECT_GE(ours.value, least * (1.0 - 1e-6));
    }
    // At the undamped mode the value is the limit, 1.146 where 0.870 was
    // reported: the function beside the pole.
    double const beside = smallestSingularValue(loops[0], std::sqrt(3.0) * (1.0 + 1e-7));
    EXPECT_GT(beside, 1.1);
}

// The margins of loops whose states are in other units, x = diag(d) x~ with
// d from 10^-6 to 10^6: the same loop, (D^-1 A D, D^-1 B, F D), and the
// same figures. Before, a lower gain margin was lost at 10^+-4 and a phase
// margin became "inf" at 10^+-6.
void expectUnitsFree(LoopRealisation const& L, std::uint32_t seed)
{
    lqr::LoopMargins const reference = lqr::loopMargins(L);
    unsigned const n = L.stateCount();
    std::mt19937 generator(seed);
    for (int trial = 0; trial < 3; ++trial) {
        LoopRealisation S{L.A.copy(), L.B.copy(), L.C.copy(), L.D.copy(), L.sampleTime};
        for (unsigned i = 0; i < n; ++i) {
            double const d = std::pow(
                10.0, trial == 0 ? (i % 2 == 0 ? 6.0 : -6.0)
                                 : std::uniform_real_distribution<double>(-6.0, 6.0)(generator));
            for (unsigned j = 0; j < n; ++j) {
                S.A(static_cast<int>(i), static_cast<int>(j)) /= d;
                S.A(static_cast<int>(j), static_cast<int>(i)) *= d;
            }
            for (unsigned j = 0; j < L.inputCount(); ++j) {
                S.B(static_cast<int>(i), static_cast<int>(j)) /= d;
                S.C(static_cast<int>(j), static_cast<int>(i)) *= d;
            }
        }
        lqr::LoopMargins const scaled = lqr::loopMargins(S);
        for (std::size_t i = 0; i < reference.inputs.size(); ++i) {
            lqr::InputMargins const& a = scaled.inputs[i];
            lqr::InputMargins const& b = reference.inputs[i];
            expectSameFigure(a.gainMarginLowerDb, b.gainMarginLowerDb, 1e-8, "lower");
            expectSameFigure(a.gainMarginUpperDb, b.gainMarginUpperDb, 1e-8, "upper");
            expectSameFigure(a.phaseMarginDeg, b.phaseMarginDeg, 1e-8, "phase margin");
            expectSameFigure(a.delayMargin, b.delayMargin, 1e-8, "delay margin");
            EXPECT_EQ(a.gainCrossovers.size(), b.gainCrossovers.size());
            EXPECT_EQ(a.phaseCrossovers.size(), b.phaseCrossovers.size());
        }
        expectSameFigure(scaled.minReturnDifference, reference.minReturnDifference, 1e-8,
                         "return difference");
    }
}

TEST(MarginsInOtherUnits, EveryExampleLoopKeepsItsFigures)
{
    for (char const* name :
         {"aircraft_discrete_100ms", "aircraft_discrete_10ms", "aircraft_flight_path_hold",
          "aircraft_longitudinal", "aircraft_lqg", "aircraft_pitch", "aircraft_pitch_lqg",
          "boeing747_lateral", "cart_pole", "dc_motor_speed", "delayed_double_integrator",
          "double_integrator", "quadrotor_hover"}) {
        SCOPED_TRACE(name);
        lqr::app::DesignResult const r = exampleResult(name);
        expectUnitsFree(*r.loopAtInput, 17);
    }
}

TEST(MarginsInOtherUnits, RandomLqrLoopsKeepTheirFigures)
{
    for (std::uint32_t seed = 4100; seed < 4140; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        unsigned const n = 2 + seed % 3;
        Matrix<double> const A = lqr::test::randomMatrix(n, n, seed);
        Matrix<double> const B = lqr::test::randomMatrix(n, 1 + seed % 2, seed + 1);
        Matrix<double> const F =
            lqr::designRegulator(A, B, lqr::identityMatrix(n), lqr::identityMatrix(1 + seed % 2)).F;
        expectUnitsFree(lqr::stateFeedbackLoop(A, B, F), seed);
    }
}

}  // namespace
