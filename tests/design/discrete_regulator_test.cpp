// designDiscreteRegulator: the published example of an unstable plant to its printed
// digits; scalar problems against the closed-form root of the scalar Riccati equation
// (stable, unstable, deadbeat with a = 0, a weight that does not see the unstable mode,
// which the second method solves, a cross weight); the cross weight against the
// equivalent problem without it; the verification's figures, which a wrong P or F cannot
// pass even where the Riccati form's terms cancel; the texts of the problems without a
// stabilising solution and of bad input.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "design/design_error.hpp"
#include "design/discrete_regulator.hpp"
#include "design/regulator.hpp"
#include "design/stabilisability.hpp"
#include "matrix/discretisation.hpp"
#include "matrix/lu_decomposition.hpp"
#include "matrix/matrix.hpp"
#include "support/matrix_differences.hpp"
#include "support/matrix_test_support.hpp"
#include "support/named_cases.hpp"
#include "support/random_matrices.hpp"
#include "support/thrown_text.hpp"

namespace {

using lqr::designDiscreteRegulator;
using lqr::DesignError;
using lqr::DiscreteRegulatorDesign;
using lqr::DiscreteRiccatiMethod;
using lqr::identityMatrix;
using lqr::Matrix;
using lqr::test::caseName;
using lqr::test::elementsOf;
using lqr::test::matrixExceptionText;
using lqr::test::matrixOf;
using lqr::test::PrintTo;
using lqr::test::scalar;
using lqr::test::thrownText;
using lqr::test::valuesNear;

// The design's figures are those of verifyDiscreteDesign on its P and F, its F is P's
// gain, and they pass.
void expectConsistentAndVerified(Matrix<double> const& A, Matrix<double> const& B,
                                 Matrix<double> const& Q, Matrix<double> const& R,
                                 Matrix<double> const& N, DiscreteRegulatorDesign const& d)
{
    lqr::DiscreteRiccatiProblem const p = lqr::discreteRiccatiProblem(A, B, Q, R, N);
    EXPECT_EQ(elementsOf(d.F), elementsOf(lqr::discreteGain(p, d.P)));
    lqr::DiscreteDesignVerification const v = lqr::verifyDiscreteDesign(p, d.P, d.F);
    EXPECT_EQ(d.verification.relativeResidual, v.relativeResidual);
    EXPECT_EQ(d.verification.gainResidual, v.gainResidual);
    EXPECT_EQ(d.verification.spectralRadius, v.spectralRadius);
    EXPECT_TRUE(d.verification.passes()) << lqr::verificationFailure(d.verification);
}

TEST(PublishedExample, GivesThePrintedGainAndPoles)
{
    // A = [[9, 0.2], [0, 8]], B = [0; 1], Q = [[2, 1], [1, 2]], R = 1: an unstable plant,
    // K = [394.61003, 16.76761], closed-loop poles 0.11073 and 0.12166.
    Matrix<double> const A = matrixOf<double>(2, 2, {9, 0.2, 0, 8});
    Matrix<double> const B = matrixOf<double>(2, 1, {0, 1});
    Matrix<double> const Q = matrixOf<double>(2, 2, {2, 1, 1, 2});
    Matrix<double> const R = scalar(1);
    DiscreteRegulatorDesign const d = designDiscreteRegulator(A, B, Q, R);
    EXPECT_EQ(d.method, DiscreteRiccatiMethod::doubling);
    expectConsistentAndVerified(A, B, Q, R, Matrix<double>(0, 0), d);
    // To the printed digits: within half a unit of the fifth decimal.
    EXPECT_NEAR(d.F(0, 0), 394.61003, 5e-6);
    EXPECT_NEAR(d.F(0, 1), 16.76761, 5e-6);
    std::vector<double> poles;
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(d.verification.closedLoopPoles(k, 0).im, 0.0);
        poles.push_back(d.verification.closedLoopPoles(k, 0).re);
    }
    std::sort(poles.begin(), poles.end());
    EXPECT_NEAR(poles[0], 0.11073, 5e-6);
    EXPECT_NEAR(poles[1], 0.12166, 5e-6);
}

