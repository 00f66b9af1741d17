// The eigen solver: closed-form results of orders 1 and 2, the storage
// positions of deflated eigenvalues, repeated and defective eigenvalues, one
// checker of A V = V Lambda, unit columns and conjugate pairs over the shared
// square fixtures (orders 2 to 8) and over the classic test matrices that the
// iteration cannot finish (the robust path), the path each takes, the inputs
// that end in an error with the text of each, and eigen22.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "matrix/matrix.hpp"
#include "support/matrix_test_support.hpp"
#include "support/square_fixtures.hpp"

namespace {

using lqr::Complex;
using lqr::Matrix;
using lqr::test::caseName;
using lqr::test::matrixExceptionText;
using lqr::test::matrixOf;
using lqr::test::PrintTo;
using lqr::test::squareFixture;
using lqr::test::squareFixtures;
using C = Complex<double>;
using Values = std::vector<double>;

double const epsilon = std::numeric_limits<double>::epsilon();
double const nan = std::numeric_limits<double>::quiet_NaN();

std::complex<double> standard(C const& c)
{
    return {c.re, c.im};
}

// Checks what every result of eigen must satisfy: for each column j, A v_j
// equals lambda_j v_j up to rounding, as the ratio
// ||A V - V Lambda|| / (||A|| n eps) (Frobenius norms); every column has
// unit length; and the two members of a complex pair are exact conjugates,
// eigenvalues and eigenvectors alike (of a repeated pair, one of the members
// of the conjugate value).
void expectEigenDecomposition(Matrix<double> const& A, Matrix<C> const& E, double maxRatio)
{
    int const n = static_cast<int>(A.rowCount());
    ASSERT_EQ(E.rowCount(), A.rowCount());
    ASSERT_EQ(E.columnCount(), A.rowCount() + 1);
    double residual = 0.0;
    double normA = 0.0;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            normA += A(r, c) * A(r, c);
            std::complex<double> product = 0.0;
            for (int q = 0; q < n; ++q) {
                product += A(r, q) * standard(E(q, c));
            }
            residual += std::norm(product - standard(E(c, n)) * standard(E(r, c)));
        }
    }
    // For the zero matrix the residual itself must be zero.
    double const ratio =
        residual == 0.0 ? 0.0 : std::sqrt(residual) / (std::sqrt(normA) * n * epsilon);
    EXPECT_LE(ratio, maxRatio);

    for (int c = 0; c < n; ++c) {
        double squaredLength = 0.0;
        for (int r = 0; r < n; ++r) {
            squaredLength += std::norm(standard(E(r, c)));
        }
        EXPECT_NEAR(squaredLength, 1.0, n * epsilon) << "column " << c;

        if (E(c, n).im == 0.0) {
            continue;
        }
        // A repeated pair has several members of the conjugate value: one
        // of them must be the partner.
        bool partnered = false;
        bool conjugateValue = false;
        for (int k = 0; k < n; ++k) {
            if (E(k, n) != E(c, n).conjugate()) {
                continue;
            }
            conjugateValue = true;
            bool same = true;
            for (int r = 0; r < n; ++r) {
                same = same && E(r, k) == E(r, c).conjugate();
            }
            partnered = partnered || same;
        }
        EXPECT_TRUE(conjugateValue) << "no exact conjugate of eigenvalue " << c;
        EXPECT_TRUE(partnered) << "no exact conjugate of eigenvector " << c;
    }
}

using Fixture = lqr::test::SquareFixture;

class EigenDecomposition : public testing::TestWithParam<Fixture> {};

TEST_P(EigenDecomposition, SatisfiesTheEigenEquation)
{
    Fixture const& f = GetParam();
    Matrix<double> const A = matrixOf<double>(f.n, f.n, f.a);
    // The deflation tolerance bounds the accuracy of the eigenvalues, so the
    // residual is checked at a tolerance near the rounding level.
    expectEigenDecomposition(A, A.eigen(1e-12), 100);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EigenDecomposition, testing::ValuesIn(squareFixtures()),
                         caseName);

TEST(Eigen, OrderOneIsTheEntryWithTheUnitVector)
{
    for (double const a : {5.0, -2.5, 0.0}) {
        Matrix<C> const E = lqr::matrixFromRows({{a}}).eigen(1e-9);
        ASSERT_EQ(E.columnCount(), 2U);
        EXPECT_EQ(E(0, 0), C(1, 0));
        EXPECT_EQ(E(0, 1), C(a, 0));
    }
}

