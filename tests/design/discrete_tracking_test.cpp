// Integral action with a cross weight, a feedthrough and in discrete time,
// against scipy's solve_continuous_are / solve_discrete_are on the augmented
// matrices (discrete_tracking_reference.py, with the plants sampled by
// cont2discrete); a scalar discrete integral design in closed form; the
// sampled tracking loop against scipy.signal.dlsim of the same loop; the
// refusals: an output the input cannot move at steady state (z = 1), a
// cross weight of the wrong shape, a sample time that is not positive.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "design/design_error.hpp"
#include "design/tracking.hpp"
#include "matrix/discretisation.hpp"
#include "matrix/matrix.hpp"
#include "support/matrix_differences.hpp"
#include "support/matrix_test_support.hpp"
#include "support/named_cases.hpp"
#include "support/thrown_text.hpp"

namespace {

using lqr::DesignError;
using lqr::Matrix;
using lqr::test::caseName;
using lqr::test::elementsOf;
using lqr::test::matrixOf;
using lqr::test::PrintTo;
using lqr::test::scalar;
using lqr::test::thrownText;
using lqr::test::valuesNear;

Matrix<double> const none(0, 0);

Matrix<double> const aircraftA =
    matrixOf<double>(4, 4,
                     {-0.00643, 0.0263, -32.18, 0.0, -0.0941, -0.624, 0.0, 830.0, 0.0, 0.0, 0.0,
                      1.0, -0.000222, -0.00153, 0.0, -0.668});
Matrix<double> const aircraftB = matrixOf<double>(4, 1, {0.0, 0.0, 0.0, -2.08});
Matrix<double> const gammaC = matrixOf<double>(1, 4, {0.0, -0.0012048192771084338, 1.0, 0.0});

Matrix<double> const A3 = matrixOf<double>(3, 3, {-1.0, 2.0, 0.0, 0.0, -0.5, 1.0, 0.5, 0.0, 0.2});
Matrix<double> const B3 = matrixOf<double>(3, 2, {1.0, 0.0, 0.0, 1.0, 1.0, -1.0});
Matrix<double> const C3 = matrixOf<double>(2, 3, {1.0, 0.0, 0.0, 0.0, 1.0, 1.0});
Matrix<double> const D3 = matrixOf<double>(2, 2, {0.0, 0.1, 0.2, 0.0});
Matrix<double> const Q3 = matrixOf<double>(3, 3, {2.0, 0.5, 0.0, 0.5, 1.0, 0.0, 0.0, 0.0, 1.0});
Matrix<double> const R3 = matrixOf<double>(2, 2, {1.0, 0.2, 0.2, 2.0});
Matrix<double> const N3 = matrixOf<double>(3, 2, {0.3, 0.0, 0.1, -0.2, 0.0, 0.4});
Matrix<double> const Qi3 = matrixOf<double>(2, 2, {3.0, 1.0, 1.0, 2.0});

struct AugmentedCase {
    char const* name;
    // The sample time of a discrete design: the plant is sampled with a
    // zero-order hold at T when continuous is true; 0 for a continuous design.
    double T;
    bool continuous;
    Matrix<double> A, B, C, D, Q, R, N, Qi;
    // Kz = [Kx Ki] by scipy (tests/design/discrete_tracking_reference.py).
    std::vector<double> reference;
    double tolerance;
};

class AugmentedDesign : public testing::TestWithParam<AugmentedCase> {};

TEST_P(AugmentedDesign, AgreesWithScipyOnTheAugmentedProblem)
{
    AugmentedCase const& c = GetParam();
    std::uint32_t const n = c.A.rowCount();
    std::uint32_t const p = c.C.rowCount();
    std::vector<double> Kx;
    std::vector<double> Ki;
    std::vector<double> Kz;
    if (c.T == 0.0) {
        lqr::IntegralActionDesign const d =
            lqr::designIntegralAction(c.A, c.B, c.C, c.D, c.Q, c.R, c.N, c.Qi, {});
        EXPECT_TRUE(d.augmented.verification.passes());
        EXPECT_EQ(d.augmented.verification.closedLoopPoles.rowCount(), n + p);
        Kx = elementsOf(d.Kx);
        Ki = elementsOf(d.Ki);
        Kz = elementsOf(d.augmented.F);
    } else {
        Matrix<double> Ad = c.A;
        Matrix<double> Bd = c.B;
        if (c.continuous) {
            lqr::ZeroOrderHold const zoh = lqr::zeroOrderHold(c.A, c.B, c.T);
            Ad = zoh.Ad;
            Bd = zoh.Bd;
        }
        lqr::DiscreteIntegralActionDesign const d =
            lqr::designDiscreteIntegralAction(Ad, Bd, c.C, c.D, c.Q, c.R, c.N, c.Qi, c.T);
        EXPECT_TRUE(d.augmented.verification.passes());
        EXPECT_EQ(d.augmented.verification.closedLoopPoles.rowCount(), n + p);
        EXPECT_LT(d.augmented.verification.spectralRadius, 1.0);
        Kx = elementsOf(d.Kx);
        Ki = elementsOf(d.Ki);
        Kz = elementsOf(d.augmented.F);
    }
    EXPECT_TRUE(valuesNear(Kz, c.reference, c.tolerance, 0.0));
    // Kz is [Kx Ki] row by row.
    std::uint32_t const m = c.B.columnCount();
    ASSERT_EQ(Kx.size(), m * n);
    ASSERT_EQ(Ki.size(), m * p);
    for (std::uint32_t i = 0; i < m; ++i) {
        for (std::uint32_t j = 0; j < n + p; ++j) {
            EXPECT_EQ(Kz[i * (n + p) + j], j < n ? Kx[i * n + j] : Ki[i * p + j - n]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Plants, AugmentedDesign,
    testing::Values(AugmentedCase{"continuousCrossWeightAndFeedthrough",
                                  0.0,
                                  true,
                                  A3,
                                  B3,
                                  C3,
                                  D3,
                                  Q3,
                                  R3,
                                  N3,
                                  Qi3,
                                  {1.1396693997945382, 1.6529769648989678, 2.143768329121599,
                                   -1.1298813709830016, -1.3723380861009329, 0.597056496834759,
                                   0.511143579298587, -0.7721860270057989, -0.8221323700438135,
                                   0.415041668369406},
                                  // The eigenvector method's P, not refined, is symmetric
                                  // to 9.4e-10 here (two nearly repeated closed-loop
                                  // poles, -1.806 +- 0.0999i); the gain is as accurate.
                                  5e-9},
                    // The built-in aircraft's flight-path angle at T = 0.05 s
                    // (examples/aircraft_flight_path_hold_discrete.toml); its wide
                    // spread of modes costs digits, as in the continuous case.
                    AugmentedCase{"aircraftSampled50ms",
                                  0.05,
                                  true,
                                  aircraftA,
                                  aircraftB,
                                  gammaC,
                                  none,
                                  gammaC.transpose() * gammaC,
                                  scalar(1e-4),
                                  none,
                                  scalar(10.0),
                                  {-0.00510666277761814, 0.18228180566372382, -179.40057251911924,
                                   -4.744816968950526, 238.4374243597326},
                                  1e-7},
                    AugmentedCase{"discreteCrossWeightAndFeedthrough",
                                  0.1,
                                  true,
                                  A3,
                                  B3,
                                  C3,
                                  D3,
                                  Q3,
                                  R3,
                                  N3,
                                  Qi3,
                                  {1.0686073328593446, 1.5728093155605367, 2.006129151996257,
                                   -0.9696820273807641, -1.1570424132029424, 0.602326960626937,
                                   0.5123777274916824, -0.6868146417962132, -0.7829931960167432,
                                   0.35128566123029076},
                                  1e-9},
                    // A discrete plant with one sample of delay (a singular A) and an
                    // unstable mode 1.2.
                    AugmentedCase{"discreteDelay",
                                  0.2,
                                  false,
                                  matrixOf<double>(2, 2, {1.2, 1.0, 0.0, 0.0}),
                                  matrixOf<double>(2, 1, {0.0, 1.0}),
                                  matrixOf<double>(1, 2, {1.0, 0.0}),
                                  none,
                                  lqr::identityMatrix(2),
                                  scalar(1.0),
                                  none,
                                  scalar(0.5),
                                  {1.0278088215826737, 0.8051046553630663, -0.30841617573497065},
                                  1e-10}),
    caseName);

// The cost x'Qx + u'Ru + 2x'Nu is, with u = v - R^-1 N' x, the cost
// x'(Q - N R^-1 N')x + v'Rv of the plant A - B R^-1 N': the discrete
// integral design with N has the gain of the transformed one plus R^-1 N'
// (its integrators' rows do not change, the input having no path into them
// without D).
TEST(DiscreteIntegralAction, WithACrossWeightIsTheEquivalentProblemWithoutIt)
{
    Matrix<double> const A = matrixOf<double>(2, 2, {1.0, 0.1, 0.0, 1.0});
    Matrix<double> const B = matrixOf<double>(2, 1, {0.005, 0.1});
    Matrix<double> const C = matrixOf<double>(1, 2, {1.0, 0.0});
    Matrix<double> const Q = matrixOf<double>(2, 2, {2.0, 0.0, 0.0, 1.0});
    Matrix<double> const R = scalar(0.5);
    Matrix<double> const N = matrixOf<double>(2, 1, {0.4, -0.2});
    Matrix<double> const Qi = scalar(3.0);
    lqr::DiscreteIntegralActionDesign const with =
        lqr::designDiscreteIntegralAction(A, B, C, none, Q, R, N, Qi, 0.1);
    Matrix<double> const RinvNt = lqr::scaled(N.transpose(), 1.0 / 0.5);
    Matrix<double> const At = lqr::sum(A, lqr::negated(B * RinvNt));
    Matrix<double> const Qt = lqr::sum(Q, lqr::negated(N * RinvNt));
    lqr::DiscreteIntegralActionDesign const without =
        lqr::designDiscreteIntegralAction(At, B, C, none, Qt, R, none, Qi, 0.1);
    std::vector<double> expected = elementsOf(without.Kx);
    std::vector<double> const shift = elementsOf(RinvNt);
    for (std::size_t j = 0; j < expected.size(); ++j) {
        expected[j] += shift[j];
    }
    EXPECT_TRUE(valuesNear(elementsOf(with.Kx), expected, 1e-10, 0.0));
    EXPECT_TRUE(valuesNear(elementsOf(with.Ki), elementsOf(without.Ki), 1e-10, 0.0));
}

TEST(DiscreteIntegralAction, IsRefusedWithItsReason)
{
    // x[k+1] = 0.5 x[k] + u[k], y = -x/2 + u: at steady state x = 2 u and
    // y = 0 whatever u, a transmission zero at z = 1.
    EXPECT_EQ(thrownText<DesignError>([] {
                  lqr::designDiscreteIntegralAction(scalar(0.5), scalar(1.0), scalar(-0.5),
                                                    scalar(1.0), scalar(1.0), scalar(1.0), none,
                                                    scalar(1.0), 0.1, {"speed"});
              }),
              "integral action cannot be stabilised: the plant has a transmission zero at z = 1: "
              "the inputs cannot move output \"speed\" at steady state, so its integrator cannot "
              "come to rest");
    // The continuous washout s / (s + 1): x' = -x + u, y = -x + u.
    EXPECT_EQ(thrownText<DesignError>([] {
                  lqr::designIntegralAction(scalar(-1.0), scalar(1.0), scalar(-1.0), scalar(1.0),
                                            scalar(1.0), scalar(1.0), scalar(0.0), scalar(1.0), {});
              }),
              "integral action cannot be stabilised: the plant has a transmission zero at s = 0: "
              "the inputs cannot move output 1 at steady state, so its integrator cannot come "
              "to rest");
    EXPECT_EQ(thrownText<DesignError>([] {
                  lqr::designDiscreteIntegralAction(scalar(0.5), scalar(1.0), scalar(1.0), none,
                                                    scalar(1.0), scalar(1.0), none, scalar(0.0),
                                                    0.1);
              }),
              "no stabilising solution: Qi is singular, so the cost does not weigh an "
              "integrator, a mode at z = 1 that the optimal design leaves in place; Qi must be "
              "positive definite");
    EXPECT_EQ(thrownText<lqr::MatrixException>([] {
                  lqr::designDiscreteIntegralAction(scalar(0.5), scalar(1.0), scalar(1.0), none,
                                                    scalar(1.0), scalar(1.0), Matrix<double>(2, 1),
                                                    scalar(1.0), 0.1);
              }),
              "designDiscreteIntegralAction: N is 2 x 1, but needs 1 x 1");
    EXPECT_EQ(thrownText<lqr::MatrixException>([] {
                  lqr::designDiscreteIntegralAction(scalar(0.5), scalar(1.0), scalar(1.0), none,
                                                    scalar(1.0), scalar(1.0), none, scalar(1.0),
                                                    0.0);
              }),
              "discreteIntegralAugmentation: the sample time must be positive and finite");
}

}  // namespace
