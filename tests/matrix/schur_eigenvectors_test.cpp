// Eigenvalues and eigenvectors of a real Schur form: the eigenvalues of
// hand-made quasi-triangular matrices by position, the spectra of matrices
// with known eigenvalues, exact eigenvectors of small triangular forms, and
// the residual of (T - lambda I) y over the real Schur forms of the shared
// fixtures and of matrices with repeated and defective eigenvalues
// (identity, Jordan blocks, a repeated complex pair, a long Jordan chain
// whose vector would overflow without rescaling); carried back with Z the
// vector is an eigenvector of A.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "matrix/matrix.hpp"
#include "matrix/schur_eigenvectors.hpp"
#include "support/matrix_differences.hpp"
#include "support/matrix_test_support.hpp"
#include "support/named_cases.hpp"
#include "support/real_schur_form.hpp"
#include "support/square_fixtures.hpp"

namespace {

using lqr::Complex;
using lqr::identityMatrix;
using lqr::Matrix;
using lqr::schurEigenvalues;
using lqr::schurEigenvector;
using lqr::test::caseName;
using lqr::test::elementsOf;
using lqr::test::largestMagnitude;
using lqr::test::matrixOf;
using lqr::test::PrintTo;
using lqr::test::schurOf;
using lqr::test::SchurOutcome;
using lqr::test::SquareFixture;
using C = Complex<double>;
using Values = std::vector<double>;

double const epsilon = std::numeric_limits<double>::epsilon();

using lqr::modulus;

double norm(std::vector<C> const& y)
{
    double s = 0.0;
    for (C const& e : y) {
        s = std::hypot(s, modulus(e));
    }
    return s;
}

// ||M y - lambda y|| for a real M and a complex y.
double residual(Matrix<double> const& M, C const& lambda, std::vector<C> const& y)
{
    int const n = static_cast<int>(M.rowCount());
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        C r = lambda * y[static_cast<std::size_t>(i)] * -1.0;
        for (int j = 0; j < n; ++j) {
            r = r + y[static_cast<std::size_t>(j)] * M(i, j);
        }
        s = std::hypot(s, modulus(r));
    }
    return s;
}

// (M - lambda I) y = 0 to ||M y - lambda y|| <= 100 n eps max|M| ||y||, y
// finite and not zero.
testing::AssertionResult isEigenvector(Matrix<double> const& M, C const& lambda,
                                       std::vector<C> const& y)
{
    unsigned const n = M.rowCount();
    double const size = norm(y);
    if (!std::isfinite(size) || size == 0.0) {
        return testing::AssertionFailure() << "||y|| = " << size;
    }
    double const r = residual(M, lambda, y);
    double const bound = 100.0 * n * epsilon * std::fmax(largestMagnitude(M), modulus(lambda));
    if (r <= bound * size) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "||M y - lambda y|| / ||y|| = " << r / size
                                       << " for lambda = " << lambda << ", bound " << bound;
}

// The positions at which a block starts.
std::vector<int> blockStarts(Matrix<double> const& T)
{
    std::vector<int> starts;
    int const n = static_cast<int>(T.rowCount());
    for (int p = 0; p < n; ++p) {
        starts.push_back(p);
        if (p + 1 < n && T(p + 1, p) != 0.0) {
            ++p;
        }
    }
    return starts;
}

struct EigenvalueCase {
    char const* name;
    unsigned n;
    Values t;               // quasi upper triangular
    std::vector<C> lambda;  // by position
};

class SchurEigenvalues : public testing::TestWithParam<EigenvalueCase> {};

TEST_P(SchurEigenvalues, AreTheBlocksEigenvaluesByPosition)
{
    EigenvalueCase const& c = GetParam();
    std::vector<C> const got = elementsOf(schurEigenvalues(matrixOf<double>(c.n, c.n, c.t)));
    ASSERT_EQ(got.size(), c.lambda.size());
    for (std::size_t p = 0; p < got.size(); ++p) {
        EXPECT_NEAR(got[p].re, c.lambda[p].re, 4 * epsilon * modulus(c.lambda[p])) << p;
        EXPECT_NEAR(got[p].im, c.lambda[p].im, 4 * epsilon * modulus(c.lambda[p])) << p;
    }
}

INSTANTIATE_TEST_SUITE_P(
    HandMade, SchurEigenvalues,
    testing::Values(
        EigenvalueCase{"triangular", 3, {1, 2, 3, 0, -4, 5, 0, 0, 6}, {C{1}, C{-4}, C{6}}},
        EigenvalueCase{"pairAtTheBottom",
                       3,
                       {1, 2, 3, 0, 2, -5, 0, 1, 2},
                       {C{1}, C{2, std::sqrt(5.0)}, C{2, -std::sqrt(5.0)}}},
        EigenvalueCase{"pairAtTheTop", 3, {0, -1, 5, 1, 0, 2, 0, 0, 3}, {C{0, 1}, C{0, -1}, C{3}}},
        // Trace 4, determinant 7: 2 +- sqrt(3) i.
        EigenvalueCase{"pairWithUnequalDiagonal",
                       2,
                       {1, -4, 1, 3},
                       {C{2, std::sqrt(3.0)}, C{2, -std::sqrt(3.0)}}},
        EigenvalueCase{"twoPairs",
                       4,
                       {0, -2, 1, 1, 2, 0, 1, 1, 0, 0, 1, -1, 0, 0, 1, 1},
                       {C{0, 2}, C{0, -2}, C{1, 1}, C{1, -1}}}),
    caseName);

