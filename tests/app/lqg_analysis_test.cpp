// The analysis of observer-based loops whose matrix in [x; xh] is
// ill-conditioned (a fast estimator beside the regulator's poles). Before,
// the closed loop's modes came from that matrix, where an eigen solver
// (LAPACK's as well) puts a pole a percent off, and the margins from its
// realisation were off by 1e-4; now the loop is analysed in the separated
// states of its estimation error. A loop that barely holds gets its margins;
// one whose response the analysis cannot bound to working precision is
// refused with the bound.
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/design_file/design_file.hpp"
#include "app/pipeline/pipeline.hpp"
#include "design/design_error.hpp"
#include "matrix/eigen_decomposition.hpp"
#include "matrix/matrix.hpp"
#include "support/thrown_text.hpp"

namespace {

using lqr::Complex;
using lqr::Matrix;
using Cx = std::complex<double>;

std::string lqgFile(std::string const& plant, std::string const& measured, std::string const& q,
                    std::string const& rn)
{
    return plant + "[weights]\nQ = [[" + q + ", 0.0], [0.0, " + q + "]]\nR = [[1.0]]\n" +
           "[estimator]\nmeasured = " + measured + "\nQn = [[1.0, 0.0], [0.0, 1.0]]\nRn = [[" + rn +
           "]]\n" + "[simulation]\nstep = 0.01\nduration = 0.1\nx0 = [1.0, 1.0]\n";
}

// (s I - M)^-1 v for a 2 x 2 M, by its adjugate.
std::vector<Cx> solve2(Matrix<double> const& M, Cx const s, std::vector<Cx> const& v)
{
    Cx const a = s - M(0, 0);
    Cx const b = -M(0, 1);
    Cx const c = -M(1, 0);
    Cx const d = s - M(1, 1);
    Cx const det = a * d - b * c;
    return {(d * v[0] - b * v[1]) / det, (a * v[1] - c * v[0]) / det};
}

// L(s) = F (s I - Ac)^-1 L C_m (s I - A)^-1 B of the observer-based loop
// broken at its single input, Ac = A - B F - L C_m: a direct evaluation of
// the two transfer functions, apart from the analysis's form.
Cx loopAt(lqr::app::DesignResult const& r, Cx const s)
{
    Matrix<double> const& A = r.plant.system.A;
    Matrix<double> const& B = r.plant.system.B;
    Matrix<double> const F = r.regulator->F();
    Matrix<double> const& L = r.estimator->design.L;
    Matrix<double> const& Cm = r.problem.estimator->Cm;
    Matrix<double> const Ac = lqr::difference(lqr::difference(A, B * F), L * Cm);
    std::vector<Cx> const x = solve2(A, s, {B(0, 0), B(1, 0)});
    Cx const y = Cm(0, 0) * x[0] + Cm(0, 1) * x[1];
    std::vector<Cx> const z = solve2(Ac, s, {L(0, 0) * y, L(1, 0) * y});
    return F(0, 0) * z[0] + F(0, 1) * z[1];
}

std::string const seed38Plant =
    "[plant]\nA = [[0.7593538830989304, 0.1377987813097479], "
    "[0.26925924505770216, 0.873013908117346]]\n"
    "B = [[0.44983685037871646], [1.5266656889832608]]\n";

TEST(LqgAnalysis, IllConditionedLoopHasTheSeparatedPolesAndItsMargins)
{
    lqr::app::DesignResult const r = lqr::app::designAndRun(lqr::app::parseDesignFile(
        lqgFile(seed38Plant, "[[-1.1608334311310757, 0.9005140274240454]]", "0.2239112808894495",
                "1.0718519690268139e-11"),
        "lqg.toml"));
    Matrix<double> const& A = r.plant.system.A;
    Matrix<double> const F = r.regulator->F();
    // The modes: the regulator's and the estimator's poles, each block's
    // eigenvalues on its own (0.2 % off before for the pole near -1.254).
    std::vector<Complex<double>> expected =
        lqr::eigenvaluesOf(lqr::difference(A, r.plant.system.B * F));
    for (Complex<double> const& z :
         lqr::eigenvaluesOf(lqr::difference(A, r.estimator->design.L * r.problem.estimator->Cm))) {
        expected.push_back(z);
    }
    std::vector<lqr::Mode> const& modes = r.analysis.closedLoop;
    ASSERT_EQ(modes.size(), expected.size());
    std::vector<bool> used(expected.size(), false);
    for (lqr::Mode const& mode : modes) {
        std::size_t match = expected.size();
        double nearest = INFINITY;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            double const d =
                std::hypot(mode.pole.re - expected[k].re, mode.pole.im - expected[k].im);
            if (!used[k] && d < nearest) {
                nearest = d;
                match = k;
            }
        }
        ASSERT_LT(match, expected.size());
        used[match] = true;
        // The estimator's slow pole has a condition number near 1e7: its
        // eigenvalue is -1.02984518015 (mpmath, of A - L C_m with the
        // design's L), the block's -1.0298451772, A - L C_m's own -1.029845160.
        EXPECT_LE(nearest, 1e-7 * std::hypot(expected[match].re, expected[match].im))
            << "pole " << mode.pole.re << " against " << expected[match].re;
    }
    // The margins against the loop's transfer function evaluated at 50
    // digits (mpmath, with the design's F and L): the lower gain margin at
    // w = 0, -1 / L(0), is -0.0758434983656 dB; at the crossover
    // 0.276015632882 rad/s the phase margin 180 + arg L is 0.511054828901
    // deg; the upper gain margin 0.0837695762780 dB at 0.627834102262 rad/s.
    // Before: -0.07585390, 0.51107568 and 0.08376290. The direct evaluation
    // in doubles here holds |L| = 1 at the crossover to its own 1e-7.
    ASSERT_TRUE(r.analysis.margins.has_value());
    lqr::InputMargins const& m = r.analysis.margins->inputs.at(0);
    EXPECT_EQ(m.lowerGainFrequency, 0.0);
    EXPECT_NEAR(m.gainMarginLowerDb, -0.0758434983656, 1e-8 * 0.0758);
    EXPECT_NEAR(m.phaseMarginDeg, 0.511054828901, 1e-8 * 0.511);
    EXPECT_NEAR(m.crossoverFrequency, 0.276015632882, 1e-8 * 0.276);
    EXPECT_NEAR(m.gainMarginUpperDb, 0.0837695762780, 1e-8 * 0.0838);
    EXPECT_NEAR(m.upperGainFrequency, 0.627834102262, 1e-8 * 0.628);
    EXPECT_NEAR(std::abs(loopAt(r, Cx(0.0, m.crossoverFrequency))), 1.0, 1e-7);
}