// x[k+1] = a x + b u, cost q x^2 + r u^2 + 2 n x u.
struct ScalarCase {
    std::string name;
    double a, b, q, r, n;
    DiscreteRiccatiMethod method;
};

// The stabilising root of the scalar equation. Without the cross weight (a~ = a - b n / r,
// q~ = q - n^2 / r) it is b^2 p^2 + (r (1 - a~^2) - q~ b^2) p - q~ r = 0, the larger root
// (the one whose closed loop a~ r / (r + b^2 p) is stable).
double stabilisingRoot(ScalarCase const& c)
{
    double const a = c.a - c.b * c.n / c.r;
    double const q = c.q - c.n * c.n / c.r;
    double const b2 = c.b * c.b;
    double const linear = c.r * (1 - a * a) - q * b2;
    return (-linear + std::sqrt(linear * linear + 4 * b2 * q * c.r)) / (2 * b2);
}

class ScalarDesign : public testing::TestWithParam<ScalarCase> {};

TEST_P(ScalarDesign, IsTheStabilisingRoot)
{
    ScalarCase const& c = GetParam();
    DiscreteRegulatorDesign const d =
        designDiscreteRegulator(scalar(c.a), scalar(c.b), scalar(c.q), scalar(c.r), scalar(c.n));
    EXPECT_EQ(d.method, c.method) << lqr::methodName(d.method);
    expectConsistentAndVerified(scalar(c.a), scalar(c.b), scalar(c.q), scalar(c.r), scalar(c.n), d);
    double const p = stabilisingRoot(c);
    EXPECT_NEAR(d.P(0, 0), p, 1e-13 * p);
    double const f = (c.b * p * c.a + c.n) / (c.r + c.b * c.b * p);
    EXPECT_NEAR(d.F(0, 0), f, 1e-13 * std::fabs(f));
    // Well conditioned: an estimate of a few units of rounding, no accuracy note.
    EXPECT_LE(std::fabs(d.P(0, 0) - p), d.verification.relativeErrorEstimate * p);
    EXPECT_LT(d.verification.relativeErrorEstimate, 1e-13);
    EXPECT_EQ(lqr::accuracyNote(d), "");
}

// x[k+1] = x[k] + u[k] with the state weight q and R = 1: p = (q + sqrt(q^2 + 4 q)) / 2
// (no cancellation), the closed-loop pole 1 / (1 + p) within sqrt(q) of the unit circle,
// and the equation's condition about 1 / sqrt(q): the estimate must bound the error, and
// the note speak where fewer than six digits are left.
TEST(ErrorEstimate, BoundsTheErrorOfAnIllConditionedDesign)
{
    for (double const q : {1e-8, 1e-12, 1e-16, 1e-20, 1e-24}) {
        DiscreteRegulatorDesign const d =
            designDiscreteRegulator(scalar(1.0), scalar(1.0), scalar(q), scalar(1.0));
        double const p = (q + std::sqrt(q * q + 4.0 * q)) / 2.0;
        double const estimate = d.verification.relativeErrorEstimate;
        EXPECT_LE(std::fabs(d.P(0, 0) - p) / p, estimate) << q;
        // Not pessimistic beyond the condition: about eps / sqrt(q).
        EXPECT_LT(estimate, 1e-14 / std::sqrt(q)) << q;
        std::string const note = lqr::accuracyNote(d);
        if (estimate > lqr::accuracyWarningLevel) {
            EXPECT_EQ(note.rfind("P may have only about ", 0), 0u) << note;
        } else {
            EXPECT_EQ(note, "") << q;
        }
    }
}