struct SpectrumCase {
    char const* name;
    unsigned n;
    Values a;
    std::vector<C> lambda;  // in any order
};

class SchurSpectrum : public testing::TestWithParam<SpectrumCase> {};

TEST_P(SchurSpectrum, IsTheMatrixSpectrum)
{
    // Each known eigenvalue is matched by a distinct computed one.
    SpectrumCase const& c = GetParam();
    SchurOutcome const s = schurOf(matrixOf<double>(c.n, c.n, c.a));
    EXPECT_TRUE(s.converged);
    std::vector<C> got = elementsOf(schurEigenvalues(s.T));
    ASSERT_EQ(got.size(), c.lambda.size());
    for (C const& expected : c.lambda) {
        auto const nearest = std::min_element(got.begin(), got.end(), [&](C const& x, C const& y) {
            return modulus(x - expected) < modulus(y - expected);
        });
        EXPECT_LT(modulus(*nearest - expected), 1e-12 * std::fmax(1.0, modulus(expected)))
            << "lambda = " << expected << ", nearest " << *nearest;
        got.erase(nearest);
    }
}

INSTANTIATE_TEST_SUITE_P(
    KnownSpectra, SchurSpectrum,
    testing::Values(SpectrumCase{"companion", 3, {6, -11, 6, 1, 0, 0, 0, 1, 0}, {C{1}, C{2}, C{3}}},
                    SpectrumCase{"cyclic3",
                                 3,
                                 {0, 0, 1, 1, 0, 0, 0, 1, 0},
                                 {C{1}, C{-0.5, std::sqrt(3.0) / 2}, C{-0.5, -std::sqrt(3.0) / 2}}},
                    SpectrumCase{"cyclic4",
                                 4,
                                 {0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0},
                                 {C{1}, C{-1}, C{0, 1}, C{0, -1}}},
                    SpectrumCase{"rotation", 2, {0, -1, 1, 0}, {C{0, 1}, C{0, -1}}},
                    SpectrumCase{"blockDiagonalRotations",
                                 4,
                                 {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 0, -2, 0, 0, 2, 0},
                                 {C{0, 1}, C{0, -1}, C{0, 2}, C{0, -2}}},
                    SpectrumCase{
                        "lowerTriangular", 3, {1, 0, 0, 2, 3, 0, 4, 5, 6}, {C{1}, C{3}, C{6}}}),
    caseName);

TEST(SchurEigenvector, OfADistinctTriangularFormIsExact)
{
    // [[1, 1], [0, 2]]: (1, 0) for 1, (1, 1) for 2.
    Matrix<double> const T = lqr::matrixFromRows({{1, 1}, {0, 2}});
    EXPECT_EQ(schurEigenvector(T, C{1}, 0), (std::vector<C>{C{1}, C{0}}));
    EXPECT_EQ(schurEigenvector(T, C{2}, 1), (std::vector<C>{C{1}, C{1}}));
}

TEST(SchurEigenvector, OfTheIdentityIsTheUnitVector)
{
    // T - I = 0: every component above the start is 0 / smin = 0.
    Matrix<double> const T = identityMatrix(4);
    for (int p = 0; p < 4; ++p) {
        std::vector<C> expected(4);
        expected[static_cast<std::size_t>(p)] = C{1};
        EXPECT_EQ(schurEigenvector(T, C{1}, p), expected) << "p = " << p;
    }
}

TEST(SchurEigenvector, OfAComplexBlockAloneIsTheBlocksNullVector)
{
    // [[1, -4], [1, 3]], lambda = 2 + sqrt(3) i: the row with the larger
    // off-diagonal entry gives y = (b, lambda - a) = (-4, 1 + sqrt(3) i).
    Matrix<double> const T = lqr::matrixFromRows({{1, -4}, {1, 3}});
    C const lambda = schurEigenvalues(T)(0, 0);
    std::vector<C> const y = schurEigenvector(T, lambda, 0);
    EXPECT_EQ(y[0], C{-4});
    EXPECT_EQ(y[1], (C{lambda.re - 1, lambda.im}));
    EXPECT_TRUE(isEigenvector(T, lambda, y));
}

// A named real Schur form of order n, row by row.
using VectorCase = SquareFixture;

class RepeatedEigenvalue : public testing::TestWithParam<VectorCase> {};

TEST_P(RepeatedEigenvalue, EveryBlockHasAnEigenvector)
{
    VectorCase const& c = GetParam();
    Matrix<double> const T = matrixOf<double>(c.n, c.n, c.a);
    Matrix<C> const lambda = schurEigenvalues(T);
    for (int const p : blockStarts(T)) {
        EXPECT_TRUE(isEigenvector(T, lambda(p, 0), schurEigenvector(T, lambda(p, 0), p)))
            << "p = " << p;
    }
}

