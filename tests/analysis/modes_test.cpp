// Modes against closed forms: a damped oscillator, an integrator, an
// unstable pole, discrete poles through ln(z) / T; the dominant states do
// not depend on the units of the states; a defective eigenvalue falls back
// to the eigenvector's own components.
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/modes.hpp"
#include "matrix/matrix.hpp"
#include "support/random_matrices.hpp"

namespace {

using lqr::Matrix;

constexpr double inf = std::numeric_limits<double>::infinity();

struct ExpectedMode {
    double wn;
    double zeta;
    double timeConstant;
};

struct ModeCase {
    std::string name;
    std::vector<std::vector<double>> A;
    double sampleTime;
    std::vector<ExpectedMode> expected;  // in the order of increasing wn
};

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

void expectFigure(double actual, double expected, char const* what)
{
    if (std::isinf(expected)) {
        EXPECT_EQ(actual, expected) << what;
    } else {
        EXPECT_NEAR(actual, expected, 1e-12 * (1.0 + std::fabs(expected))) << what;
    }
}

std::vector<ModeCase> modeCases()
{
    double const wn = 3.0, zeta = 0.2, T = 0.1;
    // The discrete image of s = -zeta wn +- j wn sqrt(1 - zeta^2): z = e^{sT}.
    double const sigma = -zeta * wn, wd = wn * std::sqrt(1.0 - zeta * zeta);
    double const r = std::exp(sigma * T), c = r * std::cos(wd * T), s = r * std::sin(wd * T);
    return {
        {"damped oscillator",
         {{0.0, 1.0}, {-wn * wn, -2.0 * zeta * wn}},
         0.0,
         {{wn, zeta, 1.0 / (zeta * wn)}, {wn, zeta, 1.0 / (zeta * wn)}}},
        {"integrator and unstable pole",
         {{0.0, 0.0}, {0.0, 0.5}},
         0.0,
         {{0.0, -1.0, inf}, {0.5, -1.0, -2.0}}},
        {"discrete oscillator",
         {{c, -s}, {s, c}},
         T,
         {{wn, zeta, 1.0 / (zeta * wn)}, {wn, zeta, 1.0 / (zeta * wn)}}},
        {"discrete negative and zero poles",
         {{-0.5, 0.0}, {0.0, 0.0}},
         T,
         // ln(-0.5) = ln 0.5 + j pi.
         {{std::hypot(std::log(0.5), std::numbers::pi) / T,
           -std::log(0.5) / std::hypot(std::log(0.5), std::numbers::pi), -T / std::log(0.5)},
          {inf, 1.0, 0.0}}},
    };
}

TEST(Modes, MatchClosedForms)
{
    for (ModeCase const& c : modeCases()) {
        SCOPED_TRACE(c.name);
        std::vector<lqr::Mode> const m = lqr::modes(fromRows(c.A), c.sampleTime);
        ASSERT_EQ(m.size(), c.expected.size());
        for (std::size_t k = 0; k < m.size(); ++k) {
            expectFigure(m[k].wn, c.expected[k].wn, "wn");
            expectFigure(m[k].zeta, c.expected[k].zeta, "zeta");
            expectFigure(m[k].timeConstant, c.expected[k].timeConstant, "time constant");
        }
    }
}

TEST(Modes, PairsListThePositiveImaginaryPartFirst)
{
    std::vector<lqr::Mode> const m = lqr::modes(fromRows({{-1.0, 2.0}, {-2.0, -1.0}}));
    ASSERT_EQ(m.size(), 2u);
    EXPECT_GT(m[0].s.im, 0.0);
    EXPECT_LT(m[1].s.im, 0.0);
}

// Scaling the states (x = D x~) changes the eigenvectors' components by the
// scales, not the participation of a state in a mode.
TEST(Modes, DominantStatesDoNotDependOnTheUnits)
{
    for (std::uint32_t seed : {31u, 32u, 33u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Matrix<double> const A = lqr::test::randomMatrix(5, 5, seed);
        std::vector<double> const scale{1.0, 1000.0, 1e-3, 30.0, 0.5};
        Matrix<double> scaledA(5, 5);
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 5; ++j) {
                scaledA(i, j) = A(i, j) * scale[static_cast<std::size_t>(j)] /
                                scale[static_cast<std::size_t>(i)];
            }
        }
        std::vector<lqr::Mode> const original = lqr::modes(A);
        std::vector<lqr::Mode> const rescaled = lqr::modes(scaledA);
        ASSERT_EQ(original.size(), rescaled.size());
        for (std::size_t k = 0; k < original.size(); ++k) {
            EXPECT_TRUE(original[k].byParticipation);
            ASSERT_EQ(original[k].dominantStates.size(), rescaled[k].dominantStates.size());
            for (std::size_t d = 0; d < original[k].dominantStates.size(); ++d) {
                EXPECT_EQ(original[k].dominantStates[d].state, rescaled[k].dominantStates[d].state);
                EXPECT_NEAR(original[k].dominantStates[d].share,
                            rescaled[k].dominantStates[d].share, 1e-8);
            }
        }
    }
}

