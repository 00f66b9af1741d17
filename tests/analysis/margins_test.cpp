// Loop margins against closed forms of first-, second- and third-order
// loops, continuous and discrete, against the guarantees of the LQR on random
// plants, and a discrete design whose long sample time costs it those
// guarantees.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/analysis_error.hpp"
#include "analysis/frequency_response.hpp"
#include "analysis/margins.hpp"
#include "app/design_file/design_file.hpp"
#include "design/regulator.hpp"
#include "matrix/matrix.hpp"
#include "support/random_matrices.hpp"
#include "system/closed_loop.hpp"

namespace {

using lqr::LoopRealisation;
using lqr::Matrix;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double pi = std::numbers::pi;
constexpr double degrees = 180.0 / pi;

Matrix<double> fromRows(std::vector<std::vector<double>> const& rows)
{
    Matrix<double> M(static_cast<unsigned>(rows.size()), static_cast<unsigned>(rows[0].size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t j = 0; j < rows[i].size(); ++j) {
            M(static_cast<int>(i), static_cast<int>(j)) = rows[i][j];
        }
    }
    return M;
}

LoopRealisation scalarLoop(std::vector<std::vector<double>> const& A, std::vector<double> const& b,
                           std::vector<double> const& c, double d = 0.0, double T = 0.0)
{
    std::vector<std::vector<double>> columnB;
    for (double const v : b) {
        columnB.push_back({v});
    }
    return {fromRows(A), fromRows(columnB), fromRows({c}), fromRows({{d}}), T};
}

double db(double k)
{
    return 20.0 * std::log10(k);
}

// A margin, a finite figure to 1e-10 relative or the same infinity.
void expectFigure(double actual, double expected, char const* what)
{
    if (std::isinf(expected)) {
        EXPECT_EQ(actual, expected) << what;
    } else if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << " = " << actual;
    } else {
        EXPECT_NEAR(actual, expected, 1e-10 * (1.0 + std::fabs(expected))) << what;
    }
}

struct ClosedForm {
    std::string name;
    LoopRealisation loop;
    double lowerDb;
    double upperDb;
    double phaseMargin;
    double crossover;
};