// A Jordan block of order n with eigenvalue lambda, row by row.
Values jordanBlock(unsigned const n, double const lambda)
{
    Values t(std::size_t{n} * n, 0.0);
    for (unsigned i = 0; i < n; ++i) {
        t[i * n + i] = lambda;
        if (i + 1 < n) {
            t[i * n + i + 1] = 1.0;
        }
    }
    return t;
}

INSTANTIATE_TEST_SUITE_P(
    SchurForms, RepeatedEigenvalue,
    testing::Values(VectorCase{"diagonalRepeated", 3, {2, 0, 0, 0, 5, 0, 0, 0, 2}},
                    VectorCase{"jordan2", 2, jordanBlock(2, 2.0)},
                    VectorCase{"jordan4", 4, jordanBlock(4, -3.0)},
                    // lambda = 0: smin is the safe minimum's multiple, the pivot
                    // 1 / smin is rescaled away.
                    VectorCase{"nilpotentJordan3", 3, jordanBlock(3, 0.0)},
                    // Each step divides by smin = eps: without rescaling the first
                    // component would be eps^-29, far beyond the largest double.
                    VectorCase{"longJordanChain", 30, jordanBlock(30, 1.0)},
                    // The pair +-i twice, coupled: a singular 2 x 2 system above.
                    VectorCase{
                        "repeatedPair", 4, {0, -1, 1, 0, 1, 0, 0, 1, 0, 0, 0, -1, 0, 0, 1, 0}},
                    // A real eigenvalue equal to a pair's real part, below the pair.
                    VectorCase{"pairAboveARealEigenvalue", 3, {1, -2, 1, 2, 1, 1, 0, 0, 1}}),
    caseName);

// The shared fixtures and the classic matrices of the real Schur tests
// that have repeated or defective eigenvalues.
std::vector<SquareFixture> const& vectorFixtures()
{
    static std::vector<SquareFixture> const fixtures = [] {
        std::vector<SquareFixture> all = lqr::test::squareFixtures();
        std::vector<SquareFixture> const classic = {
            {"identity", 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
            {"jordanBlock", 3, {2, 1, 0, 0, 2, 1, 0, 0, 2}},
            {"defective2", 2, {1, 1, -1, -1}},
            {"cyclic3", 3, {0, 0, 1, 1, 0, 0, 0, 1, 0}},
            {"companion", 3, {6, -11, 6, 1, 0, 0, 0, 1, 0}},
            {"repeatedPair", 4, {0, -1, 1, 0, 1, 0, 0, 1, 0, 0, 0, -1, 0, 0, 1, 0}},
        };
        all.insert(all.end(), classic.begin(), classic.end());
        return all;
    }();
    return fixtures;
}

class SchurVectors : public testing::TestWithParam<SquareFixture> {};

TEST_P(SchurVectors, SolveTheTriangularEigenproblem)
{
    SquareFixture const& f = GetParam();
    SchurOutcome const s = schurOf(matrixOf<double>(f.n, f.n, f.a));
    EXPECT_TRUE(s.converged);
    Matrix<double> const T = s.T;
    Matrix<C> const lambda = schurEigenvalues(T);
    for (int const p : blockStarts(T)) {
        std::vector<C> const y = schurEigenvector(T, lambda(p, 0), p);
        EXPECT_TRUE(isEigenvector(T, lambda(p, 0), y)) << "p = " << p;
        // Nothing below the block: T is quasi upper triangular.
        int const bottom = p + 1 < static_cast<int>(f.n) && T(p + 1, p) != 0.0 ? p + 1 : p;
        for (int i = bottom + 1; i < static_cast<int>(f.n); ++i) {
            EXPECT_EQ(y[static_cast<std::size_t>(i)], C{}) << "p = " << p << ", i = " << i;
        }
    }
}

TEST_P(SchurVectors, CarriedBackByZAreEigenvectorsOfTheMatrix)
{
    SquareFixture const& f = GetParam();
    Matrix<double> const A = matrixOf<double>(f.n, f.n, f.a);
    SchurOutcome const s = schurOf(A);
    EXPECT_TRUE(s.converged);
    Matrix<C> const lambda = schurEigenvalues(s.T);
    for (int const p : blockStarts(s.T)) {
        std::vector<C> const y = schurEigenvector(s.T, lambda(p, 0), p);
        std::vector<C> v(f.n);
        for (int i = 0; i < static_cast<int>(f.n); ++i) {
            for (int k = 0; k < static_cast<int>(f.n); ++k) {
                v[static_cast<std::size_t>(i)] =
                    v[static_cast<std::size_t>(i)] + y[static_cast<std::size_t>(k)] * s.Z(i, k);
            }
        }
        EXPECT_TRUE(isEigenvector(A, lambda(p, 0), v)) << "p = " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SchurVectors, testing::ValuesIn(vectorFixtures()), caseName);

}  // namespace