// Whether the observer-based loop [x; xh] with the gain k inserted at the
// plant's single input is stable, by its own poles.
bool stableWithGain(lqr::app::DesignResult const& r, double const k)
{
    Matrix<double> const& A = r.plant.system.A;
    Matrix<double> const& B = r.plant.system.B;
    Matrix<double> const F = r.regulator->F();
    Matrix<double> const& L = r.estimator->design.L;
    Matrix<double> const LC = L * r.problem.estimator->Cm;
    Matrix<double> const BF = B * F;
    int const n = static_cast<int>(A.rowCount());
    Matrix<double> M(2 * A.rowCount(), 2 * A.rowCount());
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            M(i, j) = A(i, j);
            M(i, n + j) = -k * BF(i, j);
            M(n + i, j) = LC(i, j);
            M(n + i, n + j) = A(i, j) - BF(i, j) - LC(i, j);
        }
    }
    for (Complex<double> const& z : lqr::eigenvaluesOf(M)) {
        if (!(z.re < 0.0)) {
            return false;
        }
    }
    return true;
}

// A loop that barely holds (plant poles near 5.7e-6, 8051 and 9447, three
// measurements): its margins are a fraction of a dB, and the analysis
// bounds its response to well within a percent. Before, the bound (for a
// perturbation of 64 (n + 1) eps of the loop's scale) was 5 % at w = 0 and
// the loop was refused as beyond working precision, where a solve in
// doubles is right to 3e-7. Against the loop's transfer function at 50
// digits (mpmath, with the design's F and L): the lower gain margin
// -0.0698648744306108 dB at 2945.495242692891 rad/s, the upper
// 0.00042476552459724 dB at 4.848737187579511 rad/s, the phase margin
// -0.0275057013287742 deg; and against the loop's poles with the gain
// inserted.
TEST(LqgAnalysis, LoopThatBarelyHoldsHasItsMargins)
{
    std::string const file =
        "[plant]\n"
        "A = [[9742.808911806804, -1834.9999299221772, -612.6929308615977], "
        "[972.7559757650471, -826.046681894988, -986.0759228269982], "
        "[-164.57735341217722, 5988.123974119528, 8581.39990568751]]\n"
        "B = [[0.03300010398406011], [-1.4253489608701877], [0.33281361313804664]]\n"
        "[weights]\n"
        "Q = [[0.530770766611035, 0.0, 0.0], [0.0, 0.530770766611035, 0.0], "
        "[0.0, 0.0, 0.530770766611035]]\n"
        "R = [[1.0]]\n"
        "[simulation]\nx0 = [1.0, 1.0, 1.0]\nstep = 0.01\nduration = 0.1\n"
        "[estimator]\n"
        "measured = [[-0.1255920840343272, 0.6691532407894528, 1.2188436051712233], "
        "[0.3829295827134724, -0.8757211434228455, -1.5143186317046384], "
        "[1.7533841175163727, -0.11129219318751944, -0.6885649476343216]]\n"
        "Qn = [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]]\n"
        "Rn = [[0.0019454299383781558, 0.0, 0.0], [0.0, 0.0019454299383781558, 0.0], "
        "[0.0, 0.0, 0.0019454299383781558]]\n";
    lqr::app::DesignResult const r =
        lqr::app::designAndRun(lqr::app::parseDesignFile(file, "fragile.toml"));
    ASSERT_TRUE(r.analysis.margins.has_value());
    lqr::InputMargins const& m = r.analysis.margins->inputs.at(0);
    EXPECT_NEAR(m.gainMarginLowerDb, -0.0698648744306108, 1e-8 * 0.0699);
    EXPECT_NEAR(m.lowerGainFrequency, 2945.495242692891, 1e-8 * 2945.5);
    EXPECT_NEAR(m.gainMarginUpperDb, 0.00042476552459724, 1e-8 * 0.000425);
    EXPECT_NEAR(m.upperGainFrequency, 4.848737187579511, 1e-8 * 4.85);
    EXPECT_NEAR(m.phaseMarginDeg, -0.0275057013287742, 1e-8 * 0.0275);
    double const lower = std::pow(10.0, m.gainMarginLowerDb / 20.0);
    double const upper = std::pow(10.0, m.gainMarginUpperDb / 20.0);
    EXPECT_TRUE(stableWithGain(r, 1.0));
    EXPECT_TRUE(stableWithGain(r, lower * (1.0 + 1e-7)));
    EXPECT_FALSE(stableWithGain(r, lower * (1.0 - 1e-7)));
    EXPECT_TRUE(stableWithGain(r, upper * (1.0 - 1e-9)));
    EXPECT_FALSE(stableWithGain(r, upper * (1.0 + 1e-9)));
}

// Rn = 1e-30: the estimator's poles near -1e15 and -sqrt(1.25). The loop's
// response at w = 0 (L(0) = -0.352444) is bounded only to 4.7e6 by the
// analysis, which can tell neither a pole there nor the critical gain, and
// says so; before it was refused as "not stable" (its matrix in [x; xh] has
// an eigenvalue 0), and in the separated states alone it would have given
// no upper gain margin where the true one is 9.06 dB.
TEST(LqgAnalysis, LoopBeyondWorkingPrecisionIsRefusedWithItsBound)
{
    std::string const file =
        lqgFile("[plant]\nA = [[0.0, 1.0], [-2.0, -0.5]]\nB = [[0.0], [1.0]]\n", "[[1.0, 0.0]]",
                "1.0", "1e-30");
    std::string const text = lqr::test::thrownText<lqr::DesignError>(
        [&] { lqr::app::designAndRun(lqr::app::parseDesignFile(file, "lqg.toml")); });
    EXPECT_EQ(text.rfind("the loop margins: the loop's response at input 1 at 0 rad/s cannot be "
                         "computed to working precision (its bound ",
                         0),
              0u)
        << text;
}

}  // namespace
