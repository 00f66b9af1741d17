// The closed loop of a plant and a control law, and the loop broken at the
// plant input, against the textbook matrices of each law written out here
// entry by entry: the state feedback, the reference gain with a
// feedthrough, integral action in both senses of time, the law on an
// estimate; the zero-order hold of a scalar system in closed form.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "matrix/matrix.hpp"
#include "support/matrix_test_support.hpp"
#include "system/closed_loop.hpp"
#include "system/sampling.hpp"

namespace {

using lqr::ClosedLoop;
using lqr::ControlLaw;
using lqr::Matrix;
using lqr::StateSpace;
using lqr::test::elementsOf;
using lqr::test::matrixOf;
using lqr::test::scalar;

// dx/dt = A x + B u, y = C x + D u: two states, one input, one output.
Matrix<double> const A = matrixOf<double>(2, 2, {0.0, 1.0, -2.0, -0.5});
Matrix<double> const B = matrixOf<double>(2, 1, {0.0, 1.0});
Matrix<double> const C = matrixOf<double>(1, 2, {1.0, 0.0});
Matrix<double> const D = scalar(0.25);
Matrix<double> const Kx = matrixOf<double>(1, 2, {3.0, 2.0});

StateSpace plantOf(double const T = 0.0)
{
    return lqr::stateSpace(A, B, C, D, T);
}

// The entries of M, row by row.
std::vector<double> entries(Matrix<double> const& M)
{
    return elementsOf(M);
}

TEST(LoopAtInput, OfAStateFeedbackIsThePlantWithTheGain)
{
    ControlLaw law;
    law.Kx = Kx;
    StateSpace const L = lqr::loopAtInput(plantOf(), law);
    EXPECT_EQ(entries(L.A), entries(A));
    EXPECT_EQ(entries(L.B), entries(B));
    EXPECT_EQ(entries(L.C), entries(Kx));
    EXPECT_EQ(entries(L.D), std::vector<double>{0.0});
}

// Integral action: the plant with its integrator, [A 0; -C 0] and [B; -D]
// (discrete [A 0; -T C 1] and [B; -T D]), and the gain [Kx Ki].
TEST(LoopAtInput, OfIntegralActionIsThePlantWithItsIntegrators)
{
    for (double const T : {0.0, 0.1}) {
        SCOPED_TRACE(T);
        ControlLaw law;
        law.Kx = Kx;
        law.Ki = scalar(-4.0);
        law.sampleTime = T;
        StateSpace const L = lqr::loopAtInput(plantOf(T), law);
        double const t = T > 0.0 ? T : 1.0;
        EXPECT_EQ(entries(L.A), (std::vector<double>{0.0, 1.0, 0.0, -2.0, -0.5, 0.0, -t * 1.0,
                                                     -t * 0.0, T > 0.0 ? 1.0 : 0.0}));
        EXPECT_EQ(entries(L.B), (std::vector<double>{0.0, 1.0, -t * 0.25}));
        EXPECT_EQ(entries(L.C), (std::vector<double>{3.0, 2.0, -4.0}));
        EXPECT_EQ(entries(L.D), std::vector<double>{0.0});
        EXPECT_EQ(L.sampleTime, T);
    }
}

// The law u = -Kx xh on the estimate of the gain L from y_m = C_m x: in
// [x; xh] the loop is [[A, -B Kx], [L C_m, A - B Kx - L C_m]], its run's
// columns [x; xh; u; y] with u = -Kx xh and y = C x + D u.
TEST(CloseLoop, OfTheLawOnAnEstimateIsThePlantAndItsEstimator)
{
    Matrix<double> const Cm = matrixOf<double>(1, 2, {1.0, 0.0});
    Matrix<double> const L = matrixOf<double>(2, 1, {6.0, 5.0});
    ControlLaw law;
    law.Kx = Kx;
    law.estimator = lqr::EstimatorModel{A, B, Cm, L};
    ClosedLoop const loop = lqr::closeLoop(plantOf(), law);
    EXPECT_EQ(loop.layout.loopStates(), 4u);
    EXPECT_EQ(loop.layout.loopInputs(), 1u);  // v
    EXPECT_EQ(loop.layout.columns(), 6u);
    // A - B Kx = [0 1; -5 -2.5]; L C_m = [6 0; 5 0]; A - B Kx - L C_m = [-6 1; -10 -2.5].
    EXPECT_EQ(entries(loop.system.A), (std::vector<double>{0, 1, 0, 0,        //
                                                           -2, -0.5, -3, -2,  //
                                                           6, 0, -6, 1,       //
                                                           5, 0, -10, -2.5}));
    // x, xh, u = -Kx xh, y = C x + D u = x1 - 0.75 xh1 - 0.5 xh2.
    EXPECT_EQ(entries(loop.system.C), (std::vector<double>{1, 0, 0,     0,   //
                                                           0, 1, 0,     0,   //
                                                           0, 0, 1,     0,   //
                                                           0, 0, 0,     1,   //
                                                           0, 0, -3,    -2,  //
                                                           1, 0, -0.75, -0.5}));
    // The measurement noise enters the estimator through L.
    EXPECT_EQ(entries(loop.system.B), (std::vector<double>{0, 0, 6, 5}));
}

// The reference gain u = N r - Kx x: r enters the plant through B N, the
// input through N, the output through D N, and is a column of its own.
TEST(CloseLoop, OfAReferenceGainDrivesThePlantThroughTheGain)
{
    ControlLaw law;
    law.Kx = Kx;
    law.N = scalar(2.0);
    ClosedLoop const loop = lqr::closeLoop(plantOf(), law);
    EXPECT_EQ(loop.layout.references, 1u);
    EXPECT_EQ(entries(loop.system.A), (std::vector<double>{0, 1, -5, -2.5}));
    EXPECT_EQ(entries(loop.system.B), (std::vector<double>{0, 2}));
    // Columns x1, x2, u, y, r.
    EXPECT_EQ(entries(loop.system.C), (std::vector<double>{1, 0, 0, 1, -3, -2, 0.25, -0.5, 0, 0}));
    EXPECT_EQ(entries(loop.system.D), (std::vector<double>{0, 0, 2, 0.5, 1}));
}

TEST(Integrators, AreTheIntegralsOfTheErrorInTheirSenseOfTime)
{
    StateSpace const continuous = lqr::integrators(2, 0.0);
    EXPECT_EQ(entries(continuous.A), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(entries(continuous.B), (std::vector<double>{1, 0, 0, 1}));
    StateSpace const discrete = lqr::integrators(1, 0.05);
    EXPECT_EQ(entries(discrete.A), std::vector<double>{1.0});
    EXPECT_EQ(entries(discrete.B), std::vector<double>{0.05});
    EXPECT_EQ(discrete.sampleTime, 0.05);
}

// dx/dt = a x + b u held over T: x[k+1] = e^(a T) x[k] + b (e^(a T) - 1) / a u[k];
// s = ln(z) / T takes the pole back.
TEST(ZeroOrderHold, OfAScalarSystemIsItsClosedForm)
{
    for (double const a : {-3.0, 0.5, -1e4}) {
        SCOPED_TRACE(a);
        double const T = 0.1;
        StateSpace const G = lqr::zeroOrderHold(
            lqr::stateSpace(scalar(a), scalar(2.0), scalar(1.0), scalar(0.0)), T);
        double const z = std::exp(a * T);
        EXPECT_NEAR(G.A(0, 0), z, 1e-15 * std::fmax(z, 1e-300));
        EXPECT_NEAR(G.B(0, 0), 2.0 * std::expm1(a * T) / a, 1e-15 * std::fabs(2.0 / a));
        EXPECT_EQ(G.sampleTime, T);
        if (z > 0.0) {
            Matrix<lqr::Complex<double>> poles(1, 1);
            poles(0, 0) = lqr::Complex<double>(z, 0.0);
            EXPECT_NEAR(lqr::continuousEquivalents(poles, T)(0, 0).re, a, 1e-12 * std::fabs(a));
        }
    }
}

}  // namespace