TEST(Eigen, OrderTwoIsTheClosedFormWithTheFirstRootFirst)
{
    Matrix<C> const E = lqr::matrixFromRows({{1, 2}, {3, 4}}).eigen(1e-9);
    // (a - d)^2 + 4 b c = 33
    EXPECT_EQ(E(0, 2), C((5 + std::sqrt(33.0)) * 0.5, 0));
    EXPECT_EQ(E(1, 2), C((5 - std::sqrt(33.0)) * 0.5, 0));

    Matrix<C> const rotation = lqr::matrixFromRows({{0, -1}, {1, 0}}).eigen(1e-9);
    EXPECT_EQ(rotation(0, 2), C(0, 1));
    EXPECT_EQ(rotation(1, 2), C(0, -1));
}

TEST(Eigen, PairDeflatedInsideTheLoopHasItsFirstRootAtTheHigherIndex)
{
    // The sign of the imaginary part of each stored eigenvalue. A pair
    // deflated at the bottom of the active block stores its first root (the
    // one with positive imaginary part) at the higher index; the final pair
    // stores it at index 0.
    struct Case {
        char const* fixture;
        std::vector<int> signs;
    };
    Case const cases[] = {
        {"order3RealDeflatedFirst", {1, -1, 0}},
        {"order3PairDeflatedFirst", {0, -1, 1}},
        {"order4TwoPairs", {1, -1, -1, 1}},
    };
    for (Case const& c : cases) {
        Fixture const& f = squareFixture(c.fixture);
        ASSERT_EQ(c.signs.size(), f.n) << c.fixture;
        Matrix<C> const E = matrixOf<double>(f.n, f.n, f.a).eigen(1e-9);
        for (unsigned j = 0; j < f.n; ++j) {
            double const im = E(static_cast<int>(j), static_cast<int>(f.n)).im;
            EXPECT_EQ((im > 0) - (im < 0), c.signs[j]) << c.fixture << ", eigenvalue " << j;
        }
    }
}

TEST(Eigen, RepeatedDefectiveEigenvalueRepeatsItsEigenvector)
{
    // (a - d)^2 + 4 b c = 0: the double root 2, with the one-dimensional
    // eigenspace spanned by (1, 1). The first column solves (A - 2 I) v = 0
    // from a one in the last row; the second, with no eigenvector of its
    // own, repeats it: both are eigenvectors, and the matrix of eigenvectors
    // is singular.
    for (Values const& a : {Values{1, 1, -1, 3}, Values{1, 1, -1, -1}}) {
        Matrix<double> const A = matrixOf<double>(2, 2, a);
        lqr::eigen_detail::EigenPath path = lqr::eigen_detail::EigenPath::robustAfterStall;
        Matrix<C> const E =
            lqr::eigen_detail::solve(A, 1e-9, lqr::householder::Application::structured, &path);
        EXPECT_EQ(path, lqr::eigen_detail::EigenPath::iteration);
        EXPECT_EQ(E(0, 2), E(1, 2));
        EXPECT_EQ(E(0, 0), E(0, 1));
        EXPECT_EQ(E(1, 0), E(1, 1));
        expectEigenDecomposition(A, E, 1);
    }
    double const half = 1.0 / std::sqrt(2.0);
    Matrix<C> const E = lqr::matrixFromRows({{1, 1}, {-1, 3}}).eigen(1e-9);
    EXPECT_EQ(E(0, 2), C(2, 0));
    EXPECT_EQ(E(0, 0), C(half, 0));
    EXPECT_EQ(E(1, 0), C(half, 0));
}

TEST(Eigen, StalledIterationIsFinishedByTheRobustPath)
{
    // Without exceptional shifts the iteration goes more than
    // eigenStallSweeps sweeps without a deflation on this matrix (it would
    // deflate its last eigenvalue after 1190). The robust path gives the
    // result, accurate to the rounding level.
    Matrix<double> const A = lqr::matrixFromRows({{1, 3, -1, 0, 0, -3},
                                                  {1, -3, -1, 1, 0, -1},
                                                  {0, 0, 3, -1, -3, 2},
                                                  {2, 3, 0, 1, -2, 0},
                                                  {-3, 1, -1, -3, 1, 2},
                                                  {-1, 3, 0, 3, 0, -1}});
    lqr::eigen_detail::EigenPath path = lqr::eigen_detail::EigenPath::iteration;
    Matrix<C> const E =
        lqr::eigen_detail::solve(A, 1e-9, lqr::householder::Application::structured, &path);
    EXPECT_EQ(path, lqr::eigen_detail::EigenPath::robustAfterStall);
    expectEigenDecomposition(A, E, 100);
}