// A plant with one fast unstable mode, A = diag(a, 0.5), B = [1; 1], Q = I, R = 1:
// P's blocks have the sizes a^2, a and 1 (for a = 1e10, P(0, 0) = 2.13e20 and
// P(1, 1) = 1.28). The design passes with an estimate that says so; the same P with an
// error of 0.1 in its smallest block, 5e-22 of its norm, must not pass: in the
// solution's units the figure sees the small block as it sees the large one (the
// closed-loop form's norms, ||A - B F||^2 ||P|| = 4e40, would let it through).
TEST(Verification, AWrongSmallBlockDoesNotPass)
{
    for (double const a : {5e7, 1e10}) {
        Matrix<double> const A = matrixOf<double>(2, 2, {a, 0, 0, 0.5});
        Matrix<double> const B = matrixOf<double>(2, 1, {1, 1});
        DiscreteRegulatorDesign const d =
            designDiscreteRegulator(A, B, identityMatrix(2), scalar(1.0));
        expectConsistentAndVerified(A, B, identityMatrix(2), scalar(1.0), Matrix<double>(0, 0), d);
        EXPECT_LT(d.verification.relativeErrorEstimate, 1e-10) << a;
        lqr::DiscreteRiccatiProblem const p =
            lqr::discreteRiccatiProblem(A, B, identityMatrix(2), scalar(1.0), Matrix<double>(0, 0));
        Matrix<double> wrong = d.P.copy();
        wrong(1, 1) += 0.1;
        lqr::DiscreteDesignVerification const v =
            lqr::verifyDiscreteDesign(p, wrong, lqr::discreteGain(p, wrong));
        EXPECT_FALSE(v.residualPasses()) << a << ": " << v.relativeResidual;
        EXPECT_GT(v.relativeResidual, 1e-3) << a;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScalarDesign,
    testing::Values(
        ScalarCase{"Stable", 0.5, 1.0, 1.0, 1.0, 0.0, DiscreteRiccatiMethod::doubling},
        ScalarCase{"Unstable", 3.0, 0.5, 2.0, 0.1, 0.0, DiscreteRiccatiMethod::doubling},
        // a = 0: A is singular; P = q, F = 0.
        ScalarCase{"Deadbeat", 0.0, 1.0, 1.0, 1.0, 0.0, DiscreteRiccatiMethod::doubling},
        ScalarCase{"CrossWeight", 1.5, 1.0, 1.0, 1.0, 0.5, DiscreteRiccatiMethod::doubling},
        // q~ = 0 with |a~| > 1: the state weight does not see the unstable mode, the
        // Riccati difference equation stays at 0, and the doubling algorithm's P
        // does not stabilise; p = r (a^2 - 1) / b^2.
        ScalarCase{"UnobservedUnstableMode", 2.0, 1.0, 0.0, 1.0, 0.0,
                   DiscreteRiccatiMethod::newtonHewer},
        ScalarCase{"CrossWeightCancelsQ", 2.5, 1.0, 0.25, 1.0, 0.5,
                   DiscreteRiccatiMethod::newtonHewer}),
    caseName);

TEST(CrossWeight, GivesTheDesignOfTheEquivalentProblemWithoutIt)
{
    // The cost with N is that of A~ = A - B R^-1 N', Q~ = Q - N R^-1 N' and the input
    // u + R^-1 N' x: the same P, and F = F~ + R^-1 N'.
    Matrix<double> const A = lqr::test::randomMatrix(4, 4, 7, 0.3);
    Matrix<double> const B = lqr::test::randomMatrix(4, 2, 8);
    // [Q N; N' R] = L L' + diag(0, 0, 0, 0, 0.1, 0.1): semi-definite, R definite.
    Matrix<double> const L = lqr::test::randomMatrix(6, 6, 9);
    Matrix<double> const W = L * L.transpose();
    Matrix<double> Q(4, 4), R(2, 2), N(4, 2);
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            if (i < 4 && j < 4) {
                Q(i, j) = W(i, j);
            } else if (i < 4) {
                N(i, j - 4) = W(i, j);
            } else if (j >= 4) {
                R(i - 4, j - 4) = W(i, j) + (i == j ? 0.1 : 0.0);
            }
        }
    }
    DiscreteRegulatorDesign const withN = designDiscreteRegulator(A, B, Q, R, N);
    expectConsistentAndVerified(A, B, Q, R, N, withN);

    Matrix<double> const RinvNt = lqr::LuDecomposition(R).solve(N.transpose());
    Matrix<double> const At = lqr::sum(A, lqr::negated(B * RinvNt));
    Matrix<double> const Qt = lqr::sum(Q, lqr::negated(N * RinvNt));
    DiscreteRegulatorDesign const without = designDiscreteRegulator(At, B, Qt, R);
    double const size = lqr::test::largestMagnitude(without.P);
    EXPECT_TRUE(valuesNear(elementsOf(withN.P), elementsOf(without.P), 1e-13, size));
    EXPECT_TRUE(valuesNear(elementsOf(withN.F), elementsOf(lqr::sum(without.F, RinvNt)), 1e-13,
                           lqr::test::largestMagnitude(withN.F)));
}

