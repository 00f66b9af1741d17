// getP and feedbackGain, checked by means independent of the method: the
// Riccati residual of the returned P, the closed-loop poles of the gain, an
// independent high-precision solution of the built-in problem, the closed
// form of the scalar problem, and the two failures and where they happen.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/built_in/aircraft_model.hpp"
#include "design/riccati.hpp"
#include "matrix/matrix.hpp"
#include "support/aircraft_problem.hpp"
#include "support/golden_text.hpp"
#include "support/matrix_differences.hpp"
#include "support/matrix_test_support.hpp"

namespace {

using lqr::Complex;
using lqr::Matrix;
using lqr::negated;
using lqr::sum;
using lqr::test::agreesWithReferenceGain;
using lqr::test::elementsOf;
using lqr::test::largestMagnitude;
using lqr::test::matrixOf;
using lqr::test::scalar;

// The largest magnitude among the entries of A^T P + P A - P B R^-1 B^T P + Q.
double largestRiccatiResidual(Matrix<double> const& A, Matrix<double> const& B,
                              Matrix<double> const& Q, Matrix<double> const& R,
                              Matrix<double> const& P)
{
    Matrix<double> const quadratic = P * B * R.inverse() * B.transpose() * P;
    return largestMagnitude(sum(sum(sum(A.transpose() * P, P * A), negated(quadratic)), Q));
}

// The eigenvalues of A - B F.
std::vector<Complex<double>> closedLoopPoles(Matrix<double> const& A, Matrix<double> const& B,
                                             Matrix<double> const& F)
{
    Matrix<Complex<double>> const E = sum(A, negated(B * F)).eigen(1e-9);
    int const n = static_cast<int>(A.rowCount());
    std::vector<Complex<double>> poles;
    for (int k = 0; k < n; ++k) {
        poles.push_back(E(k, n));
    }
    return poles;
}

class BuiltInDesign : public lqr::test::BuiltInAircraftProblem {
protected:
    std::ostringstream report;
    Matrix<double> const P = lqr::getP(A, B, Q, R, report);
    Matrix<double> const F = lqr::feedbackGain(B, R, P);
};

TEST_F(BuiltInDesign, SolvesTheRiccatiEquation)
{
    EXPECT_LT(largestRiccatiResidual(A, B, Q, R, P), 1e-6);
}

TEST_F(BuiltInDesign, GainAgreesWithAnIndependentHighPrecisionSolution)
{
    EXPECT_TRUE(agreesWithReferenceGain(F, 1e-6));
}

TEST_F(BuiltInDesign, ClosedLoopPolesAreStableAndAgreeWithTheIndependentSolution)
{
    std::vector<Complex<double>> const reference = {
        {-5.004136165, 0.0},
        {-2.506161387, 4.433519909},
        {-2.506161387, -4.433519909},
        {-0.004549344768, 0.0},
    };
    std::vector<Complex<double>> const poles = closedLoopPoles(A, B, F);
    ASSERT_EQ(poles.size(), reference.size());
    for (Complex<double> const& pole : poles) {
        EXPECT_LT(pole.re, 0.0) << pole.re << " + " << pole.im << "i";
    }
    for (Complex<double> const& expected : reference) {
        double nearest = INFINITY;
        for (Complex<double> const& pole : poles) {
            nearest = std::fmin(nearest, std::hypot(pole.re - expected.re, pole.im - expected.im));
        }
        EXPECT_LT(nearest, 1e-6) << expected.re << " + " << expected.im << "i";
    }
}

TEST_F(BuiltInDesign, LeavesItsArgumentsUntouchedAndReturnsStorageOfItsOwn)
{
    Matrix<double> written = P;
    written(0, 0) = 99.0;
    EXPECT_EQ(P.shareCount(), 2);  // P and written only
    EXPECT_EQ(elementsOf(A), elementsOf(lqr::aircraft::systemMatrix()));
    EXPECT_EQ(elementsOf(B), elementsOf(lqr::aircraft::inputMatrix()));
    EXPECT_EQ(elementsOf(Q), elementsOf(lqr::aircraft::stateWeight(lqr::aircraft::outputMatrix(),
                                                                   lqr::aircraft::outputWeight())));
    EXPECT_EQ(elementsOf(R), elementsOf(lqr::aircraft::inputWeight()));
}

TEST(GetP, ScalarProblemGivesThePositiveRootAndReportsTwoEigenpairs)
{
    // A = (a), B = (1), Q = (q), R = (1): 2 a P - P^2 + q = 0, whose
    // stabilising root is a + sqrt(a^2 + q). With a = 0 and q = -1 the
    // eigenvalues are +-i, real part exactly 0, which counts as stable.
    struct Case {
        double a;
        double q;
        double P;
    };
    Case const cases[] = {
        {1.0, 1.0, 1.0 + std::sqrt(2.0)},
        {-2.0, 3.0, -2.0 + std::sqrt(7.0)},
        {0.0, 4.0, 2.0},
        {0.5, 0.01, 0.5 + std::sqrt(0.26)},
        {0.0, -1.0, 0.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "a = " << c.a << ", q = " << c.q);
        std::ostringstream report;
        Matrix<double> const P =
            lqr::getP(scalar(c.a), scalar(1.0), scalar(c.q), scalar(1.0), report);

        EXPECT_EQ(P.rowCount(), 1u);
        EXPECT_EQ(P.columnCount(), 1u);
        if (P.rowCount() == 1u && P.columnCount() == 1u) {
            EXPECT_NEAR(P(0, 0), c.P, 1e-12 * std::fmax(1.0, std::fabs(c.P)));
        }
        std::vector<std::string> const lines = lqr::test::linesOf(report.str());
        EXPECT_EQ(lines.size(), 3u * 4u + 1u);
        if (lines.size() == 3u * 4u + 1u) {
            EXPECT_EQ(lines[0], "eigen-values:{");
            EXPECT_EQ(lines[4], "eigen-vector(0):{");
            EXPECT_EQ(lines[8], "eigen-vector(1):{");
        }
    }
}

TEST(GetP, SingularInputWeightFailsBeforeAnythingIsWritten)
{
    std::ostringstream report;
    EXPECT_EQ(lqr::test::matrixExceptionText([&] {
                  lqr::getP(scalar(1.0), scalar(1.0), scalar(1.0), Matrix<double>(1, 1), report);
              }),
              "Operatiorn void!! ; Invert matrix not exist");
    EXPECT_EQ(report.str(), "");
}

TEST(GetP, GradedProblemOfTheFuzzerRunsToTheEnd)
{
    // A = R = [[0, -2], [2.6e161, 0]], B = 0, Q = I: finite input, whose
    // Hamiltonian the eigen solver once gave up on ("sweep limit reached").
    // Its eigenvalues lie on the imaginary axis, all four "not positive", so
    // the first two eigenvectors form X1; whatever that gives, the eigen
    // solver finishes and the whole report is written.
    Matrix<double> const A = matrixOf<double>(2, 2, {0, -2, 2.6e161, 0});
    Matrix<double> const B(2, 2);
    Matrix<double> const Q = matrixOf<double>(2, 2, {1, 0, 0, 1});
    std::ostringstream report;
    std::string const thrown =
        lqr::test::matrixExceptionText([&] { lqr::getP(A, B, Q, A, report); });
    EXPECT_TRUE(thrown == "(nothing thrown)" ||
                thrown == "Operatiorn void!! ; Invert matrix not exist")
        << thrown;
    std::vector<std::string> const lines = lqr::test::linesOf(report.str());
    ASSERT_EQ(lines.size(), 5u * 6u + 1u);
    EXPECT_EQ(lines[0], "eigen-values:{");
    EXPECT_EQ(lines[24], "eigen-vector(3):{");
}

TEST(GetP, TooFewStableEigenvaluesFailAfterTheWholeReport)
{
    // A non-symmetric Q breaks the Hamiltonian's symmetry of eigenvalues:
    // these have one eigenvalue near -1.57 and three with positive real
    // parts, so the second column of X1 stays zero.
    Matrix<double> const A = matrixOf<double>(2, 2, {-1, 1, 0, 0});
    Matrix<double> const B = matrixOf<double>(2, 1, {0, 1});
    Matrix<double> const Q = matrixOf<double>(2, 2, {-2, -1, -2, -2});
    std::ostringstream report;

    EXPECT_EQ(lqr::test::matrixExceptionText([&] { lqr::getP(A, B, Q, scalar(1.0), report); }),
              "Operatiorn void!! ; Invert matrix not exist");

    // The eigenvalue matrix and four eigenvectors, six lines each.
    std::vector<std::string> const lines = lqr::test::linesOf(report.str());
    ASSERT_EQ(lines.size(), 5u * 6u + 1u);
    EXPECT_EQ(lines[0], "eigen-values:{");
    EXPECT_EQ(lines[24], "eigen-vector(3):{");
    EXPECT_EQ(lines[29], "}");
    EXPECT_EQ(lines[30], "");
}

}  // namespace