TEST(Eigen, MatricesAtTheEndsOfTheRangeOfDoublesFinish)
{
    // Scaled by a power of two on the robust path, so that neither the
    // smallest subnormal nor magnitudes near the largest double overflow or
    // vanish: the eigenvalues of these triangular matrices are their
    // diagonals, exactly.
    double const tiny = std::numeric_limits<double>::denorm_min();
    double const huge = std::numeric_limits<double>::max() / 4;
    for (Values const& a :
         {Values{tiny, 0, 0, 0, 0, 0, 0, 0, 0}, Values{huge, huge, 0, 0, -huge, 0, 0, 0, 1.0},
          Values{0, 0, 0, 0, 0, 0, 0, 0, -tiny}}) {
        Matrix<C> const E = matrixOf<double>(3, 3, a).eigen(1e-9);
        std::vector<double> diagonal;
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(E(j, 3).im, 0.0);
            diagonal.push_back(E(j, 3).re);
            for (int i = 0; i < 3; ++i) {
                EXPECT_TRUE(std::isfinite(E(i, j).re) && std::isfinite(E(i, j).im));
            }
        }
        std::sort(diagonal.begin(), diagonal.end());
        std::vector<double> expected{a[0], a[4], a[8]};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(diagonal, expected);
    }
}

TEST(Eigen, HugeEntryBesideSmallOnesGivesFiniteEigenvectors)
{
    // Relative to the entry of 2^800 the lower 2 x 2 block is negligible, so
    // the robust path takes all three eigenvalues as zero, the last a
    // defective one whose back substitution divides by the perturbed pivot
    // twice: the vector must come out finite and an eigenvector all the same
    // (found by the fuzzer). The residual is checked on the matrix scaled
    // by 2^-800, exactly, whose eigenvalues are scaled alike, so that the
    // checker's squares do not overflow.
    double const huge = -0x1.1f1f1f1f1f1f1p+800;
    Matrix<C> E = lqr::matrixFromRows({{0, huge, 0}, {0, 0, 0.5}, {0, 1, -0.0}}).eigen(0.5);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_TRUE(std::isfinite(E(i, j).re) && std::isfinite(E(i, j).im))
                << "E(" << i << ", " << j << ")";
        }
        E(i, 3) = E(i, 3) * 0x1p-800;
    }
    Matrix<double> const scaledA =
        lqr::matrixFromRows({{0, huge * 0x1p-800, 0}, {0, 0, 0x1p-801}, {0, 0x1p-800, -0.0}});
    expectEigenDecomposition(scaledA, E, 100);
}

TEST(Eigen, GradedMatricesWhoseReductionUnderflowsFinish)
{
    // getP's Hamiltonian [[A, 0], [-I, -A^T]] of A = [[0, -b], [g, 0]] (the
    // fuzzer's finding: A = R, B = 0, Q = I). The iteration overflows and
    // the robust path's reduction of the unbalanced matrix underflows into
    // NaN; the balanced path finishes. Its eigenvalues are those of A and
    // -A^T, +-i sqrt(b g) twice each (a defective pair, the -I coupling the
    // two copies); the residual is checked on the matrix scaled by 2^-s,
    // exactly, whose eigenvalues are scaled alike, so that the checker's
    // squares do not overflow.
    struct Case {
        char const* name;
        double b;
        double g;
        int s;
    };
    Case const cases[] = {
        {"fuzzer's finding", 2.0, 2.6e161, 537},
        {"g = 1e155", 2.0, 1e155, 515},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix<double> const H = lqr::matrixFromRows(
            {{0, -c.b, 0, 0}, {c.g, 0, 0, 0}, {-1, 0, 0, -c.g}, {0, -1, c.b, 0}});
        Matrix<C> E(0, 0);
        EXPECT_NO_THROW(E = H.eigen(1e-9));
        if (E.rowCount() != 4) {
            continue;
        }
        double const omega = std::sqrt(c.b * c.g);
        int positive = 0;
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(E(j, 4).re, 0.0) << "eigenvalue " << j;
            EXPECT_NEAR(std::fabs(E(j, 4).im), omega, 4 * epsilon * omega) << "eigenvalue " << j;
            positive += E(j, 4).im > 0.0 ? 1 : 0;
            for (int i = 0; i < 4; ++i) {
                EXPECT_TRUE(std::isfinite(E(i, j).re) && std::isfinite(E(i, j).im))
                    << "E(" << i << ", " << j << ")";
            }
            E(j, 4) = C(std::ldexp(E(j, 4).re, -c.s), std::ldexp(E(j, 4).im, -c.s));
        }
        EXPECT_EQ(positive, 2);
        Matrix<double> scaledH(4, 4);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                scaledH(i, j) = std::ldexp(H(i, j), -c.s);
            }
        }
        expectEigenDecomposition(scaledH, E, 100);
    }
}