// The loops and their margins by hand:
//  - k / (s + a), k > a: |L| = 1 at w = sqrt(k^2 - a^2), PM = 180 - atan(w / a);
//    L never real negative, open loop stable: no gain bound either way.
//  - k / (s (s + a)): w^2 = (sqrt(a^4 + 4 k^2) - a^2) / 2, PM = atan(a / w).
//  - k / (s + 1)^3: real negative at w = sqrt(3), |L| = k / 8 there: the
//    upper margin 8 / k; |L| = 1 at w = sqrt(k^(2/3) - 1), PM = 180 - 3 atan w.
//  - 0.5 (s^2 + 0.6) / (s + 1)^3: no crossing of |L| = 1, no critical gain.
//  - k / (s - 1), k > 1: the open loop unstable, the gain may fall to 1 / k
//    (at w = 0) and rise without bound; w = sqrt(k^2 - 1), PM = atan w.
//  - discrete k / (z - p): real negative at z = -1, the upper margin
//    (1 + p) / k; |e^{j theta} - p| = k at cos theta = (1 + p^2 - k^2) / (2p),
//    PM = 180 - arg(e^{j theta} - p), w = theta / T.
std::vector<ClosedForm> closedForms()
{
    std::vector<ClosedForm> cases;
    {
        double const a = 2.0, k = 5.0, w = std::sqrt(k * k - a * a);
        cases.push_back({"first order", scalarLoop({{-a}}, {1.0}, {k}), -inf, inf,
                         180.0 - std::atan(w / a) * degrees, w});
    }
    {
        double const a = 0.7, k = 3.0;
        double const w = std::sqrt((std::sqrt(a * a * a * a + 4.0 * k * k) - a * a) / 2.0);
        cases.push_back({"second order with an integrator",
                         scalarLoop({{0.0, 1.0}, {0.0, -a}}, {0.0, 1.0}, {k, 0.0}), -inf, inf,
                         std::atan(a / w) * degrees, w});
    }
    {
        // The same loop with its states scaled by 1e-6 and 1e6: A -> D^-1 A D,
        // b -> D^-1 b, c -> c D, entries from 1e-12 to 3e6.
        double const a = 0.7, k = 3.0, d0 = 1e-6, d1 = 1e6;
        double const w = std::sqrt((std::sqrt(a * a * a * a + 4.0 * k * k) - a * a) / 2.0);
        cases.push_back({"second order, badly scaled",
                         scalarLoop({{0.0, d1 / d0}, {0.0, -a}}, {0.0, 1.0 / d1}, {k * d0, 0.0}),
                         -inf, inf, std::atan(a / w) * degrees, w});
    }
    {
        double const k = 2.5, w = std::sqrt(std::pow(k, 2.0 / 3.0) - 1.0);
        cases.push_back({"third order",
                         scalarLoop({{0, 1, 0}, {0, 0, 1}, {-1, -3, -3}}, {0, 0, 1}, {k, 0, 0}),
                         -inf, db(8.0 / k), 180.0 - 3.0 * std::atan(w) * degrees, w});
    }
    {
        // 0.5 (s^2 + 0.6) / (s + 1)^3: |L| < 1, real negative nowhere with
        // a positive critical gain (the crossing of the real axis at
        // w = sqrt(0.6) is the zero of L there).
        double const nan = std::numeric_limits<double>::quiet_NaN();
        cases.push_back({"zero on the imaginary axis",
                         scalarLoop({{0, 1, 0}, {0, 0, 1}, {-1, -3, -3}}, {0, 0, 1}, {0.3, 0, 0.5}),
                         -inf, inf, inf, nan});
    }
    {
        double const k = 3.0, w = std::sqrt(k * k - 1.0);
        cases.push_back({"unstable open loop", scalarLoop({{1.0}}, {1.0}, {k}), db(1.0 / k), inf,
                         std::atan(w) * degrees, w});
    }
    {
        double const p = 0.5, k = 1.2, T = 0.1;
        double const theta = std::acos((1.0 + p * p - k * k) / (2.0 * p));
        double const arg = std::atan2(std::sin(theta), std::cos(theta) - p);
        cases.push_back({"discrete first order", scalarLoop({{p}}, {1.0}, {k}, 0.0, T), -inf,
                         db((1.0 + p) / k), 180.0 - arg * degrees, theta / T});
    }
    return cases;
}

TEST(ScalarLoopMargins, MatchClosedForms)
{
    for (ClosedForm const& c : closedForms()) {
        SCOPED_TRACE(c.name);
        lqr::InputMargins const m = lqr::scalarLoopMargins(c.loop);
        expectFigure(m.gainMarginLowerDb, c.lowerDb, "lower gain margin");
        expectFigure(m.gainMarginUpperDb, c.upperDb, "upper gain margin");
        expectFigure(m.phaseMarginDeg, c.phaseMargin, "phase margin");
        expectFigure(m.crossoverFrequency, c.crossover, "crossover");
        expectFigure(m.delayMargin,
                     std::isinf(c.phaseMargin) ? inf : c.phaseMargin / degrees / c.crossover,
                     "delay margin");
    }
}

TEST(ScalarLoopMargins, BoundTheStableGainsOfTheLoop)
{
    // k / (s + 1)^3 at k = 2.5: the closed loop with the gain scaled by
    // 8 / k (1 -+ 1e-6) is stable, then unstable.
    std::vector<ClosedForm> const forms = closedForms();
    ClosedForm const c = *std::find_if(forms.begin(), forms.end(),
                                       [](ClosedForm const& f) { return f.name == "third order"; });
    double const kUpper = std::pow(10.0, lqr::scalarLoopMargins(c.loop).gainMarginUpperDb / 20.0);
    for (double const factor : {1.0 - 1e-6, 1.0 + 1e-6}) {
        LoopRealisation scaledLoop = c.loop;
        scaledLoop.C = lqr::scaled(c.loop.C, kUpper * factor);
        bool const stable = factor < 1.0;
        if (stable) {
            EXPECT_NO_THROW(lqr::scalarLoopMargins(scaledLoop));
        } else {
            EXPECT_THROW(lqr::scalarLoopMargins(scaledLoop), lqr::AnalysisError);
        }
    }
}

