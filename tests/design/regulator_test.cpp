// designRegulator: the built-in aircraft by the Schur method, against getP
// and an independent high-precision gain; the double integrator's closed
// form; property tests on random plants (residual at the rounding level, P
// exactly symmetric, the same regulator in other units within the
// problem's condition); the cross weight against the equivalent problem
// without it; the method names; the texts of verificationFailure and
// accuracyNote; the DesignError texts of the problems without a stabilising
// solution and the MatrixException of an input weight that is not definite.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "design/design_error.hpp"
#include "design/regulator.hpp"
#include "design/riccati.hpp"
#include "design/verification.hpp"
#include "matrix/matrix.hpp"
#include "support/aircraft_problem.hpp"
#include "support/matrix_differences.hpp"
#include "support/matrix_test_support.hpp"
#include "support/named_cases.hpp"
#include "support/random_matrices.hpp"
#include "support/thrown_text.hpp"

namespace {

using lqr::DesignError;
using lqr::designRegulator;
using lqr::DesignVerification;
using lqr::identityMatrix;
using lqr::Matrix;
using lqr::methodName;
using lqr::RegulatorDesign;
using lqr::RiccatiMethod;
using lqr::verificationFailure;
using lqr::verifyDesign;
using lqr::test::agreesWithReferenceGain;
using lqr::test::caseName;
using lqr::test::elementsOf;
using lqr::test::frobeniusDistance;
using lqr::test::matrixExceptionText;
using lqr::test::matrixOf;
using lqr::test::PrintTo;
using lqr::test::scalar;
using lqr::test::thrownText;
using lqr::test::valuesNear;

double const epsilon = std::numeric_limits<double>::epsilon();

double relativeDistance(Matrix<double> const& X, Matrix<double> const& Y)
{
    return frobeniusDistance(X, Y) / lqr::frobeniusNorm(Y);
}

// The design's own figures are those of verifyDesign on its P and F, and
// they pass.
void expectVerified(Matrix<double> const& A, Matrix<double> const& B, Matrix<double> const& Q,
                    Matrix<double> const& R, RegulatorDesign const& d)
{
    DesignVerification const v = verifyDesign(A, B, Q, R, d.P, d.F);
    EXPECT_EQ(d.verification.relativeResidual, v.relativeResidual);
    EXPECT_EQ(d.verification.spectralAbscissa, v.spectralAbscissa);
    EXPECT_TRUE(d.verification.passes()) << verificationFailure(d.verification);
    EXPECT_EQ(elementsOf(d.P), elementsOf(d.P.transpose()));
}

using BuiltInAircraft = lqr::test::BuiltInAircraftProblem;

// The eigenvector method of getP is accurate to about 1e-7 here (its
// eigen solver deflates at 1e-9); the Schur method with Newton refinement
// to rounding: its gain is the high-precision one to 1e-12, getP's only to
// 1e-7.
TEST_F(BuiltInAircraft, IsDesignedByTheSchurMethodAndAgreesWithGetP)
{
    RegulatorDesign const d = designRegulator(A, B, Q, R);
    EXPECT_EQ(d.method, RiccatiMethod::schur);
    expectVerified(A, B, Q, R, d);
    EXPECT_TRUE(agreesWithReferenceGain(d.F, 1e-12));

    lqr::EigenvectorDesign const textbook = lqr::designByEigenvectors(A, B, Q, R);
    EXPECT_LE(relativeDistance(textbook.P, d.P), 1e-6);
    EXPECT_LE(relativeDistance(textbook.F, d.F), 1e-6);
    EXPECT_FALSE(agreesWithReferenceGain(textbook.F, 1e-9));
    EXPECT_TRUE(agreesWithReferenceGain(textbook.F, 1e-6));
    EXPECT_EQ(d.hamiltonianEigenvalues.size(), 8u);
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(d.hamiltonianEigenvalues[k].re < 0.0, k < 4) << k;
    }
    EXPECT_LT(d.relativeErrorEstimate, 1e-10);
    EXPECT_EQ(lqr::accuracyNote(d), "");
}