TEST(Verification, AWrongPOrFDoesNotPass)
{
    // A = 1e6 I, B = I, R = 1e-12 I: for every P, A'PA and A'PB (R + B'PB)^-1 B'PA agree
    // to about ||A||^2 ||R||, so that the Riccati residual of any P is about Q - P, tiny
    // against the size of those terms. The closed-loop form does not cancel.
    Matrix<double> const A = lqr::scaled(identityMatrix(2), 1e6);
    Matrix<double> const B = identityMatrix(2);
    Matrix<double> const Q = identityMatrix(2);
    Matrix<double> const R = lqr::scaled(identityMatrix(2), 1e-12);
    lqr::DiscreteRiccatiProblem const p =
        lqr::discreteRiccatiProblem(A, B, Q, R, Matrix<double>(0, 0));
    Matrix<double> const wrongP = lqr::scaled(identityMatrix(2), 5.0);
    Matrix<double> const wrongPGain = lqr::discreteGain(p, wrongP);
    {
        // The Riccati form's figure, ||Res|| / (||Q|| + ||A||^2 ||P|| + ||P|| + quadratic
        // term), would pass this P at a loose limit of 1e-8.
        Matrix<double> const BtPA = (B.transpose() * wrongP) * A;
        Matrix<double> const quadratic = BtPA.transpose() * wrongPGain;
        Matrix<double> const res =
            lqr::sum(lqr::sum(lqr::sum((A.transpose() * wrongP) * A, lqr::negated(wrongP)), Q),
                     lqr::negated(quadratic));
        double const terms = 1.0 + 2.0 * frobeniusNorm(A) * frobeniusNorm(A) * 5.0;
        ASSERT_LT(frobeniusNorm(res) / terms, 1e-8);
    }
    lqr::DiscreteDesignVerification const v = lqr::verifyDiscreteDesign(p, wrongP, wrongPGain);
    EXPECT_GT(v.relativeResidual, 0.1);
    EXPECT_FALSE(v.passes());
    EXPECT_EQ(lqr::verificationFailure(v).rfind("relative Riccati residual ", 0), 0u)
        << lqr::verificationFailure(v);

    // A gain that does not stabilise: A - B F = 2 I.
    Matrix<double> const unstableF = lqr::scaled(identityMatrix(2), 1e6 - 2.0);
    lqr::DiscreteDesignVerification const unstable =
        lqr::verifyDiscreteDesign(p, wrongP, unstableF);
    EXPECT_NEAR(unstable.spectralRadius, 2.0, 1e-9);
    EXPECT_FALSE(unstable.stable());
}