TEST(LoopMargins, RefuseLoopsTheyCannotJudge)
{
    struct Refusal {
        LoopRealisation loop;
        std::string message;
    };
    std::vector<Refusal> const refusals{
        // k / (s - 1) with k = 0.5 < 1 leaves the pole at 0.5.
        {scalarLoop({{1.0}}, {1.0}, {0.5}),
         "the closed loop is not stable (largest real part of its poles 0.5): its margins are "
         "not defined"},
        // 1 + 1 / (s + 1): |L| tends to 1 itself.
        {scalarLoop({{-1.0}}, {1.0}, {1.0}, 1.0),
         "the loop's gain is exactly 1 at the end of its frequency range: its gain crossovers "
         "cannot be computed"},
    };
    for (Refusal const& r : refusals) {
        try {
            lqr::loopMargins(r.loop);
            ADD_FAILURE() << "no error for: " << r.message;
        } catch (lqr::AnalysisError const& e) {
            EXPECT_EQ(std::string(e.what()), r.message);
        }
    }
}

// The LQR's guarantees on random plants: with R = rho I, each input's loop
// has a phase margin of at least 60 degrees, a gain margin from -6 dB (or
// less) to infinity, and sigma_min(I + L(j w)) >= 1 at every w.
TEST(LoopMargins, LqrGuaranteesHoldOnRandomPlants)
{
    struct Shape {
        unsigned states;
        unsigned inputs;
    };
    std::uint32_t seed = 2200;
    for (Shape const shape :
         {Shape{2, 1}, Shape{3, 1}, Shape{5, 1}, Shape{8, 1}, Shape{4, 2}, Shape{6, 3}}) {
        for (int trial = 0; trial < 8; ++trial) {
            ++seed;
            SCOPED_TRACE("seed " + std::to_string(seed) + ", n = " + std::to_string(shape.states) +
                         ", m = " + std::to_string(shape.inputs));
            Matrix<double> const A =
                lqr::scaled(lqr::test::randomMatrix(shape.states, shape.states, seed), 2.0);
            Matrix<double> const B =
                lqr::test::randomMatrix(shape.states, shape.inputs, seed + 7919);
            Matrix<double> const C =
                lqr::test::randomMatrix(shape.states, shape.states, seed + 104729);
            Matrix<double> const Q =
                sum(C.transpose() * C, lqr::scaled(lqr::identityMatrix(shape.states), 1e-3));
            double const rho = std::pow(10.0, static_cast<double>(trial % 5) - 2.0);
            Matrix<double> const R = lqr::scaled(lqr::identityMatrix(shape.inputs), rho);
            lqr::RegulatorDesign const design = lqr::designRegulator(A, B, Q, R);
            lqr::LoopMargins const m = lqr::loopMargins(lqr::stateFeedbackLoop(A, B, design.F));
            for (lqr::InputMargins const& input : m.inputs) {
                EXPECT_GE(input.phaseMarginDeg, 60.0 - 1e-9);
                EXPECT_EQ(input.gainMarginUpperDb, inf);
                EXPECT_LE(input.gainMarginLowerDb, db(0.5) + 1e-9);
                EXPECT_GT(input.delayMargin, 0.0);
            }
            EXPECT_GE(m.minReturnDifference, 1.0 - 1e-9);
            EXPECT_LE(m.minReturnDifference, 1.0 + 1e-12) << "sigma_min(I + L(j inf)) = 1";
        }
    }
}