TEST_F(BuiltInAircraft, EigenvectorDesignIsGetPsBitForBit)
{
    std::ostringstream report;
    Matrix<double> const P = lqr::getP(A, B, Q, R, report);
    lqr::EigenvectorDesign const textbook = lqr::designByEigenvectors(A, B, Q, R);
    EXPECT_EQ(elementsOf(textbook.P), elementsOf(P));
    EXPECT_EQ(elementsOf(textbook.F), elementsOf(lqr::test::builtInGain()));
    // The eigen result that the built-in report is written from is the
    // eigen solver's own on getP's Hamiltonian.
    Matrix<lqr::Complex<double>> const E =
        lqr::hamiltonian(A, B, Q, R).eigen(lqr::riccatiEigenTolerance);
    ASSERT_EQ(textbook.hamiltonianEigen.rowCount(), E.rowCount());
    for (int i = 0; i < static_cast<int>(E.rowCount()); ++i) {
        for (int j = 0; j <= static_cast<int>(E.rowCount()); ++j) {
            EXPECT_EQ(textbook.hamiltonianEigen(i, j), E(i, j));
        }
    }
}

TEST(DoubleIntegrator, IsTheClosedForm)
{
    // P = [[sqrt 3, 1], [1, sqrt 3]], F = (1, sqrt 3).
    Matrix<double> const A = matrixOf<double>(2, 2, {0, 1, 0, 0});
    Matrix<double> const B = matrixOf<double>(2, 1, {0, 1});
    Matrix<double> const Q = identityMatrix(2);
    Matrix<double> const R = scalar(1);
    RegulatorDesign const d = designRegulator(A, B, Q, R);
    expectVerified(A, B, Q, R, d);
    double const r3 = std::sqrt(3.0);
    EXPECT_LE(relativeDistance(d.P, matrixOf<double>(2, 2, {r3, 1, 1, r3})), 4 * epsilon);
    EXPECT_LE(relativeDistance(d.F, matrixOf<double>(1, 2, {1, r3})), 4 * epsilon);
}

// Random plants: n states, m inputs, A with entries in [-1, 1) and a
// diagonal shift (unstable for a positive one), B random, Q = C^T C + I/10
// with a random C, R = I + a random symmetric part.
struct RandomPlant {
    char const* name;
    unsigned n;
    unsigned m;
    double shift;
    std::uint32_t seed;
};

class RandomPlantDesign : public testing::TestWithParam<RandomPlant> {
protected:
    void SetUp() override
    {
        RandomPlant const& c = GetParam();
        A = lqr::test::randomMatrix(c.n, c.n, c.seed, c.shift);
        B = lqr::test::randomMatrix(c.n, c.m, c.seed + 1);
        Matrix<double> const C = lqr::test::randomMatrix(c.n, c.n, c.seed + 2);
        Q = sum(C.transpose() * C, scaled(identityMatrix(c.n), 0.1));
        Q = scaled(sum(Q, Q.transpose()), 0.5);
        Matrix<double> const S = lqr::test::randomMatrix(c.m, c.m, c.seed + 3);
        R = sum(identityMatrix(c.m), scaled(sum(S, S.transpose()), 0.2));
    }

    Matrix<double> A{0, 0}, B{0, 0}, Q{0, 0}, R{0, 0};
};

TEST_P(RandomPlantDesign, HasARoundingLevelResidualAndAnExactlySymmetricP)
{
    RegulatorDesign const d = designRegulator(A, B, Q, R);
    expectVerified(A, B, Q, R, d);
    // Within its limit (16 n eps of what is rounded in the residual's
    // evaluation), and within a small multiple of 16 n eps of the terms.
    EXPECT_LE(d.verification.relativeResidual, d.verification.residualLimit);
    EXPECT_LE(d.verification.relativeResidual, 64 * lqr::riccatiResidualLimit(A.rowCount()));
    EXPECT_EQ(d.verification.symmetry, 0.0);
}

