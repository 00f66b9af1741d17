// zeroOrderHold and sampledCost against closed forms: the scalar plant dx/dt = a x + b u
// (Ad = e^(aT), Bd = (e^(aT) - 1) b / a, and the integrals of the cost over one period),
// the integrator and the double integrator; an input matrix far larger than A; the
// errors of a bad sample time and of shapes that do not fit.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "matrix/discretisation.hpp"
#include "matrix/matrix.hpp"
#include "support/matrix_differences.hpp"
#include "support/matrix_test_support.hpp"
#include "support/named_cases.hpp"

namespace {

using lqr::Matrix;
using lqr::test::caseName;
using lqr::test::elementsOf;
using lqr::test::matrixExceptionText;
using lqr::test::matrixOf;
using lqr::test::PrintTo;
using lqr::test::scalar;
using lqr::test::valuesNear;

// A scalar plant with its weights and sample time; a = 0 is the integrator.
struct ScalarCase {
    std::string name;
    double a, b, q, r, n, T;
};

// The closed forms of the scalar case. With E = e^(aT) and phi(t) = (e^(at) - 1) / a
// (= t for a = 0), x(t) = e^(at) x0 + phi(t) b u, so that
//   Qd = q int e^(2at), Nd = int e^(at) (q b phi + n), Rd = int r + 2 n b phi + q b^2 phi^2.
struct ScalarClosedForm {
    double Ad, Bd, Qd, Nd, Rd;
};

ScalarClosedForm closedForm(ScalarCase const& c)
{
    double const a = c.a, b = c.b, T = c.T;
    if (a == 0.0) {
        return {1.0, b * T, c.q * T, c.q * b * T * T / 2 + c.n * T,
                c.r * T + c.n * b * T * T + c.q * b * b * T * T * T / 3};
    }
    double const E = std::exp(a * T);
    double const E2 = std::exp(2 * a * T);
    // int_0^T e^(at) = (E - 1)/a, int e^(2at) = (E2 - 1)/(2a), int phi = ((E - 1)/a - T)/a,
    // int e^(at) phi = ((E2 - 1)/(2a) - (E - 1)/a)/a,
    // int phi^2 = ((E2 - 1)/(2a) - 2 (E - 1)/a + T)/a^2.
    double const i1 = (E - 1) / a;
    double const i2 = (E2 - 1) / (2 * a);
    double const iPhi = (i1 - T) / a;
    double const iEPhi = (i2 - i1) / a;
    double const iPhi2 = (i2 - 2 * i1 + T) / (a * a);
    return {E, i1 * b, c.q * i2, c.q * b * iEPhi + c.n * i1,
            c.r * T + 2 * c.n * b * iPhi + c.q * b * b * iPhi2};
}

class ScalarDiscretisation : public testing::TestWithParam<ScalarCase> {};

TEST_P(ScalarDiscretisation, AgreesWithTheClosedForms)
{
    ScalarCase const& c = GetParam();
    ScalarClosedForm const expected = closedForm(c);
    lqr::ZeroOrderHold const zoh = lqr::zeroOrderHold(scalar(c.a), scalar(c.b), c.T);
    EXPECT_TRUE(valuesNear({zoh.Ad(0, 0), zoh.Bd(0, 0)}, {expected.Ad, expected.Bd}, 1e-14, 0.0));
    lqr::SampledCost const cost =
        lqr::sampledCost(scalar(c.a), scalar(c.b), scalar(c.q), scalar(c.r), scalar(c.n), c.T);
    EXPECT_TRUE(valuesNear({cost.Ad(0, 0), cost.Bd(0, 0), cost.Q(0, 0), cost.N(0, 0), cost.R(0, 0)},
                           {expected.Ad, expected.Bd, expected.Qd, expected.Nd, expected.Rd},
                           // The closed forms cancel digits for small a T themselves.
                           1e-11, 0.0));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScalarDiscretisation,
                         testing::Values(ScalarCase{"Stable", -2.0, 3.0, 1.5, 0.2, 0.4, 0.5},
                                         ScalarCase{"Unstable", 0.7, -1.0, 2.0, 1.0, -0.3, 1.0},
                                         ScalarCase{"FastSampling", -1.0, 1.0, 1.0, 1.0, 0.0, 0.01},
                                         ScalarCase{"Integrator", 0.0, 2.0, 1.0, 0.5, 0.25, 0.3},
                                         ScalarCase{"LargeInput", -0.5, 1e9, 1.0, 1e-12, 0.0, 2.0},
                                         // a T = -50 and -10^5: the closed forms do not
                                         // cancel there, Van Loan's block exponential does
                                         // (e^(-a T) = 10^21 in its corner).
                                         ScalarCase{"Stiff", -1000.0, 1.0, 1.0, 1.0, 0.2, 0.05},
                                         ScalarCase{"VeryStiff", -1e5, 2.0, 1.0, 0.5, 0.0, 1.0}),
                         caseName);

// A slow mode beside a fast one, diag(a, s) and B = [1; 1]: the fast mode takes the
// many doublings (or squarings) its |a| T asks for, and the slow mode's e^(s T) and
// (e^(s T) - 1) / s must keep their digits all the same (squaring e^(s h) itself loses
// about log10(|a| / |s|) of them: 5e-12 for |a| / s = 2 10^5).
TEST(ZeroOrderHold, KeepsASlowModeBesideAFastOneToTheLastDigits)
{
    for (double const a : {-1e3, -1e5, -1e6}) {
        for (double const T : {0.05, 1.0}) {
            double const s = 0.5;
            lqr::ZeroOrderHold const zoh = lqr::zeroOrderHold(matrixOf<double>(2, 2, {a, 0, 0, s}),
                                                              matrixOf<double>(2, 1, {1, 1}), T);
            // e^(a T) underflows from a T = -745 on; below, relative to itself.
            EXPECT_TRUE(valuesNear(
                {zoh.Ad(0, 0), zoh.Ad(1, 1), zoh.Bd(0, 0), zoh.Bd(1, 0)},
                {std::exp(a * T), std::exp(s * T), std::expm1(a * T) / a, std::expm1(s * T) / s},
                1e-14, 1e-300))
                << a << " " << T;
            EXPECT_EQ(zoh.Ad(0, 1), 0.0);
            EXPECT_EQ(zoh.Ad(1, 0), 0.0);
        }
    }
}

// A fast Jordan block [[a, 1], [0, a]], B = [0; 1]: Ad = e^(a T) [[1, T], [0, 1]] and
// Bd = [(e^(a T) (a T - 1) + 1) / a^2; (e^(a T) - 1) / a]. Its coupling decays with the
// diagonal, and e^(a T) T of 1e-21 keeps its digits as the diagonal's do.
TEST(ZeroOrderHold, KeepsADecayedCouplingToItsDigits)
{
    double const a = -1000.0;
    for (double const T : {0.01, 0.05}) {
        lqr::ZeroOrderHold const zoh = lqr::zeroOrderHold(matrixOf<double>(2, 2, {a, 1, 0, a}),
                                                          matrixOf<double>(2, 1, {0, 1}), T);
        double const E = std::exp(a * T);
        EXPECT_TRUE(valuesNear(elementsOf(zoh.Ad), {E, T * E, 0, E}, 1e-13, 1e-300)) << T;
        EXPECT_TRUE(valuesNear(elementsOf(zoh.Bd),
                               {(E * (a * T - 1) + 1) / (a * a), std::expm1(a * T) / a}, 1e-13,
                               1e-300))
            << T;
    }
}

// A stiff plant's sampled cost keeps its input weight: Van Loan's exponential
// of [-M' W; 0 M] T held e^(-A' T), which for a pole at -1e3 and T = 0.02 is
// e^20 and cost Rd nine digits, for a pole at -1e4 is e^200 (Rd = -6.7e66),
// and for a pole at -1e5 overflowed; the integrals themselves are of the size
// of the weights (Rd = 0.02185 for the pole at -1e4).
TEST(SampledCost, OfAStiffPlantIsItsIntegral)
{
    ScalarCase const cases[] = {
        {"pole at -1e3", -1e3, 1e3, 1.0, 0.1, 0.0, 0.02},
        {"pole at -1e4", -1e4, 1e4, 1.0, 0.1, 0.0, 0.02},
        {"pole at -1e5", -1e5, 1e5, 1.0, 0.1, 0.0, 0.02},
    };
    for (ScalarCase const& c : cases) {
        SCOPED_TRACE(c.name);
        ScalarClosedForm const expected = closedForm(c);
        lqr::SampledCost const cost =
            lqr::sampledCost(scalar(c.a), scalar(c.b), scalar(c.q), scalar(c.r), scalar(c.n), c.T);
        // e^(aT) has the relative condition |a T|, up to 2000 here.
        EXPECT_TRUE(valuesNear({cost.Ad(0, 0)}, {expected.Ad}, 1e-12, 0.0));
        EXPECT_TRUE(valuesNear({cost.Bd(0, 0), cost.Q(0, 0), cost.N(0, 0), cost.R(0, 0)},
                               {expected.Bd, expected.Qd, expected.Nd, expected.Rd}, 1e-11, 0.0));
    }
}

TEST(ZeroOrderHold, OfTheDoubleIntegratorIsThePolynomialForm)
{
    // A = [[0, 1], [0, 0]]: Ad = [[1, T], [0, 1]], Bd = [T^2 / 2, T].
    double const T = 0.1;
    lqr::ZeroOrderHold const zoh =
        lqr::zeroOrderHold(matrixOf<double>(2, 2, {0, 1, 0, 0}), matrixOf<double>(2, 1, {0, 1}), T);
    EXPECT_TRUE(valuesNear(elementsOf(zoh.Ad), {1, T, 0, 1}, 1e-15));
    EXPECT_TRUE(valuesNear(elementsOf(zoh.Bd), {T * T / 2, T}, 1e-15, 0.0));
}

TEST(SampledCost, WithoutCrossWeightHasZeroNdForAStateOnlyWeight)
{
    // With N = 0 and R = 0 for an integrator, the cost of the input comes from Q alone:
    // Rd = q b^2 T^3 / 3, Nd = q b T^2 / 2; a 0 x 0 N means none.
    double const T = 0.2;
    lqr::SampledCost const cost = lqr::sampledCost(scalar(0.0), scalar(1.0), scalar(3.0),
                                                   scalar(0.0), Matrix<double>(0, 0), T);
    EXPECT_TRUE(valuesNear({cost.Q(0, 0), cost.N(0, 0), cost.R(0, 0)},
                           {3 * T, 3 * T * T / 2, T * T * T}, 1e-14, 0.0));
}

TEST(Discretisation, RefusesABadSampleTimeAndShapesThatDoNotFit)
{
    Matrix<double> const A = scalar(-1.0);
    Matrix<double> const B = scalar(1.0);
    for (double const T : {0.0, -0.1, std::nan(""), HUGE_VAL}) {
        EXPECT_EQ(matrixExceptionText([&] { lqr::zeroOrderHold(A, B, T); }),
                  lqr::message::sampleTimeInvalid)
            << T;
        EXPECT_EQ(matrixExceptionText([&] { lqr::sampledCost(A, B, A, A, B, T); }),
                  lqr::message::sampleTimeInvalid)
            << T;
    }
    EXPECT_EQ(matrixExceptionText([&] { lqr::zeroOrderHold(A, Matrix<double>(2, 1), 0.1); }),
              lqr::message::operationVoid);
    EXPECT_EQ(matrixExceptionText([&] { lqr::sampledCost(A, B, A, Matrix<double>(2, 2), B, 0.1); }),
              lqr::message::operationVoid);
    EXPECT_EQ(matrixExceptionText([&] { lqr::sampledCost(A, B, A, A, Matrix<double>(1, 2), 0.1); }),
              lqr::message::operationVoid);
}

}  // namespace