// x' = x + u sampled with a zero-order hold at T = 2 s (a = e^T,
// b = e^T - 1), the discrete LQR of q = 1, r = 0.01 from the scalar Riccati
// equation b^2 P^2 + (r (1 - a^2) - q b^2) P - q r = 0: the loop
// F b / (z - a) has finite upper margin (1 + a) / (F b) and a phase margin
// below 60 degrees.
TEST(LoopMargins, LongSampleTimeLosesTheContinuousGuarantees)
{
    double const T = 2.0, q = 1.0, r = 0.01;
    double const a = std::exp(T), b = std::exp(T) - 1.0;
    double const beta = r * (1.0 - a * a) - q * b * b;
    double const P = (-beta + std::sqrt(beta * beta + 4.0 * b * b * q * r)) / (2.0 * b * b);
    double const F = a * b * P / (r + b * b * P);
    lqr::LoopMargins const m = lqr::loopMargins(
        lqr::stateFeedbackLoop(fromRows({{a}}), fromRows({{b}}), fromRows({{F}}), T));
    lqr::InputMargins const& input = m.inputs[0];
    expectFigure(input.gainMarginUpperDb, db((1.0 + a) / (F * b)), "upper gain margin");
    expectFigure(input.upperGainFrequency, pi / T, "its frequency");
    EXPECT_LT(input.gainMarginUpperDb, 2.0);
    EXPECT_LT(input.phaseMarginDeg, 60.0);
    EXPECT_LT(m.minReturnDifference, 1.0);
    // The closed form of the crossover: |e^{j theta} - a| = F b.
    double const k = F * b;
    double const theta = std::acos((1.0 + a * a - k * k) / (2.0 * a));
    expectFigure(input.crossoverFrequency, theta / T, "crossover");
    expectFigure(input.phaseMarginDeg,
                 180.0 - std::atan2(std::sin(theta), std::cos(theta) - a) * degrees,
                 "phase margin");
}

}  // namespace

namespace {

// The largest real part of the eigenvalues of M.
double spectralAbscissa(Matrix<double> const& M)
{
    Matrix<lqr::Complex<double>> const E = M.eigen(1e-12);
    double worst = -inf;
    for (int k = 0; k < static_cast<int>(M.rowCount()); ++k) {
        worst = std::max(worst, E(k, static_cast<int>(M.rowCount())).re);
    }
    return worst;
}

// The gain k at which the loop closed with k L turns unstable, between a
// stable and an unstable gain, by bisection on the closed loop's poles.
double criticalGain(LoopRealisation const& L, double stable, double unstable)
{
    for (int iteration = 0; iteration < 200; ++iteration) {
        double const k = 0.5 * (stable + unstable);
        if (k == stable || k == unstable) {
            break;
        }
        bool const isStable = spectralAbscissa(sum(L.A, lqr::scaled(L.B * L.C, -k))) < 0.0;
        (isStable ? stable : unstable) = k;
    }
    return 0.5 * (stable + unstable);
}

// Doyle's example ("Guaranteed margins for LQG regulators", IEEE Trans.
// Automat. Control 23, 1978): A = [1 1; 0 1], B = [0; 1], Cm = [1 0], the
// LQR gain f [1 1] and the Kalman gain d [1; 1], f = 2 + sqrt(4 + q),
// d = 2 + sqrt(4 + sigma). The observer-based loop has the separated poles,
// and its margins shrink towards none as q and sigma grow: the critical
// gains by the closed loop's own poles bound them.
TEST(LoopMargins, ObserverLoopOfDoylesExampleHasNoGuaranteedMargins)
{
    Matrix<double> const A = fromRows({{1.0, 1.0}, {0.0, 1.0}});
    Matrix<double> const B = fromRows({{0.0}, {1.0}});
    Matrix<double> const Cm = fromRows({{1.0, 0.0}});
    double previousSpan = inf;
    for (double const weight : {0.0, 10.0, 100.0, 1000.0}) {
        SCOPED_TRACE("q = sigma = " + std::to_string(weight));
        double const f = 2.0 + std::sqrt(4.0 + weight);
        Matrix<double> const F = fromRows({{f, f}});
        Matrix<double> const K = fromRows({{f}, {f}});
        lqr::ControlLaw law;
        law.Kx = F;
        law.estimator = lqr::EstimatorModel{A, B, Cm, K};
        LoopRealisation const L = lqr::loopAtInput(
            lqr::stateSpace(A, B, Matrix<double>(0, 2), Matrix<double>(0, 0)), law);
        // The closed loop's poles: those of A - B F and of A - K Cm, both
        // the roots of s^2 + (f - 2) s + 1, a fourfold pole at q = 0, whose
        // computed values scatter by eps^(1/4).
        EXPECT_LT(std::fabs(spectralAbscissa(lqr::closedLoopMatrix(L)) -
                            spectralAbscissa(sum(A, lqr::negated(B * F)))),
                  1e-3);
        lqr::InputMargins const m = lqr::loopMargins(L).inputs[0];
        ASSERT_TRUE(std::isfinite(m.gainMarginUpperDb));
        ASSERT_TRUE(std::isfinite(m.gainMarginLowerDb));
        double const upper = std::pow(10.0, m.gainMarginUpperDb / 20.0);
        double const lower = std::pow(10.0, m.gainMarginLowerDb / 20.0);
        EXPECT_NEAR(upper, criticalGain(L, 1.0, 2.0 * upper), 1e-9 * upper);
        EXPECT_NEAR(lower, criticalGain(L, 1.0, 0.5 * lower), 1e-9);
        EXPECT_LT(m.gainMarginUpperDb - m.gainMarginLowerDb, previousSpan);
        previousSpan = m.gainMarginUpperDb - m.gainMarginLowerDb;
        if (weight >= 100.0) {
            EXPECT_LT(m.gainMarginUpperDb, 1.0);
            EXPECT_LT(m.phaseMarginDeg, 60.0);
        }
    }
}

}  // namespace

