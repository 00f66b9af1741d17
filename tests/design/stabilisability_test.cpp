// uncontrollableUnstableMode: stabilisable plants (controllable ones, and
// ones whose uncontrollable modes decay) give nothing; an uncontrollable
// real mode, an uncontrollable complex pair in the right half-plane or on
// the imaginary axis is found and returned; the two tolerances, the
// imaginary axis's margin and the rank's, on either side.
#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "app/built_in/aircraft_model.hpp"
#include "design/stabilisability.hpp"
#include "matrix/matrix.hpp"
#include "support/matrix_test_support.hpp"
#include "support/named_cases.hpp"

namespace {

using lqr::Complex;
using lqr::Matrix;
using lqr::uncontrollableUnstableMode;
using lqr::test::caseName;
using lqr::test::elementsOf;
using lqr::test::matrixOf;
using lqr::test::PrintTo;
using C = Complex<double>;

struct ModeCase {
    char const* name;
    unsigned n;
    unsigned m;
    std::vector<double> a;
    std::vector<double> b;  // n x m
    std::optional<C> mode;  // nothing for a stabilisable pair
};

class UncontrollableMode : public testing::TestWithParam<ModeCase> {};

TEST_P(UncontrollableMode, IsFoundExactlyWhenThePlantIsNotStabilisable)
{
    ModeCase const& c = GetParam();
    Matrix<double> const A = matrixOf<double>(c.n, c.n, c.a);
    Matrix<double> const B = matrixOf<double>(c.n, c.m, c.b);
    std::optional<C> const got = uncontrollableUnstableMode(A, B);
    ASSERT_EQ(got.has_value(), c.mode.has_value())
        << (got ? "found " : "nothing found") << (got ? got->re : 0.0) << " + "
        << (got ? got->im : 0.0) << "i";
    if (c.mode) {
        double const tolerance = 1e-12 * std::fmax(1.0, c.mode->magnitude());
        EXPECT_NEAR(got->re, c.mode->re, tolerance);
        EXPECT_NEAR(got->im, c.mode->im, tolerance);
    }
    EXPECT_EQ(elementsOf(A), c.a);
    EXPECT_EQ(elementsOf(B), c.b);
}

INSTANTIATE_TEST_SUITE_P(
    Stabilisable, UncontrollableMode,
    testing::Values(
        ModeCase{"doubleIntegrator", 2, 1, {0, 1, 0, 0}, {0, 1}, std::nullopt},
        ModeCase{"controllableUnstable", 2, 1, {1, 1, 0, 2}, {0, 1}, std::nullopt},
        ModeCase{"controllablePair", 2, 1, {1, 2, -2, 1}, {0, 1}, std::nullopt},
        // The mode -1 is not reached, but decays.
        ModeCase{"uncontrollableButStable", 2, 1, {-1, 0, 0, 2}, {0, 1}, std::nullopt},
        ModeCase{"uncontrollableStablePair",
                 3,
                 1,
                 {-1, 2, 0, -2, -1, 0, 0, 0, 1},
                 {0, 0, 1},
                 std::nullopt},
        ModeCase{"stablePlantWithoutInput", 2, 1, {-1, 5, 0, -2}, {0, 0}, std::nullopt},
        ModeCase{"twoInputs", 3, 2, {1, 0, 0, 0, 2, 0, 0, 0, 3}, {1, 0, 1, 0, 0, 1}, std::nullopt}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    NotStabilisable, UncontrollableMode,
    testing::Values(
        ModeCase{"unstableReal", 2, 1, {2, 0, 0, -1}, {0, 1}, C{2}},
        // x0' = x0 whatever x1 and u do.
        ModeCase{"unstableCoupled", 2, 1, {1, 0, 1, -1}, {0, 1}, C{1}},
        // On the imaginary axis: not decaying either.
        ModeCase{"atZero", 2, 1, {0, 0, 0, -1}, {0, 1}, C{0}},
        // The pair 1 +- 2i; the one with the positive imaginary part is
        // returned.
        ModeCase{"unstablePair", 3, 1, {1, 2, 0, -2, 1, 0, 0, 0, -1}, {0, 0, 1}, C(1, 2)},
        ModeCase{"pairOnTheAxis", 3, 1, {0, 1, 0, -1, 0, 0, 0, 0, -1}, {0, 0, 1}, C(0, 1)},
        ModeCase{"noInputAtAll", 2, 1, {-1, 0, 0, 0.5}, {0, 0}, C{0.5}},
        ModeCase{"secondOfTwoInputsMissing",
                 3,
                 2,
                 {1, 0, 0, 0, 2, 0, 0, 0, 3},
                 {1, 0, 0, 0, 0, 1},
                 C{2}}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Tolerances, UncontrollableMode,
    testing::Values(
        // ||A|| is about 1: -1e-15 lies within the margin 10 n eps ||A|| =
        // 4.4e-15 of the axis (that of the stability check) and counts as on
        // it, -1e-13 does not.
        ModeCase{"withinTheAxisMargin", 2, 1, {-1e-15, 0, 0, -1}, {0, 1}, C{-1e-15}},
        ModeCase{"beyondTheAxisMargin", 2, 1, {-1e-13, 0, 0, -1}, {0, 1}, std::nullopt},
        // A = V diag(2, -1) V' for the rotation V by 45 degrees, B = [d - 1; d + 1]: the
        // mode 2 (left eigenvector [1, 1]) is reached by w'B = 2 d against terms of size
        // 2, in any units of the states. [A - 2 I, B] has the pivoted R diagonal
        // (2.1, 1.4 d): d against the rank tolerance 1e-10.
        ModeCase{
            "belowTheRankTolerance", 2, 1, {0.5, 1.5, 1.5, 0.5}, {-1 + 1e-12, 1 + 1e-12}, C{2}},
        ModeCase{"aboveTheRankTolerance",
                 2,
                 1,
                 {0.5, 1.5, 1.5, 0.5},
                 {-1 + 1e-9, 1 + 1e-9},
                 std::nullopt},
        // The mode 2 is reached through b0 = 1e-12 alone, nothing cancels: in the units
        // x~0 = 1e-12 x0 it is reached through 1, and a decision cannot depend on units.
        ModeCase{"reachedThroughASmallEntry", 2, 1, {2, 0, 0, -1}, {1e-12, 1}, std::nullopt}),
    caseName);

// The integrator x1' = x2 beside a fast mode x2' = -a x2 + u: the mode 0 is reached
// through the coupling 1 against the fast mode's a (the left null vector of A is
// [1, 1/a]), for every a up to the largest double: in the units x2 = a x~2 the plant is
// [[0, a], [0, -a]] with B = [0; 1/a], whose coupling has the fast mode's size.
TEST(UncontrollableMode, AnIntegratorBesideAFastModeIsReached)
{
    for (double const a : {1e8, 1e10, 1e30, 1e100, 1e200, 1e308}) {
        EXPECT_FALSE(uncontrollableUnstableMode(matrixOf<double>(2, 2, {0, 1, 0, -a}),
                                                matrixOf<double>(2, 1, {0, 1})))
            << a;
    }
}

TEST(UncontrollableMode, BuiltInAircraftIsStabilisable)
{
    EXPECT_FALSE(
        uncontrollableUnstableMode(lqr::aircraft::systemMatrix(), lqr::aircraft::inputMatrix())
            .has_value());
}

TEST(UncontrollableMode, EmptyPlantIsStabilisable)
{
    EXPECT_FALSE(uncontrollableUnstableMode(Matrix<double>(0, 0), Matrix<double>(0, 1)));
}

// Modes on the axis that Q does not see: only those on the axis count (an
// unstable unseen mode leaves the Hamiltonian off the axis), and a seen one
// does not.
TEST(UnobservableAxisMode, IsAModeOnTheAxisThatTheWeightDoesNotSee)
{
    Matrix<double> const oscillator = matrixOf<double>(3, 3, {0, 1, 0, -1, 0, 0, 0, 0, -1});
    Matrix<double> const seesThird = matrixOf<double>(3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 1});
    std::optional<C> const unseen = lqr::unobservableAxisMode(oscillator, seesThird);
    ASSERT_TRUE(unseen.has_value());
    EXPECT_NEAR(unseen->re, 0.0, 1e-15);
    EXPECT_NEAR(unseen->im, 1.0, 1e-15);
    EXPECT_FALSE(lqr::unobservableAxisMode(oscillator, lqr::identityMatrix(3)));
    EXPECT_FALSE(lqr::unobservableAxisMode(matrixOf<double>(1, 1, {1}), Matrix<double>(1, 1)));
    EXPECT_EQ(lqr::unobservableAxisMode(Matrix<double>(1, 1), Matrix<double>(1, 1)), C(0.0, 0.0));
}

}  // namespace