TEST(Verification, AGainOffByOnePartInABillionDoesNotPass)
{
    // The published example's P with its gain scaled by 1 + 1e-9: the closed-loop residual
    // grows by the square of the error only (about 1e-18 of its terms) and passes, the
    // gain residual does not. At 1 + 1e-6 the square, 1e-12 of the terms entry by entry,
    // is above the residual's limit too.
    Matrix<double> const A = matrixOf<double>(2, 2, {9, 0.2, 0, 8});
    Matrix<double> const B = matrixOf<double>(2, 1, {0, 1});
    Matrix<double> const Q = matrixOf<double>(2, 2, {2, 1, 1, 2});
    lqr::DiscreteRiccatiProblem const p =
        lqr::discreteRiccatiProblem(A, B, Q, scalar(1.0), Matrix<double>(0, 0));
    DiscreteRegulatorDesign const d = designDiscreteRegulator(A, B, Q, scalar(1.0));
    lqr::DiscreteDesignVerification const off =
        lqr::verifyDiscreteDesign(p, d.P, lqr::scaled(d.F, 1.0 + 1e-9));
    EXPECT_TRUE(off.residualPasses()) << off.relativeResidual;
    EXPECT_FALSE(off.gainPasses());
    EXPECT_EQ(lqr::verificationFailure(off).rfind("F is not the gain of P", 0), 0u)
        << lqr::verificationFailure(off);
    EXPECT_FALSE(lqr::verifyDiscreteDesign(p, d.P, lqr::scaled(d.F, 1.0 + 1e-6)).residualPasses());
}

TEST(Verification, APoleOnTheUnitCircleIsNotStable)
{
    // A - B F = diag(1, 0.5) exactly, and 1 - 1e-15 is within the tolerance of 1.
    Matrix<double> const A = matrixOf<double>(2, 2, {1, 0, 0, 0.5});
    Matrix<double> const B = matrixOf<double>(2, 1, {0, 1});
    lqr::DiscreteRiccatiProblem const p =
        lqr::discreteRiccatiProblem(A, B, identityMatrix(2), scalar(1.0), Matrix<double>(0, 0));
    for (double const z : {1.0, 1.0 - 1e-15, -1.0}) {
        Matrix<double> const Az = matrixOf<double>(2, 2, {z, 0, 0, 0.5});
        lqr::DiscreteDesignVerification const v = lqr::verifyDiscreteDesign(
            lqr::discreteRiccatiProblem(Az, B, identityMatrix(2), scalar(1.0),
                                        Matrix<double>(0, 0)),
            identityMatrix(2), Matrix<double>(1, 2));
        EXPECT_FALSE(v.stable()) << z;
    }
    EXPECT_TRUE(lqr::verifyDiscreteDesign(p, identityMatrix(2), matrixOf<double>(1, 2, {0, 0}))
                    .spectralRadius == 1.0);
}

struct FailureCase {
    std::string name;
    Matrix<double> A;
    Matrix<double> B;
    Matrix<double> Q;
    std::string message;
};

class NoStabilisingSolution : public testing::TestWithParam<FailureCase> {};

TEST_P(NoStabilisingSolution, NamesTheReason)
{
    FailureCase const& c = GetParam();
    EXPECT_EQ(thrownText<DesignError>([&] { designDiscreteRegulator(c.A, c.B, c.Q, scalar(1.0)); }),
              c.message);
}