namespace {

// sigma_min of a complex 2 x 2 matrix in closed form: the smaller root of
// s^4 - ||M||_F^2 s^2 + |det M|^2.
double smallestSingularValue2(Matrix<lqr::Complex<double>> const& M)
{
    double frobenius2 = 0.0;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            frobenius2 += M(i, j).squaredMagnitude();
        }
    }
    lqr::Complex<double> const det = M(0, 0) * M(1, 1) - M(0, 1) * M(1, 0);
    double const product = det.magnitude();
    // s_min^2 = |det|^2 / s_max^2, s_max^2 the larger root, without cancellation.
    double const larger =
        0.5 *
        (frobenius2 + std::sqrt(std::max(0.0, frobenius2 * frobenius2 - 4.0 * product * product)));
    return product / std::sqrt(larger);
}

// The smallest return difference of random two-input loops (stable, not
// LQR) against a dense grid of 20,000 frequencies evaluated in closed form:
// never above the grid's least value (no dip missed), and the value of the
// function at its frequency.
TEST(MinimumReturnDifference, IsTheLeastOverADenseGrid)
{
    for (std::uint32_t seed = 300; seed < 310; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        for (double const T : {0.0, 0.2}) {
            LoopRealisation const L{T > 0.0 ? lqr::scaled(lqr::test::randomMatrix(5, 5, seed), 0.4)
                                            : lqr::test::randomMatrix(5, 5, seed, -1.2),
                                    lqr::test::randomMatrix(5, 2, seed + 50),
                                    lqr::test::randomMatrix(2, 5, seed + 90), Matrix<double>(2, 2),
                                    T};
            lqr::ReturnDifferenceMinimum const ours = lqr::minimumReturnDifference(L);
            lqr::FrequencyResponse const G(L.A, L.B, L.C, L.D);
            double least = inf;
            int const points = 20000;
            for (int k = 0; k < points; ++k) {
                double const w = T > 0.0 ? (k + 0.5) * (pi / T) / points
                                         : std::pow(10.0, -3.0 + 6.0 * k / (points - 1.0));
                Matrix<lqr::Complex<double>> M = G.at(lqr::responsePoint(L, w));
                M(0, 0) += lqr::Complex<double>(1.0, 0.0);
                M(1, 1) += lqr::Complex<double>(1.0, 0.0);
                least = std::min(least, smallestSingularValue2(M));
            }
            EXPECT_LE(ours.value, least * (1.0 + 1e-12)) << "T = " << T;
            // And it is the function's value at its frequency.
            ASSERT_TRUE(std::isfinite(ours.frequency));
            Matrix<lqr::Complex<double>> M = G.at(lqr::responsePoint(L, ours.frequency));
            M(0, 0) += lqr::Complex<double>(1.0, 0.0);
            M(1, 1) += lqr::Complex<double>(1.0, 0.0);
            EXPECT_NEAR(ours.value, smallestSingularValue2(M), 1e-12 * (1.0 + ours.value))
                << "T = " << T;
        }
    }
}

}  // namespace

