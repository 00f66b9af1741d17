// The reference gain and the regulator with integral action: the pitch
// plant's gain for Q = 2 C^T C, R = 1 against its published figures and its
// reference gain against the closed form of a plant whose output is an
// integrator's state; scalar reference gains in closed form, with and
// without a feedthrough, continuous and discrete; the augmented matrices
// entry for entry; the integral designs against scipy's
// solve_continuous_are on the augmented matrices (tracking_reference.py);
// the refusals, each with its reason in words.
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "design/design_error.hpp"
#include "design/regulator.hpp"
#include "design/tracking.hpp"
#include "matrix/matrix.hpp"
#include "support/matrix_differences.hpp"
#include "support/matrix_test_support.hpp"
#include "support/named_cases.hpp"
#include "support/thrown_text.hpp"

namespace {

using lqr::DesignError;
using lqr::IntegralActionDesign;
using lqr::Matrix;
using lqr::ReferenceGain;
using lqr::test::caseName;
using lqr::test::elementsOf;
using lqr::test::matrixOf;
using lqr::test::PrintTo;
using lqr::test::scalar;
using lqr::test::thrownText;
using lqr::test::valuesNear;

Matrix<double> const none(0, 0);

// The aircraft pitch plant of examples/aircraft_pitch.toml: states angle of
// attack, pitch rate and pitch angle, the elevator, the output the pitch
// angle.
struct PitchPlant {
    Matrix<double> A =
        matrixOf<double>(3, 3, {-0.313, 56.7, 0.0, -0.0139, -0.426, 0.0, 0.0, 56.7, 0.0});
    Matrix<double> B = matrixOf<double>(3, 1, {0.232, 0.0203, 0.0});
    Matrix<double> C = matrixOf<double>(1, 3, {0.0, 0.0, 1.0});
    Matrix<double> Q = lqr::scaled(C.transpose() * C, 2.0);
    Matrix<double> R = scalar(1.0);
};

TEST(PitchPlant, HasThePublishedGainAndTheReferenceGainOfAnIntegratorOutput)
{
    PitchPlant const plant;
    lqr::RegulatorDesign const design = lqr::designRegulator(plant.A, plant.B, plant.Q, plant.R);
    // K = [-0.50335 52.86451 1.41421] as published for p = 2, to its five
    // decimals.
    std::vector<double> const published = {-0.50335, 52.86451, 1.41421};
    std::vector<double> const gain = elementsOf(design.F);
    for (std::size_t j = 0; j < gain.size(); ++j) {
        EXPECT_NEAR(gain[j], published[j], 5e-6) << j;
    }
    // The pitch angle integrates the pitch rate: at steady state q = 0, then
    // alpha = 0 and u = 0, so that Nbar r - K(2) theta = 0 and Nbar = K(2).
    ReferenceGain const N = lqr::referenceGain(plant.A, plant.B, plant.C, none, design.F);
    EXPECT_NEAR(N.Nbar(0, 0), design.F(0, 2), 1e-12 * design.F(0, 2));
    EXPECT_LE(N.residual, lqr::referenceGainResidualLimit);
}

struct ScalarGainCase {
    char const* name;
    bool discrete;
    double a, b, c, d, f;
    double Nbar;  // in closed form
};

class ScalarReferenceGain : public testing::TestWithParam<ScalarGainCase> {};

TEST_P(ScalarReferenceGain, IsTheInverseOfTheSteadyStateGain)
{
    ScalarGainCase const& c = GetParam();
    Matrix<double> const D = c.d == 0.0 ? none : scalar(c.d);
    ReferenceGain const N =
        c.discrete
            ? lqr::discreteReferenceGain(scalar(c.a), scalar(c.b), scalar(c.c), D, scalar(c.f))
            : lqr::referenceGain(scalar(c.a), scalar(c.b), scalar(c.c), D, scalar(c.f));
    EXPECT_NEAR(N.Nbar(0, 0), c.Nbar, 1e-14 * std::fabs(c.Nbar));
    EXPECT_NEAR(N.steadyStateGain(0, 0) * c.Nbar, 1.0, 1e-14);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScalarReferenceGain,
    testing::Values(
        // dx/dt = a x + b u, y = c x + d u, u = v - f x: at steady state
        // x = b v / (b f - a), y = (c b / (b f - a) + d (1 - f b / (b f - a))) v.
        ScalarGainCase{"continuous", false, 1.0, 2.0, 3.0, 0.0, 2.0, 1.0 / 2.0},
        // G = 0.5 + (3 - 1) * 2 / 3 = 11/6.
        ScalarGainCase{"continuousWithFeedthrough", false, 1.0, 2.0, 3.0, 0.5, 2.0, 6.0 / 11.0},
        // x = b v / (1 - a + b f) = 0.5 v / 0.3, y = c x.
        ScalarGainCase{"discrete", true, 0.9, 0.5, 2.0, 0.0, 0.4, 0.3},
        // G = 0.5 + (2 - 0.2) * 0.5 / 0.3 = 3.5.
        ScalarGainCase{"discreteWithFeedthrough", true, 0.9, 0.5, 2.0, 0.5, 0.4, 2.0 / 7.0}),
    caseName);

TEST(IntegralAugmentation, PlacesThePlantAndTheIntegratorsRows)
{
    Matrix<double> const A = matrixOf<double>(2, 2, {1, 2, 3, 4});
    Matrix<double> const B = matrixOf<double>(2, 1, {5, 6});
    Matrix<double> const C = matrixOf<double>(1, 2, {7, 8});
    Matrix<double> const D = scalar(9);
    lqr::IntegralAugmentation const z = lqr::integralAugmentation(A, B, C, D);
    EXPECT_EQ(elementsOf(z.A), (std::vector<double>{1, 2, 0, 3, 4, 0, -7, -8, 0}));
    EXPECT_EQ(elementsOf(z.B), (std::vector<double>{5, 6, -9}));
    lqr::IntegralAugmentation const withoutD = lqr::integralAugmentation(A, B, C, none);
    EXPECT_EQ(elementsOf(withoutD.B), (std::vector<double>{5, 6, 0}));
    // xi[k+1] = xi[k] + T (r - C x[k] - D u[k]) with T = 0.5.
    lqr::IntegralAugmentation const d = lqr::discreteIntegralAugmentation(A, B, C, D, 0.5);
    EXPECT_EQ(elementsOf(d.A), (std::vector<double>{1, 2, 0, 3, 4, 0, -3.5, -4, 1}));
    EXPECT_EQ(elementsOf(d.B), (std::vector<double>{5, 6, -4.5}));
    EXPECT_EQ(elementsOf(lqr::integralWeight(scalar(2), matrixOf<double>(2, 2, {1, 0.5, 0.5, 3}))),
              (std::vector<double>{2, 0, 0, 0, 1, 0.5, 0, 0.5, 3}));
}

struct IntegralCase {
    char const* name;
    Matrix<double> A, B, C, D, Q, R, Qi;
    // Kz = [Kx Ki] by scipy's solve_continuous_are on the augmented matrices
    // (tests/design/tracking_reference.py).
    std::vector<double> reference;
    // The relative tolerance: the eigenvector method's gain is accurate to
    // about 1e-10 relative on ordinary problems, less on the aircraft's
    // longitudinal plant, whose modes span four orders of magnitude (the
    // built-in regulator's gain differs from a high-precision solution by
    // 2.6e-7 relative; the augmented one here by 8e-9).
    double tolerance;
};

class IntegralAction : public testing::TestWithParam<IntegralCase> {};

TEST_P(IntegralAction, AgreesWithScipyOnTheAugmentedProblem)
{
    IntegralCase const& c = GetParam();
    IntegralActionDesign const d = lqr::designIntegralAction(c.A, c.B, c.C, c.D, c.Q, c.R, c.Qi);
    std::uint32_t const n = c.A.rowCount();
    std::uint32_t const m = c.B.columnCount();
    std::uint32_t const p = c.C.rowCount();
    EXPECT_TRUE(valuesNear(elementsOf(d.augmented.F), c.reference, c.tolerance, 0.0));
    EXPECT_TRUE(d.augmented.verification.passes());
    EXPECT_EQ(d.augmented.verification.closedLoopPoles.rowCount(), n + p);
    ASSERT_EQ(d.Kx.rowCount(), m);
    ASSERT_EQ(d.Kx.columnCount(), n);
    ASSERT_EQ(d.Ki.columnCount(), p);
    for (std::uint32_t i = 0; i < m; ++i) {
        for (std::uint32_t j = 0; j < n + p; ++j) {
            double const part = j < n ? d.Kx(static_cast<int>(i), static_cast<int>(j))
                                      : d.Ki(static_cast<int>(i), static_cast<int>(j - n));
            EXPECT_EQ(part, d.augmented.F(static_cast<int>(i), static_cast<int>(j)));
        }
    }
}

PitchPlant const pitch;
Matrix<double> const aircraftA =
    matrixOf<double>(4, 4,
                     {-0.00643, 0.0263, -32.18, 0.0, -0.0941, -0.624, 0.0, 830.0, 0.0, 0.0, 0.0,
                      1.0, -0.000222, -0.00153, 0.0, -0.668});
Matrix<double> const aircraftB = matrixOf<double>(4, 1, {0.0, 0.0, 0.0, -2.08});
Matrix<double> const gammaC = matrixOf<double>(1, 4, {0.0, -1.0 / 830.0, 1.0, 0.0});

INSTANTIATE_TEST_SUITE_P(
    Plants, IntegralAction,
    testing::Values(IntegralCase{"pitch",
                                 pitch.A,
                                 pitch.B,
                                 pitch.C,
                                 none,
                                 pitch.Q,
                                 pitch.R,
                                 scalar(1.0),
                                 {-0.6508028176701924, 82.70558757123547, 2.476996912795921,
                                  -0.9999999999999968},
                                 1e-9},
                    IntegralCase{"flightPathAngle",
                                 aircraftA,
                                 aircraftB,
                                 gammaC,
                                 none,
                                 gammaC.transpose() * gammaC,
                                 scalar(1e-4),
                                 scalar(10.0),
                                 {-0.00623330403607505, 0.22544338420512886, -221.42876175308143,
                                  -5.431606214448148, 316.22776601688724},
                                 1e-7},
                    IntegralCase{
                        "twoOutputsWithFeedthrough",
                        matrixOf<double>(3, 3, {-1.0, 2.0, 0.0, 0.0, -0.5, 1.0, 0.5, 0.0, 0.2}),
                        matrixOf<double>(3, 2, {1.0, 0.0, 0.0, 1.0, 1.0, -1.0}),
                        matrixOf<double>(2, 3, {1.0, 0.0, 0.0, 0.0, 1.0, 1.0}),
                        matrixOf<double>(2, 2, {0.0, 0.1, 0.2, 0.0}),
                        matrixOf<double>(3, 3, {2.0, 0.5, 0.0, 0.5, 1.0, 0.0, 0.0, 0.0, 1.0}),
                        matrixOf<double>(2, 2, {1.0, 0.2, 0.2, 2.0}),
                        matrixOf<double>(2, 2, {3.0, 1.0, 1.0, 2.0}),
                        {1.1324747520441707, 1.7647286147027248, 2.1280272590207274,
                         -1.1470933060728121, -1.3670813819859975, 0.5897587248790903,
                         0.5123662128894543, -0.838836482775162, -0.8100861625207093,
                         0.42693798256914967},
                        1e-9}),
    caseName);

// Plants whose outputs cannot all be followed.
struct ObstacleCase {
    char const* name;
    bool discrete;
    Matrix<double> A, B, C, D;
    char const* reason;  // of integralActionObstacle
};

class Obstacle : public testing::TestWithParam<ObstacleCase> {};

TEST_P(Obstacle, IsNamedInWords)
{
    ObstacleCase const& c = GetParam();
    std::optional<std::string> const why =
        lqr::integralActionObstacle(c.A, c.B, c.C, c.D, c.discrete);
    EXPECT_EQ(why.value_or("(none)"), std::string(c.reason));
    if (!c.discrete && why) {
        std::uint32_t const n = c.A.rowCount();
        std::uint32_t const p = c.C.rowCount();
        EXPECT_EQ(thrownText<DesignError>([&] {
                      lqr::designIntegralAction(c.A, c.B, c.C, c.D, lqr::identityMatrix(n),
                                                lqr::identityMatrix(c.B.columnCount()),
                                                lqr::identityMatrix(p));
                  }),
                  "integral action cannot be stabilised: " + std::string(c.reason));
    }
}

Matrix<double> const twoByTwo = matrixOf<double>(2, 2, {-2, 0, 0, -1});

// s / (s + 1): dx/dt = -x + u, y = -x + u, whose output settles at 0 for
// any constant input.
Matrix<double> const washoutA = scalar(-1.0);
Matrix<double> const washoutB = scalar(1.0);
Matrix<double> const washoutC = scalar(-1.0);
Matrix<double> const washoutD = scalar(1.0);
char const* const washoutReason =
    "the plant has a transmission zero at s = 0: the inputs cannot move output 1 at steady "
    "state, so its integrator cannot come to rest";

INSTANTIATE_TEST_SUITE_P(
    Plants, Obstacle,
    testing::Values(
        ObstacleCase{"noOutputs", false, pitch.A, pitch.B, Matrix<double>(0, 3), none,
                     "integral action needs outputs to integrate, and the plant has none"},
        ObstacleCase{"moreOutputsThanInputs", false, pitch.A, pitch.B, lqr::identityMatrix(3), none,
                     "integral action on 3 outputs needs at least as many inputs, and the plant "
                     "has 1 input: the inputs cannot hold more outputs than inputs at "
                     "independent references, so the integrators cannot all come to rest"},
        ObstacleCase{"unreachedUnstableMode", false, matrixOf<double>(2, 2, {1, 0, 0, -1}),
                     matrixOf<double>(2, 1, {0, 1}), matrixOf<double>(1, 2, {0, 1}), none,
                     "(A, B) is not stabilisable: the mode 1 of A is not reached by the input"},
        ObstacleCase{"washout", false, washoutA, washoutB, washoutC, washoutD, washoutReason},
        // The velocity of a double integrator: at rest it is zero whatever
        // the input.
        ObstacleCase{"velocityOfADoubleIntegrator", false, matrixOf<double>(2, 2, {0, 1, 0, 0}),
                     matrixOf<double>(2, 1, {0, 1}), matrixOf<double>(1, 2, {0, 1}), none,
                     "the plant has a transmission zero at s = 0: the inputs cannot move "
                     "output 1 at steady state, so its integrator cannot come to rest"},
        // Two inputs; the second output is a washout of the second input.
        ObstacleCase{"secondOutputAWashout", false, matrixOf<double>(2, 2, {-2, 0, 0, -1}),
                     lqr::identityMatrix(2), matrixOf<double>(2, 2, {1, 0, 0, -1}),
                     matrixOf<double>(2, 2, {0, 0, 0, 1}),
                     "the plant has a transmission zero at s = 0: the inputs cannot move "
                     "output 2 at steady state, so its integrator cannot come to rest"},
        // Two inputs, the same output twice: each alone can be moved.
        ObstacleCase{"dependentOutputs", false, matrixOf<double>(2, 2, {-2, 0, 0, -1}),
                     lqr::identityMatrix(2), matrixOf<double>(2, 2, {1, 0, 1, 0}), none,
                     "the plant has a transmission zero at s = 0: the inputs cannot move the "
                     "outputs independently at steady state, so the integrators cannot all come "
                     "to rest"},
        // x[k+1] = 0.5 x[k] + u[k], y = -0.5 x + u: at rest x = 2 u, y = 0.
        ObstacleCase{"discreteWashout", true, scalar(0.5), scalar(1.0), scalar(-0.5), scalar(1.0),
                     "the plant has a transmission zero at z = 1: the inputs cannot move output "
                     "1 at steady state, so its integrator cannot come to rest"},
        ObstacleCase{"feasible", false, pitch.A, pitch.B, pitch.C, none, "(none)"},
        ObstacleCase{"feasibleDiscrete", true, scalar(0.5), scalar(1.0), scalar(1.0), none,
                     "(none)"}),
    caseName);

TEST(Obstacle, NamesTheOutputByItsNameWhenGiven)
{
    EXPECT_EQ(lqr::integralActionObstacle(
                  twoByTwo, lqr::identityMatrix(2), matrixOf<double>(2, 2, {1, 0, 0, -1}),
                  matrixOf<double>(2, 2, {0, 0, 0, 1}), false, {"speed", "current"})
                  .value_or("(none)"),
              "the plant has a transmission zero at s = 0: the inputs cannot move output "
              "\"current\" at steady state, so its integrator cannot come to rest");
    EXPECT_EQ(thrownText<DesignError>([&] {
                  lqr::referenceGain(washoutA, washoutB, washoutC, washoutD, scalar(0.0),
                                     {"speed"});
              }),
              "the closed loop's steady-state gain from the reference to the outputs is "
              "singular: the plant has a transmission zero at s = 0: the inputs cannot move "
              "output \"speed\" at steady state; no reference gain can hold it at its "
              "reference");
}

struct ReferenceGainErrorCase {
    char const* name;
    bool discrete;
    Matrix<double> A, B, C, D, F;
    char const* text;
};

class ReferenceGainError : public testing::TestWithParam<ReferenceGainErrorCase> {};

TEST_P(ReferenceGainError, SaysWhy)
{
    ReferenceGainErrorCase const& c = GetParam();
    EXPECT_EQ(thrownText<DesignError>([&] {
                  if (c.discrete) {
                      lqr::discreteReferenceGain(c.A, c.B, c.C, c.D, c.F);
                  } else {
                      lqr::referenceGain(c.A, c.B, c.C, c.D, c.F);
                  }
              }),
              std::string(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Plants, ReferenceGainError,
    testing::Values(
        ReferenceGainErrorCase{"noOutputs", false, pitch.A, pitch.B, Matrix<double>(0, 3), none,
                               Matrix<double>(1, 3),
                               "a reference gain needs outputs to track, and the plant has none"},
        ReferenceGainErrorCase{
            "fewerOutputsThanInputs", false, twoByTwo, lqr::identityMatrix(2),
            matrixOf<double>(1, 2, {1, 0}), none, Matrix<double>(2, 2),
            "a reference gain needs as many tracked outputs as inputs, and the plant has 1 "
            "output and 2 inputs: integral action holds up to as many outputs as inputs"},
        ReferenceGainErrorCase{
            "moreOutputsThanInputs", false, pitch.A, pitch.B, lqr::identityMatrix(3), none,
            Matrix<double>(1, 3),
            "a reference gain needs as many tracked outputs as inputs, and the plant has 3 "
            "outputs and 1 input: no law holds more outputs than inputs at independent "
            "references, integral action neither"},
        ReferenceGainErrorCase{
            "washout", false, washoutA, washoutB, washoutC, washoutD, scalar(0.0),
            "the closed loop's steady-state gain from the reference to the outputs is "
            "singular: the plant has a transmission zero at s = 0: the inputs cannot move "
            "output 1 at steady state; no reference gain can hold it at its reference"},
        ReferenceGainErrorCase{
            "discreteWashout", true, scalar(0.5), scalar(1.0), scalar(-0.5), scalar(1.0),
            scalar(0.0),
            "the closed loop's steady-state gain from the reference to the outputs is "
            "singular: the plant has a transmission zero at z = 1: the inputs cannot move "
            "output 1 at steady state; no reference gain can hold it at its reference"},
        // A - B F = 0: no steady state to speak of.
        ReferenceGainErrorCase{"closedLoopPoleAtZero", false, scalar(1.0), scalar(1.0), scalar(1.0),
                               none, scalar(1.0),
                               "the closed loop A - B F has a pole at s = 0: it has no steady "
                               "state"}),
    caseName);

// G(s) = c1 / (s + 1) + c2 / (s + 2) of A = diag(-1, -2), B = [1; 1], C = [c1, c2]
// with c2 = -2 c1 vanishes at s = 0: G(s) = -c1 s / ((s + 1) (s + 2)). The closed
// loop's steady-state gain G is then 0, computed as a few units of rounding (1e-16)
// that, judged against itself alone, gave N-bar = 9e15; against the size of its terms,
// and on the plant's own [A B; C 0], it is the transmission zero it is. For the decimal
// c1 of 0.1, 0.7 and 1.1 the doubles keep c2 = -2 c1 exactly. The same in discrete time
// with A = diag(0.5, 0.25), C = [1, -1.5]: G(z) = 1 / (z - 0.5) - 1.5 / (z - 0.25),
// zero at z = 1.
TEST(ReferenceGain, RefusesATransmissionZeroAtSteadyStateComputedAsRounding)
{
    Matrix<double> const A = matrixOf<double>(2, 2, {-1, 0, 0, -2});
    Matrix<double> const B = matrixOf<double>(2, 1, {1, 1});
    Matrix<double> const F = lqr::designRegulator(A, B, lqr::identityMatrix(2), scalar(1.0)).F;
    std::string const zero =
        "the closed loop's steady-state gain from the reference to the outputs is singular: "
        "the plant has a transmission zero at s = 0: the inputs cannot move output 1 at steady "
        "state; no reference gain can hold it at its reference";
    for (double const c1 : {1.0, 2.0, 0.5, 0.1, 0.7, 1.1}) {
        Matrix<double> const C = matrixOf<double>(1, 2, {c1, -2.0 * c1});
        EXPECT_EQ(thrownText<DesignError>([&] { lqr::referenceGain(A, B, C, none, F); }), zero)
            << c1;
    }
    Matrix<double> const Ad = matrixOf<double>(2, 2, {0.5, 0, 0, 0.25});
    Matrix<double> const Fd =
        lqr::designDiscreteRegulator(Ad, B, lqr::identityMatrix(2), scalar(1.0)).F;
    EXPECT_EQ(thrownText<DesignError>([&] {
                  lqr::discreteReferenceGain(Ad, B, matrixOf<double>(1, 2, {1, -1.5}), none, Fd);
              }),
              "the closed loop's steady-state gain from the reference to the outputs is "
              "singular: the plant has a transmission zero at z = 1: the inputs cannot move "
              "output 1 at steady state; no reference gain can hold it at its reference");
    // A zero near s = 0 that the data resolve is no zero: c2 = -2 c1 (1 - 1e-6) has
    // G = 1e-6 of its terms and N-bar of about 1e6.
    Matrix<double> const near = matrixOf<double>(1, 2, {1.0, -2.0 * (1.0 - 1e-6)});
    lqr::ReferenceGain const g = lqr::referenceGain(A, B, near, none, F);
    EXPECT_GT(std::fabs(g.Nbar(0, 0)), 1e5);
    EXPECT_LE(g.residual, lqr::referenceGainResidualLimit);
}

// The weights of the integrators and the shapes.
TEST(IntegralActionArguments, AreCheckedBeforeTheDesign)
{
    PitchPlant const p;
    auto const design = [&](Matrix<double> const& Qi) {
        return [&, Qi] { lqr::designIntegralAction(p.A, p.B, p.C, none, p.Q, p.R, Qi); };
    };
    EXPECT_EQ(thrownText<lqr::MatrixException>(design(scalar(-1.0))),
              "designIntegralAction: Qi is not positive semi-definite: its smallest eigenvalue "
              "is -1");
    EXPECT_EQ(thrownText<lqr::MatrixException>(design(Matrix<double>(2, 2))),
              "designIntegralAction: the weights do not fit: Q 3 x 3, R 1 x 1, Qi 2 x 2 for A "
              "3 x 3, B 3 x 1, C 1 x 3");
    EXPECT_EQ(thrownText<DesignError>(design(scalar(0.0))),
              "no stabilising solution: Qi is singular, so the cost does not weigh an "
              "integrator, a mode at s = 0 that the optimal design leaves in place; Qi must be "
              "positive definite");
    // Two outputs and inputs: a non-symmetric Qi.
    Matrix<double> const C2 = lqr::identityMatrix(2);
    EXPECT_EQ(thrownText<lqr::MatrixException>([&] {
                  lqr::designIntegralAction(twoByTwo, lqr::identityMatrix(2), C2, none,
                                            lqr::identityMatrix(2), lqr::identityMatrix(2),
                                            matrixOf<double>(2, 2, {1, 0.5, 0.25, 1}));
              }),
              "designIntegralAction: Qi is not symmetric");
    EXPECT_EQ(thrownText<lqr::MatrixException>(
                  [&] { lqr::referenceGain(p.A, p.B, p.C, scalar(1.0), Matrix<double>(3, 1)); }),
              "referenceGain: F is 3 x 1, but B is 3 x 1");
    EXPECT_EQ(thrownText<lqr::MatrixException>(
                  [&] { lqr::integralAugmentation(p.A, p.B, p.C, Matrix<double>(2, 1)); }),
              "integralAugmentation: the shapes do not fit: A 3 x 3, B 3 x 1, C 1 x 3, D 2 x 1");
    EXPECT_EQ(thrownText<lqr::MatrixException>(
                  [&] { lqr::discreteIntegralAugmentation(p.A, p.B, p.C, none, 0.0); }),
              "discreteIntegralAugmentation: the sample time must be positive and finite");
}

}  // namespace
