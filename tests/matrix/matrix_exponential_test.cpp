// matrixExponential against closed forms: diagonal matrices (e^d on the diagonal),
// nilpotent ones (the finite series), rotations (cosines and sines) and a Jordan block,
// at norms that reach every Padé degree and the squaring; its errors and an overflow.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "matrix/matrix.hpp"
#include "matrix/matrix_exponential.hpp"
#include "support/matrix_differences.hpp"
#include "support/matrix_test_support.hpp"
#include "support/named_cases.hpp"

namespace {

using lqr::Matrix;
using lqr::matrixExponential;
using lqr::test::caseName;
using lqr::test::diagonalOf;
using lqr::test::elementsOf;
using lqr::test::matrixExceptionText;
using lqr::test::matrixOf;
using lqr::test::PrintTo;

struct ExponentialCase {
    std::string name;
    Matrix<double> A;
    Matrix<double> expected;
    double tolerance;  // relative to the largest entry of the expected matrix
};

ExponentialCase diagonalCase(std::string name, std::vector<double> const& d, double tolerance)
{
    std::vector<double> e;
    for (double const x : d) {
        e.push_back(std::exp(x));
    }
    return {std::move(name), diagonalOf(d), diagonalOf(e), tolerance};
}

// [[0, w], [-w, 0]]: the rotation [[cos w, sin w], [-sin w, cos w]].
ExponentialCase rotationCase(std::string name, double const w, double tolerance)
{
    return {std::move(name), matrixOf<double>(2, 2, {0, w, -w, 0}),
            matrixOf<double>(2, 2, {std::cos(w), std::sin(w), -std::sin(w), std::cos(w)}),
            tolerance};
}

// A strictly upper triangular 4 x 4 N: e^N = I + N + N^2/2 + N^3/6, N^4 = 0.
ExponentialCase nilpotentCase(std::string name, double const s)
{
    Matrix<double> const N = matrixOf<double>(4, 4,
                                              {0, 1 * s, -2 * s, 3 * s,  //
                                               0, 0, 4 * s, 0.5 * s,     //
                                               0, 0, 0, -1 * s,          //
                                               0, 0, 0, 0});
    Matrix<double> const N2 = N * N;
    Matrix<double> const N3 = N2 * N;
    Matrix<double> E = lqr::identityMatrix(4);
    E += N;
    E += lqr::scaled(N2, 0.5);
    E += lqr::scaled(N3, 1.0 / 6.0);
    return {std::move(name), N, E, 1e-15};
}

class ExponentialClosedForm : public testing::TestWithParam<ExponentialCase> {};

TEST_P(ExponentialClosedForm, AgreesWithTheClosedForm)
{
    ExponentialCase const& c = GetParam();
    EXPECT_TRUE(lqr::test::valuesNear(elementsOf(matrixExponential(c.A)), elementsOf(c.expected),
                                      c.tolerance, lqr::test::largestMagnitude(c.expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExponentialClosedForm,
    testing::Values(
        // ||A||_1 under theta_3, theta_5, theta_7, theta_9, theta_13, then squarings.
        diagonalCase("DiagonalDegree3", {0.01, -0.005}, 4e-16),
        diagonalCase("DiagonalDegree5", {0.2, -0.1, 0.05}, 4e-16),
        diagonalCase("DiagonalDegree7", {0.9, -0.3}, 4e-16),
        diagonalCase("DiagonalDegree9", {2.0, -1.5}, 4e-16),
        // The denominator q_13(x) = p_13(-x) is an alternating sum whose terms exceed it
        // by about e^(x/2): the method's own rounding level at ||A|| = 5 is some 1e-14,
        // and the squarings double the relative error each.
        diagonalCase("DiagonalDegree13", {5.0, -4.0, 1.0}, 2e-14),
        diagonalCase("DiagonalSquared", {50.0, -30.0, 7.5}, 1e-13),
        diagonalCase("DiagonalZero", {0.0, 0.0}, 0.0), nilpotentCase("NilpotentSmall", 0.01),
        nilpotentCase("NilpotentLarge", 3.0), rotationCase("RotationSmall", 1e-3, 4e-16),
        rotationCase("RotationHalf", 0.5, 4e-16), rotationCase("RotationThree", 3.0, 1e-15),
        rotationCase("RotationHundred", 100.0, 1e-13),
        // [[l, 1], [0, l]]: e^l [[1, 1], [0, 1]].
        ExponentialCase{"JordanBlock", matrixOf<double>(2, 2, {-3, 1, 0, -3}),
                        matrixOf<double>(2, 2, {std::exp(-3.0), std::exp(-3.0), 0, std::exp(-3.0)}),
                        1e-15}),
    caseName);

TEST(MatrixExponential, RefusesWhatHasNoExponentialAndOverflowsToInfinity)
{
    EXPECT_EQ(matrixExceptionText([] { matrixExponential(Matrix<double>(2, 3)); }),
              lqr::message::operationVoid);
    EXPECT_EQ(
        matrixExceptionText([] { matrixExponential(matrixOf<double>(1, 1, {std::nan("")})); }),
        lqr::message::exponentialNonFinite);
    EXPECT_EQ(
        matrixExceptionText([] {
            matrixExponential(matrixOf<double>(1, 1, {std::numeric_limits<double>::infinity()}));
        }),
        lqr::message::exponentialNonFinite);
    // e^1000 is past the largest double: the result says so, it is not a finite number.
    EXPECT_EQ(matrixExponential(matrixOf<double>(1, 1, {1000.0}))(0, 0), HUGE_VAL);
}

}  // namespace