namespace {

// a w0^2 / (s^2 + 2 zeta w0 s + w0^2) with zeta = 1e-4: |1 + L| dips to
// about 2 zeta sqrt(1 + a) / a over a relative width of about zeta near the
// closed loop's lightly damped poles at w0 sqrt(1 + a). The minimum agrees
// with a grid of spacing 1e-8 across the dip.
TEST(MinimumReturnDifference, FindsANarrowDip)
{
    double const a = 1.0, w0 = 3.0, zeta = 1e-4;
    LoopRealisation const L =
        scalarLoop({{0.0, 1.0}, {-w0 * w0, -2.0 * zeta * w0}}, {0.0, 1.0}, {a * w0 * w0, 0.0});
    lqr::ReturnDifferenceMinimum const ours = lqr::minimumReturnDifference(L);
    double const dip = w0 * std::sqrt(1.0 + a);
    double least = inf;
    for (int k = -100000; k <= 100000; ++k) {
        double const w = dip * (1.0 + 1e-8 * k);
        double const re = w0 * w0 * (1.0 + a) - w * w, im = 2.0 * zeta * w0 * w;
        double const reOpen = w0 * w0 - w * w;
        least = std::min(least, std::sqrt((re * re + im * im) / (reOpen * reOpen + im * im)));
    }
    EXPECT_LE(ours.value, least * (1.0 + 1e-12));
    EXPECT_GE(ours.value, least * (1.0 - 1e-6));
    EXPECT_NEAR(ours.frequency, dip, 1e-4 * dip);
}

}  // namespace

namespace {

// The loop does not change when the states change their units, x = D x~:
// (D^-1 A D, D^-1 B, F D) is the same loop. Every example's margins stay
// the same under scales of 10^-3 to 10^3 per state.
TEST(LoopMargins, DoNotDependOnTheUnitsOfTheStates)
{
    for (char const* file : {"aircraft_longitudinal", "aircraft_pitch", "boeing747_lateral",
                             "cart_pole", "dc_motor_speed", "double_integrator"}) {
        SCOPED_TRACE(file);
        lqr::app::DesignProblem const p =
            lqr::app::readDesignFile(std::string(AIRCRAFT_LQR_EXAMPLES) + "/" + file + ".toml");
        Matrix<double> const F = lqr::designRegulator(p.A, p.B, p.Q, p.R).F;
        lqr::LoopMargins const reference = lqr::loopMargins(lqr::stateFeedbackLoop(p.A, p.B, F));
        unsigned const n = p.A.rowCount();
        std::mt19937 generator(17);
        for (int trial = 0; trial < 3; ++trial) {
            std::vector<double> d(n);
            for (double& di : d) {
                di = std::pow(10.0, std::uniform_real_distribution<double>(-3.0, 3.0)(generator));
            }
            Matrix<double> A(n, n), B(n, p.B.columnCount()), Fs(F.rowCount(), n);
            for (unsigned i = 0; i < n; ++i) {
                for (unsigned j = 0; j < n; ++j) {
                    A(static_cast<int>(i), static_cast<int>(j)) =
                        p.A(static_cast<int>(i), static_cast<int>(j)) * d[j] / d[i];
                }
                for (unsigned j = 0; j < p.B.columnCount(); ++j) {
                    B(static_cast<int>(i), static_cast<int>(j)) =
                        p.B(static_cast<int>(i), static_cast<int>(j)) / d[i];
                    Fs(static_cast<int>(j), static_cast<int>(i)) =
                        F(static_cast<int>(j), static_cast<int>(i)) * d[i];
                }
            }
            lqr::LoopMargins const scaledMargins =
                lqr::loopMargins(lqr::stateFeedbackLoop(A, B, Fs));
            ASSERT_EQ(scaledMargins.inputs.size(), reference.inputs.size());
            for (std::size_t i = 0; i < reference.inputs.size(); ++i) {
                lqr::InputMargins const& a = scaledMargins.inputs[i];
                lqr::InputMargins const& b = reference.inputs[i];
                double const tolerance = 1e-8;
                for (auto const& [x, y, what] :
                     {std::tuple{a.gainMarginLowerDb, b.gainMarginLowerDb, "lower"},
                      std::tuple{a.gainMarginUpperDb, b.gainMarginUpperDb, "upper"},
                      std::tuple{a.phaseMarginDeg, b.phaseMarginDeg, "phase margin"},
                      std::tuple{a.crossoverFrequency, b.crossoverFrequency, "crossover"},
                      std::tuple{a.delayMargin, b.delayMargin, "delay margin"}}) {
                    if (std::isfinite(y)) {
                        EXPECT_NEAR(x, y, tolerance * (1.0 + std::fabs(y))) << what;
                    } else {
                        EXPECT_EQ(std::isnan(x), std::isnan(y)) << what;
                        if (!std::isnan(y)) {
                            EXPECT_EQ(x, y) << what;
                        }
                    }
                }
            }
            EXPECT_NEAR(scaledMargins.minReturnDifference, reference.minReturnDifference, 1e-8);
        }
    }
}

}  // namespace