// The classic test matrices of eigen solvers that the iteration and its
// recursion cannot finish, with the path that finishes them. Each ends with
// eigenpairs that satisfy the checker at the rounding level (a ratio of at
// most 100), defective ones included.
struct ClassicCase {
    char const* name;
    unsigned n;
    Values a;
    lqr::eigen_detail::EigenPath path;
};

class ClassicMatrix : public testing::TestWithParam<ClassicCase> {};

TEST_P(ClassicMatrix, EndsWithEigenpairs)
{
    ClassicCase const& c = GetParam();
    Matrix<double> const A = matrixOf<double>(c.n, c.n, c.a);
    lqr::eigen_detail::EigenPath path = lqr::eigen_detail::EigenPath::iteration;
    Matrix<C> const E =
        lqr::eigen_detail::solve(A, 1e-9, lqr::householder::Application::structured, &path);
    EXPECT_EQ(path, c.path);
    expectEigenDecomposition(A, E, 100);
    EXPECT_EQ(lqr::test::elementsOf(E), lqr::test::elementsOf(A.eigen(1e-9)));
}

using lqr::eigen_detail::EigenPath;
INSTANTIATE_TEST_SUITE_P(
    Classic, ClassicMatrix,
    testing::Values(
        ClassicCase{"zero", 3, Values(9, 0.0), EigenPath::robustReducible},
        ClassicCase{"identity",
                    4,
                    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                    EigenPath::robustReducible},
        ClassicCase{"diagonalOrder2", 2, {1, 0, 0, 2}, EigenPath::robustReducible},
        ClassicCase{"diagonal", 3, {1, 0, 0, 0, 2, 0, 0, 0, 3}, EigenPath::robustReducible},
        ClassicCase{"jordanBlock",
                    4,
                    {2, 1, 0, 0, 0, 2, 1, 0, 0, 0, 2, 1, 0, 0, 0, 2},
                    EigenPath::robustReducible},
        ClassicCase{"upperTriangular", 3, {1, 2, 3, 0, 4, 5, 0, 0, 6}, EigenPath::robustReducible},
        ClassicCase{"blockDiagonal", 3, {1, 2, 0, 3, 4, 0, 0, 0, 5}, EigenPath::robustReducible},
        ClassicCase{"blockDiagonalComplexPair",
                    4,
                    {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 5, -6, 0, 0, 7, 8},
                    EigenPath::robustReducible},
        ClassicCase{"blockTriangular",
                    4,
                    {1, 2, 5, 6, 3, 4, 7, 8, 0, 0, 9, 1, 0, 0, 2, 3},
                    EigenPath::robustReducible},
        ClassicCase{
            "blockTriangularOrder3", 3, {1, 2, 3, 4, 5, 6, 0, 0, 7}, EigenPath::robustReducible},
        // The double-shift sweeps cycle on a permutation: nothing deflates.
        ClassicCase{
            "cyclicPermutation", 3, {0, 0, 1, 1, 0, 0, 0, 1, 0}, EigenPath::robustAfterStall},
        ClassicCase{"cyclicPermutationOrder5",
                    5,
                    {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0},
                    EigenPath::robustAfterStall},
        // The Hamiltonian of the double integrator's regulator (Q = I,
        // R = 0.1): real eigenvalues +-2.98 and +-1.06.
        ClassicCase{"doubleIntegratorHamiltonian",
                    4,
                    {0, 1, 0, 0, 0, 0, 0, -10, -1, 0, 0, 0, 0, -1, -1, 0},
                    EigenPath::robustAfterStall}),
    caseName);

struct FailureCase {
    char const* name;
    unsigned rows;
    unsigned cols;
    Values a;
    double tolerance;
    std::string message;
};