// x' = T x with T = diag(10^k), k from -3 to 3: the plant (T A T^-1, T B)
// with the weight T^-1 Q T^-1 is the same regulator problem, whose solution
// is T^-1 P T^-1 and whose gain is F T^-1. Within the two designs' error
// estimates.
TEST_P(RandomPlantDesign, GivesTheSameRegulatorInOtherUnits)
{
    unsigned const n = A.rowCount();
    std::vector<double> t(n);
    for (unsigned i = 0; i < n; ++i) {
        t[i] = std::pow(10.0, static_cast<int>((i * 5 + GetParam().seed) % 7) - 3);
    }
    Matrix<double> As(n, n), Bs(n, B.columnCount()), Qs(n, n);
    for (int i = 0; i < static_cast<int>(n); ++i) {
        for (int j = 0; j < static_cast<int>(n); ++j) {
            As(i, j) = A(i, j) * t[i] / t[j];
            Qs(i, j) = Q(i, j) / (t[i] * t[j]);
        }
        for (int j = 0; j < static_cast<int>(B.columnCount()); ++j) {
            Bs(i, j) = B(i, j) * t[i];
        }
    }
    RegulatorDesign const d = designRegulator(A, B, Q, R);
    RegulatorDesign const s = designRegulator(As, Bs, Qs, R);
    Matrix<double> back(n, n);
    Matrix<double> gain(B.columnCount(), n);
    for (int i = 0; i < static_cast<int>(n); ++i) {
        for (int j = 0; j < static_cast<int>(n); ++j) {
            back(i, j) = s.P(i, j) * t[i] * t[j];
        }
        for (int k = 0; k < static_cast<int>(B.columnCount()); ++k) {
            gain(k, i) = s.F(k, i) * t[i];
        }
    }
    double const allowed =
        10.0 * (d.relativeErrorEstimate + s.relativeErrorEstimate) + 64.0 * n * epsilon;
    EXPECT_LE(relativeDistance(back, d.P), allowed);
    EXPECT_LE(relativeDistance(gain, d.F), allowed);
}

INSTANTIATE_TEST_SUITE_P(Plants, RandomPlantDesign,
                         testing::Values(RandomPlant{"n3m1stable", 3, 1, -1.0, 11},
                                         RandomPlant{"n6m2unstable", 6, 2, 0.5, 23},
                                         RandomPlant{"n12m3", 12, 3, 0.0, 37},
                                         RandomPlant{"n30m4unstable", 30, 4, 0.3, 41},
                                         RandomPlant{"n64m8", 64, 8, 0.0, 53}),
                         caseName);

// The cost with x^T Q x + u^T R u + 2 x^T N u is that of u = v - R^-1 N^T x
// with the plant (A - B R^-1 N^T, B) and the weights (Q - N R^-1 N^T, R):
// the same P, and the gain F0 + R^-1 N^T of the equivalent problem's F0.
TEST(CrossWeight, IsTheEquivalentProblemWithoutIt)
{
    Matrix<double> const A = matrixOf<double>(3, 3, {0, 1, 0, 0, 0, 1, 2, -1, -0.5});
    Matrix<double> const B = matrixOf<double>(3, 1, {0, 1, 0.5});
    Matrix<double> const Q = matrixOf<double>(3, 3, {4, 1, 0, 1, 3, 0.5, 0, 0.5, 2});
    Matrix<double> const R = scalar(2);  // R^-1 = 0.5 exactly
    Matrix<double> const N = matrixOf<double>(3, 1, {0.5, 0.25, -0.5});
    Matrix<double> const RinvNt = scaled(N.transpose(), 0.5);
    Matrix<double> const A0 = sum(A, negated(B * RinvNt));
    Matrix<double> const Q0 = sum(Q, negated(N * RinvNt));
    RegulatorDesign const d = designRegulator(A, B, Q, R, N);
    RegulatorDesign const d0 = designRegulator(A0, B, Q0, R);
    EXPECT_LE(relativeDistance(d.P, d0.P), 64 * epsilon);
    EXPECT_LE(relativeDistance(d.F, sum(d0.F, RinvNt)), 64 * epsilon);
    EXPECT_TRUE(d.verification.passes());
    DesignVerification const v = verifyDesign(A, B, Q, R, d.P, d.F, N);
    EXPECT_EQ(v.relativeResidual, d.verification.relativeResidual);
    // Without N in the check the same P is no solution.
    EXPECT_FALSE(verifyDesign(A, B, Q, R, d.P, d.F).residualPasses());
}