namespace {

// Random loops, not LQR designs: wherever the gain margins put the bounds of
// the stable gains, the closed loop with k L is stable just inside them and
// unstable just outside, by its own poles; an infinite margin leaves it
// stable at gains of 10^-6 to 10^6 on its side.
TEST(ScalarLoopMargins, BoundTheStableGainsOfRandomLoops)
{
    int judged = 0;
    int finiteBounds = 0;
    for (std::uint32_t seed = 500; seed < 700; ++seed) {
        unsigned const n = 2 + seed % 5;
        // Open loops stable and unstable by turns.
        double const shift = seed % 2 == 0 ? -0.8 : 0.3;
        LoopRealisation L{lqr::scaled(lqr::test::randomMatrix(n, n, seed, shift), 2.0),
                          lqr::test::randomMatrix(n, 1, seed + 1000),
                          lqr::scaled(lqr::test::randomMatrix(1, n, seed + 2000), 4.0),
                          Matrix<double>(1, 1), 0.0};
        auto const stableAt = [&](double k) {
            return spectralAbscissa(sum(L.A, lqr::scaled(L.B * L.C, -k))) < 0.0;
        };
        if (!stableAt(1.0)) {
            continue;
        }
        ++judged;
        SCOPED_TRACE("seed " + std::to_string(seed));
        lqr::InputMargins const m = lqr::scalarLoopMargins(L);
        double const delta = 1e-7;
        if (std::isfinite(m.gainMarginUpperDb)) {
            ++finiteBounds;
            double const k = std::pow(10.0, m.gainMarginUpperDb / 20.0);
            EXPECT_TRUE(stableAt(k * (1.0 - delta)));
            EXPECT_FALSE(stableAt(k * (1.0 + delta)));
        } else {
            for (double const k : {10.0, 1e3, 1e6}) {
                EXPECT_TRUE(stableAt(k)) << "k = " << k;
            }
        }
        if (std::isfinite(m.gainMarginLowerDb)) {
            ++finiteBounds;
            double const k = std::pow(10.0, m.gainMarginLowerDb / 20.0);
            EXPECT_TRUE(stableAt(k * (1.0 + delta)));
            EXPECT_FALSE(stableAt(k * (1.0 - delta)));
        } else {
            for (double const k : {0.1, 1e-3, 1e-6}) {
                EXPECT_TRUE(stableAt(k)) << "k = " << k;
            }
        }
    }
    // The seeds give loops of every kind.
    EXPECT_GE(judged, 20);
    EXPECT_GE(finiteBounds, 10);
}

}  // namespace
