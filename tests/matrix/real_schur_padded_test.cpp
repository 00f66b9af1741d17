// The real Schur form on the padded copy at the orders the design and the
// analysis reach (130 to 512: Hamiltonians of plants of up to 256 states),
// over a table of hard cases: random matrices at orders whose rows lie a
// power of two bytes apart and at others, a graded matrix, clustered and
// defective eigenvalues, the down-shift matrix (one nilpotent Jordan block)
// and the cyclic permutation (eigenvalues on the unit circle, on which the
// standard shifts make no progress and the exceptional ones must), a
// Hessenberg matrix with zero subdiagonal entries, and a Hamiltonian of a
// random plant of 256 states. On each: realSchurPadded gives realSchur's T
// and Z bit for bit (a padding or copy fault shows as a difference), the
// iteration converges, T is quasi upper triangular with exact zeros below
// its blocks and 2 x 2 blocks only for complex pairs, Z is orthogonal to
// n eps and A = Z T Z^T to n eps ||A||; the eigenvalue-only iteration
// leaves realSchur's diagonal blocks. The eigenvalues against LAPACK's
// are in tests/reference/schur_vs_lapack.cpp.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "matrix/hessenberg_reduction.hpp"
#include "matrix/matrix.hpp"
#include "matrix/real_schur.hpp"
#include "matrix/schur_decomposition.hpp"
#include "support/decomposition_cases.hpp"
#include "support/named_cases.hpp"
#include "support/random_matrices.hpp"

namespace {

using lqr::Matrix;
using lqr::test::caseName;
using lqr::test::randomMatrix;

struct LargeCase {
    std::string name;
    std::function<Matrix<double>()> make;
};

// By its name: GoogleTest would print the object's bytes, padding and all.
void PrintTo(LargeCase const& c, std::ostream* os)
{
    *os << c.name;
}

// A with entry (i, j) scaled by 2^((j - i) / 8): rows and columns graded
// over 2^64 at order 512, the same eigenvalues as A.
Matrix<double> graded(unsigned const n, std::uint32_t const seed)
{
    Matrix<double> A = randomMatrix(n, n, seed);
    for (int i = 0; i < static_cast<int>(n); ++i) {
        for (int j = 0; j < static_cast<int>(n); ++j) {
            A(i, j) = std::ldexp(A(i, j), (j - i) / 8);
        }
    }
    return A;
}

// Ones below the diagonal; with corner, also A(0, n-1) = 1 (the cyclic
// permutation, eigenvalues the n-th roots of unity).
Matrix<double> downShift(unsigned const n, bool const corner)
{
    Matrix<double> A(n, n);
    for (int i = 1; i < static_cast<int>(n); ++i) {
        A(i, i - 1) = 1.0;
    }
    if (corner) {
        A(0, static_cast<int>(n) - 1) = 1.0;
    }
    return A;
}

// Diagonal blocks of random upper Hessenberg matrices of the given orders:
// a Hessenberg matrix whose subdiagonal is zero between the blocks.
Matrix<double> blockHessenberg(std::vector<unsigned> const& orders)
{
    unsigned n = 0;
    for (unsigned const m : orders) {
        n += m;
    }
    Matrix<double> A(n, n);
    int offset = 0;
    for (unsigned const m : orders) {
        Matrix<double> const B = randomMatrix(m, m, 40 + m);
        for (int i = 0; i < static_cast<int>(m); ++i) {
            for (int j = std::max(0, i - 1); j < static_cast<int>(m); ++j) {
                A(offset + i, offset + j) = B(i, j);
            }
        }
        offset += static_cast<int>(m);
    }
    return A;
}

// [[A, -B B^T], [-I, -A^T]] for a random A of n states and n/4 inputs.
Matrix<double> hamiltonian(unsigned const n)
{
    Matrix<double> const A = randomMatrix(n, n, 71);
    Matrix<double> const B = randomMatrix(n, n / 4, 72);
    Matrix<double> const G = B * B.transpose();
    Matrix<double> H(2 * n, 2 * n);
    int const m = static_cast<int>(n);
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < m; ++j) {
            H(i, j) = A(i, j);
            H(i, j + m) = -G(i, j);
            H(i + m, j) = i == j ? -1.0 : 0.0;
            H(i + m, j + m) = -A(j, i);
        }
    }
    return H;
}

std::vector<LargeCase> largeCases()
{
    return {
        {"random130", [] { return randomMatrix(130, 130, 1); }},
        {"random256", [] { return randomMatrix(256, 256, 2); }},
        {"random384", [] { return randomMatrix(384, 384, 3); }},
        {"random512", [] { return randomMatrix(512, 512, 4); }},
        {"graded256", [] { return graded(256, 5); }},
        // Eigenvalues within 1e-8 of 1.
        {"clustered256",
         [] {
             Matrix<double> A = randomMatrix(256, 256, 6);
             A *= 1e-8;
             return lqr::sum(A, lqr::identityMatrix(256));
         }},
        // Two Jordan blocks of order 128 for 3 and -3, mixed by a random
        // similarity's Hessenberg reduction below.
        {"defective256",
         [] {
             Matrix<double> A(256, 256);
             for (int i = 0; i < 256; ++i) {
                 A(i, i) = i < 128 ? 3.0 : -3.0;
                 if (i % 128 != 127) {
                     A(i, i + 1) = 1.0;
                 }
             }
             Matrix<double> Q = lqr::reduceToHessenberg(randomMatrix(256, 256, 7)).Q;
             return (Q.transpose() * A) * Q;
         }},
        {"downShift512", [] { return downShift(512, false); }},
        {"cyclic512", [] { return downShift(512, true); }},
        {"zeroSubdiagonals384",
         [] {
             return blockHessenberg({100, 1, 27, 256});
         }},
        {"hamiltonian512", [] { return hamiltonian(256); }},
    };
}