TEST(MethodName, NamesEachMethod)
{
    EXPECT_STREQ(methodName(RiccatiMethod::schur), "schur");
    EXPECT_STREQ(methodName(RiccatiMethod::matrixSign), "matrix-sign-function");
}

TEST(AccuracyNote, SaysHowManyDigitsCanBeTrusted)
{
    RegulatorDesign d{Matrix<double>(1, 1),
                      Matrix<double>(1, 1),
                      RiccatiMethod::schur,
                      DesignVerification{0, 0, 0, 0, 0, 0, Matrix<lqr::Complex<double>>(0, 0)},
                      {},
                      4.1e-4};
    EXPECT_EQ(lqr::accuracyNote(d),
              "P may have only about 3 correct digits (estimated relative "
              "error 4.1e-04): the problem is ill-conditioned");
    d.relativeErrorEstimate = 0.29;
    EXPECT_EQ(lqr::accuracyNote(d),
              "P may have only about 1 correct digit (estimated relative "
              "error 2.9e-01): the problem is ill-conditioned");
    d.relativeErrorEstimate = 2.0;
    EXPECT_EQ(lqr::accuracyNote(d),
              "P may have no correct digit (estimated relative error 2): "
              "the problem is too ill-conditioned for double precision");
    d.relativeErrorEstimate = 1e-6;
    EXPECT_EQ(lqr::accuracyNote(d), "");
}

struct FailureTextCase {
    char const* name;
    double relativeResidual;
    double symmetry;
    double spectralAbscissa;
    char const* text;
};

// The limits of the cases: those of a design of two states.
double const residualLimit = 7e-15;
double const symmetryLimit = 7e-15;
double const stabilityMargin = 1e-14;

class VerificationFailure : public testing::TestWithParam<FailureTextCase> {};

TEST_P(VerificationFailure, NamesTheFirstFailingFigure)
{
    FailureTextCase const& c = GetParam();
    DesignVerification const v{c.relativeResidual,
                               residualLimit,
                               c.symmetry,
                               symmetryLimit,
                               c.spectralAbscissa,
                               stabilityMargin,
                               Matrix<lqr::Complex<double>>(1, 1)};
    EXPECT_EQ(verificationFailure(v), std::string(c.text));
    EXPECT_EQ(v.passes(), std::string(c.text).empty());
}