// A state in units a million times smaller or larger (w of the aircraft's
// longitudinal plant in µft/s): its eigenvectors' components are then
// nearly parallel in the given units, yet every mode is simple, and its
// participation, with the states it names, is that of unit scale.
TEST(Modes, ModesStaySimpleInUnitsAMillionApart)
{
    Matrix<double> const A = fromRows({{-0.00643, 0.0263, -32.18, 0.0},
                                       {-0.0941, -0.624, 0.0, 830.0},
                                       {0.0, 0.0, 0.0, 1.0},
                                       {-0.000222, -0.00153, 0.0, -0.668}});
    std::vector<lqr::Mode> const original = lqr::modes(A);
    for (std::vector<double> const& scale :
         std::vector<std::vector<double>>{{1.0, 1e6, 1.0, 1.0},
                                          {1.0, 1e-6, 1.0, 1.0},
                                          {1e6, 1.0, 1e-6, 1.0},
                                          {1e-3, 1e3, 1e6, 1e-6}}) {
        SCOPED_TRACE(::testing::PrintToString(scale));
        Matrix<double> scaledA(4, 4);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                scaledA(i, j) = scale[static_cast<std::size_t>(i)] * A(i, j) /
                                scale[static_cast<std::size_t>(j)];
            }
        }
        std::vector<lqr::Mode> const rescaled = lqr::modes(scaledA);
        ASSERT_EQ(original.size(), rescaled.size());
        for (std::size_t k = 0; k < original.size(); ++k) {
            EXPECT_TRUE(original[k].byParticipation);
            EXPECT_TRUE(rescaled[k].byParticipation) << "mode " << k;
            ASSERT_EQ(original[k].dominantStates.size(), rescaled[k].dominantStates.size());
            for (std::size_t d = 0; d < original[k].dominantStates.size(); ++d) {
                EXPECT_EQ(original[k].dominantStates[d].state, rescaled[k].dominantStates[d].state);
                EXPECT_NEAR(original[k].dominantStates[d].share,
                            rescaled[k].dominantStates[d].share, 1e-8);
            }
        }
    }
}

TEST(Modes, SharesOfASimpleModeAreItsParticipation)
{
    // Upper triangular [-1 1; 0 -2]: v1 = e1, w1 = (1, 1): state 0 alone in
    // the mode at -1; v2 = (1, -1), w2 = (0, -1): state 1 alone in the mode at -2.
    std::vector<lqr::Mode> const m = lqr::modes(fromRows({{-1.0, 1.0}, {0.0, -2.0}}));
    ASSERT_EQ(m.size(), 2u);
    ASSERT_EQ(m[0].dominantStates.size(), 1u);
    EXPECT_EQ(m[0].dominantStates[0].state, 0u);
    EXPECT_DOUBLE_EQ(m[0].dominantStates[0].share, 1.0);
    ASSERT_EQ(m[1].dominantStates.size(), 1u);
    EXPECT_EQ(m[1].dominantStates[0].state, 1u);
    EXPECT_DOUBLE_EQ(m[1].dominantStates[0].share, 1.0);
}

TEST(Modes, DefectiveEigenvalueFallsBackToTheEigenvector)
{
    // The double integrator: one eigenvector, e1, for the double zero.
    std::vector<lqr::Mode> const m = lqr::modes(fromRows({{0.0, 1.0}, {0.0, 0.0}}));
    ASSERT_EQ(m.size(), 2u);
    for (lqr::Mode const& mode : m) {
        EXPECT_FALSE(mode.byParticipation);
        ASSERT_EQ(mode.dominantStates.size(), 1u);
        EXPECT_EQ(mode.dominantStates[0].state, 0u);
        EXPECT_EQ(mode.wn, 0.0);
        EXPECT_EQ(mode.zeta, -1.0);
    }
}

}  // namespace