bool sameBits(Matrix<double> const& X, Matrix<double> const& Y)
{
    std::size_t const count = std::size_t{X.rowCount()} * X.columnCount();
    return X.rowCount() == Y.rowCount() && X.columnCount() == Y.columnCount() &&
           (count == 0 || std::memcmp(&X(0, 0), &Y(0, 0), count * sizeof(double)) == 0);
}

// No entry below the subdiagonal, no two consecutive subdiagonal entries,
// and each 2 x 2 block with complex eigenvalues.
testing::AssertionResult isRealSchurForm(Matrix<double> const& T)
{
    if (testing::AssertionResult const banded = lqr::test::zeroBelow(T, 1); !banded) {
        return banded;
    }
    int const n = static_cast<int>(T.rowCount());
    for (int p = 0; p + 1 < n; ++p) {
        if (T(p + 1, p) == 0.0) {
            continue;
        }
        if (p + 2 < n && T(p + 2, p + 1) != 0.0) {
            return testing::AssertionFailure() << "a block larger than 2 x 2 at row " << p;
        }
        double const half = 0.5 * (T(p, p) - T(p + 1, p + 1));
        if (!(half * half + T(p, p + 1) * T(p + 1, p) < 0.0)) {
            return testing::AssertionFailure() << "the block at row " << p << " is a real pair";
        }
        ++p;
    }
    return testing::AssertionSuccess();
}

class RealSchurPadded : public testing::TestWithParam<LargeCase> {};

TEST_P(RealSchurPadded, GivesRealSchursFormAndTransformationBitForBit)
{
    Matrix<double> const A = GetParam().make();
    unsigned const n = A.rowCount();
    lqr::HessenbergReduction const r = lqr::reduceToHessenberg(A.copy());
    Matrix<double> T = r.H.copy();
    Matrix<double> Z = r.Q.copy();
    Matrix<double> plainT = r.H.copy();
    Matrix<double> plainZ = r.Q.copy();
    bool const converged = lqr::realSchurPadded(T, Z);
    ASSERT_EQ(converged, lqr::realSchur(plainT, plainZ));
    EXPECT_TRUE(sameBits(T, plainT));
    EXPECT_TRUE(sameBits(Z, plainZ));

    ASSERT_TRUE(converged);
    EXPECT_TRUE(isRealSchurForm(T));
    EXPECT_LE(lqr::test::orthogonalityError(Z), 8.0);
    EXPECT_LE(lqr::test::relativeDistance((Z * T) * Z.transpose(), A),
              8.0 * n * lqr::test::unitRoundoff);
}

// The eigenvalue-only iteration, padded from the same order on, leaves T's
// diagonal blocks as realSchur does (the entries between blocks are only
// partly transformed there).
TEST_P(RealSchurPadded, EigenvalueOnlyIterationKeepsRealSchursBlocks)
{
    Matrix<double> const A = GetParam().make();
    int const n = static_cast<int>(A.rowCount());
    lqr::HessenbergReduction const r = lqr::reduceToHessenberg(A.copy());
    Matrix<double> T = r.H.copy();
    Matrix<double> Z = r.Q.copy();
    Matrix<double> D = r.H.copy();
    ASSERT_TRUE(lqr::realSchur(T, Z));
    ASSERT_TRUE(lqr::realSchurDiagonal(D));
    for (int i = 0; i < n; ++i) {
        for (int j = std::max(0, i - 1); j <= std::min(n - 1, i + 1); ++j) {
            bool const inBlock =
                j == i || (j == i - 1 && T(i, i - 1) != 0.0) || (j == i + 1 && T(i + 1, i) != 0.0);
            if (inBlock) {
                ASSERT_EQ(D(i, j), T(i, j)) << "entry (" << i << ", " << j << ")";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RealSchurPadded, testing::ValuesIn(largeCases()), caseName);

// The Schur decomposition that runs on it, of a case whose rows lie 4 kB
// apart: the standard form and A = Z T Z^T.
TEST(RealSchurPadded, CarriesTheDecompositionOfTheHamiltonian)
{
    Matrix<double> const A = hamiltonian(256);
    lqr::SchurDecomposition const s = lqr::realSchurDecomposition(A);
    ASSERT_TRUE(s.converged);
    EXPECT_TRUE(lqr::test::zeroBelow(s.T, 1));
    for (int p = 0; p + 1 < 512; ++p) {
        if (s.T(p + 1, p) != 0.0) {
            EXPECT_EQ(s.T(p, p), s.T(p + 1, p + 1)) << "block at row " << p;
            ++p;
        }
    }
    EXPECT_LE(lqr::test::orthogonalityError(s.Z), 8.0);
    EXPECT_LE(lqr::test::relativeDistance((s.Z * s.T) * s.Z.transpose(), A),
              8.0 * 512 * lqr::test::unitRoundoff);
}

}  // namespace