double const nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Figures, VerificationFailure,
    testing::Values(
        FailureTextCase{"passes", 1e-16, 0.0, -0.5, ""},
        FailureTextCase{"atTheLimits", 7e-15, 7e-15, -1.0000000000000001e-14, ""},
        FailureTextCase{"residual", 3.2e-05, 0.0, -1.0,
                        "relative Riccati residual 3.2e-05 is above the limit 7e-15"},
        FailureTextCase{"nanResidual", nan, 0.0, -1.0,
                        "relative Riccati residual nan is above the limit 7e-15"},
        FailureTextCase{"symmetry", 1e-15, 0.5, -1.0,
                        "P is not symmetric: ||P - P^T|| / ||P|| = 0.5 is above the limit 7e-15"},
        FailureTextCase{"unstable", 1e-15, 0.0, 0.25,
                        "the closed loop A - B F is not stable: its spectral abscissa is 0.25, "
                        "not below -1e-14"},
        // A pole within the margin of the axis cannot be told from one on it.
        FailureTextCase{"poleWithinTheMargin", 1e-15, 0.0, -1e-16,
                        "the closed loop A - B F is not stable: its spectral abscissa is -1e-16, "
                        "not below -1e-14"},
        FailureTextCase{"nanPole", 1e-15, 0.0, nan,
                        "the closed loop A - B F is not stable: its spectral abscissa is nan, "
                        "not below -1e-14"},
        // Several figures fail: the residual is named first, then the
        // symmetry.
        FailureTextCase{"residualBeforeTheRest", 2.0, 1.0, 3.0,
                        "relative Riccati residual 2 is above the limit 7e-15"},
        FailureTextCase{"symmetryBeforeThePoles", 1e-15, 1.0, 3.0,
                        "P is not symmetric: ||P - P^T|| / ||P|| = 1 is above the limit 7e-15"}),
    caseName);

struct NoSolutionCase {
    char const* name;
    unsigned n;
    std::vector<double> a;
    std::vector<double> b;  // n x 1
    std::vector<double> q;
    char const* text;
};

class NoStabilisingSolution : public testing::TestWithParam<NoSolutionCase> {};