// A continuous plant with a fast unstable mode, diag(20, -1), sampled at 1.8 s: the gain
// cancels e^36 = 4.3e15 through B F of the same size, so that the rounding of A - B F
// alone, about 0.5 in its corner, moves the poles more than their distance from the
// circle: no double-precision gain can be told to stabilise the loop, and the design is
// refused with that reason, not reported with poles that are 0.1 off. Hewer's iteration
// gives its own reason, not the doubling algorithm's.
TEST(DiscreteDesign, RefusesALoopThatDoublePrecisionCannotClose)
{
    lqr::ZeroOrderHold const zoh = lqr::zeroOrderHold(matrixOf<double>(2, 2, {20, 0, 0, -1}),
                                                      matrixOf<double>(2, 1, {1, 1}), 1.8);
    std::string const why = thrownText<DesignError>(
        [&] { designDiscreteRegulator(zoh.Ad, zoh.Bd, identityMatrix(2), scalar(1.0)); });
    std::string const doubling = "no verified design: the doubling algorithm: ";
    ASSERT_EQ(why.rfind(doubling, 0), 0u) << why;
    std::size_t const hewer = why.find("; Hewer's iteration: ");
    ASSERT_NE(hewer, std::string::npos) << why;
    EXPECT_EQ(why.substr(doubling.size(), hewer - doubling.size())
                  .rfind("the poles of the closed loop A - B F cannot be told inside the unit "
                         "circle: A - B F is formed from terms up to 8.6",
                         0),
              0u)
        << why;
    EXPECT_EQ(why.find("cannot be told", hewer), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoStabilisingSolution,
    testing::Values(
        // The mode 2 is not reached by the input.
        FailureCase{"UncontrollableUnstableMode", matrixOf<double>(2, 2, {2, 0, 0, 0.5}),
                    matrixOf<double>(2, 1, {0, 1}), identityMatrix(2),
                    "no stabilising solution: (A, B) is not stabilisable: the mode 2 of A is not "
                    "reached by the input"},
        // The integrator x[k+1] = x[k] + u[k] with nothing to weigh its state: the pencil
        // has the double eigenvalue 1.
        FailureCase{"UnweightedIntegrator", scalar(1.0), scalar(1.0), scalar(0.0),
                    "no stabilising solution: the symplectic pencil has an eigenvalue on the "
                    "unit circle, 1"},
        // An undamped oscillation at a quarter of the sampling frequency, not weighed.
        FailureCase{"UnweightedRotation", matrixOf<double>(2, 2, {0, 1, -1, 0}),
                    matrixOf<double>(2, 1, {0, 1}), Matrix<double>(2, 2),
                    "no stabilising solution: the symplectic pencil has an eigenvalue on the "
                    "unit circle, 0 + 1i"}),
    caseName);

TEST(DiscreteStabilisability, TestsTheModesOnAndOutsideTheUnitCircle)
{
    Matrix<double> const B = matrixOf<double>(2, 1, {0, 1});
    EXPECT_FALSE(
        lqr::uncontrollableUnstableDiscreteMode(matrixOf<double>(2, 2, {0.5, 0, 0, 3}), B));
    auto const onCircle =
        lqr::uncontrollableUnstableDiscreteMode(matrixOf<double>(2, 2, {-1, 0, 0, 3}), B);
    ASSERT_TRUE(onCircle);
    EXPECT_EQ(onCircle->re, -1.0);
    // A rotation by 0.3 rad scaled by 1.2 beside an input that reaches a third state only.
    double const c = 1.2 * std::cos(0.3);
    double const s = 1.2 * std::sin(0.3);
    auto const pair = lqr::uncontrollableUnstableDiscreteMode(
        matrixOf<double>(3, 3, {c, s, 0, -s, c, 0, 0, 0, 0.1}), matrixOf<double>(3, 1, {0, 0, 1}));
    ASSERT_TRUE(pair);
    EXPECT_NEAR(pair->re, c, 1e-14);
    EXPECT_NEAR(pair->im, s, 1e-14);
}

TEST(DiscreteDesign, RefusesBadInput)
{
    Matrix<double> const A = scalar(2.0);
    Matrix<double> const B = scalar(1.0);
    EXPECT_EQ(matrixExceptionText([&] { designDiscreteRegulator(A, B, A, Matrix<double>(2, 2)); }),
              lqr::message::operationVoid);
    EXPECT_EQ(
        matrixExceptionText([&] { designDiscreteRegulator(A, B, A, B, Matrix<double>(2, 1)); }),
        lqr::message::operationVoid);
    EXPECT_EQ(matrixExceptionText([&] { designDiscreteRegulator(A, B, A, scalar(0.0)); }),
              lqr::message::noInverse);
    EXPECT_EQ(
        thrownText<DesignError>([&] { designDiscreteRegulator(scalar(std::nan("")), B, A, B); }),
        "the plant or the weights hold a non-finite entry");
}

TEST(DiscreteMethodName, NamesEachMethod)
{
    EXPECT_STREQ(lqr::methodName(DiscreteRiccatiMethod::doubling), "structure-preserving-doubling");
    EXPECT_STREQ(lqr::methodName(DiscreteRiccatiMethod::newtonHewer), "newton-hewer");
}

}  // namespace