std::string const nonFinite = "Eigen solver: the matrix holds a non-finite entry";
std::string const badTolerance = "Eigen solver: the tolerance must be positive and finite";

class EigenFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(EigenFailure, ThrowsItsText)
{
    FailureCase const& c = GetParam();
    Matrix<double> const A = matrixOf<double>(c.rows, c.cols, c.a);
    EXPECT_EQ(matrixExceptionText([&] { A.eigen(c.tolerance); }), c.message);
}

double const inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Errors, EigenFailure,
    testing::Values(
        FailureCase{"notSquare", 2, 3, Values(6, 1.0), 1e-9, "Operatiorn void!!"},
        FailureCase{"empty", 0, 0, {}, 1e-9, "Index incorrect"},
        // A matrix with a NaN or an infinity has no eigenpairs to give.
        FailureCase{"nanEntry", 3, 3, {4, 1, -2, 3, nan, 1, -1, 2, 6}, 1e-9, nonFinite},
        FailureCase{"nanEntryAmongOneToNine", 3, 3, {1, 2, 3, 4, nan, 6, 7, 8, 9}, 1e-9, nonFinite},
        FailureCase{"nanOrder8", 8, 8, Values(64, nan), 1e-9, nonFinite},
        FailureCase{"nanOrder1", 1, 1, {nan}, 1e-9, nonFinite},
        FailureCase{"infinityOrder2", 2, 2, {1, inf, 0, 1}, 1e-9, nonFinite},
        // The deflation threshold needs a positive tolerance: with zero or
        // less nothing would ever deflate.
        FailureCase{"zeroTolerance", 3, 3, squareFixture("order3PairDeflatedFirst").a, 0.0,
                    badTolerance},
        FailureCase{"negativeTolerance", 3, 3, squareFixture("order3PairDeflatedFirst").a, -1e-9,
                    badTolerance},
        FailureCase{"nanTolerance", 3, 3, squareFixture("order3PairDeflatedFirst").a, nan,
                    badTolerance},
        FailureCase{"infiniteTolerance", 3, 3, squareFixture("order3PairDeflatedFirst").a, inf,
                    badTolerance},
        // A tridiagonal matrix, already in Hessenberg form.
        FailureCase{
            "zeroToleranceTridiagonal", 3, 3, {4, 1, 0, 1, 3, 1, 0, 1, 2}, 0.0, badTolerance},
        FailureCase{
            "negativeToleranceTridiagonal", 3, 3, {4, 1, 0, 1, 3, 1, 0, 1, 2}, -1.0, badTolerance},
        FailureCase{"zeroToleranceEmpty", 0, 0, {}, 0.0, badTolerance}),
    caseName);

TEST(Eigen22, HandsOverBothRoots)
{
    struct Case {
        Values a;  // a 3 x 3 matrix; the block at (1, 1) is used
        C first;
        C second;
    };
    Case const cases[] = {
        {{9, 9, 9, 9, 2, 1, 9, 1, 2}, C(3, 0), C(1, 0)},
        {{9, 9, 9, 9, 1, -4, 9, 1, 1}, C(1, 2), C(1, -2)},
        {{9, 9, 9, 9, 3, 0, 9, 0, 3}, C(3, 0), C(3, 0)},
    };
    for (Case const& c : cases) {
        C* first = nullptr;
        C* second = nullptr;
        matrixOf<double>(3, 3, c.a).eigen22(1, 1, first, second);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(*first, c.first);
        EXPECT_EQ(*second, c.second);
        delete first;
        delete second;
    }
}

TEST(Eigen22, NaNDiscriminantGivesNaNParts)
{
    C* first = nullptr;
    C* second = nullptr;
    lqr::matrixFromRows({{nan, 0}, {0, 1}}).eigen22(0, 0, first, second);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(std::isnan(first->re) && std::isnan(first->im));
    EXPECT_TRUE(std::isnan(second->re) && std::isnan(second->im));
    delete first;
    delete second;
}

TEST(Eigen22, BlockOutsideTheMatrix)
{
    C* first = nullptr;
    C* second = nullptr;
    Matrix<double> const A = lqr::matrixFromRows({{1, 2}, {3, 4}});
    EXPECT_EQ(matrixExceptionText([&] { A.eigen22(1, 1, first, second); }), "Index incorrect");
    EXPECT_EQ(matrixExceptionText([&] { A.eigen22(-1, -1, first, second); }), "Index incorrect");
}

}  // namespace