TEST_P(NoStabilisingSolution, IsADesignErrorThatSaysWhy)
{
    NoSolutionCase const& c = GetParam();
    EXPECT_EQ(thrownText<DesignError>([&] {
                  designRegulator(matrixOf<double>(c.n, c.n, c.a), matrixOf<double>(c.n, 1, c.b),
                                  matrixOf<double>(c.n, c.n, c.q), scalar(1));
              }),
              std::string(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Problems, NoStabilisingSolution,
    testing::Values(
        // a = q = 0: the only solution P = 0 leaves the pole at 0.
        NoSolutionCase{"integratorWithoutWeight",
                       1,
                       {0},
                       {1},
                       {0},
                       "no stabilising solution: the Hamiltonian has an eigenvalue on the "
                       "imaginary axis, 0, a mode of A that the weights do not see"},
        // An undamped, unweighted oscillator: the Hamiltonian has +-i.
        NoSolutionCase{"oscillatorWithoutWeight",
                       2,
                       {0, 1, -1, 0},
                       {0, 1},
                       {0, 0, 0, 0},
                       "no stabilising solution: the Hamiltonian has an eigenvalue on the "
                       "imaginary axis, 0 + 1i, a mode of A that the weights do not see"},
        NoSolutionCase{"unreachedUnstableMode",
                       2,
                       {1, 0, 0, -1},
                       {0, 1},
                       {1, 0, 0, 1},
                       "no stabilising solution: (A, B) is not stabilisable: the eigenvalue 1 of "
                       "A is not reached by the input"},
        NoSolutionCase{"unreachedUnstablePair",
                       3,
                       {1, 2, 0, -2, 1, 0, 0, 0, -1},
                       {0, 0, 1},
                       {1, 0, 0, 0, 1, 0, 0, 0, 1},
                       "no stabilising solution: (A, B) is not stabilisable: the eigenvalue 1 + "
                       "2i of A is not reached by the input"}),
    caseName);

// Problems with a stabilising solution that double precision cannot reach:
// the double integrator with Q = 1e160 I, whose Hamiltonian has eigenvalues
// near +-1 and +-1e80, more than its rounding can resolve; and with A and B
// of 1e300, whose B R^-1 B^T overflows. The error says so, not that no
// solution exists.
TEST(NoVerifiedDesign, SolvableBeyondDoublePrecisionSaysSo)
{
    Matrix<double> const A = matrixOf<double>(2, 2, {0, 1, 0, 0});
    Matrix<double> const B = matrixOf<double>(2, 1, {0, 1});
    Matrix<double> const I = identityMatrix(2);
    struct Case {
        char const* name;
        Matrix<double> A, B, Q;
    };
    Case const cases[] = {{"Q = 1e160 I", A, B, scaled(I, 1e160)},
                          {"A and B of 1e300", scaled(A, 1e300), scaled(B, 1e300), I}};
    for (Case const& c : cases) {
        std::string const text =
            thrownText<DesignError>([&] { designRegulator(c.A, c.B, c.Q, scalar(1)); });
        EXPECT_EQ(text.rfind("the problem could not be solved to the accuracy the data allow: ", 0),
                  0u)
            << c.name << ": " << text;
    }
}

// The integrator x1' = x2 beside a fast mode x2' = -a x2 + u, Q = I, R = 1: controllable
// for every a, with P = [[a + p3, 1], [1, p3]], p3 = sqrt(a^2 + 3) - a = 3 / (a +
// sqrt(a^2 + 3)), F = (1, p3), and the closed-loop poles near -1/a and -a. The slow pole
// lies far inside the normwise margin of the axis (about eps a), but every entry of the
// loop is known to its last digits and so is the pole: the design passes on each pole's
// own accuracy up to a = 1e10. From a = 1e20 on the eigen solver gives the slow pole as 0
// (it is not resolved beside -a in double precision), and the design is refused as beyond
// double precision, not as not stabilisable.
TEST(FastModeBesideAnIntegrator, IsDesignedWhereItsSlowPoleCanBeResolved)
{
    for (double const a : {1e8, 1e10}) {
        Matrix<double> const A = matrixOf<double>(2, 2, {0, 1, 0, -a});
        Matrix<double> const B = matrixOf<double>(2, 1, {0, 1});
        RegulatorDesign const d = designRegulator(A, B, identityMatrix(2), scalar(1));
        expectVerified(A, B, identityMatrix(2), scalar(1), d);
        double const p3 = 3.0 / (a + std::sqrt(a * a + 3.0));
        EXPECT_TRUE(valuesNear(elementsOf(d.P), {a + p3, 1, 1, p3}, 1e-14, 0.0)) << a;
        EXPECT_TRUE(valuesNear(elementsOf(d.F), {1, p3}, 1e-14, 0.0)) << a;
        double slow = -HUGE_VAL;
        for (int k = 0; k < 2; ++k) {
            slow = std::max(slow, d.verification.closedLoopPoles(k, 0).re);
        }
        EXPECT_NEAR(slow, -1.0 / a, 1e-12 / a) << a;
    }
    for (double const a : {1e20, 1e100}) {
        std::string const text = thrownText<DesignError>([&] {
            designRegulator(matrixOf<double>(2, 2, {0, 1, 0, -a}), matrixOf<double>(2, 1, {0, 1}),
                            identityMatrix(2), scalar(1));
        });
        EXPECT_EQ(text.rfind("the problem could not be solved to the accuracy the data allow: ", 0),
                  0u)
            << a << ": " << text;
    }
}

TEST(NoStabilisingSolution, InputWeightThatIsNotDefiniteIsAMatrixException)
{
    EXPECT_EQ(matrixExceptionText(
                  [] { designRegulator(scalar(1), scalar(1), scalar(1), Matrix<double>(1, 1)); }),
              lqr::message::notPositiveDefinite);
    EXPECT_EQ(matrixExceptionText(
                  [] { designRegulator(scalar(1), scalar(1), scalar(std::nan("")), scalar(1)); }),
              lqr::message::nonFiniteEntry);
    EXPECT_EQ(matrixExceptionText(
                  [] { designRegulator(scalar(1), Matrix<double>(2, 1), scalar(1), scalar(1)); }),
              lqr::message::operationVoid);
}

}  // namespace
